#pragma once
// Owners for FFmpeg's objects, so every early return frees what was made.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace media {

struct CodecContextFree { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct FrameFree { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketFree { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct ScalerFree { void operator()(SwsContext* s) const { sws_freeContext(s); } };
struct InputFree { void operator()(AVFormatContext* f) const { avformat_close_input(&f); } };
// An output context owns its I/O only once it is opened; the writer closes that itself.
struct OutputFree { void operator()(AVFormatContext* f) const { avformat_free_context(f); } };
struct DictFree { void operator()(AVDictionary* d) const { av_dict_free(&d); } };
struct ResamplerFree { void operator()(SwrContext* s) const { swr_free(&s); } };
// A context over our own read callbacks, with the buffer it holds (FFmpeg may have replaced it).
struct CustomIoFree
{
    void operator()(AVIOContext* io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
// A context that avio_open made: closing it flushes and closes its file.
struct OpenedIoClose { void operator()(AVIOContext* io) const { avio_closep(&io); } };

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;
using InputPtr = std::unique_ptr<AVFormatContext, InputFree>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;
using CustomIoPtr = std::unique_ptr<AVIOContext, CustomIoFree>;
using OpenedIoPtr = std::unique_ptr<AVIOContext, OpenedIoClose>;

// FFmpeg's text for an error code, with the step that failed in front.
std::string errorText(const char* step, int code);

// Texts for the steps of openBestStream that fail.
struct StreamTexts
{
    const char* cannotOpen;
    const char* noStream;
    const char* noDecoder;
};

// Opens the input (the context may be one made for custom I/O, or null), reads its streams and
// finds the best stream of the type with its decoder; the input's owner takes the context. The
// stream's index, or -1 with the reason in *error (the input then closed).
int openBestStream(AVFormatContext* context, const char* url, AVMediaType type, const StreamTexts& texts,
                   InputPtr& input, const AVCodec** codec, std::string* error);

// Texts for the steps of openDecoder that fail.
struct DecoderTexts
{
    const char* parameters;
    const char* cannotOpen;
};

// Makes and opens the stream's decoder (its packets' time base set; prepare, when given, sets what
// else the caller wants before it opens), and the frame and packet that reading takes. False with
// the reason in *error; what was made then stays with the owners, for the caller's close.
[[nodiscard]] bool openDecoder(const AVStream* stream, const AVCodec* codec, const DecoderTexts& texts,
                 void (*prepare)(AVCodecContext*), CodecContextPtr& decoder, FramePtr& frame,
                 PacketPtr& packet, std::string* error);

// Feeds the decoder the input's next packet of `stream` (others are passed over); at the file's
// end it starts the decoder's draining and sets `draining`. A packet the decoder refuses as
// damaged costs its own frames, not the rest of the file. False with the reason in *error, where
// `decoding` names the decoder's step.
bool feedDecoder(AVFormatContext* input, AVCodecContext* decoder, AVPacket* packet, int stream,
                 const char* decoding, bool& draining, std::string* error);

// Packed pixel layouts the writer and the scalers take, in memory order.
enum class PixelLayout { BGRA, BGR24, RGB24 };
AVPixelFormat toAvPixelFormat(PixelLayout layout);
int bytesPerPixel(PixelLayout layout);

// Sets BT.601 limited range on a scaler in both directions: RGB <-> YCbCr as recorded files
// are tagged.
void useBt601(SwsContext* scaler, bool srcIsYuv, bool dstIsYuv);

} // namespace media
