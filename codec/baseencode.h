#pragma once
// What every encoder of the library offers: start with a settings record, take frames as
// images or YCbCr 4:2:0 planes (on the caller's thread or through a writer thread of its own),
// stop.
class QImage;
class ffmpegclass;
struct ffmpeg_encode_parameters;

class baseEncode
{
public:
    virtual ~baseEncode() = default;
    virtual bool start(ffmpegclass *ffmpeg, const char *fileName, int codec,
                       ffmpeg_encode_parameters *params, bool threaded) = 0;
    virtual bool stop() = 0;
    virtual bool encode(unsigned char *y, unsigned char *u, unsigned char *v, bool keyFrame,
                        unsigned long *written) = 0;
    virtual bool encode(QImage *image, bool keyFrame, unsigned long *written) = 0;
    virtual bool isInited() = 0;
    virtual void RunProcessing() = 0;

protected:
    virtual bool baseencode(bool keyFrame, unsigned long *written) = 0;
    virtual bool createMainThreading() = 0;
    virtual bool deleteMainThreading() = 0;
};
