#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The frames between the capture thread and the GUI thread. The capture thread copies a frame
// into a free buffer and hands its index over; the GUI thread shows it and gives it back. A
// buffer handed over is never written or replaced until it comes back, so a receiver never sees
// a torn frame; pixels a receiver keeps after giving the buffer back (by a shared QImage copy) are
// never written either. With no free buffer the frame is dropped and counted.
class FrameBufferPool
{
public:
    static constexpr int kBuffers = 3;

    // Capture thread. Copies a bottom-up 32-bit frame of |height| rows; the result is the index
    // of the filled buffer, or -1 when the frame was dropped (no free buffer, or a frame that is
    // not 32-bit or shorter than its rows).
    int copyIn(const uint8_t *frame, long length, int width, int height, int bitCount);

    // GUI thread: the image at an index that copyIn returned, unchanged until release(index).
    QImage *image(int index) { return &m_buffers[size_t(index)]; }
    void release(int index);

    // A deep copy of the newest frame; null before the first.
    QImage snapshot() const;

    quint64 dropped() const { return m_dropped.load(); }
    quint64 rejected() const { return m_rejected.load(); }

private:
    mutable std::mutex m_lock;
    std::array<QImage, kBuffers> m_buffers;
    std::array<bool, kBuffers> m_inFlight{};
    std::array<quint64, kBuffers> m_written{};  // the frame count when each was last filled
    quint64 m_frameCount = 0;
    int m_newest = -1;
    std::atomic<quint64> m_dropped{0};
    std::atomic<quint64> m_rejected{0};
};
