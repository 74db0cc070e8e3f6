#pragma once

#include "grabdextypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class AsfRecording;
struct AVPacket;
struct GrabdexASFPrivate;

// Encoding settings of a recording: eleven 32-bit fields. Flags count only when they equal 1.
struct _ASF_PARAMETERS_
{
    uint32_t size = sizeof(_ASF_PARAMETERS_);
    uint32_t width = 1920;
    uint32_t height = 1080;
    uint32_t fps = 15;
    uint32_t bitRate = 1500000;
    uint32_t complexity = 1;       // stored, not applied
    uint32_t quality = 30;         // stored, not applied
    uint32_t recordSound = 0;
    uint32_t autoOptimize = 1;     // lower bitRate and fps to what the capture format delivers
    uint32_t autoAdjustGeometry = 1;
    uint32_t recordingLimit = 1;   // the caller's; stored and returned only
};
static_assert(sizeof(_ASF_PARAMETERS_) == 44);

// Devices, file and preview of one recording. Wide fields are UTF-16 and NUL-terminated; a name
// or path that does not fit its field with its terminator is refused, never cut.
struct _MAIN_PARAMETERS_
{
    uint32_t size = sizeof(_MAIN_PARAMETERS_);
    unsigned short videoDevice[64] = {};
    unsigned short audioDevice[64] = {};
    unsigned short outputFile[256] = {};
    RECT previewRect = {};       // in the owner's client area
    uint32_t windowStyle = 0;
    uint32_t previewMode = 0;    // 0: a child widget that SetASFWindowPosition moves; else fixed, letterboxed
    QWidget *ownerWindow = nullptr;
};
static_assert(sizeof(_MAIN_PARAMETERS_) == 808);

// Records one camera, with sound on request, into an ASF file (wmv2, wmav2) under a live
// preview. OnInitGrabdex_ASF opens the camera, chooses its format, opens the file and the
// encoders; Run starts capture; Stop stops capture and sound, drains the encoders and writes the
// trailer. Frames go from the capture thread to an encoder thread through a one-frame hand-over:
// a frame arriving while the encoder is busy is dropped and counted; frame times follow the
// capture clock, so drops never shorten the file.
//
// A recording also ends by itself when a write fails or free space falls under the reserve:
// the file is then closed whole (cut to its last whole packet when the disk refused a write) and
// recordingEnded() turns true with the reason in stopReason(). Every call is made on one thread
// (the GUI thread). Destruction, OnCloseGrabdex_ASF and a second OnInitGrabdex_ASF stop and
// finalise the recording first.
class Grabdex_ASF
{
public:
    Grabdex_ASF();
    virtual ~Grabdex_ASF();
    Grabdex_ASF(const Grabdex_ASF &) = delete;
    Grabdex_ASF &operator=(const Grabdex_ASF &) = delete;

    bool setASFparameters(QWidget *window, _ASF_PARAMETERS_ *parameters, long reserved);
    void getASFparameters(QWidget *window, _ASF_PARAMETERS_ *parameters, long reserved);

    // 0 when the recording stands (stopped); -1 for a missing device; another failure code else.
    // A non-null window shows the camera's format page during the set-up.
    long OnInitGrabdex_ASF(QWidget *window, _MAIN_PARAMETERS_ *parameters);
    long Run();
    long Stop();
    long Pause();   // stops: the file is finished
    bool IsGraphRunning();
    void SetASFWindowPosition(RECT rectangle);
    long DisplayPinProperties(QWidget *window);
    long DisplayFilterProperties(QWidget *window);
    void *getVideoCaptureRef();
    long getVideoGeometyRef(long &width, long &height, long &bitCount);
    void OnCloseGrabdex_ASF();

    // State of the recording, for the caller's timer.
    bool recordingEnded() const;      // stopped by itself (write failure, disk full)
    std::string stopReason() const;   // why it ended by itself or why the set-up failed; UTF-8
    std::string outputPath() const;   // UTF-8
    int64_t framesWritten() const;
    int64_t framesDropped() const;    // busy encoder, failed conversion
    double recordedSeconds() const;   // video time written

    // Free bytes on the file system holding a path; tests replace it. Null restores statvfs.
    static void setFreeSpaceQuery(std::function<int64_t(const std::string &utf8Path)> query);

protected:
    long DestroyGraph(unsigned short *reserved);
    int EnumDevice(unsigned short *name, int video);

private:
    friend class Grabdex_SERVER;
    // Every encoded packet (stream 0 video, 1 audio) on the encoder thread; set before the set-up.
    void setPacketTap(std::function<void(const AVPacket *, int)> tap);
    const AsfRecording *recording() const;

    std::unique_ptr<GrabdexASFPrivate> d;
};

// Appends the names of the video and audio input devices; returns 0.
int EnumDevices(std::vector<std::u16string> *videoDevices, std::vector<std::u16string> *audioDevices);
// Whether the recording's video encoder takes pictures of this size (it is opened on trial,
// nothing is written). When it does not, next holds the nearest larger size it takes, or 0 x 0
// when none is near.
bool asfVideoSizeTaken(uint32_t width, uint32_t height, uint32_t *nextWidth = nullptr, uint32_t *nextHeight = nullptr);
// There are no stored system profiles: nothing is appended.
void EnumProfiles(std::vector<std::u16string> *profiles);
void EnumSystemProfiles(std::vector<std::u16string> *profiles);
