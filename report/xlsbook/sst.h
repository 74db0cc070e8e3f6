#pragma once

#include "records.h"

namespace XlsBook::Globals {

class SharedStringTable : public Record
{
public:
    SharedStringTable() : Record(0x00FC, 8) {}
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    // Places the strings over the record and its CONTINUE records.
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;

    // Data offset of the start of every string, as placed by the last payloadSize().
    const std::vector<std::uint32_t>& stringOffsets() const { return placedOffsets; }

    std::uint32_t totalCount = 0;
    std::uint32_t uniqueCount = 0;
    std::vector<RichString> strings;

private:
    std::vector<std::uint32_t> placedOffsets;
};

class ExtSST : public SizedRecord
{
public:
    ExtSST() : SizedRecord(0x00FF, 2) {}

    // Fills the buckets from the placement of `table`, written at stream position `tablePosition`.
    void buildFrom(SharedStringTable& table, std::uint32_t tablePosition);

    std::uint16_t bucketSize = 0;
    std::vector<std::uint32_t> bucketPositions;
    std::vector<std::uint16_t> bucketOffsets;
    std::vector<std::uint16_t> bucketReserved;

protected:
    void fields(Fields& f) override;
};

} // namespace XlsBook::Globals
