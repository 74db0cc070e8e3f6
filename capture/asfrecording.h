#pragma once

#include "asfprofile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// One ASF file being written: the encoders, the muxer and the encoder thread.
//
// Frames come from the capture thread through a one-frame hand-over: a frame arriving while the
// previous one still waits replaces it, and the replaced one is counted as dropped. Sound comes
// from the sound thread into a queue. The encoder thread converts, encodes and writes both.
//
// The recording ends by itself when free space falls under the reserve (the file is finished
// with its index) or when a write fails (the file is cut to its last whole data packet, which
// needs no trailer to decode). finish() ends it otherwise; it drains the encoders and writes the
// trailer. Every ending keeps its reason.
class AsfRecording
{
public:
    struct Setup
    {
        AsfProfile profile;
        int captureWidth = 0;    // the YUY2 frames offered, top-down, tight rows
        int captureHeight = 0;
        std::string path;        // UTF-8
    };
    // An encoded packet on its way to the file (stream 0 video, 1 audio), in the encoder's time
    // base; called on the encoder thread.
    using PacketTap = std::function<void(const AVPacket *packet, int stream)>;

    AsfRecording();
    ~AsfRecording();
    AsfRecording(const AsfRecording &) = delete;
    AsfRecording &operator=(const AsfRecording &) = delete;

    // Opens the file and the encoders, writes the header and starts the encoder thread. False
    // with the reason in error().
    [[nodiscard]] bool open(const Setup &setup);
    void setPacketTap(PacketTap tap);

    // Capture thread: one YUY2 frame taken `seconds` after the recording started.
    void offerFrame(const uint8_t *yuy2, size_t bytes, double seconds);
    // Sound thread: interleaved stereo 16-bit samples.
    void offerAudio(const int16_t *interleaved, size_t frames);

    // Drains, writes the trailer, closes the file; waits for the encoder thread. Idempotent.
    void finish();

    bool ended() const { return m_ended; }   // stopped by itself
    std::string error() const;
    int64_t framesWritten() const { return m_written; }
    int64_t framesDropped() const { return m_dropped; }
    double seconds() const;
    const AVCodecContext *videoCodec() const;
    const AVCodecContext *audioCodec() const;

    // The newest frame the encoder took, once; false when none came since the last call.
    bool takePreview(std::vector<uint8_t> &yuy2, int &width, int &height);

    // Free bytes on the file system of a path; tests replace it (null restores statvfs).
    static void setFreeSpaceQuery(std::function<int64_t(const std::string &utf8Path)> query);
    static int64_t freeSpace(const std::string &utf8Path);
    // Bytes that must stay free: 16 MiB, or 10 s of the stream when that is more.
    static int64_t reserveFor(const AsfProfile &profile);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::atomic<bool> m_ended{false};
    std::atomic<int64_t> m_written{0};
    std::atomic<int64_t> m_dropped{0};
};
