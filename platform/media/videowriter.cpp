/*
 * Encodes pictures as YUV 4:2:0 and writes the packets either through a container or straight into
 * a raw stream file. Both write methods fill the one reusable frame, and sendFrame then hands it
 * to the encoder and passes on each packet that comes out. The first failure is kept in m_failed
 * and stops further writing until the next open. With keepFinishable, packets are left out once
 * the disk lacks room for them plus the trailer. Closing drains the encoder, ends the file and
 * reports whether everything succeeded.
 */
#include "videowriter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <sys/statvfs.h>

#include <algorithm>

namespace media {

namespace {

// The place bytes go to: the container's context if there is a container, else the raw file's.
// Null while neither is open.
AVIOContext* ioOf(AVFormatContext* format, AVIOContext* raw)
{
    return format ? format->pb : raw;
}

bool isMpegVideo(AVCodecID id)
{
    return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

} // namespace

// The result of close is lost here; call close directly to learn of late write errors.
VideoWriter::~VideoWriter()
{
    close();
}

// Keeps the first reason, since later errors tend to follow from it, and returns false for callers
// to pass on.
bool VideoWriter::fail(std::string text)
{
    if (!m_failed)
        m_error = std::move(text);
    m_failed = true;
    return false;
}

// On failure the partly built state is closed again, so isOpen and a new attempt start from
// nothing.
bool VideoWriter::open(const std::string& utf8Path, const VideoWriterSettings& s)
{
    // The previous file has to be finished before its failure flag and counters are cleared.
    close();
    m_failed = false;
    m_error.clear();
    m_submitted = m_packets = m_bytes = m_leftOut = 0;
    m_lastPts = -1;
    m_diskFull = false;
    m_indexRoomShort = false;
    // A raw stream has no trailer to keep room for.
    m_keepFinishable = s.keepFinishable && !s.rawStream;
    const size_t slash = utf8Path.find_last_of('/');
    // The folder is what the free space is asked for: clips/a.mp4 gives clips, a.mp4 gives a dot,
    // and /a.mp4 gives the root.
    m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : utf8Path.substr(0, slash);
    if (s.width <= 0 || s.height <= 0 || s.fps <= 0)
        return fail("open: the frame size and rate must be positive");

    const AVOutputFormat* container = nullptr;
    if (!s.rawStream) {
        AVFormatContext* raw = nullptr;
        const int r = avformat_alloc_output_context2(&raw, nullptr, nullptr, utf8Path.c_str());
        if (r < 0 || !raw)
            return fail(errorText("no container for this file name", r < 0 ? r : AVERROR(EINVAL)));
        m_format.reset(raw);
        container = raw->oformat;
    }

    // A named encoder wins over a codec id, and that over the container's default. A raw stream
    // has no container to ask, so it needs one of the first two.
    const AVCodec* encoder = nullptr;
    if (!s.encoderName.empty())
        encoder = avcodec_find_encoder_by_name(s.encoderName.c_str());
    else if (s.codecId != AV_CODEC_ID_NONE)
        encoder = avcodec_find_encoder(s.codecId);
    else if (container && container->video_codec != AV_CODEC_ID_NONE)
        encoder = avcodec_find_encoder(container->video_codec);
    if (!encoder || encoder->type != AVMEDIA_TYPE_VIDEO) {
        close();
        return fail("open: no video encoder for this choice");
    }

    m_codec.reset(avcodec_alloc_context3(encoder));
    if (!m_codec) {
        close();
        return fail("open: out of memory");
    }
    AVCodecContext* c = m_codec.get();
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, s.fps};
    c->framerate = AVRational{s.fps, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    // These tags declare limited-range BT.601 colour. The planes given to writePlanes are copied
    // as they are, so they must already be in that form.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->thread_count = s.threadCount > 0 ? s.threadCount : 0;
    if (s.bitRate > 0)
        c->bit_rate = s.bitRate;
    // Zero is a real setting here, intra frames only, so a negative value is what keeps the
    // encoder's default; the fields below follow the same pattern.
    if (s.gopSize >= 0)
        c->gop_size = s.gopSize;
    if (s.keyintMin >= 0)
        c->keyint_min = s.keyintMin;
    if (s.maxBFrames >= 0)
        c->max_b_frames = s.maxBFrames;
    if (s.qcompress >= 0.0f)
        c->qcompress = s.qcompress;
    if (s.qmin >= 0)
        c->qmin = s.qmin;
    if (s.qmax >= 0)
        c->qmax = s.qmax;
    // Such containers keep the parameter sets in their header, so the encoder must be told before
    // it opens to put them in extradata.
    if (m_format && (m_format->oformat->flags & AVFMT_GLOBALHEADER))
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    for (const auto& [key, value] : s.options)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    int r = avcodec_open2(c, encoder, &options);
    // The encoder takes out the entries it knows; the rest are freed here, on failure as well.
    av_dict_free(&options);
    if (r < 0) {
        close();
        return fail(errorText("cannot open the encoder", r));
    }

    if (m_format) {
        m_stream = avformat_new_stream(m_format.get(), nullptr);
        if (!m_stream) {
            close();
            return fail("open: out of memory");
        }
        m_stream->time_base = c->time_base;
        m_stream->avg_frame_rate = c->framerate;
        m_stream->r_frame_rate = c->framerate;
        // Copied after the encoder is open, because opening fills in the extradata the header
        // needs.
        r = avcodec_parameters_from_context(m_stream->codecpar, c);
        if (r < 0) {
            close();
            return fail(errorText("stream parameters", r));
        }
        if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
            r = avio_open(&m_format->pb, utf8Path.c_str(), AVIO_FLAG_WRITE);
            if (r < 0) {
                close();
                return fail(errorText("cannot open the file", r));
            }
        }
        r = avformat_write_header(m_format.get(), nullptr);
        if (r < 0) {
            close();
            return fail(errorText("cannot write the file header", r));
        }
        // From here on a trailer is due; close tests this flag, since a trailer without a header
        // is not allowed.
        m_headerWritten = true;
    } else {
        AVIOContext* opened = nullptr;
        r = avio_open(&opened, utf8Path.c_str(), AVIO_FLAG_WRITE);
        m_rawIo.reset(opened);
        if (r < 0) {
            close();
            return fail(errorText("cannot open the file", r));
        }
    }

    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_frame || !m_packet) {
        close();
        return fail("open: out of memory");
    }
    m_frame->format = c->pix_fmt;
    m_frame->width = c->width;
    m_frame->height = c->height;
    m_frame->color_range = c->color_range;
    m_frame->colorspace = c->colorspace;
    r = av_frame_get_buffer(m_frame.get(), 0);
    if (r < 0) {
        close();
        return fail(errorText("frame buffer", r));
    }
    return true;
}

