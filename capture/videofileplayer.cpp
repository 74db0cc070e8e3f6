/*
 * Plays a video file on a thread of its own, which decodes frames, paces them against a steady
 * clock and hands them to a callback, with the sound fed slightly ahead. Commands change shared
 * state under one mutex and wake the thread, which then acts on them. Completion and errors come
 * back through an event queue with its own mutex, an eventfd and an optional message to a window.
 * Playback commands need a successful OnInitGrabdex() first, and release() joins the thread before
 * destroying what it uses. Times are in 100 ns units, while the readers count milliseconds.
 */
#include "videofileplayer.h"

#include "media/audioreader.h"
#include "media/videoreader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kUnits = 10000000; // 100 ns per second
constexpr unsigned long kCanSeekAbsolute = 0x1;
constexpr unsigned long kCanGetDuration = 0x20;
constexpr unsigned long kCapabilities = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80;
constexpr long kMinimumFrameBytes = 256;
constexpr int kEventMessage = QEvent::User + 1;
// Sound is decoded this far ahead of the frame on show, so the output never runs dry.
constexpr int64_t kSoundLeadMs = 300;

} // namespace

// Held by a private class that other sources name, so of external linkage, under a name of its own.
namespace videofileplayer_events {

struct Event {
    long code;
    int64_t param1;
    int64_t param2;
};

} // namespace videofileplayer_events
using videofileplayer_events::Event;

struct VideoFilePlayerState {
    std::unique_ptr<media::VideoReader> reader;
    std::unique_ptr<VideoFileAudio> audio;
    bool defaultAudio = false; // made by the player for the open file
    std::atomic<long> level{0};
    // The file's sound; only the player thread reads it while the thread runs.
    std::unique_ptr<media::AudioReader> sound;
    // Set when a read yields no more samples or the sound cannot follow a seek; feedSound() then
    // does nothing until a later seek or a new file clears it.
    bool soundEnded = false;
    std::vector<int16_t> samples;
    VideoFrameCallback callback = nullptr;
    void *context = nullptr;
    double fps = 0.04;
    int64_t totalFrames = 0;
    int64_t duration = 0;
    int64_t timePerFrame = 0;
    unsigned long capabilities = 0;
    std::u16string fileName;
    bool bufferSamples = false;
    std::string error;
    QPointer<QObject> window;

    // Shared with the player thread, under mutex.
    mutable std::mutex mutex;
    std::condition_variable wake;
    PlaybackState state = STATE_Stopped;
    double rate = 1.0;
    bool quit = false;
    bool seekPending = false;
    int64_t seekTarget = 0;
    // Set when no further frame can be had. The state stays Running, but run() sleeps until a
    // successful seek clears this.
    bool atEnd = false;
    // Asks deliverNext() to tie the clock to the next frame afresh, so that time spent paused or
    // seeking does not count as played.
    bool restartClock = true;
    // The buffer holds a decoded frame that was not shown yet, with its time in pendingTime.
    bool framePending = false;
    int64_t pendingTime = 0;
    int64_t position = 0;
    std::thread thread;

    // Events
    std::mutex eventMutex;
    std::condition_variable eventWake;
    std::deque<Event> events;
    // Readable while events are queued. Negative if it could not be created; get_Event() works
    // without it.
    int eventFd = -1;

    std::vector<uint8_t> buffer;
    int width = 0;
    int height = 0;

    void release();
    void run();
    bool deliverNext(std::unique_lock<std::mutex> &lock, bool paced,
                     std::chrono::steady_clock::time_point &anchor);
    void queueEvent(long code, int64_t p1, int64_t p2);
    void feedSound(int64_t untilMs, double playRate);
    long moveTo(PlaybackState next, std::initializer_list<PlaybackState> from);
};

// Run, Pause and Stop: refused unless the player is in one of the states `from`; the sound plays
// only while running.
long VideoFilePlayerState::moveTo(PlaybackState next, std::initializer_list<PlaybackState> from)
{
    if (!reader)
        return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::find(from.begin(), from.end(), state) == from.end())
            return VFW_E_WRONG_STATE;
        state = next;
        if (next == STATE_Running)
            restartClock = true;
    }
    if (sound)
        audio->setPaused(next != STATE_Running);
    wake.notify_all();
    return S_OK;
}

