#pragma once
// Video files read frame by frame into RGB32 images, top row first. Both decoders use FFmpeg;
// they differ in units and habits: video_decode seeks in seconds and closes the file after a
// run; wmfDecode seeks in milliseconds, keeps the file open, and keeps times in 100 ns units.
// A file that states no frame rate is taken as 25 fps. Each object has its own decoder and
// scaler, so objects may run on separate threads. suspend_stop may be called from any thread.
#include "basedecode.h"

#include <atomic>
#include <memory>

namespace media { class VideoReader; }

class video_decode : public baseDecode
{
public:
    video_decode();
    ~video_decode() override;
    video_decode(const video_decode &) = delete;
    video_decode &operator=(const video_decode &) = delete;

    bool start(ffmpegclass *ffmpeg, const char *fileName, decodeCallback callback,
               void *callbackData, int &width, int &height) override;
    QImage decodeOneFrame() override;
    // sleepMs > 0 replaces the pause after each frame; lastIndex > 0 ends after that index.
    bool decodeAllFrames(int sleepMs, int lastIndex) override;
    void suspend_stop() override { running = false; }
    bool seek(qint64 seconds) override;
    bool isInited() override { return true; }
    QString lastError() const { return error; }

    qint64 get_TIMEBASE() const { return 1000000; }
    qint64 get_timeBase() const { return timeBase; }
    qint64 get_duration() const { return duration; }
    qint64 get_TotalFrames() const { return totalFrames; }
    int get_FPS() const { return fps; }
    int get_SLEEP() const { return sleepMs; }
    void set_SLEEP(int ms) { sleepMs = ms; }
    qint64 get_LastFrameTime() const { return lastFrameTime; }

protected:
    bool stop();

private:
    [[nodiscard]] bool readNext();

    decodeCallback callback;
    void *callbackData;
    std::unique_ptr<media::VideoReader> reader;
    qint64 duration = 0;
    qint64 timeBase = 0;
    qint64 totalFrames = 0;
    int fps = 25;
    qint64 lastFrameTime = 0;
    int sleepMs = 40;
    QImage image;
    std::atomic<bool> running{false};
    QString error;
};

class wmfDecode : public baseDecode
{
public:
    wmfDecode();
    ~wmfDecode() override;
    wmfDecode(const wmfDecode &) = delete;
    wmfDecode &operator=(const wmfDecode &) = delete;

    // ffmpeg is not needed (may be null).
    bool start(ffmpegclass *ffmpeg, const char *fileName, decodeCallback callback,
               void *callbackData, int &width, int &height) override;
    QImage decodeOneFrame() override;
    // sleepMs >= 0 replaces the pause; lastIndex > 0 ends after that index. The file stays open.
    bool decodeAllFrames(int sleepMs, int lastIndex) override;
    void suspend_stop() override { running = false; }
    // Milliseconds; false when the input cannot seek or the target is the last frame's time.
    bool seek(qint64 ms) override;
    bool isInited() override;
    QString lastError() const { return error; }

    qint64 get_duration() const { return duration; }
    quint32 get_durationMS() const { return quint32(duration / 10000); }
    quint32 get_durationSEC() const { return quint32(duration / 10000000); }
    qint64 get_LastFrameTime() const { return lastFrameTime; }
    quint32 get_LastFrameTimeMS() const { return quint32(lastFrameTime / 10000); }
    qint64 get_LastFrameDuration() const { return lastFrameDuration; }
    quint32 get_LastFrameDurationMS() const { return quint32(lastFrameDuration / 10000); }
    quint64 get_avgFrameTime() const { return avgFrameTime; }
    qint64 get_TotalFrames() const { return totalFrames; }
    int get_FPS() const { return fps; }
    int get_SLEEP() const { return sleepMs; }
    void set_SLEEP(int ms)
    {
        if (ms >= 0)
            sleepMs = ms;
    }
    float get_RATECURRENT() const { return 1.0f; }
    float get_RATEMIN() const { return 1.0f; }
    float get_RATEMAX() const { return 1.0f; }
    // Only the file's own speed is offered.
    bool set_RATE(float rate) { return rate == 1.0f; }
    qint64 get_TimeAtFrameNumber(unsigned long n) const;
    quint32 get_TimeAtFrameNumberMS(unsigned long n) const
    {
        return quint32(get_TimeAtFrameNumber(n) / 10000);
    }
    qint64 get_FrameNumberAtTime(qint64 time) const;
    bool seektTo(qint64 frame) { return seek(get_TimeAtFrameNumberMS(quint32(frame))); }

private:
    [[nodiscard]] bool readFrame();

    decodeCallback callback;
    void *callbackData = nullptr;
    QImage image;
    quint32 width = 0;
    quint32 height = 0;
    int fps = 25;
    int sleepMs = 40;
    std::unique_ptr<media::VideoReader> reader;
    qint64 duration = 0;
    qint64 lastFrameTime = 0;
    qint64 lastFrameDuration = 0;
    qint64 totalFrames = 0;
    quint32 frameRateNumerator = 25;
    quint32 frameRateDenominator = 1;
    quint64 avgFrameTime = 400000;
    int canSeek = 0;
    std::atomic<bool> running{false};
    QString error;
};
