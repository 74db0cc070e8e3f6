/*
 * Records YUY2 frames and 16-bit stereo sound into an ASF file on one encoder thread. open()
 * builds the file, encoders and header and starts that thread last; offerFrame() and offerAudio()
 * copy data in under a lock, and run() takes it out, encodes and muxes it. Video has a single slot
 * that a newer frame overwrites, while sound is queued. A write error or low disk space ends the
 * recording early and sets m_ended; finish() stops the thread and waits for it. Muxer output
 * passes through writeIo and seekIo, so a broken file can be cut at a packet boundary.
 */
#include "asfrecording.h"

#include "media/avhandles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// The muxer writes data packets of this fixed size after the header; a file cut at a multiple of
// it after the header still demuxes whole packets.
constexpr int kPacketSize = 3200;
constexpr int kRecordingIoBufferSize = 64 * 1024;

std::mutex &queryLock()
{
    static std::mutex lock;
    return lock;
}

std::function<int64_t(const std::string &)> &queryFunction()
{
    static std::function<int64_t(const std::string &)> query;
    return query;
}

int64_t statvfsFree(const std::string &path)
{
    // Space is asked for the folder, as the file itself may not exist yet: "a.asf" gives ".",
    // "/a.asf" gives "/" and "/v/a.asf" gives "/v".
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs s {};
    if (statvfs(folder.c_str(), &s) != 0)
        return -1;
    return int64_t(s.f_bavail) * int64_t(s.f_frsize);
}

std::string errnoText(int code) { return std::strerror(code); }

} // namespace

// Once the thread runs, it alone changes the muxer, encoders, frames and file, without a lock.
// Frames, sound, preview pictures and error text pass between threads under their own mutexes.
struct AsfRecording::Impl
{
    Setup setup;
    AsfRecording *owner = nullptr;

    // The file, written through our own I/O so that every short write is seen.
    int fd = -1;
    // Offset of the next write, moved by seekIo; it can lie below fileEnd when the muxer goes back
    // to fill in the header.
    int64_t position = 0;
    int64_t fileEnd = 0;        // bytes known to be on disk
    int64_t dataStart = 0;      // where the first data packet begins
    // Stays set after the first failure, so later writes fail at once and a disk error can be told
    // from a muxer error.
    int writeErrno = 0;

    media::OutputPtr format;
    AVIOContext *io = nullptr;
    media::CodecContextPtr video;
    media::CodecContextPtr audio;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    media::ScalerPtr scaler;
    media::FramePtr videoFrame;
    media::FramePtr audioFrame;
    media::PacketPtr packet;
    PacketTap tap;
    int64_t reserve = 0;
    std::chrono::steady_clock::time_point lastSpaceCheck{};
    int64_t audioSamples = 0;
    // Starts at -1 so that the first frame, at 0, passes the "greater than" test.
    int64_t lastVideoPts = -1;
    bool fileOpen = false;

    // Hand-over between the capture thread, the sound thread and the encoder thread.
    std::mutex lock;
    std::condition_variable wake;
    std::vector<uint8_t> slot;
    std::vector<uint8_t> work;
    int64_t slotPts = 0;
    bool slotFull = false;
    int64_t lastOfferedPts = -1;
    std::vector<int16_t> audioQueue;
    bool stopRequested = false;
    std::thread thread;

    std::mutex previewLock;
    std::vector<uint8_t> preview;
    bool previewFresh = false;

    mutable std::mutex errorLock;
    std::string error;

    void setError(std::string text)
    {
        std::lock_guard guard(errorLock);
        if (error.empty())
            error = std::move(text);
    }

    static int writeIo(void *opaque, uint8_t *data, int size);
    static int64_t seekIo(void *opaque, int64_t offset, int whence);