// Decodes the sound up to untilMs and hands it to the output with the volume applied. At rates
// other than 1 the sound is read on but not heard.
void VideoFilePlayerState::feedSound(int64_t untilMs, double playRate)
{
    if (!sound || soundEnded)
        return;
    // The reader keeps its own place in the sound, so a frame that is offered again after a pause
    // does not queue the same sound twice.
    while (sound->nextTimeMs() < untilMs) {
        samples.clear();
        if (sound->read(samples) != media::AudioReader::Result::Samples) {
            soundEnded = true;
            return;
        }
        if (playRate != 1.0 || samples.empty())
            continue;
        const long l = level.load();
        if (l <= -10000) {
            std::fill(samples.begin(), samples.end(), int16_t(0));
        } else if (l < 0) {
            // Hundredths of a decibel to an amplitude factor.
            const double gain = std::pow(10.0, double(l) / 2000.0);
            // A level of -2000 gives a factor of 0.1, so a sample of 20000 becomes 2000. The
            // factor is below 1 here, so the result fits 16 bits.
            for (int16_t &v : samples)
                v = int16_t(std::lround(double(v) * gain));
        }
        // write() counts frames of one sample per channel: 2048 stereo samples are 1024 frames.
        audio->write(samples.data(), samples.size() / size_t(sound->channels()));
    }
}

void VideoFilePlayerState::queueEvent(long code, int64_t p1, int64_t p2)
{
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        events.push_back({code, p1, p2});
        // Written under eventMutex, so that it cannot fall between the removal of the last event
        // and the reset of the descriptor in get_Event().
        if (eventFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(eventFd, &one, sizeof one);
        }
    }
    eventWake.notify_all();
    // This runs on the player thread, so the window is told by a posted event, which Qt takes over
    // and delivers in the window's own thread.
    if (QObject *w = window.data())
        QCoreApplication::postEvent(w, new QEvent(QEvent::Type(kEventMessage)));
}

// Ends playback and returns to the state without a file. The caller must not hold the mutex, and
// the call must not come from the frame callback, where the thread would have to join itself.
void VideoFilePlayerState::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
    // The player thread has ended by now, so the readers it used can go.
    reader.reset();
    if (sound) {
        audio->close();
        sound.reset();
    }
    // An output given through setAudio() is closed but kept for the next file; one made by the
    // player goes with its file.
    if (defaultAudio) {
        audio.reset();
        defaultAudio = false;
    }
    soundEnded = false;
    window = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = false;
        seekPending = false;
        framePending = false;
        atEnd = false;
        state = STATE_Stopped;
        position = 0;
        rate = 1.0;
    }
    fps = 0.04;
    totalFrames = duration = timePerFrame = 0;
    capabilities = 0;
    bufferSamples = false;
}

