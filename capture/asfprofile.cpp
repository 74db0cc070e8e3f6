/*
 * Turns the recorder's settings into encoder parameters and picks the encoders from FFmpeg's own
 * list. Audio encoders are filtered by the limits they publish, while video sizes are tested by
 * opening the encoder for a moment, since an AVCodec lists no size limits. A profile with a bad
 * rate or size is still returned, with valid left false, so the caller must check it.
 */
#include "asfprofile.h"

#include "grabdexasf.h"

#include <algorithm>

namespace {

bool takesRate(const AVCodec *codec, int rate)
{
    // A null list means the encoder states no limit; a real one ends with 0.
    if (!codec->supported_samplerates)
        return true;
    for (const int *r = codec->supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

bool takesSamples(const AVCodec *codec)
{
    // Unlike the rate and layout lists, a missing format list counts as a refusal here.
    if (!codec->sample_fmts)
        return false;
    for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_S16)
            return true;
    return false;
}

bool takesStereo(const AVCodec *codec)
{
    if (!codec->ch_layouts)
        return true;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l)
        if (av_channel_layout_compare(l, &stereo) == 0)
            return true;
    return false;
}

// Opens the video encoder as a recording would, with this size; some refuse odd widths.
bool videoEncoderOpens(const AVCodec *codec, int width, int height)
{
    AVCodecContext *c = avcodec_alloc_context3(codec);
    if (!c)
        return false;
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->bit_rate = 1000000;
    c->gop_size = 50;
    const bool opened = avcodec_open2(c, codec, nullptr) >= 0;
    // Freed on both outcomes, as a context that failed to open still owns memory.
    avcodec_free_context(&c);
    return opened;
}

} // namespace

// Returning false with both outputs at 0 means there is no size to suggest; otherwise they hold a
// larger one that opened. Either pointer may be null.
bool asfVideoSizeTaken(uint32_t width, uint32_t height, uint32_t *nextWidth, uint32_t *nextHeight)
{
    uint32_t ignoredWidth = 0, ignoredHeight = 0;
    uint32_t &nw = nextWidth ? *nextWidth : ignoredWidth;
    uint32_t &nh = nextHeight ? *nextHeight : ignoredHeight;
    nw = nh = 0;
    const AVCodec *codec = nullptr;
    constexpr uint32_t kLargest = 16384;
    if (!findCodecFormat(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_WMV2, &codec) || width == 0 || height == 0
        || width > kLargest || height > kLargest)
        return false;
    if (videoEncoderOpens(codec, int(width), int(height)))
        return true;
    // The nearest larger size, the smallest step first.
    constexpr int kSearch = 16;
    // sum is the total growth in pixels and dw the width's share, with each side growing by at
    // most 16. From 321x240, 321x241 is tried first, then 322x240.
    for (int sum = 1; sum <= 2 * kSearch; ++sum)
        for (int dw = std::max(0, sum - kSearch); dw <= std::min(sum, kSearch); ++dw) {
            const int w = int(width) + dw, h = int(height) + sum - dw;
            if (w <= int(kLargest) && h <= int(kLargest) && videoEncoderOpens(codec, w, h)) {
                nw = uint32_t(w);
                nh = uint32_t(h);
                return false;
            }
        }
    return false;
}

bool findCodecFormat(AVMediaType major, AVCodecID subtype, const AVCodec **found)
{
    if (found)
        *found = nullptr;
    void *state = nullptr;
    while (const AVCodec *codec = av_codec_iterate(&state)) {
        if (!av_codec_is_encoder(codec) || codec->type != major || codec->id != subtype)
            continue;
        if (major == AVMEDIA_TYPE_AUDIO
            && !(takesRate(codec, AsfProfile::kAudioSampleRate) && takesSamples(codec) && takesStereo(codec)))
            continue;
        if (found)
            *found = codec;
        return true;
    }
    return false;
}

AsfProfile configureAsfWriterProfile(const _ASF_PARAMETERS_ &settings, bool sound)
{
    AsfProfile p;
    p.width = int(settings.width);
    p.height = int(settings.height);
    p.fps = int(settings.fps);
    p.bitRate = settings.bitRate;
    p.sound = sound;
    // A rate of 0 has no frame time; such a set-up is refused, never divided by.
    p.valid = p.fps > 0 && p.width > 0 && p.height > 0;
    if (p.fps > 0) {
        // Integer division: 30 fps gives 333333 units and a GOP of 60 frames, 25 fps gives 400000
        // and 50.
        p.frameTime = int64_t(int32_t(10000000 / p.fps));
        p.gopSize = int(AsfProfile::kKeyFrameSpacing / p.frameTime);
    }
    findCodecFormat(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_WMV2, &p.videoCodec);
    if (sound)
        findCodecFormat(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_WMAV2, &p.audioCodec);
    return p;
}
