#include "framebufferpool.h"

#include <cstdlib>
#include <cstring>

int FrameBufferPool::copyIn(const uint8_t *frame, long length, int width, int height, int bitCount)
{
    const int rows = std::abs(height);
    const qint64 stride = (qint64(bitCount) * width + 31) / 32 * 4;
    if (!frame || bitCount != 32 || width <= 0 || rows == 0 || length < stride * rows) {
        ++m_rejected;
        return -1;
    }
    std::lock_guard guard(m_lock);
    // A buffer whose pixels no receiver shares any more comes first, so a steady stream fills the
    // same buffers again instead of taking new memory for every frame; among those the newest
    // frame's (the copy and the snapshot both hold the lock, and it is the one most likely still
    // in the cache), then the longest unwritten.
    int target = -1;
    int targetRank = -1;
    for (int i = 0; i < kBuffers; ++i) {
        if (m_inFlight[size_t(i)])
            continue;
        const QImage &buffer = m_buffers[size_t(i)];
        const int rank = (buffer.isNull() || buffer.isDetached() ? 2 : 0) + (i == m_newest ? 1 : 0);
        if (rank > targetRank || (rank == targetRank && m_written[size_t(i)] < m_written[size_t(target)])) {
            target = i;
            targetRank = rank;
        }
    }
    if (target < 0) {
        ++m_dropped;
        return -1;
    }
    QImage &image = m_buffers[size_t(target)];
    if (!image.isDetached() || image.width() != width || image.height() != rows) {
        // A receiver still holds these pixels (the picture on screen): they stay as they are and
        // the frame goes to new memory, without first copying the old pixels across.
        image = QImage(width, rows, QImage::Format_RGB32);
    } else {
        // The receiver let go of these pixels on another thread: its last reads of them come
        // before the writes below.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    uchar *out = image.bits();
    if (!out) {  // no memory for the frame
        ++m_dropped;
        return -1;
    }
    const qint64 lineBytes = qint64(width) * 4;
    if (image.bytesPerLine() == stride) {
        std::memcpy(out, frame, size_t(stride * rows));
    } else {
        for (int y = 0; y < rows; ++y)
            std::memcpy(out + qint64(y) * image.bytesPerLine(), frame + y * stride, size_t(lineBytes));
    }
    m_inFlight[size_t(target)] = true;
    m_written[size_t(target)] = ++m_frameCount;
    m_newest = target;
    return target;
}

void FrameBufferPool::release(int index)
{
    std::lock_guard guard(m_lock);
    m_inFlight[size_t(index)] = false;
}

QImage FrameBufferPool::snapshot() const
{
    std::lock_guard guard(m_lock);
    if (m_newest < 0)
        return {};
    return m_buffers[size_t(m_newest)].copy();
}