// Decodes the next frame and hands it over; the lock is released meanwhile. False at the end of
// the file or on an error (an event is queued then).
bool VideoFilePlayerState::deliverNext(std::unique_lock<std::mutex> &lock, bool paced,
                                       std::chrono::steady_clock::time_point &anchor)
{
    const int stride = width * 4;
    auto result = media::VideoReader::Result::Frame;
    // A frame held back by an interrupted wait is used as it stands, since reading on would lose
    // it. The lock is free while decoding, so commands need not wait for the decoder.
    if (!framePending) {
        lock.unlock();
        // Bottom-up rows: the first row written is the buffer's last.
        result = reader->readFrame(buffer.data() + size_t(height - 1) * stride, -stride);
        lock.lock();
        pendingTime = reader->lastFrameTimeMs() * 10000;
    }
    framePending = false;
    if (result != media::VideoReader::Result::Frame) {
        atEnd = true;
        if (result == media::VideoReader::Result::End) {
            const double r = rate;
            lock.unlock();
            // The rest of the sound is handed over before the completion event goes out; the huge
            // limit lets the loop run until the reader has no more.
            feedSound(std::numeric_limits<int64_t>::max(), r);
            queueEvent(EC_COMPLETE, 0, 0);
        } else {
            error = reader->lastError();
            lock.unlock();
            queueEvent(EC_ERRORABORT, int64_t(E_FAIL), 0);
        }
        lock.lock();
        return false;
    }
    const int64_t time = pendingTime;
    if (paced && sound) {
        const double r = rate;
        lock.unlock();
        // For a frame at 20000000 units (2 s) the sound is decoded up to 2300 ms.
        feedSound(time / 10000 + kSoundLeadMs, r);
        lock.lock();
    }
    if (paced) {
        if (restartClock) {
            // Places the anchor so that this frame is due now. At rate 2 a frame at 2 s puts it 1
            // s back; the frame at 2.08 s is then due 1.04 s after the anchor, 40 ms from now.
            anchor = std::chrono::steady_clock::now()
                - std::chrono::nanoseconds(int64_t(double(time) * 100 / rate));
            restartClock = false;
        }
        // If this time has already passed, the wait ends at once, so late frames are shown without
        // delay rather than dropped.
        const auto due = anchor + std::chrono::nanoseconds(int64_t(double(time) * 100 / rate));
        // A command ends the wait; after a pause, stop or new rate the frame is shown later,
        // after a seek never.
        if (wake.wait_until(lock, due, [&] {
                return quit || seekPending || state != STATE_Running || restartClock;
            })) {
            framePending = !quit && !seekPending;
            return true;
        }
    }
    position = time;
    const long length = long(stride) * height;
    // Frames of 256 bytes or less, such as 8 by 8 pixels, are not handed out.
    if (callback && length > kMinimumFrameBytes) {
        // The callback runs on the player thread without the lock, so it can issue a seek or pause
        // without a deadlock. The next decoded frame overwrites the buffer, so pixels needed later
        // must be copied.
        lock.unlock();
        callback(double(time) / kUnits, buffer.data(), length, context);
        lock.lock();
    }
    return true;
}

void VideoFilePlayerState::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    std::chrono::steady_clock::time_point anchor;
    for (;;) {
        wake.wait(lock, [&] {
            return quit || seekPending || (state == STATE_Running && !atEnd);
        });
        if (quit)
            return;
        if (seekPending) {
            // Cleared before the lock is dropped, so that a seek requested meanwhile sets it again
            // and gets its own turn. Requests that pile up before this point merge into the last
            // target.
            seekPending = false;
            const int64_t target = seekTarget;
            lock.unlock();
            const bool moved = reader->seekMs(target / 10000);
            if (moved && sound) {
                audio->discard();
                soundEnded = !sound->seekMs(target / 10000);
            }
            lock.lock();
            // A refused seek leaves the frame in hand, the end mark and the clock as they were.
            if (!moved)
                continue;
            atEnd = false;
            framePending = false;
            restartClock = true;
            position = target;
            // Stopped or paused: cue the frame at the new position.
            if (state != STATE_Running)
                deliverNext(lock, false, anchor);
            continue;
        }
        deliverNext(lock, true, anchor);
    }
}

