#pragma once

#include "qtcallback.h"
#include "wqueue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// The callback a capture uses when its caller gives none: the newest frames wait in a pool of
// 64-byte aligned buffers. When no buffer is free the frame is dropped and every filled buffer
// becomes free again; frameEvent is set at every frame taken.
class CallBackInternal final : public QtCallBack
{
public:
    CallBackInternal() = default;
    ~CallBackInternal() override;

    void OnReset() override;
    void OnFormat(BITMAPINFOHEADER *header) override;
    bool OnFrame(double sampleTime, unsigned char *buffer, long length) override;

    // Zeroes the counters and readies the pool for frameSize; with mayReallocate false only
    // recycles, which is all that may happen while frames flow.
    void fixForAcquisition(bool mayReallocate);
    void fixBufferPool(uint32_t size);
    BITMAPINFOHEADER header() const { return m_header; }

    uint32_t bufferSize() const { return m_bufferSize; }
    int bufferCount() const { return m_bufferCount; }
    uint32_t frameSize() const { return m_frameSize; }
    double lastSampleTime() const { return m_lastSampleTime; }
    int framesReceived() const { return m_framesReceived; }
    int framesDropped() const { return m_framesDropped; }
    size_t filledCount() const { return m_filled.size(); }
    size_t freeCount() const { return m_free.size(); }
    // The oldest filled buffer, moved to the free queue by releaseBuffer; null when none.
    unsigned char *takeFilled() { return m_filled.pop(); }
    void releaseBuffer(unsigned char *buffer) { m_free.push(buffer); }
    // Waits for a frame event (auto-reset); false on timeout.
    bool waitFrame(int timeoutMs);

private:
    void recycle();
    void freeAll();
    void reallocate();

    BITMAPINFOHEADER m_header{};
    uint32_t m_bufferSize = 0;
    std::atomic<double> m_lastSampleTime{0.0};
    std::atomic<uint32_t> m_frameSize{0};
    std::atomic<int> m_framesReceived{0};
    std::atomic<int> m_framesSinceRecycle{0};
    std::atomic<int> m_framesDropped{0};
    int m_bufferCount = 16;
    WQueue<unsigned char *> m_free;
    WQueue<unsigned char *> m_filled;
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_eventSet = false;
};
