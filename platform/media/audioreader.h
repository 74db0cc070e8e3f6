#pragma once
// Reads the first audio stream of a file as interleaved signed 16-bit samples at the stream's
// own rate, mono or stereo (more channels are mixed down to two). It opens the file on its own,
// beside a VideoReader of the same file, so each side reads at its own pace. At the end the
// decoder and the resampler are drained.
#include "avhandles.h"

#include <cstdint>
#include <string>
#include <vector>

struct SwrContext;

namespace media {

class AudioReader {
public:
    enum class Result { Samples, End, Error };

    AudioReader() = default;
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // False when the file cannot be read or holds no decodable audio (lastError says which).
    [[nodiscard]] bool open(const std::string& utf8Path);
    void close();
    bool isOpen() const { return m_decoder != nullptr; }

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    // Appends the next decoded samples to out (whole sample frames).
    Result read(std::vector<int16_t>& out);
    // Time in ms, from the stream's start, of the first sample the next read returns.
    int64_t nextTimeMs() const;
    // The next read starts at ms (to the sample).
    bool seekMs(int64_t ms);

    const std::string& lastError() const { return m_error; }

private:
    bool fail(std::string text);
    Result convert(const AVFrame* frame, std::vector<int16_t>& out);

    InputPtr m_input;
    CodecContextPtr m_decoder;
    FramePtr m_frame;
    PacketPtr m_packet;
    ResamplerPtr m_resampler;
    int m_stream = -1;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_startPts = 0;
    bool m_draining = false;
    bool m_flushed = false;
    int64_t m_emitted = 0;      // sample frames returned since the last seek
    int64_t m_originSamples = 0; // stream position of the first of them
    int64_t m_skipSamples = 0;   // still to drop after a seek
    bool m_pendingSeek = false;  // the next frame's time sets what to drop
    std::string m_error;
};

} // namespace media