Grabdex_VIDEOFILE2::Grabdex_VIDEOFILE2()
    : d(new VideoFilePlayerState)
{
    // Non-blocking, so a read or write on the descriptor never stalls the player.
    d->eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Grabdex_VIDEOFILE2::~Grabdex_VIDEOFILE2()
{
    // The thread may still write to the descriptor, so it has to be joined before the close.
    d->release();
    if (d->eventFd >= 0)
        ::close(d->eventFd);
    delete d;
}

long Grabdex_VIDEOFILE2::OnInitGrabdex(QObject *window, const char *file,
                                        BITMAPINFOHEADER &format, VideoFrameCallback callback,
                                        void *context, bool bufferSamples)
{
    d->release();
    d->bufferSamples = bufferSamples;
    d->error.clear();
    if (!file) {
        d->error = "no file name";
        return E_POINTER;
    }
    d->fileName = QString::fromUtf8(file).toStdU16String();
    auto reader = std::make_unique<media::VideoReader>();
    if (!reader->open(file)) {
        d->error = reader->lastError();
        return E_FAIL;
    }
    // Set only after a successful open; after a failure it stays null, and the playback commands
    // return E_POINTER.
    d->reader = std::move(reader);
    d->callback = callback;
    d->context = context;
    d->width = d->reader->width();
    d->height = d->reader->height();
    d->buffer.assign(size_t(d->width) * 4 * size_t(d->height), 0);
    // A file that states no rate plays at 25 fps.
    const AVRational rate = d->reader->frameRate();
    // A rate of 30000/1001 gives 333667 units per frame.
    d->timePerFrame = av_rescale(kUnits, rate.den, rate.num);
    if (d->timePerFrame <= 0)
        d->timePerFrame = kUnits / 25;
    d->fps = double(kUnits) / double(d->timePerFrame);
    d->duration = d->reader->durationMs() * 10000;
    d->totalFrames = d->reader->frameCount();
    // Without seeking only the duration flag remains, so SeekTime() refuses.
    d->capabilities = d->reader->canSeek() ? kCapabilities : kCanGetDuration;
    d->window = window;
    openSound(file);

    format = BITMAPINFOHEADER{};
    format.biSize = sizeof(BITMAPINFOHEADER);
    format.biWidth = d->width;
    format.biHeight = d->height; // positive: bottom-up rows
    format.biPlanes = 1;
    format.biBitCount = 32;
    format.biCompression = BI_RGB;
    format.biSizeImage = uint32_t(d->buffer.size());

    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->state = STATE_Stopped;
        d->quit = false;
        d->atEnd = false;
        d->restartClock = true;
    }
    // Started last, since the thread uses the reader, buffer, sound and callback set above. It
    // sleeps until Run() or a seek.
    d->thread = std::thread([this] { d->run(); });
    return S_OK;
}

void Grabdex_VIDEOFILE2::OnCloseGrabdex()
{
}

// A file without sound, or no output for it, leaves the player without audio control.
void Grabdex_VIDEOFILE2::openSound(const char *file)
{
    auto sound = std::make_unique<media::AudioReader>();
    if (!sound->open(file))
        return;
    if (!d->audio) {
        d->audio = makeDefaultVideoFileAudio();
        d->defaultAudio = d->audio != nullptr;
        if (d->audio)
            d->audio->putVolume(d->level.load());
    }
    // The sound is kept only if the output accepts its format. A non-null sound therefore means an
    // open output, and the other methods rely on that when they use audio unchecked.
    if (d->audio && d->audio->open(sound->sampleRate(), sound->channels()))
        d->sound = std::move(sound);
}

long Grabdex_VIDEOFILE2::Run()
{
    return d->moveTo(STATE_Running, {STATE_Stopped, STATE_Paused});
}

long Grabdex_VIDEOFILE2::Pause()
{
    return d->moveTo(STATE_Paused, {STATE_Running});
}

long Grabdex_VIDEOFILE2::Stop()
{
    // Stopping keeps the position, so a later Run() goes on from there; Rewind() is what returns
    // to the start.
    return d->moveTo(STATE_Stopped, {STATE_Running, STATE_Paused});
}

PlaybackState Grabdex_VIDEOFILE2::getState() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->state;
}

PlaybackState Grabdex_VIDEOFILE2::getDynamicState() const
{
    return d->reader ? getState() : STATE_Stopped;
}

bool Grabdex_VIDEOFILE2::IsGraphRunning() const
{
    return d->reader && getState() == STATE_Running;
}

bool Grabdex_VIDEOFILE2::IsGraphPaused() const
{
    return d->reader && getState() == STATE_Paused;
}

bool Grabdex_VIDEOFILE2::IsGraphStopped() const
{
    return d->reader && getState() == STATE_Stopped;
}

bool Grabdex_VIDEOFILE2::canSeek(unsigned long &flags) const
{
    return (d->capabilities & flags) == flags;
}

bool Grabdex_VIDEOFILE2::canSeek() const
{
    // Both bits are required: a file that offers only 0x20 fails the test against 0x21.
    unsigned long flags = kCanSeekAbsolute | kCanGetDuration;
    return canSeek(flags);
}

