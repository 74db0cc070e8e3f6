#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct _ASF_PARAMETERS_;

// The encoder settings of an ASF recording, made from the recorder's settings once they are
// adapted to the camera: wmv2 video (frame time 10^7 / fps in 100-ns units, GOP of 2 s) and, with
// sound, wmav2 at 44100 Hz stereo, 176400 bit/s. Complexity and quality are kept in the settings
// only: the encoders have no such knobs.
struct AsfProfile
{
    static constexpr int64_t kKeyFrameSpacing = 20000000;   // 2 s in 100-ns units
    static constexpr int kAudioSampleRate = 44100;
    static constexpr int kAudioBitRate = 176400;

    bool valid = false;        // false when fps is 0 or a size is 0
    const AVCodec *videoCodec = nullptr;
    int width = 0;
    int height = 0;
    int fps = 0;
    int64_t frameTime = 0;     // 100-ns units
    int64_t bitRate = 0;
    int gopSize = 0;           // frames
    bool sound = false;
    const AVCodec *audioCodec = nullptr;   // null without sound or when no encoder fits
};

// Builds the profile. Without an encoder that fits, the stream's codec stays null and the
// recording set-up fails on it.
AsfProfile configureAsfWriterProfile(const _ASF_PARAMETERS_ &settings, bool sound);

// The first encoder FFmpeg lists for the codec id. For audio, only one that takes the wanted rate
// and stereo (or lists no limits) and planar float or 16-bit samples; null when none does.
bool findCodecFormat(AVMediaType major, AVCodecID subtype, const AVCodec **found);
