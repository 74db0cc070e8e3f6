/*
 * Decodes one audio stream into interleaved 16-bit samples and keeps track of the position in
 * sample frames. Reading takes a frame from the decoder, converts it through the resampler and
 * feeds another packet when the decoder has nothing ready. A seek only repositions the input and
 * resets this state; the first frame decoded afterwards tells how many samples to drop. Position
 * is the origin set by the seek plus the samples handed out since.
 */
#include "audioreader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace media {

AudioReader::~AudioReader()
{
    close();
}

bool AudioReader::fail(std::string text)
{
    m_error = std::move(text);
    return false;
}

// The error text is left alone, so a caller can still read why an open failed after everything has
// been released.
void AudioReader::close()
{
    m_resampler.reset();
    m_decoder.reset();
    m_frame.reset();
    m_packet.reset();
    m_input.reset();
    m_stream = -1;
    m_rate = m_channels = 0;
    m_startPts = 0;
    m_draining = m_flushed = m_pendingSeek = false;
    m_emitted = m_originSamples = m_skipSamples = 0;
}

bool AudioReader::open(const std::string& utf8Path)
{
    close();
    m_error.clear();
    const AVCodec* codec = nullptr;
    std::string why;
    int r = openBestStream(nullptr, utf8Path.c_str(), AVMEDIA_TYPE_AUDIO,
                           {"the file cannot be opened", "the file holds no sound", "no decoder for the sound"},
                           m_input, &codec, &why);
    if (r < 0) {
        close();
        return fail(why);
    }
    AVFormatContext* context = m_input.get();
    m_stream = r;
    AVStream* stream = context->streams[m_stream];
    const AVCodecParameters* par = stream->codecpar;
    // The rate is later a divisor and the channel count sizes the output, so neither may be zero.
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) {
        close();
        return fail("the sound has no usable format");
    }
    const char* const cannotOpen = "the sound decoder cannot be opened";
    // On failure the decoder may already sit in m_decoder, which would make isOpen() true; close()
    // clears it.
    if (!openDecoder(stream, codec, {cannotOpen, cannotOpen}, nullptr, m_decoder, m_frame, m_packet, &why)) {
        close();
        return fail(why);
    }
    // The opened decoder's rate wins over the one the container declares, which serves only as a
    // fallback.
    m_rate = m_decoder->sample_rate > 0 ? m_decoder->sample_rate : par->sample_rate;
    m_channels = std::min(m_decoder->ch_layout.nb_channels, 2);
    // Timestamps need not begin at 0; this offset is subtracted from frame times and added to seek
    // targets.
    m_startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    return true;
}

int64_t AudioReader::nextTimeMs() const
{
    if (m_rate <= 0)
        return 0;
    // With an origin of 44100, 22050 emitted and a rate of 44100, this is 66150 x 1000 / 44100 =
    // 1500 ms. After a seek it gives the requested time until the first frame is decoded.
    return (m_originSamples + m_emitted) * 1000 / m_rate;
}