long Grabdex_VIDEOFILE2::Seek(unsigned long frame)
{
    // At 25 fps a frame lasts 400000 units, so frame 50 is at 20000000, or 2 s.
    return SeekTime(int64_t(frame) * d->timePerFrame);
}

long Grabdex_VIDEOFILE2::SeekTime(int64_t time)
{
    if (!d->reader)
        return E_POINTER;
    if (!(d->capabilities & kCanSeekAbsolute))
        return -1;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Only records the request, so S_OK does not tell whether the reader could seek. The
        // position changes at once, and callers read the target before the thread has acted.
        d->seekPending = true;
        d->seekTarget = std::max<int64_t>(0, time);
        d->position = d->seekTarget;
    }
    d->wake.notify_all();
    return S_OK;
}

long Grabdex_VIDEOFILE2::Rewind()
{
    return SeekTime(0);
}

int64_t Grabdex_VIDEOFILE2::get_duration() const { return d->duration; }
int64_t Grabdex_VIDEOFILE2::get_durationInSeconds() const { return d->duration / kUnits; }
int64_t Grabdex_VIDEOFILE2::get_timeperFrame() const { return d->timePerFrame; }
int64_t Grabdex_VIDEOFILE2::get_totalFrames() const { return d->totalFrames; }
float Grabdex_VIDEOFILE2::get_FPS() const { return float(d->fps); }

const unsigned short *Grabdex_VIDEOFILE2::get_fileName() const
{
    return reinterpret_cast<const unsigned short *>(d->fileName.c_str());
}

long Grabdex_VIDEOFILE2::get_Rate(double *rate) const
{
    if (!d->reader || !rate)
        return 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    *rate = d->rate;
    return S_OK;
}

long Grabdex_VIDEOFILE2::set_Rate(double rate)
{
    if (!d->reader)
        return 0;
    // Written as a negation so that NaN, for which rate > 0.0 is false, is refused as well.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->rate = rate;
        // Ends a wait under way and ties the clock to the held frame. Otherwise the time already
        // played would be rescaled too, and the picture would rush or stall.
        d->restartClock = true;
    }
    d->wake.notify_all();
    return S_OK;
}

void Grabdex_VIDEOFILE2::updateVolume(long hundredthsDb)
{
    if (!d->audio)
        return;
    d->audio->putVolume(hundredthsDb);
    // The output keeps the value for getVolume(), while this clamped copy is what feedSound()
    // applies. It is atomic because that runs on the player thread.
    d->level = std::clamp(hundredthsDb, -10000L, 0L);
}

void Grabdex_VIDEOFILE2::setVolume(float volume)
{
    volume = std::clamp(volume, 0.0f, 1.0f);
    // A volume of 0.5 gives -1204, which feedSound() turns into an amplitude of about 0.25.
    // Anything that falls below -8000, a volume under about 0.01, becomes full silence.
    long level = volume > 0.0f ? long(4000.0 * std::log10(double(volume))) : -10000;
    if (level < -8000)
        level = -10000;
    updateVolume(level);
}

float Grabdex_VIDEOFILE2::getVolume() const
{
    if (!d->audio)
        return 0.0f;
    // Inverse of the curve in setVolume(): -1204 gives about 0.5 again.
    return float(std::pow(10.0, double(d->audio->getVolume()) / 4000.0));
}

int64_t Grabdex_VIDEOFILE2::getTimePosition() const
{
    if (!d->reader)
        return 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->position;
}

int64_t Grabdex_VIDEOFILE2::get_CurrentTimeInSeconds() const
{
    return getTimePosition() / kUnits;
}

int64_t Grabdex_VIDEOFILE2::getPosition() const
{
    // Also keeps a zero duration out of the division. The result is in ten-thousandths: 3 s into a
    // file of 12 s gives 2500.
    if (d->duration < kUnits)
        return 0;
    return getTimePosition() * 10000 / d->duration;
}

