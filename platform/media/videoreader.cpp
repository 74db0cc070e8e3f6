/*
 * Decodes a video stream into BGRA rows in the caller's buffer. Both ways of opening, by path or
 * from memory, end in openInput, which picks the stream, opens the decoder and works out size,
 * rate, duration and frame count. After that readFrame alternates between taking decoded frames
 * and feeding packets, and passes each frame it keeps to convert. Seeking jumps to a point at or
 * before the wanted time and sets m_skipBeforeMs, which makes the next readFrame drop the frames
 * before it. The decoder pointer tells whether a video is open, and close returns the other state
 * to its defaults.
 */
#include "videoreader.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace media {

// The functions FFmpeg calls for input from memory; the opaque pointer is the reader's
// MemorySource.
struct MemoryCallbacks {
    static int read(void* opaque, uint8_t* buf, int size)
    {
        auto* m = static_cast<VideoReader::MemorySource*>(opaque);
        const int64_t left = m->size - m->pos;
        // The end has to be reported as AVERROR_EOF, since FFmpeg does not take a zero return as
        // the end. With 10 bytes left and 32768 asked for, one call gives 10 and the next gives
        // this code.
        if (left <= 0)
            return AVERROR_EOF;
        const int n = int(std::min<int64_t>(left, size));
        std::memcpy(buf, m->data + m->pos, size_t(n));
        m->pos += n;
        return n;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* m = static_cast<VideoReader::MemorySource*>(opaque);
        // With this flag FFmpeg asks for the total length, and the position must not move.
        if (whence & AVSEEK_SIZE)
            return m->size;
        int64_t target = 0;
        // AVSEEK_FORCE is a hint that may be combined with the origin, so it is masked off before
        // the comparison.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = m->pos + offset; break;
        case SEEK_END: target = m->size + offset; break;
        default: return AVERROR(EINVAL);
        }
        // A target equal to the size is valid, and the next read reports the end. A refused seek
        // leaves the position as it was.
        if (target < 0 || target > m->size)
            return AVERROR(EINVAL);
        m->pos = target;
        return target;
    }
};

VideoReader::~VideoReader()
{
    close();
}

// Returns false so a bool method can return the call directly; methods with a Result use the comma
// operator to return Error instead.
bool VideoReader::fail(std::string text)
{
    m_error = std::move(text);
    return false;
}

AVCodecID VideoReader::codecId() const
{
    return m_decoder ? m_decoder->codec_id : AV_CODEC_ID_NONE;
}

// Can be called repeatedly. It leaves m_error alone, so a reason survives the cleanup.
void VideoReader::close()
{
    m_scaler.reset();
    m_decoder.reset();
    m_frame.reset();
    m_bgra.reset();
    m_packet.reset();
    // The input reads through our context: it goes first.
    m_input.reset();
    m_memoryIo.reset();
    m_stream = -1;
    m_width = m_height = 0;
    m_rate = AVRational{25, 1};
    m_rateKnown = false;
    m_statedFrames = m_frames = m_durationMs = m_startPts = 0;
    m_canSeek = m_draining = false;
    m_skipBeforeMs = -1;
    m_lastTimeMs = -1;
    m_decoded = 0;
}

bool VideoReader::open(const std::string& utf8Path)
{
    close();
    m_error.clear();
    return openInput(nullptr, utf8Path.c_str());
}

bool VideoReader::openMemory(const uint8_t* data, size_t size)
{
    close();
    m_error.clear();
    // FFmpeg keeps the address of m_memory, a member of this object, and may read through it as
    // soon as the input is opened, so it is filled in first.
    m_memory = MemorySource{data, int64_t(size), 0};
    constexpr int kBufferSize = 32768;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer)
        return fail("out of memory");
    m_memoryIo.reset(avio_alloc_context(buffer, kBufferSize, 0, &m_memory, &MemoryCallbacks::read,
                                        nullptr, &MemoryCallbacks::seek));
    if (!m_memoryIo) {
        // Until avio_alloc_context succeeds the buffer is still ours to free; afterwards it
        // belongs to the context.
        av_free(buffer);
        return fail("out of memory");
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        close();
        return fail("out of memory");
    }
    context->pb = m_memoryIo.get();
    // Tells FFmpeg that pb is ours, so closing the input leaves it for m_memoryIo to release.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    return openInput(context, "");
}