    bool openFile();
    bool openVideo();
    bool openAudio();
    AVStream *openStream(AVCodecContext *codec, const AVCodec *encoder, const char *kind);
    bool writePacket(AVPacket *p, AVCodecContext *codec, AVStream *stream, int index);
    // Sends the frame (null: the end) to the encoder and writes the packets it gives as the
    // stream's of that index; false with the step's error.
    bool encode(AVFrame *frame, AVCodecContext *encoder, AVStream *stream, int index, const char *step);
    bool encodeVideo(AVFrame *frame);
    bool encodeAudio(AVFrame *frame);
    bool encodeAudioQueue(std::vector<int16_t> &pending, bool flush);
    bool spaceLeft();
    void run();
    void finalise(bool whole);
    void closeFile();
};

// The callback must take all the bytes or fail. pwrite may write less than asked, so the loop goes
// on from done; a return of 0 is reported as a full disk.
int AsfRecording::Impl::writeIo(void *opaque, uint8_t *data, int size)
{
    auto *self = static_cast<Impl *>(opaque);
    if (self->writeErrno)
        return AVERROR(self->writeErrno);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(self->fd, data + done, size_t(size - done), self->position);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            self->writeErrno = n < 0 ? errno : ENOSPC;
            return AVERROR(self->writeErrno);
        }
        done += int(n);
        self->position += n;
        self->fileEnd = std::max(self->fileEnd, self->position);
    }
    return size;
}

int64_t AsfRecording::Impl::seekIo(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<Impl *>(opaque);
    // AVSEEK_FORCE is a hint bit mixed into whence and must be masked off before the switch.
    // AVSEEK_SIZE asks for the length without moving.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: self->position = offset; break;
    case SEEK_CUR: self->position += offset; break;
    case SEEK_END: self->position = self->fileEnd + offset; break;
    case AVSEEK_SIZE: return self->fileEnd;
    default: return AVERROR(EINVAL);
    }
    return self->position;
}

bool AsfRecording::Impl::openFile()
{
    fd = ::open(setup.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError("the file \"" + setup.path + "\" cannot be written: " + errnoText(errno));
        return false;
    }
    // Set before the muxer exists, so open() removes the file when a later step fails.
    fileOpen = true;
    AVFormatContext *raw = nullptr;
    const int r = avformat_alloc_output_context2(&raw, nullptr, "asf", nullptr);
    if (r < 0 || !raw) {
        setError(media::errorText("the ASF muxer", r));
        return false;
    }
    format.reset(raw);
    auto *buffer = static_cast<uint8_t *>(av_malloc(kRecordingIoBufferSize));
    io = avio_alloc_context(buffer, kRecordingIoBufferSize, 1, this, nullptr, writeIo, seekIo);
    if (!io) {
        // The buffer belongs to io only once that exists; until then it must be freed here.
        av_free(buffer);
        setError("out of memory");
        return false;
    }
    io->seekable = AVIO_SEEKABLE_NORMAL;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    av_opt_set_int(format->priv_data, "packet_size", kPacketSize, 0);
    return true;
}

