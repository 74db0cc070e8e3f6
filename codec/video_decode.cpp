/*
 * Turns an opened video file into a stream of RGB32 images, either one per call or pushed through
 * a callback until the file ends or someone stops the run. In both classes, start opens the
 * reader, derives the timing values and allocates one image that every later read overwrites.
 * Reads go through readInto, which keeps the reader's message on failure. The atomic running flag
 * is set when a decode call begins and can be cleared from another thread, so it only stops a call
 * already under way. After a run video_decode needs a new start, while wmfDecode can seek and
 * decode again.
 */
#include "video_decode.h"

#include "media/videoreader.h"

#include <QString>

#include <thread>

namespace {

// Stands in for a missing callback in video_decode, so the run goes on to the end of the file.
bool acceptAll(QImage &, qint64, qint64, void *)
{
    return true;
}

// Stands in for a missing callback in wmfDecode, so a run ends after its first frame.
bool refuseAll(QImage &, qint64, qint64, void *)
{
    return false;
}

void pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The next frame into the image. False at the end of the file and on a failure, whose reason is
// kept in `error`.
bool readInto(media::VideoReader &reader, QImage &image, QString &error)
{
    // The image must already have the video's size, because the reader writes straight into its
    // rows. bits() detaches first, so a QImage that a callback kept by plain assignment is not
    // overwritten.
    const auto result = reader.readFrame(image.bits(), int(image.bytesPerLine()));
    if (result == media::VideoReader::Result::Error)
        error = QString::fromStdString(reader.lastError());
    return result == media::VideoReader::Result::Frame;
}

} // namespace

video_decode::video_decode()
    : callback(&acceptAll), callbackData(this)
{
}

video_decode::~video_decode()
{
    stop();
}

bool video_decode::start(ffmpegclass *ffmpeg, const char *fileName, decodeCallback cb,
                         void *data, int &width, int &height)
{
    stop();
    error.clear();
    if (!ffmpeg || !fileName) {
        error = QStringLiteral("FFmpeg and a file name must be given");
        return false;
    }
    callback = cb ? cb : &acceptAll;
    callbackData = data;
    reader = std::make_unique<media::VideoReader>();
    if (!reader->open(QString::fromLocal8Bit(fileName).toStdString())) {
        error = QString::fromStdString(reader->lastError());
        reader.reset();
        return false;
    }
    width = reader->width();
    height = reader->height();
    const AVRational rate = reader->frameRate();
    // Integer division drops the fraction: 30000/1001 gives 29 fps, and the pause becomes 1000 /
    // 29 - 2 = 32 ms.
    fps = qMax(1, rate.num / rate.den);
    sleepMs = qMax(0, 1000 / fps - 2);
    duration = reader->durationMs() / 1000;
    // Microseconds per frame, for example 1001 * 1000000 / 30000 = 33366.
    timeBase = qint64(rate.den) * 1000000 / rate.num;
    totalFrames = reader->frameCount();
    image = QImage(width, height, QImage::Format_RGB32);
    return true;
}

// Puts the timing fields back to their defaults but keeps the image and the error text, so both
// can still be read after a run.
bool video_decode::stop()
{
    reader.reset();
    duration = timeBase = totalFrames = 0;
    fps = 25;
    lastFrameTime = 0;
    sleepMs = 40;
    return true;
}

bool video_decode::readNext()
{
    if (!reader || !readInto(*reader, image, error))
        return false;
    lastFrameTime = reader->lastFrameTimeMs();
    return true;
}

QImage video_decode::decodeOneFrame()
{
    running = true;
    // A failed read (the end of the file, an error) leaves the previous image, which is returned.
    static_cast<void>(readNext());
    // A deep copy, taken before stop, so the caller's picture does not depend on later reads.
    const QImage copy = image.copy();
    if (!running)
        stop();
    return copy;
}

bool video_decode::decodeAllFrames(int sleep, int lastIndex)
{
    if (sleep > 0)
        sleepMs = sleep;
    running = true;
    qint64 index = 0;
    while (running && readNext()) {
        if (!callback(image, index, lastFrameTime, callbackData))
            break;
        // The index is tested after its frame was delivered, so lastIndex = 2 delivers frames 0, 1
        // and 2.
        if (lastIndex > 0 && index >= lastIndex)
            running = false;
        ++index;
        pause(sleepMs);
    }
    // Index -1 tells the callback that the run is over, whatever ended it; the image is the last
    // one read and the result is ignored.
    callback(image, -1, -1, callbackData);
    return stop();
}

