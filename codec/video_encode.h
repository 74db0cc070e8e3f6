#pragma once
// Encoders over FFmpeg. video_encode writes the bare coded stream of the codec whose FFmpeg id
// is `codec` (H.264 27, HEVC 173 in this FFmpeg); video_encodeCODEC writes a container chosen by
// the file's extension with its default video codec. Frame n is stamped n in a time base of
// 1/fps; stop drains the encoder and finishes the file. Images are 32-bit of the started size,
// converted BT.601 limited range. Planes are YCbCr 4:2:0 with rows of exactly the width (half the
// width for Cb and Cr); with a writer thread they must stay unchanged until the next encode
// returns or stop, as the writer reads them.
#include "ffmpeg_encode_parameters.h"
#include "handoverencode.h"

#include <QString>

#include <memory>
#include <vector>

namespace media { class VideoWriter; }

class FfmpegEncoderBase : public HandOverEncode
{
public:
    ~FfmpegEncoderBase() override;

    bool stop() override;
    bool encode(unsigned char *y, unsigned char *u, unsigned char *v, bool keyFrame,
                unsigned long *written) override;
    bool encode(QImage *image, bool keyFrame, unsigned long *written) override;
    bool isInited() override { return true; }
    bool isStarted() const { return writer != nullptr; }
    QString lastError() const { return error; }

    ffmpegclass *get_ffmpegRef() const { return ffmpegRef; }
    unsigned long get_THWriteSize() const { return THWriteSize.load(); }
    int get_pictureRefSize() const { return int(width) * int(height); }
    // A whole YCbCr 4:2:0 picture (Y, then Cb, then Cr) of the started size.
    unsigned char *get_pictureRef() { return pictureRef.data(); }

protected:
    FfmpegEncoderBase();
    [[nodiscard]] bool startWriter(ffmpegclass *ffmpeg, const char *fileName, int codec,
                     const ffmpeg_encode_parameters *params, bool rawStream, bool withThread);

private:
    bool baseencode(bool keyFrame, unsigned long *written) override;

    ffmpegclass *ffmpegRef = nullptr;
    std::unique_ptr<media::VideoWriter> writer;
    std::vector<unsigned char> pictureRef;
    quint32 width = 0;
    quint32 height = 0;
    bool ownThread = false;
    QString error;
};

class video_encode : public FfmpegEncoderBase
{
public:
    video_encode();
    ~video_encode() override;
    bool start(ffmpegclass *ffmpeg, const char *fileName, int codec,
               ffmpeg_encode_parameters *params, bool threaded) override;
};

class video_encodeCODEC : public FfmpegEncoderBase
{
public:
    video_encodeCODEC();
    ~video_encodeCODEC() override;
    // `codec` is not used: the container's default video codec is.
    bool start(ffmpegclass *ffmpeg, const char *fileName, int codec,
               ffmpeg_encode_parameters *params, bool threaded) override;
};

// Self-test: a black picture with Cb 128 and Cr 64, then `frames` pictures of rising luma,
// through a threaded video_encodeCODEC.
void video_Encode(ffmpegclass *ffmpeg, const char *fileName, int codec, int frames,
                  ffmpeg_encode_parameters *params);
