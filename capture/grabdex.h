#pragma once

#include "grabdextypes.h"

#include <memory>
#include <string>

class QtCallBack;
class QWidget;
class CSGCallbackHandler;
class CallBackInternal;
struct GrabdexPrivate;

// Live capture from one camera: lists the devices and their formats, opens one, converts every
// frame in one pass into the subtype the caller enforces (RGB32 by default, bottom-up) and hands
// it to a QtCallBack on the capture thread. The "graph" is the open device with its format and
// converter.
//
// All members are called from one thread. Stop, OnDeInitGrabdex, OnCloseGrabdex and the
// destructor return only when no OnFrame runs any more; OnFrame must not call them. Wide strings
// are UTF-16 (QString::utf16()).
class Grabdex
{
public:
    Grabdex();
    virtual ~Grabdex();
    Grabdex(const Grabdex &) = delete;
    Grabdex &operator=(const Grabdex &) = delete;

    // Opening and closing
    bool OnInitGrabdex(QtCallBack *callback, const unsigned short *deviceName, int *format);
    void OnCloseGrabdex();
    void OnDeInitGrabdex(const unsigned short *deviceName);

    // Graph state. Cameras have no paused state: Pause stops.
    HRESULT Run();
    HRESULT Stop();
    HRESULT Pause();
    bool IsGraphRunning() const;

    // Devices
    HRESULT PopulateDeviceControl();
    int getNumDevices() const;
    // False when index is out of range or the name with its terminator needs more than capacity.
    bool getDeviceName(int index, unsigned short *buffer, int capacity) const;
    // Exact match first, else the first entry whose first n-1 characters equal the name's.
    int getDeviceNameIndex(const unsigned short *name) const;
    const unsigned short *getLastDeviceName() const;
    HRESULT setDevice(const unsigned short *name, int *format, bool showProperties);
    void *getVideoCaptureRef() const;

    // Formats
    HRESULT PopulateVideoControl(int *current);
    int getNumFormats() const;
    bool getFormatName(int index, unsigned short *buffer, int capacity) const;
    int getFormatNameIndex(const unsigned short *name) const;
    HRESULT setFormat(const unsigned short *deviceName, int index);

    // Format selection
    int formatIndex(GUID subtype, int width, int height) const;
    int formatIndexYUY2() const;
    int formatIndexYUY2fullHD() const;
    int formatIndexCurrentAsjusted(int width, int height) const;
    int getVideoFormatIdx(GUID subtype) const;
    HRESULT getCurrentFormat(int &index, GUID &formatType) const;
    HRESULT getFormat(int &index, long &width, long &height, long &bitCount, float &fps) const;
    bool findClosestSizeAndSubtype(int width, int height, int *outWidth, int *outHeight, int *outFps,
                                   GUID *subtype) const;
    bool setFormatAbsoluteFPS(int fps);
    bool setFormatGeometryAndFPS(int width, int height, int fps);
    void GetCurrentVideoStreamConfigCaps(void *buffer, unsigned int size) const;

    // Grabber type
    bool EnforceMediaType(GUID subtype);
    bool EnforceMediaTypePerBPP(int bitsPerPixel);
    GUID GetEnforcedMediaType() const;
    void EnforceCallBackPolicy(int policy);
    unsigned long GetExpectedFPS() const;
    unsigned long GetValidDevice() const;

    // Callback and statistics
    bool Set_QtCallBack(QtCallBack *callback);
    void resetCounters();
    void getCounters(double *fps, int *delivered, int *refused) const;
    void FixBufferPool(unsigned int size);
    void FixForAcquisition();
    void RetreiveBITMAPINFOHEADER(BITMAPINFOHEADER *header) const;
    bool IsProcStatisticsAvailable() const;
    // Frames that reached the converter, and frames lost before or in it (device drops, sequence
    // gaps, damaged or undecodable frames).
    void Get_Statistics(long *notDropped, long *dropped) const;

    // Properties
    bool IsProcAmpAvailable() const;
    bool IsProcCameraAvailable() const;
    bool IsProcVideoAvailable() const;
    bool has_ProcAmp(unsigned int property, _PROCAMPFEATURES_ *out) const;
    bool has_ProcAmp_Brightness(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(0, out); }
    bool has_ProcAmp_Contrast(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(1, out); }
    bool has_ProcAmp_Hue(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(2, out); }
    bool has_ProcAmp_Saturation(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(3, out); }
    bool has_ProcAmp_Sharpness(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(4, out); }
    bool has_ProcAmp_Gamma(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(5, out); }
    bool has_ProcAmp_ColorEnable(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(6, out); }
    bool has_ProcAmp_WhiteBalance(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(7, out); }
    bool has_ProcAmp_BacklightCompensation(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(8, out); }
    bool has_ProcAmp_Gain(_PROCAMPFEATURES_ *out) const { return has_ProcAmp(9, out); }
    bool has_ProcCamera(unsigned int property, _PROCAMPFEATURES_ *out) const;
    bool has_ProcCamera_Exposure(_PROCAMPFEATURES_ *out) const { return has_ProcCamera(4, out); }