// Readies the shared frame; both write methods must call it before they touch the pixels.
bool VideoWriter::prepareFrame(bool keyFrame, int64_t pts)
{
    // The encoder may still hold a reference to the previous picture.
    const int r = av_frame_make_writable(m_frame.get());
    if (r < 0)
        return fail(errorText("frame buffer", r));
    m_frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    // Keeps stamps strictly rising, as encoders require. With -1 each time they run 0, 1, 2; a
    // caller giving 5 twice gets 5 and 6.
    m_frame->pts = std::max(pts, m_lastPts + 1);
    m_lastPts = m_frame->pts;
    return true;
}

// Returns false without a new reason when the writer is closed or has already failed, or when data
// is null.
bool VideoWriter::writeImage(const uint8_t* data, int stride, PixelLayout layout, bool keyFrame, int64_t pts)
{
    if (!isOpen() || m_failed || !data)
        return false;
    if (!prepareFrame(keyFrame, pts))
        return false;
    const AVCodecContext* c = m_codec.get();
    // The cached call frees the old scaler when it makes another.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), c->width, c->height, toAvPixelFormat(layout),
                                        c->width, c->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr));
    if (!m_scaler)
        return fail("no scaler for this pixel layout");
    useBt601(m_scaler.get(), false, true);
    // Packed layouts have a single plane, so the other pointers and strides stay empty.
    const uint8_t* src[4] = {data, nullptr, nullptr, nullptr};
    const int srcStride[4] = {stride, 0, 0, 0};
    if (sws_scale(m_scaler.get(), src, srcStride, 0, c->height, m_frame->data, m_frame->linesize) != c->height)
        return fail("the picture could not be converted");
    return sendFrame(m_frame.get());
}

bool VideoWriter::writePlanes(const uint8_t* const planes[3], const int strides[3], bool keyFrame)
{
    if (!isOpen() || m_failed || !planes[0] || !planes[1] || !planes[2])
        return false;
    if (!prepareFrame(keyFrame, -1))
        return false;
    const uint8_t* src[4] = {planes[0], planes[1], planes[2], nullptr};
    const int srcStride[4] = {strides[0], strides[1], strides[2], 0};
    // Copies row by row, so the caller's strides may differ from the frame's own padding.
    av_image_copy(m_frame->data, m_frame->linesize, src, srcStride, AV_PIX_FMT_YUV420P,
                  m_codec->width, m_codec->height);
    return sendFrame(m_frame.get());
}