bool AsfRecording::Impl::openVideo()
{
    const AsfProfile &p = setup.profile;
    if (!p.videoCodec) {
        setError("no wmv2 video encoder is available");
        return false;
    }
    video.reset(avcodec_alloc_context3(p.videoCodec));
    video->width = p.width;
    video->height = p.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per frame, so a frame's pts is simply its number: at 25 fps, pts 50 is second 2.
    video->time_base = AVRational{1, p.fps};
    video->framerate = AVRational{p.fps, 1};
    video->bit_rate = p.bitRate;
    video->gop_size = std::max(1, p.gopSize);
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_SMPTE170M;
    videoStream = openStream(video.get(), p.videoCodec, "video");
    if (!videoStream)
        return false;
    videoStream->avg_frame_rate = video->framerate;
    videoFrame.reset(av_frame_alloc());
    videoFrame->format = AV_PIX_FMT_YUV420P;
    videoFrame->width = p.width;
    videoFrame->height = p.height;
    const int r = av_frame_get_buffer(videoFrame.get(), 0);
    if (r < 0) {
        setError(media::errorText("the video frame", r));
        return false;
    }
    scaler.reset(sws_getContext(setup.captureWidth, setup.captureHeight, AV_PIX_FMT_YUYV422, p.width, p.height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) {
        setError("the frame converter cannot be made");
        return false;
    }
    return true;
}

// Opens the set-up encoder and gives the file a stream for it, in the encoder's time base.
AVStream *AsfRecording::Impl::openStream(AVCodecContext *codec, const AVCodec *encoder, const char *kind)
{
    // The flag works only when set before avcodec_open2: the encoder then puts its headers in
    // extradata, where the muxer looks for them.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int r = avcodec_open2(codec, encoder, nullptr);
    if (r < 0) {
        setError(media::errorText((std::string("the ") + kind + " encoder").c_str(), r));
        return nullptr;
    }
    AVStream *stream = avformat_new_stream(format.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
        setError(std::string("the ") + kind + " stream cannot be made");
        return nullptr;
    }
    stream->time_base = codec->time_base;
    return stream;
}

bool AsfRecording::Impl::openAudio()
{
    const AsfProfile &p = setup.profile;
    if (!p.audioCodec) {
        setError("no wmav2 audio encoder for 44100 Hz stereo is available");
        return false;
    }
    audio.reset(avcodec_alloc_context3(p.audioCodec));
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = AsfProfile::kAudioSampleRate;
    audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    audio->bit_rate = AsfProfile::kAudioBitRate;
    audio->time_base = AVRational{1, AsfProfile::kAudioSampleRate};
    audioStream = openStream(audio.get(), p.audioCodec, "audio");
    if (!audioStream)
        return false;
    audioFrame.reset(av_frame_alloc());
    audioFrame->format = AV_SAMPLE_FMT_FLTP;
    audioFrame->sample_rate = AsfProfile::kAudioSampleRate;
    av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
    audioFrame->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
    const int r = av_frame_get_buffer(audioFrame.get(), 0);
    if (r < 0) {
        setError(media::errorText("the audio frame", r));
        return false;
    }
    return true;
}

bool AsfRecording::Impl::writePacket(AVPacket *p, AVCodecContext *codec, AVStream *stream, int index)
{
    // The tap sees the packet still in the encoder's time base, with index 0 for video and 1 for
    // audio.
    if (tap)
        tap(p, index);
    // avformat_write_header may have replaced the stream's time base with the muxer's own, so the
    // timestamps must be converted here.
    av_packet_rescale_ts(p, codec->time_base, stream->time_base);
    p->stream_index = stream->index;
    const int r = av_interleaved_write_frame(format.get(), p);
    if (writeErrno)
        return false;
    if (r < 0) {
        setError(media::errorText("writing the file", r));
        return false;
    }
    return true;
}

bool AsfRecording::Impl::encode(AVFrame *frame, AVCodecContext *encoder, AVStream *stream, int index,
                               const char *step)
{
    // A null frame starts the drain. Because the loop below empties the encoder after each send,
    // there is room for the next frame.
    int r = avcodec_send_frame(encoder, frame);
    if (r < 0 && r != AVERROR_EOF) {
        setError(media::errorText(step, r));
        return false;
    }
    for (;;) {
        r = avcodec_receive_packet(encoder, packet.get());
        // EAGAIN means the encoder wants more input, EOF that the drain is complete; both end the
        // step normally.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0) {
            setError(media::errorText(step, r));
            return false;
        }
        const bool ok = writePacket(packet.get(), encoder, stream, index);
        av_packet_unref(packet.get());
        if (!ok)
            return false;
    }
}

bool AsfRecording::Impl::encodeVideo(AVFrame *frame)
{
    return encode(frame, video.get(), videoStream, 0, "the video encoder");
}

bool AsfRecording::Impl::encodeAudio(AVFrame *frame)
{
    return encode(frame, audio.get(), audioStream, 1, "the audio encoder");
}

