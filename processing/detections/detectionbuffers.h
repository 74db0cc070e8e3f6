#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

// A frame-sized byte buffer, left uninitialised when it grows (it is written before it is read).
struct GreyBuffer
{
    std::unique_ptr<uchar[]> data;
    size_t size = 0;
};

// The pictures a detection works in, kept from one run to the next so that a detection run again
// on frames of the same size allocates (and faults in) nothing new: the grey picture, its
// two-level mask and, for the blob detections, the blurred picture and one framed two-level
// picture per threshold.
struct DetectionBuffers
{
    GreyBuffer grey;
    GreyBuffer mask;
    GreyBuffer blurred;
    std::vector<GreyBuffer> framed;
};
