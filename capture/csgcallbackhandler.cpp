/*
 * Forwards frames to the callback and derives the rate from the frames delivered since the first
 * sample time, so resetCounters starts a new measurement.
 */
#include "csgcallbackhandler.h"

#include "qtcallback.h"

QtCallBack::QtCallBack() = default;
QtCallBack::~QtCallBack() = default;

void CSGCallbackHandler::measure(double t)
{
    // This runs before the current frame is counted, so n equals the intervals elapsed: 30
    // delivered and 1.0 s since the first give 30 fps.
    const int n = delivered;
    if (n == 0)
        m_firstSampleTime = t;
    else if (t > m_firstSampleTime)
        measuredFps = n / (t - m_firstSampleTime);
}

void CSGCallbackHandler::resetCounters(double fps)
{
    delivered = 0;
    refused = 0;
    measuredFps = fps;
    m_firstSampleTime = 0.0;
}

bool CSGCallbackHandler::SampleCB(double sampleTime, unsigned char *buffer, long length)
{
    measure(sampleTime);
    if (!m_callback || !buffer)
        return false;
    if (m_callback->OnFrame(sampleTime, buffer, length)) {
        ++delivered;
        return true;
    }
    ++refused;
    return false;
}

bool CSGCallbackHandler::BufferCB(double sampleTime, unsigned char *buffer, long length)
{
    measure(sampleTime);
    if (!m_callback || !buffer)
        return false;
    return m_callback->OnFrame(sampleTime, buffer, length);
}