// Cuts the queued sound into encoder frames and leaves the remainder in pending. With frames of
// 2048, 5000 queued pairs give two frames and leave 904; with flush, those go out as a third frame
// padded with 1144 zeros.
bool AsfRecording::Impl::encodeAudioQueue(std::vector<int16_t> &pending, bool flush)
{
    if (!audio)
        return true;
    const size_t frameSize = size_t(audioFrame->nb_samples);
    size_t used = 0;
    const size_t available = pending.size() / 2;
    while (available - used >= frameSize || (flush && used < available)) {
        // The encoder may still hold a reference to the last frame's data, so the buffer is
        // replaced if it is shared.
        if (av_frame_make_writable(audioFrame.get()) < 0)
            return false;
        auto *left = reinterpret_cast<float *>(audioFrame->data[0]);
        auto *right = reinterpret_cast<float *>(audioFrame->data[1]);
        const size_t n = std::min(frameSize, available - used);
        const int16_t *src = pending.data() + used * 2;
        for (size_t i = 0; i < n; ++i) {
            left[i] = float(src[2 * i]) / 32768.0f;
            right[i] = float(src[2 * i + 1]) / 32768.0f;
        }
        std::fill(left + n, left + frameSize, 0.0f);
        std::fill(right + n, right + frameSize, 0.0f);
        audioFrame->pts = audioSamples;
        audioSamples += int64_t(frameSize);
        used += n;
        if (!encodeAudio(audioFrame.get()))
            return false;
    }
    pending.erase(pending.begin(), pending.begin() + ptrdiff_t(used * 2));
    return true;
}

bool AsfRecording::Impl::spaceLeft()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSpaceCheck < std::chrono::milliseconds(500))
        return true;
    lastSpaceCheck = now;
    const int64_t free = AsfRecording::freeSpace(setup.path);
    // A negative answer means the space is unknown, which does not stop the recording.
    return free < 0 || free >= reserve;
}

// Each round takes the slot and the sound queue under the lock, then works without it, so that
// encoding does not hold up the capture side. After the recording has failed or ended, live is
// false and the loop keeps emptying the hand-over until finish() asks it to stop.
void AsfRecording::Impl::run()
{
    std::vector<int16_t> pendingAudio;
    bool live = true;
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return slotFull || !audioQueue.empty() || stopRequested; });
        const bool stop = stopRequested;
        const bool haveFrame = slotFull;
        int64_t pts = 0;
        if (haveFrame) {
            // Swapping trades buffers instead of copying; both have the same size, so offerFrame
            // can fill the one handed back.
            std::swap(slot, work);
            pts = slotPts;
            slotFull = false;
        }
        pendingAudio.insert(pendingAudio.end(), audioQueue.begin(), audioQueue.end());
        audioQueue.clear();
        guard.unlock();

        if (live && !encodeAudioQueue(pendingAudio, false))
            live = false;
        if (live && haveFrame) {
            // try_lock skips the preview while the GUI holds it, so the GUI cannot delay encoding.
            // A picture not yet taken is kept, which saves the copy.
            if (previewLock.try_lock()) {
                if (!previewFresh) {
                    preview = work;
                    previewFresh = true;
                }
                previewLock.unlock();
            }
            if (!spaceLeft()) {
                setError("the free space on the disk fell under the reserve of "
                         + std::to_string(reserve / (1024 * 1024)) + " MB");
                // The trailer is still written here, using the space the reserve kept back.
                // Closing the file also keeps the failure branch below from running.
                finalise(true);
                live = false;
                owner->m_ended = true;
            } else if (pts > lastVideoPts && av_frame_make_writable(videoFrame.get()) >= 0) {
                const uint8_t *src[4] = {work.data(), nullptr, nullptr, nullptr};
                const int srcStride[4] = {setup.captureWidth * 2, 0, 0, 0};
                sws_scale(scaler.get(), src, srcStride, 0, setup.captureHeight, videoFrame->data,
                          videoFrame->linesize);
                videoFrame->pts = pts;
                lastVideoPts = pts;
                if (encodeVideo(videoFrame.get()))
                    ++owner->m_written;
                else
                    live = false;
            }
        } else if (!live && haveFrame) {
            ++owner->m_dropped;
        }
        if (!live && fileOpen) {
            // A failed write: the disk holds no trailer and may hold half a packet.
            if (writeErrno)
                setError("writing \"" + setup.path + "\" failed: " + errnoText(writeErrno));
            finalise(false);
            owner->m_ended = true;
        }
        guard.lock();
        // Only a round that saw the stop may end the loop; a stop set during encoding gets one
        // more round, which picks up what was offered before it.
        if (stop && !slotFull && audioQueue.empty())
            break;
    }
    guard.unlock();
    if (live && fileOpen) {
        // The order matters: the last partial sound frame goes in before the null frames, because
        // an encoder takes no input once its drain has begun.
        const bool ok = encodeAudioQueue(pendingAudio, true) && (!audio || encodeAudio(nullptr))
                        && encodeVideo(nullptr);
        finalise(ok);
        if (!ok)
            owner->m_ended = true;
    }
}