// One picture may yield no packet or several. Taking packets until the encoder asks for more
// leaves it ready for the next send; a null frame starts the drain, which ends with AVERROR_EOF.
bool VideoWriter::sendFrame(AVFrame* frame)
{
    int r = avcodec_send_frame(m_codec.get(), frame);
    if (r < 0)
        return fail(errorText("encoding", r));
    if (frame)
        ++m_submitted;
    for (;;) {
        r = avcodec_receive_packet(m_codec.get(), m_packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return fail(errorText("encoding", r));
        if (!writePacket(m_packet.get()))
            return false;
    }
}

// Free bytes in the target folder, or -1 if unknown. Bytes still in the write buffer are not on
// disk yet, so they are deducted: 1000000 free with 30000 buffered gives 970000.
int64_t VideoWriter::freeSpace() const
{
    struct statvfs s {};
    if (m_folder.empty() || statvfs(m_folder.c_str(), &s) != 0)
        return -1;
    const AVIOContext* io = ioOf(m_format.get(), m_rawIo.get());
    const int64_t buffered = io && io->write_flag ? int64_t(io->buf_ptr - io->buffer) : 0;
    return std::max<int64_t>(0, int64_t(s.f_bavail) * int64_t(s.f_frsize) - buffered);
}

int64_t VideoWriter::indexReserve() const
{
    // The trailer's index takes under 32 bytes a packet; the rest of it fits in 64 KiB.
    return 32 * (m_packets + 1) + (int64_t(64) << 10);
}

// The flag tells the two shortages apart. After 999 packets a 50000-byte packet needs 147536: with
// 100000 free the packet alone would fit and the flag is set, with 40000 it is not.
bool VideoWriter::roomFor(int64_t bytes)
{
    const int64_t free = freeSpace();
    // No figure: the write itself will tell.
    if (free < 0 || free >= bytes + indexReserve())
        return true;
    m_indexRoomShort = free >= bytes;
    return false;
}

bool VideoWriter::writePacket(AVPacket* packet)
{
    // Read now, because writing empties the packet before the byte count is updated.
    const int size = packet->size;
    // Once one packet is left out the later ones are too, even small ones, so none follows a gap.
    // This counts as success, so encoding goes on and m_leftOut tells how many are missing.
    if (m_keepFinishable && (m_diskFull || !roomFor(size))) {
        m_diskFull = true;
        ++m_leftOut;
        av_packet_unref(packet);
        return true;
    }
    int r = 0;
    if (m_format) {
        // The encoder counts in frames, while the header may have given the stream another time
        // base.
        av_packet_rescale_ts(packet, m_codec->time_base, m_stream->time_base);
        packet->stream_index = m_stream->index;
        r = av_interleaved_write_frame(m_format.get(), packet); // takes the packet's data
    } else {
        avio_write(m_rawIo.get(), packet->data, size);
        // avio_write returns nothing; its errors stay in the context. As the data is buffered, an
        // error may show up with a later packet.
        r = m_rawIo->error;
        av_packet_unref(packet);
    }
    if (r < 0)
        return fail(errorText("cannot write to the file", r));
    ++m_packets;
    m_bytes += size;
    return true;
}

// The write position, which includes bytes still waiting in the buffer.
int64_t VideoWriter::outputSize() const
{
    AVIOContext* io = ioOf(m_format.get(), m_rawIo.get());
    return io ? avio_tell(io) : 0;
}

// Repeated calls are harmless: with nothing open it returns the outcome of the last file.
bool VideoWriter::close()
{
    if (!m_codec && !m_format && !m_rawIo)
        return !m_failed;
    // Drain even after a failed frame: what the encoder holds is still worth writing.
    if (m_codec && m_frame && m_packet && (m_format ? m_headerWritten : m_rawIo != nullptr)) {
        // The earlier failure is remembered, so a drain that goes well cannot turn the result back
        // into success.
        const bool wasFailed = m_failed;
        m_failed = false;
        const bool drained = sendFrame(nullptr);
        m_failed = m_failed || wasFailed || !drained;
    }
    if (m_format && m_headerWritten) {
        const int r = av_write_trailer(m_format.get());
        if (r < 0)
            fail(errorText("cannot finish the file", r));
    }
    // Comes after the drain so that it follows the last packet, and before m_codec is released,
    // which it needs for the codec id.
    if (m_rawIo && m_codec && isMpegVideo(m_codec->codec_id)) {
        // The sequence end code belongs to MPEG-1/2 streams only.
        static const uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
        avio_write(m_rawIo.get(), kSequenceEnd, 4);
    }
    // The raw file's context leaves its owner here, so its close can be checked.
    AVIOContext* raw = m_rawIo.release();
    AVIOContext** io = m_format ? &m_format->pb : &raw;
    if (*io && !(m_format && (m_format->oformat->flags & AVFMT_NOFILE))) {
        // Flushing pushes out the last buffered bytes, and the error must be read before
        // avio_closep frees the context. A full disk may become visible only here.
        avio_flush(*io);
        const int ioError = (*io)->error;
        const int r = avio_closep(io);
        if (ioError < 0)
            fail(errorText("cannot write to the file", ioError));
        else if (r < 0)
            fail(errorText("cannot close the file", r));
    }
    m_scaler.reset();
    // Released after the file is closed, since the container's pb is reached through it.
    m_format.reset();
    m_stream = nullptr;
    m_codec.reset();
    m_frame.reset();
    m_packet.reset();
    m_headerWritten = false;
    return !m_failed;
}

} // namespace media
