#pragma once
// The library's FFmpeg handle: a per-process object with a reference count, kept so callers
// take and give back FFmpeg as before. FFmpeg is linked at build time and needs no registration,
// so the folder is not used and every class calls FFmpeg directly.
#include <QString>

#include <atomic>

class ffmpegclass
{
public:
    static ffmpegclass *getInstance();
    bool initFFMEG(const QString &folder);
    bool registerFFMEG();
    bool isInited() const { return registered; }
    void deinitFFMEG();
    ~ffmpegclass();

    static ffmpegclass *myInstance;
    static int referenceCount();

private:
    ffmpegclass() = default;
    ffmpegclass(const ffmpegclass &) = delete;
    ffmpegclass &operator=(const ffmpegclass &) = delete;

    bool registered = false;
    friend void ffmpegclass_ungetInstance(ffmpegclass *);
};

// *result is the object when FFmpeg is usable, else null (and no reference is kept).
void ffmpegclass_getInstance(const QString &folder, ffmpegclass **result);
void ffmpegclass_ungetInstance(ffmpegclass *loader);
