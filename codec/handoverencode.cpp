#include "handoverencode.h"

HandOverEncode::~HandOverEncode()
{
    // Derived encoders stop in their own destructors; this only guards against a leaked thread.
    if (writerThread.joinable()) {
        stopRequest = true;
        frameReady.release();
        writerThread.join();
    }
}

void HandOverEncode::resetHandOver()
{
    framesCounter = 0;
    THDropped = 0;
    THWriteSize = 0;
    slotPending = false;
    slotImage = QImage();
    slotIsPlanar = false;
    slotKeyFrame = false;
    slotTime = -1;
    // A frame abandoned by an earlier run must not keep the lock.
    const int free = handOverLock.available();
    if (free == 0)
        handOverLock.release();
    else if (free > 1)
        handOverLock.acquire(free - 1);
    frameReady.tryAcquire(frameReady.available());
    std::lock_guard<std::mutex> lock(gate);
    accepting = true;
}

bool HandOverEncode::takeFrame(const QImage *image, unsigned char *y, unsigned char *u,
                               unsigned char *v, bool keyFrame, unsigned long *written, qint64 time)
{
    const bool planar = image == nullptr;
    if (planar ? (!y || !u || !v || !acceptsPlanes()) : image->isNull())
        return false;
    std::lock_guard<std::mutex> lock(gate);
    if (!accepting)
        return false;
    const bool threaded = writerThread.joinable();
    if (threaded && !handOverLock.tryAcquire(1, int(THWaitLock.load()))) {
        ++THDropped;
        return false;
    }
    // Pairs with the writer's release below, so the slot is seen as the writer left it (the
    // semaphore orders this too, but sanitizers do not see through it).
    slotReleases.load(std::memory_order_acquire);
    slotIsPlanar = planar;
    if (planar) {
        slotPlanes[0] = y;
        slotPlanes[1] = u;
        slotPlanes[2] = v;
        slotImage = QImage();
    } else {
        slotImage = *image;
        prepareSlot(slotImage);
    }
    slotKeyFrame = keyFrame;
    slotTime = time;
    if (!threaded)
        return baseencode(keyFrame, written);
    slotPending = true;
    frameReady.release();
    return true;
}

void HandOverEncode::RunProcessing()
{
    for (;;) {
        if (!frameReady.tryAcquire(1, qMax(1, int(THWaitLock.load())))) {
            if (stopRequest)
                break;
            continue;
        }
        if (slotPending.exchange(false)) {
            unsigned long written = 0;
            baseencode(slotKeyFrame, &written);
            THWriteSize += quint32(written);
            slotImage = QImage();
            slotReleases.fetch_add(1, std::memory_order_release);
            handOverLock.release();
        }
        if (stopRequest && !slotPending)
            break;
    }
}

bool HandOverEncode::createMainThreading()
{
    if (writerThread.joinable())
        return false;
    stopRequest = false;
    writerThread = std::thread([this] { RunProcessing(); });
    return true;
}

void HandOverEncode::refuseFrames()
{
    std::lock_guard<std::mutex> lock(gate);
    accepting = false;
}

bool HandOverEncode::deleteMainThreading()
{
    refuseFrames();
    if (writerThread.joinable()) {
        stopRequest = true;
        frameReady.release(); // wakes the writer at once; a frame handed over is written first
        writerThread.join();
    }
    stopRequest = false;
    frameReady.tryAcquire(frameReady.available());
    return true;
}
