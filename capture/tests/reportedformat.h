#pragma once

#include "grabdex.h"

#include <optional>

// What the engine reports of its current format.
struct ReportedFormat
{
    int index = -1;
    long width = 0;
    long height = 0;
    long bits = 0;
    float fps = 0;
};

// Nothing when getFormat fails.
inline std::optional<ReportedFormat> reportedFormat(const Grabdex &g)
{
    ReportedFormat f;
    if (g.getFormat(f.index, f.width, f.height, f.bits, f.fps) != S_OK)
        return std::nullopt;
    return f;
}