// A null context means FFmpeg opens the url itself; otherwise the context already carries our
// memory input. Each failure closes what was opened, then records the reason.
bool VideoReader::openInput(AVFormatContext* context, const char* url)
{
    const AVCodec* codec = nullptr;
    std::string why;
    int r = openBestStream(context, url, AVMEDIA_TYPE_VIDEO,
                           {"the file cannot be opened as a video", "the file holds no video stream",
                            "no decoder for the video stream"},
                           m_input, &codec, &why);
    if (r < 0) {
        close();
        return fail(why);
    }
    context = m_input.get();
    m_stream = r;
    AVStream* stream = context->streams[m_stream];
    const AVCodecParameters* par = stream->codecpar;
    // The product is taken in 64 bits because two large ints would overflow. 8192 x 8192 is
    // exactly kMaxPixels and is still accepted.
    if (par->width <= 0 || par->height <= 0
        || int64_t(par->width) * par->height > kMaxPixels) {
        close();
        return fail("the video has no usable frame size");
    }
    // A thread count of 0 lets FFmpeg choose. The decoder gets the pixel limit too, as a stream
    // can announce a larger picture after opening.
    const auto prepare = [](AVCodecContext* decoder) {
        decoder->thread_count = 0;
        av_opt_set_int(decoder, "max_pixels", kMaxPixels, 0);
    };
    if (!openDecoder(stream, codec, {"decoder parameters", "the decoder cannot be opened"}, prepare,
                     m_decoder, m_frame, m_packet, &why)) {
        close();
        return fail(why);
    }
    m_width = par->width;
    m_height = par->height;
    // The average rate comes first, then FFmpeg's guess of the base rate; failing both, 25/1 keeps
    // later divisions by the rate valid.
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    m_rateKnown = rate.num > 0 && rate.den > 0;
    m_rate = m_rateKnown ? rate : AVRational{25, 1};
    m_statedFrames = stream->nb_frames;
    // The stream's duration is in its own time base, the container's in microseconds, hence the
    // division by 1000.
    if (stream->duration != AV_NOPTS_VALUE)
        m_durationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    else if (context->duration != AV_NOPTS_VALUE)
        m_durationMs = context->duration / 1000;
    m_frames = m_statedFrames > 0 ? m_statedFrames : 0;
    if (m_frames == 0) {
        // The time of one frame serves as the target unit: 333 ms at 30 fps is 333 * 30 / 1000 =
        // 9.99, which rounds to 10 frames.
        const AVRational perFrame = av_inv_q(m_rate);
        const auto near = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            m_frames = av_rescale_q_rnd(stream->duration, stream->time_base, perFrame, near);
        else if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
            m_frames = av_rescale_q_rnd(context->duration, AVRational{1, AV_TIME_BASE}, perFrame, near);
    }
    m_startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    m_canSeek = context->pb && (context->pb->seekable & AVIO_SEEKABLE_NORMAL);
    return true;
}

// Loops until a frame is ready, the input ends or something fails. The caller's buffer is written
// only when a frame is converted.
VideoReader::Result VideoReader::readFrame(uint8_t* dst, int dstStride)
{
    if (!isOpen())
        return fail("no video is open"), Result::Error;
    for (;;) {
        int r = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (r == 0) {
            AVStream* stream = m_input->streams[m_stream];
            int64_t timeMs = 0;
            // Subtracting the start makes the first frame's time about 0: stamp 93600 with start
            // 90000 in 1/90000 units gives 3600, or 40 ms.
            if (m_frame->best_effort_timestamp != AV_NOPTS_VALUE)
                timeMs = av_rescale_q(m_frame->best_effort_timestamp - m_startPts,
                                      stream->time_base, AVRational{1, 1000});
            else if (m_lastTimeMs >= 0) // a drained frame may carry no time: one period on
                timeMs = m_lastTimeMs + av_rescale(1000, m_rate.den, m_rate.num);
            else
                timeMs = av_rescale(m_decoded, int64_t(1000) * m_rate.den, m_rate.num);
            ++m_decoded;
            // After a seek the decoder starts at an earlier key frame; these frames are decoded
            // for reference but not shown. The first one at or past the target ends the skipping.
            if (m_skipBeforeMs >= 0 && timeMs < m_skipBeforeMs) {
                av_frame_unref(m_frame.get());
                continue;
            }
            m_skipBeforeMs = -1;
            m_lastTimeMs = timeMs;
            const Result result = convert(dst, dstStride);
            av_frame_unref(m_frame.get());
            return result;
        }
        if (r == AVERROR_EOF)
            return Result::End;
        if (r != AVERROR(EAGAIN))
            return fail(errorText("decoding", r)), Result::Error;
        if (m_draining)
            return Result::End;

        if (!feedDecoder(m_input.get(), m_decoder.get(), m_packet.get(), m_stream, "decoding", m_draining, &m_error))
            return Result::Error;
    }
}

