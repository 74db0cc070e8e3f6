#pragma once
// Plays a video file to a frame callback, with no window: every frame, RGB32 bottom-up (as the
// capture engine delivers camera frames), reaches the callback on the player's own thread,
// paced by the frame's time divided by the rate on a steady clock. Run, Pause and Stop move the
// recorded state; a seek while stopped or paused delivers the one frame at the new position.
// Events (1 completion, 3 error abort) queue up; a window object given to OnInitGrabdex gets a
// posted QEvent::User + 1 whenever one is queued, and get_EventHandle gives an eventfd that is
// readable while the queue holds events. OnInitGrabdex, the release of a file and the destructor
// stop and join the player thread, so no callback runs after they return.
//
// Units: times and durations in 100 ns; get_CurrentTimeInSeconds in whole seconds; getPosition
// in ten-thousandths of the duration (0 for files shorter than a second); getCurrentFrameNo =
// getPosition x total frames / 10000; ANSI_SMPTE takes whole seconds (its frame digits are 0).
// Volumes in hundredths of a decibel, -10000 (silent) to 0; the sound follows only at rate 1
// (at other rates it is silent).
#include "grabdextypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class QObject;

using VideoFrameCallback = long (*)(double sampleTime, unsigned char *buffer, long length,
                                    void *context);

class GraphEventCallback
{
public:
    virtual ~GraphEventCallback() = default;
    virtual long onEvent(long code, intptr_t param1, intptr_t param2) = 0;
};

enum PlaybackState { STATE_Stopped = 0, STATE_Paused = 1, STATE_Running = 2, STATE_None = 4 };

// Where the file's sound goes. The player opens, pauses, resumes and closes it on the caller's
// thread; write and discard come from the player's own thread.
// Written samples already carry the volume; putVolume only records the level for getVolume.
class VideoFileAudio
{
public:
    virtual ~VideoFileAudio() = default;
    virtual void putVolume(long hundredthsDb) = 0;
    virtual long getVolume() const = 0;
    // Interleaved signed 16-bit samples; false when the sound cannot be played.
    [[nodiscard]] virtual bool open(int sampleRate, int channels);
    // Called on the player's thread; frames = samples per channel.
    virtual void write(const int16_t *samples, size_t frames);
    virtual void setPaused(bool paused);
    // Drops what is queued but not yet heard (a seek).
    virtual void discard();
    virtual void close();
};

// The default sound output (Qt Multimedia); null when there is no audio output device.
std::unique_ptr<VideoFileAudio> makeDefaultVideoFileAudio();

constexpr long EC_COMPLETE = 1;
constexpr long EC_ERRORABORT = 3;
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT VFW_E_WRONG_STATE = HRESULT(0x80040227u);
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = HRESULT(0x80040200u);

struct VideoFilePlayerState;

class Grabdex_VIDEOFILE2
{
public:
    Grabdex_VIDEOFILE2();
    virtual ~Grabdex_VIDEOFILE2();
    Grabdex_VIDEOFILE2(const Grabdex_VIDEOFILE2 &) = delete;
    Grabdex_VIDEOFILE2 &operator=(const Grabdex_VIDEOFILE2 &) = delete;

    // file is UTF-8. S_OK, or E_FAIL when it cannot be played (lastError says why).
    long OnInitGrabdex(QObject *window, const char *file, BITMAPINFOHEADER &format,
                       VideoFrameCallback callback, void *context, bool bufferSamples);
    void OnCloseGrabdex();
    long Run();
    long Pause();
    long Stop();
    PlaybackState getState() const;
    PlaybackState getDynamicState() const;
    bool IsGraphRunning() const;
    bool IsGraphPaused() const;
    bool IsGraphStopped() const;
    bool canSeek(unsigned long &flags) const;
    bool canSeek() const;
    long Seek(unsigned long frame);
    long SeekTime(int64_t time);
    long Rewind();
    int64_t get_duration() const;
    int64_t get_durationInSeconds() const;
    int64_t get_timeperFrame() const;
    int64_t get_totalFrames() const;
    float get_FPS() const;
    const unsigned short *get_fileName() const;
    long get_Rate(double *rate) const;
    long set_Rate(double rate);
    void updateVolume(long hundredthsDb);
    void setVolume(float volume);
    float getVolume() const;
    int64_t get_CurrentTimeInSeconds() const;
    int64_t getTimePosition() const;
    int64_t getPosition() const;
    long getCurrentFrameNo() const;
    long HandleGraphEvent(GraphEventCallback *callback);
    long get_Event(long *code, int64_t *param1, int64_t *param2, long timeoutMs);
    long free_EventParams(long code, int64_t param1, int64_t param2);
    long get_EventHandle(void *&handle);
    const char *lastError() const;
    // Gives the player an output for the file's sound, in place of the default one (made at
    // OnInitGrabdex when the file has sound and an output device exists). Without an output
    // there is no audio control. Give it before OnInitGrabdex: given while a file with sound is
    // open, it closes that file.
    void setAudio(std::unique_ptr<VideoFileAudio> audio);

private:
    void openSound(const char *file);

    VideoFilePlayerState *d;
};

// The video format of a file without playing it: RGB32, biHeight positive.
long MediaDetect(const unsigned short *fileName, BITMAPINFOHEADER *out);
unsigned long ANSI_SMPTE(unsigned long seconds, unsigned long divisor);
