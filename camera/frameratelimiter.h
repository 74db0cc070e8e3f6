#pragma once

#include <QtGlobal>

// Thins a stream out to a target rate on the grid a recording places its frames on (framegrid.h):
// the first frame of each tick of the target rate is taken, the others of that tick are not. A
// recording at that rate thus gets one frame for every tick the camera delivered a frame for, and
// no frame on a tick already written.
class FrameRateLimiter
{
public:
    // True when the frame captured at `seconds` on the camera's clock should go on; fps must be
    // above 0. A time before the last frame taken starts anew (the camera's clock began again).
    bool accept(int fps, double seconds);

private:
    bool m_started = false;
    int m_fps = 0;
    qint64 m_lastTick = 0;
};
