#pragma once
// What both video-file decoders offer: open a file, read one frame, or run through the file
// handing every frame to a callback (index from 0, time in ms); the callback returning false
// ends the run, and it is called once more with index -1 and time -1 when the run ends.
#include <QImage>
#include <QtGlobal>

class ffmpegclass;

using decodeCallback = bool (*)(QImage &image, qint64 index, qint64 timeMs, void *callbackData);

class baseDecode
{
public:
    virtual ~baseDecode() = default;
    virtual bool start(ffmpegclass *ffmpeg, const char *fileName, decodeCallback callback,
                       void *callbackData, int &width, int &height) = 0;
    virtual QImage decodeOneFrame() = 0;
    virtual bool decodeAllFrames(int sleepMs, int lastIndex) = 0;
    virtual void suspend_stop() = 0;
    virtual bool seek(qint64 position) = 0;
    virtual bool isInited() = 0;
};