// A null frame drains what the resampler still holds. The resampler is built on first use and
// again after each seek, taking its input layout from the frame at hand.
AudioReader::Result AudioReader::convert(const AVFrame* frame, std::vector<int16_t>& out)
{
    if (!m_resampler) {
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, m_channels);
        AVChannelLayout inLayout{};
        if (frame && frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        else
            av_channel_layout_copy(&inLayout, &m_decoder->ch_layout);
        // A layout of unknown order still has a count: take the usual order for it.
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = inLayout.nb_channels;
            av_channel_layout_uninit(&inLayout);
            av_channel_layout_default(&inLayout, n);
        }
        SwrContext* made = nullptr;
        const int r = swr_alloc_set_opts2(&made, &outLayout, AV_SAMPLE_FMT_S16, m_rate,
                                          &inLayout, m_decoder->sample_fmt,
                                          m_decoder->sample_rate, 0, nullptr);
        // Ownership is taken before r is checked, so a context that cannot be initialised is still
        // freed.
        m_resampler.reset(made);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || swr_init(m_resampler.get()) < 0) {
            m_resampler.reset();
            return fail("the sound cannot be converted"), Result::Error;
        }
    }
    const int inSamples = frame ? frame->nb_samples : 0;
    // This is an upper bound that includes samples buffered inside the resampler; out is grown to
    // it and trimmed once the real count is known.
    const int room = swr_get_out_samples(m_resampler.get(), inSamples);
    if (room <= 0)
        return Result::Samples;
    const size_t old = out.size();
    out.resize(old + size_t(room) * size_t(m_channels));
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + old);
    const int got = swr_convert(m_resampler.get(), &dst, room,
                                frame ? const_cast<const uint8_t**>(frame->extended_data)
                                      : nullptr,
                                inSamples);
    if (got < 0) {
        out.resize(old);
        return fail(errorText("converting the sound", got)), Result::Error;
    }
    // Drops samples ahead of the seek point, possibly over several frames. With 1500 to skip and
    // frames of 1024, the first call drops 1024 and keeps none, the second drops 476 and keeps
    // 548. So Samples can be returned with nothing appended.
    int64_t keep = got;
    int64_t drop = std::min<int64_t>(m_skipSamples, keep);
    m_skipSamples -= drop;
    keep -= drop;
    if (drop > 0)
        std::copy(out.begin() + std::ptrdiff_t(old + size_t(drop) * size_t(m_channels)),
                  out.begin() + std::ptrdiff_t(old + size_t(got) * size_t(m_channels)),
                  out.begin() + std::ptrdiff_t(old));
    out.resize(old + size_t(keep) * size_t(m_channels));
    // Only samples the caller receives count, which keeps nextTimeMs() in step with the output.
    m_emitted += keep;
    return Result::Samples;
}

AudioReader::Result AudioReader::read(std::vector<int16_t>& out)
{
    if (!isOpen())
        return fail("no sound is open"), Result::Error;
    for (;;) {
        // The decoder is asked for a frame before it is fed, since one packet may yield several
        // frames.
        int r = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (r == 0) {
            if (m_pendingSeek) {
                m_pendingSeek = false;
                const int64_t pts = m_frame->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE) {
                    // At 48000 Hz a seek to 1000 ms sets the origin to 48000. A first frame at
                    // 47104 means 896 samples to skip; one at 48500 moves the origin there
                    // instead. Without a timestamp the requested origin stands.
                    const int64_t at = av_rescale_q(pts - m_startPts,
                                                    m_input->streams[m_stream]->time_base,
                                                    AVRational{1, m_rate});
                    if (at > m_originSamples)
                        m_originSamples = at;
                    else
                        m_skipSamples = m_originSamples - at;
                }
            }
            const Result result = convert(m_frame.get(), out);
            av_frame_unref(m_frame.get());
            return result;
        }
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && m_draining)) {
            // What the resampler still holds comes last.
            if (m_flushed || !m_resampler)
                return Result::End;
            // Set before converting, so the next read returns End instead of draining again.
            m_flushed = true;
            const size_t before = out.size();
            const Result result = convert(nullptr, out);
            if (result != Result::Samples || out.size() > before)
                return result;
            return Result::End;
        }
        if (r != AVERROR(EAGAIN))
            return fail(errorText("decoding the sound", r)), Result::Error;

        // Success does not promise a frame, as the packet may belong to another stream; the loop
        // simply asks the decoder again.
        if (!feedDecoder(m_input.get(), m_decoder.get(), m_packet.get(), m_stream, "decoding the sound", m_draining,
                         &m_error))
            return Result::Error;
    }
}

bool AudioReader::seekMs(int64_t ms)
{
    if (!isOpen())
        return fail("no sound is open");
    ms = std::max<int64_t>(ms, 0);
    AVStream* stream = m_input->streams[m_stream];
    const int64_t target = av_rescale_q(ms, AVRational{1, 1000}, stream->time_base) + m_startPts;
    // The backward flag asks for a point at or before the target, so that the surplus can be
    // decoded and dropped. If the seek fails, the reader's own counters are still unchanged.
    const int r = av_seek_frame(m_input.get(), m_stream, target, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        return fail(errorText("seeking the sound", r));
    // Flushing discards frames from the old position and lets a decoder that was already draining
    // accept packets again. The resampler goes too, as it may hold old samples.
    avcodec_flush_buffers(m_decoder.get());
    m_resampler.reset();
    m_draining = m_flushed = false;
    m_skipSamples = 0;
    m_emitted = 0;
    m_originSamples = ms * m_rate / 1000;
    m_pendingSeek = true;
    return true;
}

} // namespace media
