/*
 * Feeds frames to a media::VideoWriter, either as a bare coded stream or inside a container, from
 * one shared base class. The two start methods differ only in the flag they pass to startWriter,
 * which opens the writer and, on request, a writer thread. Both encode overloads go through
 * takeFrame, and baseencode then writes whatever lies in the slot. stop ends the thread, then
 * closes the writer and takes the final counts. video_Encode runs this whole path with generated
 * pictures.
 */
#include "video_encode.h"

#include "media/videowriter.h"

#include <cstring>
#include <thread>

namespace {

// The ids of the FFmpeg this library is built with.
std::vector<std::pair<std::string, std::string>> optionsFor(AVCodecID id)
{
    if (id == AV_CODEC_ID_H264)
        return {{"preset", "fast"}, {"tune", "zerolatency"}};
    if (id == AV_CODEC_ID_HEVC)
        return {{"preset", "ultrafast"}, {"tune", "zero-latency"}};
    // Also the answer for AV_CODEC_ID_NONE, when no container matched the file name.
    return {};
}

} // namespace

FfmpegEncoderBase::FfmpegEncoderBase() = default;
video_encode::video_encode() = default;
video_encodeCODEC::video_encodeCODEC() = default;

FfmpegEncoderBase::~FfmpegEncoderBase()
{
    FfmpegEncoderBase::stop();
}

bool FfmpegEncoderBase::startWriter(ffmpegclass *ffmpeg, const char *fileName, int codec,
                                    const ffmpeg_encode_parameters *params, bool rawStream,
                                    bool withThread)
{
    stop();
    error.clear();
    ffmpegRef = ffmpeg;
    if (!ffmpeg || !fileName || !params || params->fps <= 0 || params->width == 0
        || params->height == 0) {
        error = QStringLiteral("FFmpeg, the file name, frame size and frame rate must be given");
        return false;
    }
    width = params->width;
    height = params->height;

    media::VideoWriterSettings s;
    s.width = int(width);
    s.height = int(height);
    s.fps = params->fps;
    s.rawStream = rawStream;
    s.bitRate = qint64(params->bitRate);
    s.gopSize = int(params->gopSize);
    // Key frames are at least one second apart: 25 frames at 25 fps.
    s.keyintMin = params->fps;
    s.maxBFrames = int(params->maxBFrames);
    s.qcompress = float(params->qcompress);
    s.qmin = int(params->qmin);
    s.qmax = int(params->qmax);
    const std::string path = QString::fromLocal8Bit(fileName).toStdString();
    AVCodecID id = AVCodecID(codec);
    if (rawStream) {
        s.codecId = id;
    } else {
        // Only container output takes the caller's thread count; a raw stream keeps the default of
        // the settings.
        s.threadCount = params->threadCount;
        const AVOutputFormat *container = av_guess_format(nullptr, path.c_str(), nullptr);
        // This id only selects the options below. s.codecId stays unset here, so `codec` has no
        // effect on a container file.
        id = container ? container->video_codec : AV_CODEC_ID_NONE;
    }
    s.options = optionsFor(id);
    // The zero-latency tune of HEVC looks no frame ahead, so it cannot hold B-frames back.
    if (id == AV_CODEC_ID_HEVC)
        s.maxBFrames = 0;
    writer = std::make_unique<media::VideoWriter>();
    if (!writer->open(path, s)) {
        error = QString::fromStdString(writer->lastError());
        writer.reset();
        return false;
    }
    // 640x480 gives 460800 bytes of picture plus 64 spare. The size_t cast comes first so that the
    // product is not computed in 32 bits.
    pictureRef.assign(size_t(width) * height * 3 / 2 + 64, 0);
    resetHandOver();
    ownThread = withThread;
    return withThread ? createMainThreading() : true;
}

bool FfmpegEncoderBase::stop()
{
    // Must come before the writer is closed and freed, since baseencode uses it on the writer
    // thread.
    deleteMainThreading();
    if (!writer)
        return true;
    const bool wasThreaded = ownThread;
    const bool closed = writer->close();
    if (!closed)
        error = QString::fromStdString(writer->lastError());
    // Packets drained at the end count as those written before.
    framesCounter = quint32(writer->packetsWritten());
    if (wasThreaded)
        THWriteSize = quint32(writer->bytesWritten());
    writer.reset();
    // A failed close is reported once: the writer is gone by now, so a second stop returns true.
    return closed;
}

