#pragma once
// The writer-thread scheme every encoder shares. One frame waits in a slot: encode takes the
// hand-over lock (a semaphore, as the writer thread releases it), fills the slot and wakes the
// writer; a frame that cannot take the lock within THWaitLock ms is dropped and counted. stop
// waits for an encode in flight, lets the writer write the frame already handed over, and
// always joins the thread; start gives the lock back. Counters are atomics read from any thread.
#include "baseencode.h"

#include <QImage>
#include <QSemaphore>

#include <atomic>
#include <mutex>
#include <thread>

class HandOverEncode : public baseEncode
{
public:
    HandOverEncode() = default;
    ~HandOverEncode() override;
    HandOverEncode(const HandOverEncode &) = delete;
    HandOverEncode &operator=(const HandOverEncode &) = delete;

    void RunProcessing() override;

    unsigned long get_framesCounter() const { return framesCounter.load(); }
    unsigned long get_THDropped() const { return THDropped.load(); }
    unsigned long get_THWaitLock() const { return THWaitLock.load(); }
    void set_THWaitLock(int ms) { THWaitLock.store(quint32(qMax(0, ms))); }

protected:
    // Runs beside start: counters to 0, the lock free, frames accepted again.
    void resetHandOver();
    // Hands one frame over (threaded) or encodes it at once; the planes stay the caller's until
    // the next frame has taken the lock. time: when it was captured, in 100 ns, or negative.
    bool takeFrame(const QImage *image, unsigned char *y, unsigned char *u, unsigned char *v,
                   bool keyFrame, unsigned long *written, qint64 time = -1);
    // Stops accepting frames; with a writer thread, waits for it to write what it was handed.
    void refuseFrames();
    bool threadRunning() const { return writerThread.joinable(); }
    // A hook for what the image needs on the caller's thread (the mirror of the file encoder).
    virtual void prepareSlot(QImage &) {}
    virtual bool acceptsPlanes() const { return true; }

    bool createMainThreading() override;
    bool deleteMainThreading() override;

    QImage slotImage;
    unsigned char *slotPlanes[3] = {nullptr, nullptr, nullptr};
    bool slotIsPlanar = false;
    bool slotKeyFrame = false;
    qint64 slotTime = -1;
    std::atomic<quint32> THWaitLock{120};
    std::atomic<quint32> framesCounter{0};
    std::atomic<quint32> THDropped{0};
    std::atomic<quint32> THWriteSize{0};

private:
    QSemaphore handOverLock{1};
    QSemaphore frameReady{0};
    std::thread writerThread;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> slotPending{false};
    std::atomic<quint64> slotReleases{0};
    std::mutex gate; // held by encode, so stop waits for one in flight
    bool accepting = false;
};
