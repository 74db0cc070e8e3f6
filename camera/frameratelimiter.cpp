/*
 * Lets a frame pass when its tick or the rate differs from the last accepted frame's.
 */
#include "frameratelimiter.h"

#include "framegrid.h"

bool FrameRateLimiter::accept(int fps, double seconds)
{
    const qint64 tick = framegrid::tickOf(framegrid::unitsOf(seconds), fps);
    if (m_started && fps == m_fps && tick == m_lastTick)
        return false;
    m_started = true;
    m_fps = fps;
    m_lastTick = tick;
    return true;
}
