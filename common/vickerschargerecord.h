#pragma once

#include <QtGlobal>

// The test load that the hardness panel hands to a Vickers mark: a record of 24 bytes whose
// first field holds that size, so a reader can tell it from anything else behind the pointer.
struct VickersChargeRecord
{
    static constexpr qint32 RecordSize = 24;

    qint32 size = RecordSize;
    double load = 0.98;
    qint64 reserved = 0;

    // The load record behind the untyped argument, or null when there is none or its size says
    // it is another record.
    static const VickersChargeRecord* from(const void* params)
    {
        const auto* record = static_cast<const VickersChargeRecord*>(params);
        return record && record->size == RecordSize ? record : nullptr;
    }
};
static_assert(sizeof(VickersChargeRecord) == VickersChargeRecord::RecordSize);
