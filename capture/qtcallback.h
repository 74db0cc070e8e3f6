#pragma once

#include "grabdextypes.h"

// Receives the frames of a capture: OnFormat on the caller's thread before a stream, OnFrame on
// the capture thread for every frame. The buffer is writable and valid during the call only.
class QtCallBack
{
public:
    QtCallBack();
    virtual ~QtCallBack();
    virtual void OnReset() = 0;
    virtual void OnFormat(BITMAPINFOHEADER *header) = 0;
    // True when the frame was taken, false when refused.
    virtual bool OnFrame(double sampleTime, unsigned char *buffer, long length) = 0;
};
