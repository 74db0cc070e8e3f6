#pragma once
// Reads the first video stream of a file (or of bytes in memory) frame by frame into BGRA
// pixels. Frame times come from the decoder's best-effort timestamps, relative to the stream's
// start, in milliseconds. At the end of the input the decoder is drained, so no held-back frame
// is lost. Pictures above 64 Mpx are refused. Failures leave a reason as text. Each reader has
// its own decoder and scaler: separate readers may run on separate threads.
#include "avhandles.h"

#include <cstdint>
#include <string>

namespace media {

class VideoReader {
public:
    static constexpr int64_t kMaxPixels = int64_t(64) * 1024 * 1024;
    enum class Result { Frame, End, Error };

    VideoReader() = default;
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    [[nodiscard]] bool open(const std::string& utf8Path);
    // The bytes must outlive the reader (or the next open/close).
    [[nodiscard]] bool openMemory(const uint8_t* data, size_t size);
    void close();
    bool isOpen() const { return m_decoder != nullptr; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Average frame rate as the container states it; 25/1 when it states none.
    AVRational frameRate() const { return m_rate; }
    bool rateKnown() const { return m_rateKnown; }
    int64_t statedFrameCount() const { return m_statedFrames; }
    // Frames in the stream: the count the container states, else its duration times the rate,
    // rounded to the nearest (a duration in whole milliseconds is a third of a frame short at
    // 30 fps); 0 when neither is known.
    int64_t frameCount() const { return m_frames; }
    int64_t durationMs() const { return m_durationMs; }
    bool canSeek() const { return m_canSeek; }
    AVCodecID codecId() const;

    // Decodes the next frame into dst, BGRA rows of the opened size at dstStride (negative for
    // bottom-up rows with dst at the last row).
    Result readFrame(uint8_t* dst, int dstStride);
    int64_t lastFrameTimeMs() const { return m_lastTimeMs; }
    // Moves so that the next frame read is the first at or after ms.
    bool seekMs(int64_t ms);

    const std::string& lastError() const { return m_error; }

private:
    bool fail(std::string text);
    [[nodiscard]] bool openInput(AVFormatContext* context, const char* url);
    Result convert(uint8_t* dst, int dstStride);

    InputPtr m_input;
    CustomIoPtr m_memoryIo;
    struct MemorySource {
        const uint8_t* data = nullptr;
        int64_t size = 0;
        int64_t pos = 0;
    } m_memory;
    CodecContextPtr m_decoder;
    FramePtr m_frame;
    FramePtr m_bgra;
    PacketPtr m_packet;
    ScalerPtr m_scaler;
    int m_stream = -1;
    int m_width = 0;
    int m_height = 0;
    AVRational m_rate{25, 1};
    bool m_rateKnown = false;
    int64_t m_statedFrames = 0;
    int64_t m_frames = 0;
    int64_t m_durationMs = 0;
    int64_t m_startPts = 0;
    bool m_canSeek = false;
    bool m_draining = false;
    int64_t m_skipBeforeMs = -1;
    int64_t m_lastTimeMs = -1;
    int64_t m_decoded = 0;
    std::string m_error;

    friend struct MemoryCallbacks;
};

} // namespace media