bool video_decode::seek(qint64 seconds)
{
    if (!reader)
        return false;
    return reader->seekMs(seconds * 1000);
}

wmfDecode::wmfDecode()
    : callback(&refuseAll)
{
}

// Defined here because unique_ptr needs the complete VideoReader to delete it, and the header only
// declares that type.
wmfDecode::~wmfDecode() = default;

bool wmfDecode::isInited()
{
    return reader != nullptr;
}

bool wmfDecode::start(ffmpegclass *, const char *fileName, decodeCallback cb, void *data,
                      int &w, int &h)
{
    callback = cb ? cb : &refuseAll;
    callbackData = data;
    // Reset before the checks, so a failed start leaves the defaults, not the previous file's
    // timing.
    duration = lastFrameTime = lastFrameDuration = totalFrames = 0;
    canSeek = 0;
    fps = 25;
    frameRateNumerator = 25;
    frameRateDenominator = 1;
    avgFrameTime = 400000;
    sleepMs = 40;
    running = false;
    reader.reset();
    error.clear();
    if (!fileName)
        return false;
    // Held locally until it has opened, so isInited is true only for a usable reader.
    auto opened = std::make_unique<media::VideoReader>();
    if (!opened->open(QString::fromLocal8Bit(fileName).toStdString())) {
        error = QString::fromStdString(opened->lastError());
        return false;
    }
    reader = std::move(opened);
    width = quint32(reader->width());
    height = quint32(reader->height());
    if (reader->rateKnown()) {
        const AVRational rate = reader->frameRate();
        frameRateNumerator = quint32(rate.num);
        frameRateDenominator = quint32(rate.den);
        avgFrameTime = quint64(av_rescale(10000000, rate.den, rate.num));
        // Below 1 ms a frame, the pause would be 0 and the rate infinite: keep 25 fps then.
        if (avgFrameTime >= 10000) {
            // For 30000/1001 the frame time is 333667 units, giving a 33 ms pause and 1000 / 33 =
            // 30 fps.
            sleepMs = int(avgFrameTime / 10000);
            fps = 1000 / sleepMs;
        } else {
            avgFrameTime = 400000;
        }
    }
    image = QImage(int(width), int(height), QImage::Format_RGB32);
    w = int(width);
    h = int(height);
    duration = reader->durationMs() * 10000;
    totalFrames = reader->frameCount();
    canSeek = reader->canSeek() ? 1 : 0;
    return true;
}

bool wmfDecode::readFrame()
{
    if (!reader || !readInto(*reader, image, error))
        return false;
    lastFrameTime = reader->lastFrameTimeMs() * 10000;
    lastFrameDuration = qint64(avgFrameTime);
    return true;
}

QImage wmfDecode::decodeOneFrame()
{
    running = true;
    // A failed read leaves the previous image, which is returned.
    static_cast<void>(readFrame());
    return image.copy();
}

bool wmfDecode::decodeAllFrames(int sleep, int lastIndex)
{
    set_SLEEP(sleep);
    running = true;
    qint64 index = 0;
    while (running && readFrame()) {
        if (!callback(image, index, quint32(lastFrameTime / 10000), callbackData))
            break;
        if (lastIndex > 0 && index >= lastIndex)
            break;
        ++index;
        pause(sleepMs);
    }
    callback(image, -1, -1, callbackData);
    return true;
}

bool wmfDecode::seek(qint64 ms)
{
    if (!reader || !canSeek)
        return false;
    const qint64 target = ms * 10000;
    // lastFrameTime is 0 after start, so seek(0) returns false until a frame with a later time has
    // been read.
    if (target == lastFrameTime)
        return false;
    if (!reader->seekMs(ms)) {
        error = QString::fromStdString(reader->lastError());
        return false;
    }
    lastFrameTime = target;
    return true;
}

qint64 wmfDecode::get_TimeAtFrameNumber(unsigned long n) const
{
    // Multiplying before dividing keeps the fraction of the rate: frame 30 at 30000/1001 is at
    // 10010000, or 1.001 s.
    return qint64(n) * frameRateDenominator * 10000000 / frameRateNumerator;
}

qint64 wmfDecode::get_FrameNumberAtTime(qint64 time) const
{
    if (time < 1 || time >= duration)
        return 0;
    // Counts back from the end: with 250 frames in 10 s at 25 fps, 4 s gives 250 - 60000000 /
    // 400000 = 100.
    return totalFrames - (duration - time) / qint64(avgFrameTime);
}
