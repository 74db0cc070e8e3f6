/*
 * Converts pictures between packed RGB and planar YCbCr 4:2:0 with libswscale, and lists the
 * hardware H.264 encoders that open on this machine. The public conversions reduce to
 * packedToPlanes or planesToPacked, which lay out pointers and row steps for convert. The encoder
 * search is separate and works by trial opening.
 */
#include "ffmpegconvert.h"

#include "media/avhandles.h"
#include "video_encodewmf.h"

#include <QImage>

namespace {

// One conversion at a time through a scaler of its own: these are free functions that any
// thread may call.
bool convert(int width, int height, AVPixelFormat from, const uint8_t *const src[4],
             const int srcStride[4], AVPixelFormat to, uint8_t *const dst[4],
             const int dstStride[4])
{
    if (width <= 0 || height <= 0)
        return false;
    // Both sizes are equal, so the picture is not resized; only the chroma planes change
    // resolution, 640x480 pixels having 320x240 chroma samples.
    media::ScalerPtr scaler(sws_getContext(width, height, from, width, height, to,
                                           SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return false;
    // Exactly one side is YCbCr in every call here, so the two flags are always opposite.
    const bool fromYuv = from == AV_PIX_FMT_YUV420P;
    media::useBt601(scaler.get(), fromYuv, !fromYuv);
    // The whole picture goes in as one slice from row 0, so a full conversion returns height rows.
    return sws_scale(scaler.get(), src, srcStride, 0, height, dst, dstStride) == height;
}

// Packed pixels use only the first of the four plane slots. U and V share one row step.
void packedToPlanes(AVPixelFormat from, int width, int height, const unsigned char *in,
                    int inStep, unsigned char *y, unsigned char *u, unsigned char *v, int yStep,
                    int uvStep)
{
    const uint8_t *src[4] = {in, nullptr, nullptr, nullptr};
    const int srcStride[4] = {inStep, 0, 0, 0};
    uint8_t *dst[4] = {y, u, v, nullptr};
    const int dstStride[4] = {yStep, uvStep, uvStep, 0};
    convert(width, height, from, src, srcStride, AV_PIX_FMT_YUV420P, dst, dstStride);
}

void planesToPacked(AVPixelFormat to, int width, int height, const unsigned char *y,
                    const unsigned char *u, const unsigned char *v, int yStep, int uvStep,
                    unsigned char *out, int outStep)
{
    const uint8_t *src[4] = {y, u, v, nullptr};
    const int srcStride[4] = {yStep, uvStep, uvStep, 0};
    uint8_t *dst[4] = {out, nullptr, nullptr, nullptr};
    const int dstStride[4] = {outStep, 0, 0, 0};
    convert(width, height, AV_PIX_FMT_YUV420P, src, srcStride, to, dst, dstStride);
}

} // namespace

// The frame must already have 4:2:0 planes large enough for width x height, as its own size and
// format are not checked here. The step is the input row length in bytes, padding included.
void Image2AVFrame(unsigned char *pixels, AVFrame *frame, long width, long height,
                   int bytesPerPixel, long step)
{
    if (!pixels || !frame || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return;
    packedToPlanes(bytesPerPixel == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB24, int(width),
                   int(height), pixels, int(step), frame->data[0], frame->data[1],
                   frame->data[2], frame->linesize[0], frame->linesize[1]);
}

void QImage2AVFrame(QImage *image, AVFrame *frame, long width, long height)
{
    if (!image || image->isNull() || image->depth() != 32 || !frame)
        return;
    // Clipping keeps reads inside the image. A 1280x720 image asked for at 1920x1080 fills only
    // the top left 1280x720 of the frame, and the rest keeps its old contents.
    width = qMin<long>(width, image->width());
    height = qMin<long>(height, image->height());
    // constBits avoids the deep copy that bits() makes of a shared image; the cast is harmless
    // because the pixels are only read.
    Image2AVFrame(const_cast<uchar *>(image->constBits()), frame, width, height, 4,
                  long(image->bytesPerLine()));
}

int check_sample_fmt(const AVCodec *codec, AVSampleFormat format)
{
    if (!codec || !codec->sample_fmts)
        return 0;
    // The list has no length and ends with AV_SAMPLE_FMT_NONE.
    for (const AVSampleFormat *p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p) {
        if (*p == format)
            return 1;
    }
    return 0;
}

// outStep is in bytes, at least 3 x width: 1920 for 640 pixels.
void yuv420_rgb24_ipp(unsigned int width, unsigned int height, const unsigned char *y,
                      const unsigned char *u, const unsigned char *v, unsigned int yStep,
                      unsigned int uvStep, unsigned char *out, unsigned int outStep)
{
    planesToPacked(AV_PIX_FMT_RGB24, int(width), int(height), y, u, v, int(yStep), int(uvStep),
                   out, int(outStep));
}

void yuv420_bgr24_ipp(unsigned int width, unsigned int height, const unsigned char *y,
                      const unsigned char *u, const unsigned char *v, unsigned int yStep,
                      unsigned int uvStep, unsigned char *out, unsigned int outStep)
{
    planesToPacked(AV_PIX_FMT_BGR24, int(width), int(height), y, u, v, int(yStep), int(uvStep),
                   out, int(outStep));
}

// The caller provides the planes. For 1920x1080 with steps 1920 and 960, Y takes 2073600 bytes and
// U and V 518400 each.
void rgb24_yuv420_ipp(unsigned int width, unsigned int height, const unsigned char *in,
                      unsigned int inStep, unsigned char *y, unsigned char *u, unsigned char *v,
                      unsigned int yStep, unsigned int uvStep)
{
    packedToPlanes(AV_PIX_FMT_RGB24, int(width), int(height), in, int(inStep), y, u, v,
                   int(yStep), int(uvStep));
}

void bgr24_yuv420_ipp(unsigned int width, unsigned int height, const unsigned char *in,
                      unsigned int inStep, unsigned char *y, unsigned char *u, unsigned char *v,
                      unsigned int yStep, unsigned int uvStep)
{
    packedToPlanes(AV_PIX_FMT_BGR24, int(width), int(height), in, int(inStep), y, u, v,
                   int(yStep), int(uvStep));
}

// Appends to names and returns 0 when at least one encoder opens; otherwise returns a failure code
// and leaves names as it was.
qint32 GetHardwareH264VideoEncoder(QStringList &names)
{
    constexpr qint32 kFail = qint32(0x80004005u);
    QStringList found;
    void *it = nullptr;
    // The log level is shared by the whole process, so it is saved here and put back after the
    // loop.
    const int oldLevel = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET); // absent devices make every probe complain
    while (const AVCodec *codec = av_codec_iterate(&it)) {
        if (!av_codec_is_encoder(codec) || codec->id != AV_CODEC_ID_H264
            || !(codec->capabilities & AV_CODEC_CAP_HARDWARE))
            continue;
        // Being listed only means the encoder was built in; opening a small 64x64 context shows
        // whether it works here.
        media::CodecContextPtr context(avcodec_alloc_context3(codec));
        if (!context)
            continue;
        context->width = 64;
        context->height = 64;
        context->time_base = AVRational{1, 25};
        context->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        if (avcodec_open2(context.get(), codec, nullptr) >= 0)
            found << QString::fromUtf8(codec->long_name ? codec->long_name : codec->name);
    }
    av_log_set_level(oldLevel);
    if (found.isEmpty())
        return kFail;
    names << found;
    return 0;
}
