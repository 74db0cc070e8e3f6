#pragma once

#include <QImage>
#include <QtGlobal>

// What the processing tool bar hands to Settings. It lives on the caller's stack for the length
// of the call only, so Settings copies what it needs. Holds QImages: clear it by value
// initialisation (processingParams p{}), never with memset.
struct processingParams
{
    quint32 size = sizeof(processingParams);
    void* host = nullptr;   // the scene showing the image; no processing reads it
    QImage image;           // copy of the scene's underlay
    QImage image8;          // Indexed8 of the same size with a grey table

    // The record behind Settings' untyped argument, or null when there is none or its size says
    // it is another record.
    static const processingParams* from(const void* params)
    {
        const auto* record = static_cast<const processingParams*>(params);
        return record && record->size == sizeof(processingParams) ? record : nullptr;
    }
};