// Closes the file once; later calls return at once. With whole, the trailer is written; otherwise,
// or when writing to the disk fails, the file is cut.
void AsfRecording::Impl::finalise(bool whole)
{
    if (!fileOpen)
        return;
    if (whole && !writeErrno) {
        const int r = av_write_trailer(format.get());
        if (r >= 0)
            avio_flush(io);
        if (writeErrno)
            whole = false;
        else if (r < 0)
            setError(media::errorText("finishing the file", r));
    }
    if (!whole || writeErrno) {
        // Cut the file to its last whole data packet: without a trailer the header's counts stay
        // open, and a reader takes packets up to the end of the file.
        const int64_t packets = std::max<int64_t>(0, (fileEnd - dataStart) / kPacketSize);
        // With data starting at 700 and 10000 bytes on disk, two whole packets fit and 7100 bytes
        // stay. dataStart also counts bytes that were still buffered, so fileEnd can be the
        // smaller one; the min then keeps ftruncate from lengthening the file.
        const int64_t keep = std::min(fileEnd, dataStart + packets * kPacketSize);
        if (::ftruncate(fd, keep) != 0)
            setError("the file \"" + setup.path + "\" cannot be cut: " + errnoText(errno));
    }
    closeFile();
}

void AsfRecording::Impl::closeFile()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    fileOpen = false;
}

AsfRecording::AsfRecording() : d(std::make_unique<Impl>()) { d->owner = this; }

// The thread must be gone before anything it uses is freed. The I/O buffer is released separately
// because avio_context_free does not free it, and format->pb is cleared so the muxer context holds
// no dangling pointer.
AsfRecording::~AsfRecording()
{
    finish();
    if (d->io) {
        av_freep(&d->io->buffer);
        avio_context_free(&d->io);
    }
    if (d->format)
        d->format->pb = nullptr;
    d->closeFile();
}

bool AsfRecording::open(const Setup &setup)
{
    d->setup = setup;
    // Checked before openFile, so an existing file at the path is not emptied by settings that
    // cannot record.
    if (!setup.profile.valid) {
        d->setError("the recording needs a frame rate and a size above 0");
        return false;
    }
    d->packet.reset(av_packet_alloc());
    // A set-up that fails leaves no file behind: what the file held is gone anyway.
    const auto fail = [this, &setup] {
        if (d->fileOpen) {
            d->closeFile();
            ::unlink(setup.path.c_str());
        }
        return false;
    };
    if (!d->openFile() || !d->openVideo() || (setup.profile.sound && !d->openAudio()))
        return fail();
    const int r = avformat_write_header(d->format.get(), nullptr);
    if (r < 0 || d->writeErrno) {
        d->setError(d->writeErrno ? "writing \"" + setup.path + "\" failed: " + errnoText(d->writeErrno)
                                  : media::errorText("the file header", r));
        return fail();
    }
    // The header ends here; finalise() counts whole packets from this offset when it cuts the
    // file.
    d->dataStart = avio_tell(d->io);
    d->reserve = reserveFor(setup.profile);
    d->slot.resize(size_t(setup.captureWidth) * size_t(setup.captureHeight) * 2);
    d->work.resize(d->slot.size());
    // Started last, since run() uses the buffers, reserve and encoders set up above without
    // checking them.
    d->thread = std::thread([this] { d->run(); });
    return true;
}

// Must be called before open(): the encoder thread reads tap without a lock.
void AsfRecording::setPacketTap(PacketTap tap) { d->tap = std::move(tap); }

