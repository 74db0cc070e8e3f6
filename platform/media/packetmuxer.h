#pragma once
// Writes H.264 packets that were encoded elsewhere into a container chosen by the file's
// extension, without encoding. Packet n is stamped n (or the caller's time, when given) in a
// time base of 1/fps. The header is written with the first packet, whose parameter sets it
// takes (MP4 and Matroska keep them there); a header that cannot be written is reported then.
// Stopping (or destroying) a started muxer writes the trailer.
#include "avhandles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace media {

class PacketMuxer {
public:
    enum Code {
        Ok = 0,
        NoContainer = -1,
        NoStream = -2,
        CannotOpen = -3,
        CannotWriteHeader = -4,
        AlreadyStarted = -5,
    };

    PacketMuxer() = default;
    ~PacketMuxer();
    PacketMuxer(const PacketMuxer&) = delete;
    PacketMuxer& operator=(const PacketMuxer&) = delete;

    int start(const std::string& utf8Path, int width, int height, int gopSize, int fps,
              int64_t bitRate);
    // Returns FFmpeg's negative code on failure, else 0. time < 0: the packet's index.
    int write(const uint8_t* data, int size, int64_t time, bool keyFrame);
    // Writes the trailer and closes; 0, or FFmpeg's negative code when finishing failed.
    int stop();
    bool isStarted() const { return m_format != nullptr; }
    const std::string& lastError() const { return m_error; }

private:
    int writeHeader(const uint8_t* first, int size);
    static std::vector<uint8_t> parameterSets(const uint8_t* data, int size);

    OutputPtr m_format;
    bool m_headerWritten = false;
    AVStream* m_stream = nullptr;
    PacketPtr m_packet;
    int64_t m_index = 0;
    int m_fps = 25;
    std::string m_error;
};

} // namespace media
