#include "packetmuxer.h"

#include <algorithm>

namespace media {

PacketMuxer::~PacketMuxer()
{
    stop();
}

int PacketMuxer::start(const std::string& utf8Path, int width, int height, int gopSize, int fps,
                       int64_t bitRate)
{
    if (m_format)
        return AlreadyStarted;
    m_error.clear();
    if (fps <= 0 || width <= 0 || height <= 0) {
        m_error = "the frame size and rate must be positive";
        return NoStream;
    }
    AVFormatContext* raw = nullptr;
    int r = avformat_alloc_output_context2(&raw, nullptr, nullptr, utf8Path.c_str());
    if (r < 0 || !raw) {
        m_error = errorText("no container for this file name", r < 0 ? r : AVERROR(EINVAL));
        return NoContainer;
    }
    m_format.reset(raw);
    m_packet.reset(av_packet_alloc());
    m_stream = raw->oformat->video_codec != AV_CODEC_ID_NONE ? avformat_new_stream(raw, nullptr)
                                                             : nullptr;
    if (!m_stream || !m_packet) {
        m_error = "the container takes no video stream";
        m_format.reset();
        return NoStream;
    }
    m_stream->id = int(raw->nb_streams) - 1;
    m_stream->time_base = AVRational{1, fps};
    m_stream->avg_frame_rate = AVRational{fps, 1};
    AVCodecParameters* par = m_stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = width;
    par->height = height;
    par->bit_rate = bitRate;
    par->format = AV_PIX_FMT_YUV420P;
    (void)gopSize; // kept by the caller's encoder; a container has no field for it
    if (!(raw->oformat->flags & AVFMT_NOFILE)) {
        r = avio_open(&raw->pb, utf8Path.c_str(), AVIO_FLAG_WRITE);
        if (r < 0) {
            m_error = errorText("cannot open the file", r);
            m_format.reset();
            return CannotOpen;
        }
    }
    r = avformat_write_header(raw, nullptr);
    if (r < 0) {
        m_error = errorText("cannot write the file header", r);
        avio_closep(&raw->pb);
        m_format.reset();
        return CannotWriteHeader;
    }
    m_index = 0;
    m_fps = fps;
    return Ok;
}

int PacketMuxer::write(const uint8_t* data, int size, int64_t time, bool keyFrame)
{
    if (!m_format)
        return -1;
    if (!data || size <= 0)
        return AVERROR(EINVAL);
    // The caller keeps its bytes: the packet gets a copy the muxer may hold for interleaving.
    int r = av_new_packet(m_packet.get(), size);
    if (r < 0)
        return r;
    std::copy(data, data + size, m_packet->data);
    m_packet->stream_index = m_stream->index;
    m_packet->pts = m_packet->dts = time >= 0 ? time : m_index;
    m_packet->duration = 1;
    av_packet_rescale_ts(m_packet.get(), AVRational{1, m_fps}, m_stream->time_base);
    if (keyFrame)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    r = av_interleaved_write_frame(m_format.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    if (r < 0) {
        m_error = errorText("cannot write to the file", r);
        return r;
    }
    ++m_index;
    return 0;
}

int PacketMuxer::stop()
{
    if (!m_format)
        return 0;
    int r = av_write_trailer(m_format.get());
    if (r < 0)
        m_error = errorText("cannot finish the file", r);
    if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
        const int c = avio_closep(&m_format->pb);
        if (r >= 0 && c < 0) {
            r = c;
            m_error = errorText("cannot close the file", c);
        }
    }
    m_format.reset();
    m_stream = nullptr;
    m_packet.reset();
    return r < 0 ? r : 0;
}

} // namespace media