    HRESULT Set_ProcAmpValue(int property, int value, int flags);
    HRESULT Set_ProcAmp_Brightness(int value, int flags) { return Set_ProcAmpValue(0, value, flags); }
    HRESULT Set_ProcAmp_Contrast(int value, int flags) { return Set_ProcAmpValue(1, value, flags); }
    HRESULT Set_ProcAmp_Hue(int value, int flags) { return Set_ProcAmpValue(2, value, flags); }
    HRESULT Set_ProcAmp_Saturation(int value, int flags) { return Set_ProcAmpValue(3, value, flags); }
    HRESULT Set_ProcAmp_Sharpness(int value, int flags) { return Set_ProcAmpValue(4, value, flags); }
    HRESULT Set_ProcAmp_Gamma(int value, int flags) { return Set_ProcAmpValue(5, value, flags); }
    HRESULT Set_ProcAmp_WhiteBalance(int value, int flags) { return Set_ProcAmpValue(7, value, flags); }
    HRESULT Set_ProcAmp_BacklightCompensation(int value, int flags) { return Set_ProcAmpValue(8, value, flags); }
    HRESULT Set_ProcAmp_Gain(int value, int flags) { return Set_ProcAmpValue(9, value, flags); }
    HRESULT Set_ProcAmp_ColorEnable(int value, int flags);
    HRESULT Set_ProcAmpFlag(int property, int flags);
    HRESULT Set_ProcAmp_WhiteBalanceFlag(int flags) { return Set_ProcAmpFlag(7, flags); }
    HRESULT Set_ProcCameraValue(int property, int value, int flags);
    HRESULT Set_ProcCamera_Exposure(int value, int flags) { return Set_ProcCameraValue(4, value, flags); }
    HRESULT Set_ProcCamera_Iris(int value, int flags) { return Set_ProcCameraValue(5, value, flags); }
    HRESULT Set_ProcCamera_Focus(int value, int flags) { return Set_ProcCameraValue(6, value, flags); }

    HRESULT UpdateInitProcs();
    void RestoreProcAmpDefaults();
    HRESULT GetProcVideoInfos(_VIDEOFEATURES_ *out);
    HRESULT Set_VideoControlFlipHorizontal(int on);
    HRESULT Set_VideoControlFlipVertical(int on);
    HRESULT Set_VideoControlTrigger(int on);
    HRESULT Set_SoftwareVideoControlTrigger();

    HRESULT get_VideoStandard(long *standard);
    HRESULT set_VideoStandard(long standard);
    HRESULT set_AnalogVideo_None() { return set_VideoStandard(0); }
    HRESULT set_AnalogVideo_NTSC_M() { return set_VideoStandard(0x1); }
    HRESULT set_AnalogVideo_PAL_G() { return set_VideoStandard(0x40); }

    // The vendor interfaces of one camera maker are not reachable here: E_NOINTERFACE.
    void *IDS_GetBinningMode(long &mode, int &width, int &height, bool &flag);
    void *IDS_SetBinningMode(long mode, int &width, int &height);
    void *IDS_GetExposure(long &a, long &b, long &c, long &d);
    void *IDS_SetExposure(long value);
    void *IDS_GetFrameRate(double &rate);
    void *IDS_GetIDSinfos(char *serial, int serialCapacity, char *sensor, int sensorCapacity);
    void *IDS_Reset2Defaults();

    // Modal dialogs over the open device: its formats (pin) or its controls (filter).
    HRESULT DisplayPinProperties(QWidget *owner);
    HRESULT DisplayFilterProperties(QWidget *owner);

    HRESULT SaveGraphFile(const unsigned short *path);

    // What went wrong last, for the operator (UTF-8; empty when nothing did).
    std::string lastError() const;

    _VIDEOFEATURES_ videoFeatures{};
    uint32_t expectedFPS = 0;
    bool validDevice = false;

private:
    HRESULT BuildGraph();
    HRESULT DestroyGraph();
    HRESULT InitProcAmp();
    HRESULT InitProcCamera();
    HRESULT InitProcVideo();
    bool isRunning() const;
    [[nodiscard]] bool openDevice(const std::u16string &name);
    HRESULT setValue(bool procAmp, int property, int value, int flags);

    std::unique_ptr<GrabdexPrivate> d;
    CSGCallbackHandler *handler = nullptr;
    int callbackPolicy = 0;
};
