#pragma once

#include <cstdint>

// The capture engine's recording settings record: eleven unsigned 32-bit fields, 44 bytes.
// Flags count as set only when they equal 1; recordingLimit is the index of the limit list.
struct _ASF_PARAMETERS_
{
    uint32_t size;
    uint32_t width;
    uint32_t height;
    uint32_t fps;
    uint32_t bitRate;
    uint32_t complexity;
    uint32_t quality;
    uint32_t recordSound;
    uint32_t autoOptimize;
    uint32_t autoAdjustGeometry;
    uint32_t recordingLimit;
};
static_assert(sizeof(_ASF_PARAMETERS_) == 44);
