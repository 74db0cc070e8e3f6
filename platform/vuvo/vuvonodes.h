#pragma once

// What a node's access level and name allow, alike for the SDK's cameras and the properties
// window that shows their nodes.

#include "vuvo.h"

#include <algorithm>
#include <iterator>
#include <string_view>

inline bool vuvoReadable(int32_t access) { return access == VUVO_ACCESS_RO || access == VUVO_ACCESS_RW; }
inline bool vuvoWritable(int32_t access) { return access == VUVO_ACCESS_WO || access == VUVO_ACCESS_RW; }

// The nodes that may change only while acquisition is stopped.
inline bool vuvoStopOnly(std::string_view name)
{
    static constexpr std::string_view names[] = {"PixelFormat", "BinningHorizontal", "BinningVertical",
                                                 "DecimationVertical", "DeviceReset", "UserSetSave",
                                                 "UserSetErase", "UserSetLoad"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}
