/*
 * Incoming frames are copied into buffers that circulate between a free and a filled queue.
 * OnFormat sizes the pool, OnFrame moves a buffer from free to filled and wakes waitFrame, and the
 * consumer hands it back through releaseBuffer. OnReset empties the pool, so it has to be sized
 * again before OnFrame can store anything.
 */
#include "callbackinternal.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

CallBackInternal::~CallBackInternal() { freeAll(); }

void CallBackInternal::OnReset()
{
    freeAll();
    m_bufferCount = 16;
    m_bufferSize = 0;
    m_lastSampleTime = 0.0;
    m_frameSize = 0;
    m_header = {};
    std::lock_guard guard(m_eventLock);
    m_eventSet = false;
}

void CallBackInternal::OnFormat(BITMAPINFOHEADER *header)
{
    if (!header)
        return;
    m_header = *header;
    const int64_t height = header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits make 120 bits, rounded up to 128, so 16
    // bytes.
    const int64_t stride = ((int64_t(header->biBitCount) * header->biWidth + 31) & ~int64_t(31)) / 8;
    const int64_t size = height * stride;
    m_frameSize = size > 0 && size <= int64_t(UINT32_MAX) ? uint32_t(size) : 0;
    fixForAcquisition(true);
}

bool CallBackInternal::OnFrame(double sampleTime, unsigned char *buffer, long length)
{
    ++m_framesReceived;
    ++m_framesSinceRecycle;
    m_lastSampleTime = sampleTime;
    m_frameSize = length > 0 ? uint32_t(length) : 0;
    unsigned char *target = m_free.pop();
    if (target) {
        std::memcpy(target, buffer, std::min<size_t>(m_bufferSize, length > 0 ? size_t(length) : 0));
        m_filled.push(target);
        {
            std::lock_guard guard(m_eventLock);
            m_eventSet = true;
        }
        m_event.notify_one();
        return true;
    }
    ++m_framesDropped;
    // This frame is lost, but the recycled buffers let the next one in.
    recycle();
    m_framesSinceRecycle = 0;
    return false;
}

bool CallBackInternal::waitFrame(int timeoutMs)
{
    std::unique_lock lock(m_eventLock);
    const bool set = m_event.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_eventSet; });
    // Several frames may share one event, so a consumer should call takeFilled until it returns
    // null.
    m_eventSet = false;
    return set;
}

void CallBackInternal::fixForAcquisition(bool mayReallocate)
{
    m_framesReceived = 0;
    m_framesSinceRecycle = 0;
    m_framesDropped = 0;
    // The pool only grows here: a smaller frame keeps the larger buffers, while size 0 after
    // OnReset forces an allocation.
    if ((m_frameSize <= m_bufferSize && m_bufferSize != 0) || !mayReallocate) {
        recycle();
    } else {
        m_bufferSize = m_frameSize;
        reallocate();
    }
}

void CallBackInternal::fixBufferPool(uint32_t size)
{
    m_frameSize = size;
    reallocate();
}

void CallBackInternal::recycle()
{
    const size_t n = m_filled.size();
    for (size_t i = 0; i < n; ++i)
        if (unsigned char *b = m_filled.pop())
            m_free.push(b);
}

void CallBackInternal::freeAll()
{
    // A buffer held by a consumer is in neither queue and is not freed here.
    const size_t nFree = m_free.size(), nFilled = m_filled.size();
    for (size_t i = 0; i < nFree; ++i)
        std::free(m_free.pop());
    for (size_t i = 0; i < nFilled; ++i)
        std::free(m_filled.pop());
    m_free.clear();
    m_filled.clear();
    m_framesReceived = 0;
    m_framesSinceRecycle = 0;
    m_framesDropped = 0;
}

void CallBackInternal::reallocate()
{
    freeAll();
    if (m_bufferCount < 8)
        m_bufferCount = 8;
    if (m_bufferSize == 0)
        return;
    // aligned_alloc wants a multiple of the alignment: 1000 becomes 1024. A failed allocation just
    // leaves a smaller pool.
    const size_t rounded = (size_t(m_bufferSize) + 63) & ~size_t(63);
    for (int i = 0; i < m_bufferCount; ++i)
        if (void *p = std::aligned_alloc(64, rounded))
            m_free.push(static_cast<unsigned char *>(p));
}