long Grabdex_VIDEOFILE2::getCurrentFrameNo() const
{
    // Derived from the ten-thousandths, so it moves in steps when a file has more than 10000
    // frames. A position of 2500 in 300 frames gives 75.
    return long(getPosition() * d->totalFrames / 10000);
}

long Grabdex_VIDEOFILE2::get_Event(long *code, int64_t *param1, int64_t *param2, long timeoutMs)
{
    if (!code || !param1 || !param2)
        return E_POINTER;
    std::unique_lock<std::mutex> lock(d->eventMutex);
    // A negative timeout counts as 0, which only polls; E_ABORT means that no event came in time.
    if (!d->eventWake.wait_for(lock, std::chrono::milliseconds(std::max(0L, timeoutMs)),
                               [&] { return !d->events.empty(); }))
        return E_ABORT;
    const Event e = d->events.front();
    d->events.pop_front();
    // One read resets the counter however many events it stands for, so it waits for the last
    // event. Done earlier, a poller would miss the rest.
    if (d->events.empty() && d->eventFd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(d->eventFd, &count, sizeof count);
    }
    *code = e.code;
    *param1 = e.param1;
    *param2 = e.param2;
    return S_OK;
}

long Grabdex_VIDEOFILE2::free_EventParams(long, int64_t, int64_t)
{
    return S_OK;
}

long Grabdex_VIDEOFILE2::get_EventHandle(void *&handle)
{
    if (d->eventFd < 0)
        return -1;
    // The descriptor stays the player's, which closes it on destruction; callers may poll it but
    // must not close it.
    handle = reinterpret_cast<void *>(intptr_t(d->eventFd));
    return S_OK;
}

long Grabdex_VIDEOFILE2::HandleGraphEvent(GraphEventCallback *callback)
{
    if (!callback)
        return E_POINTER;
    long code = 0;
    int64_t p1 = 0, p2 = 0;
    long result = S_OK;
    // The timeout of 0 empties the queue and then stops. The event lock is free during onEvent(),
    // so the player thread can queue more meanwhile.
    while (get_Event(&code, &p1, &p2, 0) == S_OK) {
        callback->onEvent(code, intptr_t(p1), intptr_t(p2));
        result = free_EventParams(code, p1, p2);
        if (result != S_OK)
            break;
    }
    return result;
}

const char *Grabdex_VIDEOFILE2::lastError() const
{
    return d->error.c_str();
}

void Grabdex_VIDEOFILE2::setAudio(std::unique_ptr<VideoFileAudio> audio)
{
    if (d->sound) {
        // The player thread writes to the output: it changes only between files.
        d->release();
    }
    d->audio = std::move(audio);
    d->defaultAudio = false;
}

long MediaDetect(const unsigned short *fileName, BITMAPINFOHEADER *out)
{
    if (!fileName || !out)
        return E_POINTER;
    media::VideoReader reader;
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(fileName));
    // A file without video is told from other failures only by the reader's message text, so this
    // depends on that wording.
    if (!reader.open(name.toStdString()))
        return reader.lastError().find("no video stream") != std::string::npos
            ? VFW_E_INVALIDMEDIATYPE
            : E_FAIL;
    *out = BITMAPINFOHEADER{};
    out->biSize = sizeof(BITMAPINFOHEADER);
    out->biWidth = reader.width();
    out->biHeight = reader.height();
    out->biPlanes = 1;
    out->biBitCount = 32;
    out->biCompression = BI_RGB;
    out->biSizeImage = uint32_t(reader.width()) * 4 * uint32_t(reader.height());
    return S_OK;
}

unsigned long ANSI_SMPTE(unsigned long seconds, unsigned long)
{
    // Puts each decimal digit in four bits: 45 becomes 0x45.
    auto bcd = [](unsigned long v) { return ((v / 10) % 10) << 4 | (v % 10); };
    const unsigned long hours = (seconds / 3600) % 100;
    const unsigned long minutes = (seconds / 60) % 60;
    // 3725 seconds are 1:02:05 and give 0x01020500; the lowest byte stays 0.
    return bcd(hours) << 24 | bcd(minutes) << 16 | bcd(seconds % 60) << 8;
}
