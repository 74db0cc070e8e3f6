/*
 * Shared steps for reading media with FFmpeg: opening an input and choosing a stream, opening its
 * decoder, feeding that decoder packets, and setting up pixel formats and scaler colours. The
 * reading functions are meant to be called in that order, with frames received from the decoder
 * between feeds. Failures are reported through a return value plus a text that names the step.
 */
#include "avhandles.h"

extern "C" {
#include <libavutil/error.h>
}

namespace media {

std::string errorText(const char* step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(step) + ": " + text;
}

int openBestStream(AVFormatContext* context, const char* url, AVMediaType type, const StreamTexts& texts,
                   InputPtr& input, const AVCodec** codec, std::string* error)
{
    // avformat_open_input frees the context itself when it fails.
    int r = avformat_open_input(&context, url, nullptr, nullptr);
    if (r < 0) {
        *error = errorText(texts.cannotOpen, r);
        return -1;
    }
    // From here the owner holds the context, so each later failure closes the input by resetting
    // it.
    input.reset(context);
    r = avformat_find_stream_info(context, nullptr);
    if (r < 0) {
        input.reset();
        *error = errorText("the file's streams cannot be read", r);
        return -1;
    }
    *codec = nullptr;
    // The two -1 arguments leave the choice open: no particular stream is wanted and none has to
    // be related to it.
    r = av_find_best_stream(context, type, -1, -1, codec, 0);
    if (r < 0 || !*codec) {
        input.reset();
        *error = r == AVERROR_DECODER_NOT_FOUND ? texts.noDecoder : texts.noStream;
        return -1;
    }
    return r;
}

bool openDecoder(const AVStream* stream, const AVCodec* codec, const DecoderTexts& texts,
                 void (*prepare)(AVCodecContext*), CodecContextPtr& decoder, FramePtr& frame,
                 PacketPtr& packet, std::string* error)
{
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder) {
        *error = "out of memory";
        return false;
    }
    int r = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (r < 0) {
        *error = errorText(texts.parameters, r);
        return false;
    }
    // The decoder needs this to interpret packet timestamps, and it must be set before the decoder
    // opens.
    decoder->pkt_timebase = stream->time_base;
    // Runs after the stream's parameters are copied, so the caller's settings are not overwritten
    // by them, and before the open, when they take effect.
    if (prepare)
        prepare(decoder.get());
    r = avcodec_open2(decoder.get(), codec, nullptr);
    if (r < 0) {
        *error = errorText(texts.cannotOpen, r);
        return false;
    }
    frame.reset(av_frame_alloc());
    packet.reset(av_packet_alloc());
    if (!frame || !packet) {
        *error = "out of memory";
        return false;
    }
    return true;
}

bool feedDecoder(AVFormatContext* input, AVCodecContext* decoder, AVPacket* packet, int stream,
                 const char* decoding, bool& draining, std::string* error)
{
    int r = av_read_frame(input, packet);
    if (r < 0) {
        // Some inputs report another error once their data runs out; if the I/O layer is at its
        // end, that counts as the end of the file too.
        if (r != AVERROR_EOF && !avio_feof(input->pb)) {
            *error = errorText("reading the file", r);
            return false;
        }
        draining = true;
        // A null packet starts draining. AVERROR_EOF here means draining had already begun, so it
        // is not a failure.
        r = avcodec_send_packet(decoder, nullptr);
        if (r < 0 && r != AVERROR_EOF) {
            *error = errorText(decoding, r);
            return false;
        }
        return true;
    }
    // For a packet of another stream, r keeps the non-negative result of the read and passes the
    // check below.
    if (packet->stream_index == stream)
        r = avcodec_send_packet(decoder, packet);
    // Releases the data whether or not it was sent, so the same packet can be reused. A packet
    // refused with EAGAIN is not sent again, so callers should receive frames until the decoder
    // asks for input before calling this.
    av_packet_unref(packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
        *error = errorText(decoding, r);
        return false;
    }
    return true;
}

AVPixelFormat toAvPixelFormat(PixelLayout layout)
{
    switch (layout) {
    case PixelLayout::BGRA: return AV_PIX_FMT_BGRA;
    case PixelLayout::BGR24: return AV_PIX_FMT_BGR24;
    case PixelLayout::RGB24: return AV_PIX_FMT_RGB24;
    }
    // Reached only for a value outside the enumerators.
    return AV_PIX_FMT_NONE;
}

int bytesPerPixel(PixelLayout layout)
{
    // A row of 10 pixels takes 40 bytes in BGRA and 30 in either 24-bit layout, before any
    // padding.
    return layout == PixelLayout::BGRA ? 4 : 3;
}

void useBt601(SwsContext* scaler, bool srcIsYuv, bool dstIsYuv)
{
    int* invTable = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // Read first so that brightness, contrast and saturation can be passed back unchanged; the
    // tables and ranges read here are replaced. If the scaler does not support these details, it
    // is left as it was.
    if (sws_getColorspaceDetails(scaler, &invTable, &srcRange, &table, &dstRange, &brightness,
                                 &contrast, &saturation) < 0)
        return;
    // The same coefficients serve both sides. In the range flags, 0 is limited and 1 is full, so
    // YCbCr to RGB passes 0 for the source and 1 for the destination.
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    // Range flags count only on the YCbCr side; RGB is always full range.
    sws_setColorspaceDetails(scaler, bt601, srcIsYuv ? 0 : 1, bt601, dstIsYuv ? 0 : 1, brightness,
                             contrast, saturation);
}

} // namespace media
