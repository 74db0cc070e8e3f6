#pragma once

#include "frameratelimiter.h"
#include "qtcallback.h"

#include <atomic>
#include <functional>

class QImage;

class FrameBufferPool;

// The plug-in's frame callback: thins frames to the chosen rate, mirrors them in the engine's
// buffer, copies them into the pool and hands the filled buffer's index to the window.
class QtCallBackImpl : public QtCallBack
{
public:
    using Deliver = std::function<void(int bufferIndex)>;
    // sampleTime: the frame's time on the camera's clock, in seconds.
    using Feed = std::function<void(QImage *frame, double sampleTime)>;

    void OnReset() override;
    void OnFormat(BITMAPINFOHEADER *header) override;
    // Always true: a frame the limit thins out still counts as taken by the engine.
    bool OnFrame(double sampleTime, unsigned char *buffer, long length) override;

    // Set once, before the engine streams.
    void attach(FrameBufferPool *frames, Deliver deliver);

    // The recorder: while recording is on, each delivered frame goes to it first, on the
    // capture thread, while the buffer is still held for the receiver.
    void setFeed(Feed feed) { m_feed = std::move(feed); }
    void setRecording(bool on) { m_recording = on; }
    bool isRecording() const { return m_recording; }

    // The size of the frames announced by the last OnFormat; GUI thread, while not streaming.
    int frameWidth() const { return m_header.biWidth; }
    int frameHeight() const { return m_header.biHeight < 0 ? -m_header.biHeight : m_header.biHeight; }

    // 0 means every frame.
    void setFpsLimit(int fps) { m_fpsLimit = fps; }
    int fpsLimit() const { return m_fpsLimit; }

    // -1 none; 0 reverses the rows, 1 each row, 2 both. One axis for the whole module.
    static void setMirrorAxis(int axis) { s_mirrorAxis = axis; }
    static int mirrorAxis() { return s_mirrorAxis; }

private:
    FrameBufferPool *m_frames = nullptr;
    Deliver m_deliver;
    Feed m_feed;
    std::atomic<bool> m_recording{false};
    BITMAPINFOHEADER m_header{};
    double m_lastSampleTime = 0;
    FrameRateLimiter m_limiter;
    std::atomic<int> m_fpsLimit{0};
    static std::atomic<int> s_mirrorAxis;
};