// Scales to the opened size even if the decoded picture has another, so the caller's buffer keeps
// fitting when a stream changes size midway.
VideoReader::Result VideoReader::convert(uint8_t* dst, int dstStride)
{
    const AVFrame* f = m_frame.get();
    if (f->width <= 0 || f->height <= 0 || int64_t(f->width) * f->height > kMaxPixels)
        return fail("a decoded picture has no usable size"), Result::Error;
    // The cached call frees the old scaler when it makes another.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), f->width, f->height, AVPixelFormat(f->format),
                                        m_width, m_height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr));
    if (!m_scaler)
        return fail("no scaler for the decoded pixel format"), Result::Error;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    const bool yuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    if (yuv) {
        // Frames without a BT.709 tag, untagged ones included, are treated as BT.601.
        int space = SWS_CS_ITU601;
        if (f->colorspace == AVCOL_SPC_BT709)
            space = SWS_CS_ITU709;
        // The YUVJ formats imply full range by themselves, whatever the range field says.
        const bool fullRange = f->color_range == AVCOL_RANGE_JPEG
            || f->format == AV_PIX_FMT_YUVJ420P || f->format == AV_PIX_FMT_YUVJ422P
            || f->format == AV_PIX_FMT_YUVJ444P;
        const int* coefficients = sws_getCoefficients(space);
        // The output is full range. Brightness is 0, and contrast and saturation are 1 << 16,
        // which is 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(m_scaler.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0,
                                 1 << 16, 1 << 16);
    }
    // The scaler's vector code writes a little past the end of a row: it writes into a padded
    // picture of ours, and only whole rows go to the caller.
    if (!m_bgra) {
        m_bgra.reset(av_frame_alloc());
        if (!m_bgra)
            return fail("out of memory"), Result::Error;
        m_bgra->format = AV_PIX_FMT_BGRA;
        m_bgra->width = m_width;
        m_bgra->height = m_height;
        const int r = av_frame_get_buffer(m_bgra.get(), 64);
        if (r < 0) {
            m_bgra.reset();
            return fail(errorText("picture buffer", r)), Result::Error;
        }
    }
    if (sws_scale(m_scaler.get(), f->data, f->linesize, 0, f->height, m_bgra->data, m_bgra->linesize)
        != m_height)
        return fail("the picture could not be converted"), Result::Error;
    const size_t rowBytes = size_t(m_width) * 4;
    // Signed offsets let a negative stride work: with -256, row 1 goes 256 bytes before dst.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(dst + std::ptrdiff_t(y) * dstStride, m_bgra->data[0] + std::ptrdiff_t(y) * m_bgra->linesize[0],
                    rowBytes);
    return Result::Frame;
}

// A time below 0 counts as 0. If the jump fails, the decoder and the skip mark stay untouched.
bool VideoReader::seekMs(int64_t ms)
{
    if (!isOpen())
        return fail("no video is open");
    if (ms < 0)
        ms = 0;
    AVStream* stream = m_input->streams[m_stream];
    // In a 1/90000 time base 500 ms becomes 45000, to which the stream's start is added because
    // file stamps include it.
    const int64_t target = av_rescale_q(ms, AVRational{1, 1000}, stream->time_base) + m_startPts;
    const int r = av_seek_frame(m_input.get(), m_stream, target, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        return fail(errorText("seeking", r));
    // Frames and references from the old position must go before new packets arrive; the flush
    // also lets a drained decoder accept input again.
    avcodec_flush_buffers(m_decoder.get());
    m_draining = false;
    m_skipBeforeMs = ms;
    return true;
}

} // namespace media
