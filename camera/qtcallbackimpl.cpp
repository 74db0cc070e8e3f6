/*
 * Takes camera frames through the rate limit, in-place mirroring and a copy into the buffer pool,
 * then hands the copy to the recorder and its index to the window. OnFormat has to come before
 * OnFrame, which reads the frame's geometry from the stored header. Until attach supplies a pool,
 * and again after OnReset, frames are accepted and ignored.
 */
#include "qtcallbackimpl.h"

#include "framebufferpool.h"
#include "imaging/imaging.h"

#include <cstdlib>

// The engine's frames are bottom-up: reversing the rows shows them upright.
std::atomic<int> QtCallBackImpl::s_mirrorAxis{0};

void QtCallBackImpl::OnReset()
{
    m_frames = nullptr;
    m_deliver = nullptr;
    m_lastSampleTime = 0;
    m_fpsLimit = 0;
}

void QtCallBackImpl::attach(FrameBufferPool *frames, Deliver deliver)
{
    m_frames = frames;
    m_deliver = std::move(deliver);
}

void QtCallBackImpl::OnFormat(BITMAPINFOHEADER *header)
{
    if (header)
        m_header = *header;
}

bool QtCallBackImpl::OnFrame(double sampleTime, unsigned char *buffer, long length)
{
    m_lastSampleTime = sampleTime;
    if (!m_frames)
        return true;
    const int fps = m_fpsLimit;
    if (fps > 0) {
        // On the camera's clock, as the recorder places the frames.
        if (!m_limiter.accept(fps, sampleTime))
            return true;
    }
    const int width = m_header.biWidth;
    const int rows = std::abs(m_header.biHeight);
    const int axis = s_mirrorAxis;
    // Rounds a row up to whole 32-bit words: 640 pixels at 32 bits give 20511 / 32 * 4 = 2560
    // bytes. A buffer shorter than all its rows is not mirrored, as that would run past its end.
    const long stride = (long(m_header.biBitCount) * width + 31) / 32 * 4;
    if (axis >= 0 && m_header.biBitCount == 32 && buffer && length >= stride * rows)
        imaging::mirror4InPlace(buffer, int(stride), width, rows, axis);
    const int index = m_frames->copyIn(buffer, length, width, rows, m_header.biBitCount);
    if (index < 0)
        return true;
    if (m_recording && m_feed)
        m_feed(m_frames->image(index), sampleTime);
    if (m_deliver)
        m_deliver(index);
    return true;
}