bool FfmpegEncoderBase::encode(unsigned char *y, unsigned char *u, unsigned char *v,
                               bool keyFrame, unsigned long *written)
{
    return takeFrame(nullptr, y, u, v, keyFrame, written);
}

bool FfmpegEncoderBase::encode(QImage *image, bool keyFrame, unsigned long *written)
{
    // Refused here because a null image is how the planes overload calls takeFrame.
    if (!image)
        return false;
    return takeFrame(image, nullptr, nullptr, nullptr, keyFrame, written);
}

bool FfmpegEncoderBase::baseencode(bool keyFrame, unsigned long *written)
{
    if (!writer)
        return false;
    // The size of this frame is the growth of the writer's total, which can be 0 while the encoder
    // still holds the picture.
    const qint64 before = writer->bytesWritten();
    bool ok = false;
    if (slotIsPlanar) {
        const uint8_t *planes[3] = {slotPlanes[0], slotPlanes[1], slotPlanes[2]};
        const int strides[3] = {int(width), int(width / 2), int(width / 2)};
        ok = writer->writePlanes(planes, strides, keyFrame);
    } else {
        // writeImage gets only a pointer and a row length, so a smaller image would be read past
        // its end.
        if (quint32(slotImage.width()) != width || quint32(slotImage.height()) != height
            || slotImage.depth() != 32) {
            error = QStringLiteral("a frame is not a 32-bit image of the started size");
            return false;
        }
        ok = writer->writeImage(slotImage.constBits(), int(slotImage.bytesPerLine()),
                                media::PixelLayout::BGRA, keyFrame);
    }
    if (!ok) {
        error = QString::fromStdString(writer->lastError());
        return false;
    }
    // Counts packets that came out, not frames put in, so it can lag until stop drains the
    // encoder.
    framesCounter = quint32(writer->packetsWritten());
    // Added to, not set: the caller must initialise the variable and can sum over several frames.
    if (written)
        *written += static_cast<unsigned long>(writer->bytesWritten() - before);
    return true;
}

video_encode::~video_encode()
{
    stop();
}

bool video_encode::start(ffmpegclass *ffmpeg, const char *fileName, int codec,
                         ffmpeg_encode_parameters *params, bool threaded)
{
    return startWriter(ffmpeg, fileName, codec, params, true, threaded);
}

video_encodeCODEC::~video_encodeCODEC()
{
    stop();
}

bool video_encodeCODEC::start(ffmpegclass *ffmpeg, const char *fileName, int codec,
                              ffmpeg_encode_parameters *params, bool threaded)
{
    return startWriter(ffmpeg, fileName, codec, params, false, threaded);
}

void video_Encode(ffmpegclass *ffmpeg, const char *fileName, int codec, int frames,
                  ffmpeg_encode_parameters *params)
{
    video_encodeCODEC encoder;
    if (!encoder.start(ffmpeg, fileName, codec, params, true))
        return;
    const int ySize = encoder.get_pictureRefSize();
    // Two pictures in turn: a threaded encoder reads one while the other is filled.
    std::vector<unsigned char> pictures[2];
    for (auto &p : pictures) {
        // For 640x480, ySize is 307200: Cb starts at 307200, Cr at 384000, and the picture ends at
        // 460800. Chroma is filled once, as the loop changes only luma.
        p.assign(size_t(ySize) * 3 / 2, 0);
        std::memset(p.data() + ySize, 128, size_t(ySize / 4));
        std::memset(p.data() + ySize + ySize / 4, 64, size_t(ySize / 4));
    }
    auto handOver = [&](std::vector<unsigned char> &p, bool key) {
        encoder.encode(p.data(), p.data() + ySize, p.data() + ySize + ySize / 4, key, nullptr);
    };
    handOver(pictures[0], true);
    for (int i = 0; i < frames; ++i) {
        // The first pass takes pictures[1], because pictures[0] has just been handed over. Luma
        // follows i, wrapping from 255 to 0 at i = 256.
        auto &p = pictures[(i + 1) % 2];
        std::memset(p.data(), i % 256, size_t(ySize));
        handOver(p, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Needed before the function ends: the pictures are declared after the encoder and so
    // destroyed before it, while its thread could still be reading them.
    encoder.stop();
}
