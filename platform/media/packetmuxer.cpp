/*
 * Copies H.264 packets made elsewhere into a container file without encoding them. A call to start
 * builds the container, its one video stream and the open file, but leaves the header unwritten.
 * The first write searches its packet for parameter sets, stores them in the stream and writes the
 * header; later writes stamp, rescale and interleave packets. Finishing goes through stop, which
 * writes the trailer, closes the file and frees the state, so the object can be started again. A
 * non-null m_format is what marks the muxer as started.
 */
#include "packetmuxer.h"

#include <algorithm>
#include <vector>

namespace media {

// The code stop returns is dropped here, so a caller that needs to know whether the file was
// finished has to call stop itself first.
PacketMuxer::~PacketMuxer()
{
    stop();
}

// Returns Ok or one of the negative codes; for a refusal other than AlreadyStarted, m_error holds
// the reason. Failures after the container exists reset m_format, so the muxer counts as not
// started and can be tried again.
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
    // A container with no default video codec, such as an audio-only one, gets no stream and ends
    // in NoStream.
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
    // Formats with AVFMT_NOFILE do their own input and output, so pb stays null for them; stop
    // makes the same test before closing.
    if (!(raw->oformat->flags & AVFMT_NOFILE)) {
        r = avio_open(&raw->pb, utf8Path.c_str(), AVIO_FLAG_WRITE);
        if (r < 0) {
            m_error = errorText("cannot open the file", r);
            m_format.reset();
            return CannotOpen;
        }
    }
    m_headerWritten = false;
    m_index = 0;
    m_fps = fps;
    return Ok;
}

// Packets are expected in decoding order. A refused or failed packet does not advance m_index, so
// the next one without a time takes the same number.
int PacketMuxer::write(const uint8_t* data, int size, int64_t time, bool keyFrame)
{
    if (!m_format)
        return -1;
    if (!data || size <= 0)
        return AVERROR(EINVAL);
    if (!m_headerWritten) {
        const int h = writeHeader(data, size);
        if (h < 0)
            return h;
    }
    // The caller keeps its bytes: the packet gets a copy the muxer may hold for interleaving.
    int r = av_new_packet(m_packet.get(), size);
    if (r < 0)
        return r;
    std::copy(data, data + size, m_packet->data);
    m_packet->stream_index = m_stream->index;
    // Both stamps are equal, which suits a stream whose frames are not reordered. They count in
    // frames: 3 at 25 fps means 120 ms.
    m_packet->pts = m_packet->dts = time >= 0 ? time : m_index;
    m_packet->duration = 1;
    // This has to follow the header, because avformat_write_header may replace the stream's time
    // base. With 1/1000 and 25 fps, packet 3 becomes 120 and its duration 40.
    av_packet_rescale_ts(m_packet.get(), AVRational{1, m_fps}, m_stream->time_base);
    if (keyFrame)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    r = av_interleaved_write_frame(m_format.get(), m_packet.get());
    // The interleaving call takes over the packet's data even when it fails; the packet is left
    // blank for the next av_new_packet.
    av_packet_unref(m_packet.get());
    if (r < 0) {
        m_error = errorText("cannot write to the file", r);
        return r;
    }
    ++m_index;
    return 0;
}

int PacketMuxer::writeHeader(const uint8_t* first, int size)
{
    // Containers keep the parameter sets in their header (avcC): take them from the first
    // packet, which a stream starts with.
    AVCodecParameters* par = m_stream->codecpar;
    const std::vector<uint8_t> sets = first ? parameterSets(first, size) : std::vector<uint8_t>{};
    if (!sets.empty() && !par->extradata) {
        // FFmpeg requires zeroed padding after extradata, since its parsers may read past the end.
        // The block belongs to the stream's parameters and is freed with them.
        par->extradata = static_cast<uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata)
            return AVERROR(ENOMEM);
        std::copy(sets.begin(), sets.end(), par->extradata);
        par->extradata_size = int(sets.size());
    }
    const int r = avformat_write_header(m_format.get(), nullptr);
    if (r < 0) {
        m_error = errorText("cannot write the file header", r);
        return CannotWriteHeader;
    }
    m_headerWritten = true;
    return 0;
}

// Returns the sets joined, each behind a four-byte start code, or an empty vector if there are
// none. For 00 00 00 01 67 42 00 00 00 01 68 CE the starts are 4 and 10; the first unit ends at 10
// - 3 = 7, then loses a zero and covers bytes 4 and 5.
std::vector<uint8_t> PacketMuxer::parameterSets(const uint8_t* data, int size)
{
    // Annex B: NAL units after 00 00 01 start codes; 7 is a sequence, 8 a picture parameter set.
    std::vector<uint8_t> sets;
    std::vector<int> starts;
    for (int i = 0; i + 3 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            starts.push_back(i + 3);
            // With the loop's own increment this lands on the first byte after the start code.
            i += 2;
        }
    }
    for (size_t n = 0; n < starts.size(); ++n) {
        const int begin = starts[n];
        int end = n + 1 < starts.size() ? starts[n + 1] - 3 : size;
        while (end > begin && data[end - 1] == 0)
            --end; // the zero of a four-byte start code
        if (begin >= end)
            continue;
        const int type = data[begin] & 0x1f;
        // The low five bits hold the unit type: 0x67 gives 7 and 0x68 gives 8.
        if (type == 7 || type == 8) {
            static const uint8_t kStart[4] = {0, 0, 0, 1};
            sets.insert(sets.end(), kStart, kStart + 4);
            sets.insert(sets.end(), data + begin, data + end);
        }
    }
    return sets;
}

int PacketMuxer::stop()
{
    if (!m_format)
        return 0;
    // Without a single packet the header is still due, since a trailer may only follow a header;
    // it then carries no parameter sets.
    int r = m_headerWritten ? 0 : writeHeader(nullptr, 0);
    if (r >= 0)
        r = av_write_trailer(m_format.get());
    if (r < 0)
        m_error = errorText("cannot finish the file", r);
    if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
        const int c = avio_closep(&m_format->pb);
        // A close error is reported only if nothing failed earlier, so the first cause is kept.
        if (r >= 0 && c < 0) {
            r = c;
            m_error = errorText("cannot close the file", c);
        }
    }
    // The file is closed before this because pb is reached through the format context; the stream
    // belongs to that context, so its pointer is cleared too.
    m_format.reset();
    m_stream = nullptr;
    m_packet.reset();
    return r < 0 ? r : 0;
}

} // namespace media
