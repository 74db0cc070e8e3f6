#pragma once

#include "grabdextypes.h"

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;
class Grabdex;

// Media-type, bitmap-header and text helpers of the capture engine, stateless.
class CDSUtils
{
public:
    // Frees the format block of a type the engine made; the structure stays.
    static void UtilFreeMediaType(AM_MEDIA_TYPE &type);
    static void UtilDeleteMediaType(AM_MEDIA_TYPE *type);
    // A new type with a zeroed format block of `formatSize` bytes; free with UtilDeleteMediaType.
    static AM_MEDIA_TYPE *CreateMediaType(const GUID &formatType, uint32_t formatSize);
    static AM_MEDIA_TYPE *CopyMediaType(const AM_MEDIA_TYPE *type);

    // The header inside the format block: at 48 for FORMAT_VideoInfo, at 72 for
    // FORMAT_VideoInfo2, null otherwise or when the block is too short.
    static BITMAPINFOHEADER *GetBMIHeader(const AM_MEDIA_TYPE *type);
    static int64_t GetAvgTimePerFrame(const AM_MEDIA_TYPE *type);
    // Rows not padded; YUY2 and UYVY count 16 bits a pixel.
    static uint32_t GetImageSize(const BITMAPINFOHEADER *header);
    static void GetVideoInfoParameters(const VIDEOINFOHEADER *info, uint8_t *buffer, int32_t *width,
                                       int32_t *height, int32_t *stride, uint8_t **firstRow, bool topDown);
    // The caller has attached a format block of 88 bytes (112 for FORMAT_VideoInfo2).
    static void InitMediaType(AM_MEDIA_TYPE *type, const GUID *subtype, int width, int height, float fps,
                              const GUID &formatType);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; the text stays valid until the thread's next call.
    static const char *GUIDToString(const GUID *guid);

    // Appends the names of the video input devices (UTF-16, duplicates numbered " #2", ...).
    static HRESULT EnumerateDevices(std::vector<std::u16string> &names);

    // Modal dialogs over the open device of `grabber`: its controls (filter) or its formats (pin).
    static HRESULT DisplayFilterProperties(QWidget *owner, Grabdex *grabber);
    static HRESULT DisplayPinProperties(QWidget *owner, Grabdex *grabber);
    // Runs a property dialog; tests replace it with a scripted answer. Returns the dialog's
    // result (QDialog::Accepted or Rejected).
    static void setDialogRunner(std::function<int(QDialog &)> runner);

    // There is no graph to store or load.
    static HRESULT SaveGraphFile(void *graph, const unsigned short *path);
    static HRESULT LoadGraphFile(void *graph, const unsigned short *path);
};

// The name of a media subtype ("RGB32", "YUY2", "MJPG", ..., "????"), UTF-16.
const unsigned short *VideoSubtypeName(const GUID *subtype);
bool GuidIsFcc(const GUID *guid, uint32_t fourcc);

// UTF-16 to UTF-8 and back, with the terminator: the count written (needed when destination is
// null and size 0), 0 when it does not fit or size is 0.
int WideToAnsi(char *destination, const unsigned short *source, int size);
int AnsiToWide(unsigned short *destination, const char *source, int size);

void LetterBoxing(RECT *rectangle, uint32_t aspectX, uint32_t aspectY);
RECT CorrectAspectRatio(RECT source, uint32_t sourceX, uint32_t sourceY, uint32_t destinationX,
                        uint32_t destinationY);
HRESULT CalculateOutputRectangle(int width, int height, uint32_t sourceX, uint32_t sourceY,
                                 uint32_t destinationX, uint32_t destinationY, RECT *out);
// "25.0 01:02:03:12" into destination of `capacity` bytes; the characters written, or -1 (and an
// empty text when capacity allows) when it does not fit.
int TimeToTimecode(int64_t time, double fps, char *destination, int capacity);