// Copies the frame into the slot and returns without waiting for the encoder's work. At a
// recording rate of 25, a 50 fps camera's times 0, 0.02, 0.04 and 0.06 give pts 0, 0, 1 and 1, so
// the second and fourth are passed over, without counting as dropped.
void AsfRecording::offerFrame(const uint8_t *yuy2, size_t bytes, double seconds)
{
    if (!d->thread.joinable() || m_ended)
        return;
    if (bytes < d->slot.size()) {
        ++m_dropped;
        return;
    }
    // A frame falls into the slot of the recording rate it is nearest to, a quarter frame early
    // at most, so a camera at a multiple of the rate gives every n-th frame, steadily.
    const int64_t pts = int64_t(std::floor(std::max(0.0, seconds) * d->setup.profile.fps + 0.25));
    std::lock_guard guard(d->lock);
    if (d->stopRequested || pts <= d->lastOfferedPts)
        return;
    if (d->slotFull)
        ++m_dropped;
    std::memcpy(d->slot.data(), yuy2, d->slot.size());
    d->slotPts = pts;
    d->slotFull = true;
    d->lastOfferedPts = pts;
    d->wake.notify_one();
}

// frames counts left and right pairs. Blocks are queued and not replaced, because audio time is a
// count of samples: a lost block would make all later sound early.
void AsfRecording::offerAudio(const int16_t *interleaved, size_t frames)
{
    if (!d->thread.joinable() || m_ended || !d->audio)
        return;
    std::lock_guard guard(d->lock);
    if (d->stopRequested)
        return;
    d->audioQueue.insert(d->audioQueue.end(), interleaved, interleaved + frames * 2);
    d->wake.notify_one();
}

// May be called again, as the thread is joined only once. stopRequested is not reset, so one
// object records one file. The flag is set under the lock so that the encoder thread cannot miss
// it between its test and its sleep.
void AsfRecording::finish()
{
    {
        std::lock_guard guard(d->lock);
        d->stopRequested = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable())
        d->thread.join();
    if (d->fileOpen)
        d->finalise(false);
}

std::string AsfRecording::error() const
{
    std::lock_guard guard(d->errorLock);
    return d->error;
}

double AsfRecording::seconds() const
{
    const int fps = d->setup.profile.fps;
    // Counts written frames, not elapsed time: 50 frames at 25 fps are 2.0 s, however long the
    // capture took.
    return fps > 0 ? double(m_written) / fps : 0.0;
}

const AVCodecContext *AsfRecording::videoCodec() const { return d->video.get(); }
const AVCodecContext *AsfRecording::audioCodec() const { return d->audio.get(); }

// Hands out each picture once. The swap gives the caller's old buffer back for the next copy, so
// its memory is reused.
bool AsfRecording::takePreview(std::vector<uint8_t> &yuy2, int &width, int &height)
{
    std::lock_guard guard(d->previewLock);
    if (!d->previewFresh)
        return false;
    yuy2.swap(d->preview);
    d->previewFresh = false;
    width = d->setup.captureWidth;
    height = d->setup.captureHeight;
    return true;
}

// An empty function brings back statvfs. The setting applies to every recorder in the process.
void AsfRecording::setFreeSpaceQuery(std::function<int64_t(const std::string &)> query)
{
    std::lock_guard guard(queryLock());
    queryFunction() = std::move(query);
}

int64_t AsfRecording::freeSpace(const std::string &path)
{
    std::function<int64_t(const std::string &)> query;
    {
        std::lock_guard guard(queryLock());
        query = queryFunction();
    }
    return query ? query(path) : statvfsFree(path);
}

// Ten seconds of stream in bytes, but at least 16 MiB. At 20000000 bit/s without sound that is
// 25000000 bytes; at 8000000 with sound it is 10220500, so the minimum applies.
int64_t AsfRecording::reserveFor(const AsfProfile &profile)
{
    const int64_t bits = profile.bitRate + (profile.sound ? AsfProfile::kAudioBitRate : 0);
    return std::max<int64_t>(16 * 1024 * 1024, bits * 10 / 8);
}
