#include "asfprofile.h"

#include "grabdexasf.h"

namespace {

bool takesRate(const AVCodec *codec, int rate)
{
    if (!codec->supported_samplerates)
        return true;
    for (const int *r = codec->supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

bool takesSamples(const AVCodec *codec)
{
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

} // namespace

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
        p.frameTime = int64_t(int32_t(10000000 / p.fps));
        p.gopSize = int(AsfProfile::kKeyFrameSpacing / p.frameTime);
    }
    findCodecFormat(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_WMV2, &p.videoCodec);
    if (sound)
        findCodecFormat(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_WMAV2, &p.audioCodec);
    return p;
}
