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
    // The copy and the snapshot both hold the lock, so the newest frame's buffer may be written
    // again when the receiver gave it back: it is the one most likely still in the cache.
    int target = m_newest >= 0 && !m_inFlight[size_t(m_newest)] ? m_newest : -1;
    for (int i = 0; i < kBuffers && target < 0; ++i) {
        if (!m_inFlight[size_t(i)])
            target = i;
    }
    if (target < 0) {
        ++m_dropped;
        return -1;
    }
    QImage &image = m_buffers[size_t(target)];
    if (image.width() != width || image.height() != rows)
        image = QImage(width, rows, QImage::Format_RGB32);
    // bits() separates the pixels from any copy a receiver kept.
    uchar *out = image.bits();
    const qint64 lineBytes = qint64(width) * 4;
    if (image.bytesPerLine() == stride) {
        std::memcpy(out, frame, size_t(stride * rows));
    } else {
        for (int y = 0; y < rows; ++y)
            std::memcpy(out + qint64(y) * image.bytesPerLine(), frame + y * stride, size_t(lineBytes));
    }
    m_inFlight[size_t(target)] = true;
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
