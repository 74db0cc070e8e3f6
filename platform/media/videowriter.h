#pragma once
// Encodes frames into a video file: a container chosen by the file's extension, or a bare coded
// stream (packets appended as they come). Packed RGB frames are converted to yuv420p, BT.601
// limited range, and the stream is tagged so. Frame n has pts n in a time base of 1/fps, whatever
// the encoder holds back, unless the caller stamps it: stamps are kept increasing, one tick at least. Every FFmpeg result is checked; the first failure's text is kept.
// close() drains the encoder, writes the trailer and closes the file even after a failure, and
// says whether everything succeeded. Not thread-safe: one thread at a time.
#include "avhandles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace media {

struct VideoWriterSettings {
    int width = 0;
    int height = 0;
    int fps = 25;
    // Encoder by name first, else by id, else the container's default video codec.
    std::string encoderName;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    bool rawStream = false;
    int64_t bitRate = 0;
    // Negative values leave the encoder's default.
    int gopSize = -1;
    int keyintMin = -1;
    int maxBFrames = -1;
    float qcompress = -1.0f;
    int qmin = -1;
    int qmax = -1;
    int threadCount = 0; // 0: as many as the encoder likes
    // A container file that must stay finishable on a filling disk: a packet that would leave less
    // free space than the trailer (its index) needs is left out, and every one after it (what was
    // written stays a whole stream), so that close() can still write the trailer and the file plays.
    bool keepFinishable = false;
    std::vector<std::pair<std::string, std::string>> options; // encoder private options
};

class VideoWriter {
public:
    VideoWriter() = default;
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    [[nodiscard]] bool open(const std::string& utf8Path, const VideoWriterSettings& settings);
    // One frame of the opened size; stride may be negative (bottom-up rows). pts in 1/fps, or
    // negative for the tick after the last frame's.
    [[nodiscard]] bool writeImage(const uint8_t* data, int stride, PixelLayout layout, bool keyFrame, int64_t pts = -1);
    // One yuv420p frame as three planes with their strides.
    [[nodiscard]] bool writePlanes(const uint8_t* const planes[3], const int strides[3], bool keyFrame);
    bool close();

    bool isOpen() const { return m_codec != nullptr; }
    int64_t framesSubmitted() const { return m_submitted; }
    // The last frame's pts, -1 before the first.
    int64_t lastPts() const { return m_lastPts; }
    int64_t packetsWritten() const { return m_packets; }
    // Free bytes on the file's disk less what the output buffer still holds; -1 when unknown.
    int64_t freeSpace() const;
    // keepFinishable: the disk had no room for more; the packets left out for it.
    bool diskFull() const { return m_diskFull; }
    // keepFinishable: the first packet left out would have fitted on the disk, but not with the
    // room the index at the end needs after it: the disk was not full yet.
    bool indexRoomShort() const { return m_indexRoomShort; }
    // What the trailer needs on the disk for the packets written so far and one more.
    int64_t indexReserve() const;
    int64_t packetsLeftOut() const { return m_leftOut; }
    int64_t bytesWritten() const { return m_bytes; }
    // Bytes handed to the file so far, container overhead included.
    int64_t outputSize() const;
    const std::string& lastError() const { return m_error; }
    const AVCodecContext* codecContext() const { return m_codec.get(); }

private:
    bool fail(std::string text);
    bool sendFrame(AVFrame* frame);
    [[nodiscard]] bool writePacket(AVPacket* packet);
    bool prepareFrame(bool keyFrame, int64_t pts);
    bool roomFor(int64_t bytes);

    CodecContextPtr m_codec;
    OutputPtr m_format;
    OpenedIoPtr m_rawIo;
    AVStream* m_stream = nullptr;
    FramePtr m_frame;
    PacketPtr m_packet;
    ScalerPtr m_scaler;
    bool m_headerWritten = false;
    bool m_failed = false;
    int64_t m_submitted = 0;
    int64_t m_lastPts = -1;
    int64_t m_packets = 0;
    int64_t m_bytes = 0;
    bool m_keepFinishable = false;
    bool m_diskFull = false;
    bool m_indexRoomShort = false;
    int64_t m_leftOut = 0;
    std::string m_folder;
    std::string m_error;
};

} // namespace media
