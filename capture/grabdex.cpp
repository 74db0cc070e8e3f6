/*
 * Drives one V4L2 camera behind a DirectShow-like interface, converting its frames to a chosen
 * pixel layout for a callback. PopulateDeviceControl lists the cameras, openDevice picks one,
 * PopulateVideoControl lists its formats, BuildGraph prepares converter, header and buffer, and
 * Run starts the stream. Format changes stop the stream, ask the device and build again. Device
 * state lives in GrabdexPrivate, which OnCloseGrabdex destroys; methods that use it test d first.
 * The sink given to the device uses handler, converter and buffer, so these may be replaced only
 * while no stream runs.
 */
#include "grabdex.h"

#include "callbackinternal.h"
#include "capture/capturedevice.h"
#include "csgcallbackhandler.h"
#include "dsutils.h"
#include "capture/frameconverter.h"
#include "qtcallback.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

// Held by a private class that other sources name, so of external linkage, under a name of its own.
namespace grabdex_formats {

// One line of the format list: the format the device is asked for, and the same facts as a media
// type. type.pbFormat points at info in the same entry, so a copied or moved entry needs it set
// again, and it must not go to UtilFreeMediaType, which calls free.
struct FormatEntry
{
    CaptureFormat format;
    GUID subtype;
    int bitCount;
    VIDEOINFOHEADER info;
    AM_MEDIA_TYPE type;
    VIDEO_STREAM_CONFIG_CAPS caps;
};

} // namespace grabdex_formats
using grabdex_formats::FormatEntry;

namespace {

// bitCount describes the camera's format, for list names and sizes; the depth of the delivered
// frame comes from FrameConverter instead.
struct SubtypeOfFourcc
{
    uint32_t fourcc;
    GUID subtype;
    int bitCount;
};

// MJPG counts as 24 bits so that the format list, which skips bit count 0, shows it.
const SubtypeOfFourcc kSubtypes[] = {
    {V4L2_PIX_FMT_YUYV, MEDIASUBTYPE_YUY2, 16},  {V4L2_PIX_FMT_UYVY, MEDIASUBTYPE_UYVY, 16},
    {V4L2_PIX_FMT_NV12, MEDIASUBTYPE_NV12, 12},  {V4L2_PIX_FMT_YUV420, MEDIASUBTYPE_I420, 12},
    {V4L2_PIX_FMT_YVU420, MEDIASUBTYPE_YV12, 12}, {V4L2_PIX_FMT_BGR24, MEDIASUBTYPE_RGB24, 24},
    {V4L2_PIX_FMT_BGR32, MEDIASUBTYPE_RGB32, 32}, {V4L2_PIX_FMT_GREY, MEDIASUBTYPE_Y800, 8},
    {V4L2_PIX_FMT_RGB565, MEDIASUBTYPE_RGB565, 16}, {V4L2_PIX_FMT_MJPEG, MEDIASUBTYPE_MJPG, 24},
};

// Proc-amp and camera-control numbers to V4L2 controls of the same meaning, with their
// automatic switch where one exists.
struct PropertyControl
{
    // Zero means that no V4L2 control matches; readProperty then reports the property as missing.
    uint32_t id;
    uint32_t autoId;
};
// The index is the caller's property number, so the empty entries hold places and entries must not
// be moved.
const PropertyControl kProcAmp[14] = {
    {V4L2_CID_BRIGHTNESS, 0}, {V4L2_CID_CONTRAST, 0}, {V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
    {V4L2_CID_SATURATION, 0}, {V4L2_CID_SHARPNESS, 0}, {V4L2_CID_GAMMA, 0}, {0, 0},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_BACKLIGHT_COMPENSATION, 0}, {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
};
// The entries past the seventh are zero-initialised and so count as missing.
const PropertyControl kCameraControl[20] = {
    {V4L2_CID_PAN_ABSOLUTE, 0}, {V4L2_CID_TILT_ABSOLUTE, 0}, {0, 0}, {V4L2_CID_ZOOM_ABSOLUTE, 0},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO}, {V4L2_CID_IRIS_ABSOLUTE, 0},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO},
};

// The analog standards as the callers number them, and the V4L2 bits of each.
struct StandardBits
{
    uint32_t analog;
    uint64_t v4l2;
};
// Read in both directions, by get_VideoStandard and set_VideoStandard. PAL B with PAL G is 0x10 |
// 0x40 = 0x50 on the caller's side.
const StandardBits kStandards[] = {
    {0x1, V4L2_STD_NTSC_M}, {0x2, V4L2_STD_NTSC_M_JP}, {0x4, V4L2_STD_NTSC_443}, {0x10, V4L2_STD_PAL_B},
    {0x20, V4L2_STD_PAL_D}, {0x40, V4L2_STD_PAL_G}, {0x80, V4L2_STD_PAL_H}, {0x100, V4L2_STD_PAL_I},
    {0x200, V4L2_STD_PAL_M}, {0x400, V4L2_STD_PAL_N}, {0x800, V4L2_STD_PAL_60}, {0x1000, V4L2_STD_SECAM_B},
    {0x2000, V4L2_STD_SECAM_D}, {0x4000, V4L2_STD_SECAM_G}, {0x8000, V4L2_STD_SECAM_H},
    {0x10000, V4L2_STD_SECAM_K}, {0x20000, V4L2_STD_SECAM_K1}, {0x40000, V4L2_STD_SECAM_L},
    {0x80000, V4L2_STD_SECAM_LC}, {0x100000, V4L2_STD_PAL_Nc},
};

std::u16string wideOf(const unsigned short *text)
{
    std::u16string s;
    if (text)
        for (; *text; ++text)
            s += char16_t(*text);
    return s;
}

std::u16string wideOf(const std::string &utf8)
{
    // UTF-16 needs no more units than UTF-8 has bytes, so this is large enough without a counting
    // call first.
    std::u16string s(utf8.size() + 1, u'\0');
    const int n = AnsiToWide(reinterpret_cast<unsigned short *>(s.data()), utf8.c_str(), int(s.size()));
    s.resize(n > 0 ? size_t(n - 1) : 0);
    return s;
}

std::string utf8Of(const std::u16string &wide)
{
    // Three bytes per unit is the worst case: a single unit takes at most three, and a surrogate
    // pair takes four for its two.
    std::string s(wide.size() * 3 + 1, '\0');
    const int n = WideToAnsi(s.data(), reinterpret_cast<const unsigned short *>(wide.c_str()), int(s.size()));
    s.resize(n > 0 ? size_t(n - 1) : 0);
    return s;
}

// All or nothing: capacity counts the terminator, so a name of 5 characters needs 6, and a shorter
// buffer is left untouched.
bool copyName(const std::u16string &name, unsigned short *buffer, int capacity)
{
    if (!buffer || capacity < 1 || name.size() + 1 > size_t(capacity))
        return false;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    return true;
}

// The name at index of the list, copied as copyName does; false for an index outside it.
bool copyNameAt(const std::vector<std::u16string> &names, int index, unsigned short *buffer, int capacity)
{
    return index >= 0 && size_t(index) < names.size() && copyName(names[size_t(index)], buffer, capacity);
}

// The exact pass has to come first: with "Cam 1" and "Cam 2" listed, the prefix pass alone would
// answer 0 for "Cam 2". That pass drops the last wanted character, so "Cam 3" finds "Cam 1". A
// null name gives -1, but an empty name without an exact match gives 0.
int nameIndex(const std::vector<std::u16string> &names, const unsigned short *name)
{
    if (!name || names.empty())
        return -1;
    const std::u16string wanted = wideOf(name);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted)
            return int(i);
    // Callers rely on a prefix one character shorter than the name finding its entry.
    const size_t n = wanted.empty() ? 0 : wanted.size() - 1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(0, n, wanted, 0, n) == 0 && names[i].size() >= n)
            return int(i);
    return -1;
}

// Subtypes without a case of their own fall to Rgb32; EnforceMediaType lets through just the four
// that map exactly.
FrameConverter::Target targetOf(const GUID &subtype)
{
    if (subtype == MEDIASUBTYPE_RGB24)
        return FrameConverter::Target::Rgb24;
    if (subtype == MEDIASUBTYPE_RGB8)
        return FrameConverter::Target::Grey8;
    if (subtype == MEDIASUBTYPE_YUY2)
        return FrameConverter::Target::Yuy2;
    return FrameConverter::Target::Rgb32;
}

// Frame time in units of 100 ns: 1/30 s gives 333333, 1001/30000 s gives 333666. Multiplying in 64
// bits before dividing keeps the precision. A result of 0 means that the rate is unknown.
int64_t intervalOf(const CaptureFormat &f)
{
    return f.intervalDenominator ? int64_t(10000000) * f.intervalNumerator / f.intervalDenominator : 0;
}

} // namespace

// deviceNames runs parallel to devices, and formatNames to formats. An index handed to a caller
// must fit both lists of a pair, so they are filled and cleared together.
struct GrabdexPrivate
{
    std::vector<CaptureDeviceEntry> devices;
    std::vector<std::u16string> deviceNames;
    std::vector<std::u16string> formatNames;
    std::vector<FormatEntry> formats;
    std::u16string lastDeviceName;
    std::unique_ptr<CaptureDevice> device;
    std::vector<_PROCAMPFEATURES_> procAmpTable;
    std::vector<_PROCAMPFEATURES_> cameraControlTable;
    bool procAmpAvailable = false, cameraAvailable = false, videoAvailable = false;
    VIDEO_STREAM_CONFIG_CAPS currentStreamCaps{};
    std::unique_ptr<CallBackInternal> internalCallback;
    GUID enforcedSubtype = MEDIASUBTYPE_RGB32;
    // Set once a build has succeeded; Run refuses to start without it.
    bool graphBuilt = false;

    FrameConverter converter;
    // One buffer for the whole stream. The next frame overwrites it, so a callback that wants to
    // keep the pixels has to copy them.
    std::vector<uint8_t> frame;
    // Describes the converted frame, not the camera's own format.
    BITMAPINFOHEADER header{};
    // Atomic so that the sink can count while another thread reads the statistics.
    std::atomic<uint64_t> badFrames{0};
    // The stream's end handler writes error too, so setError and lastError both go through this
    // lock.
    mutable std::mutex errorLock;
    std::string error;

    void setError(const std::string &text)
    {
        std::lock_guard guard(errorLock);
        error = text;
    }
};

Grabdex::Grabdex() : d(std::make_unique<GrabdexPrivate>()) {}

Grabdex::~Grabdex()
{
    if (d)
        OnCloseGrabdex();
}

// Returns a copy made under the lock. A successful Run or setFormat does not clear the text, so it
// means something only after a failure.
std::string Grabdex::lastError() const
{
    if (!d)
        return {};
    std::lock_guard guard(d->errorLock);
    return d->error;
}

// A null callback selects the internal receiver with its buffer pool, and an empty device name the
// first camera. When openDevice fails there is no device, so BuildGraph fails as well and the
// error text from openDevice stands.
bool Grabdex::OnInitGrabdex(QtCallBack *callback, const unsigned short *deviceName, int *format)
{
    if (format)
        *format = 0;
    if (!d)
        return false;
    // The handler goes first because it may point to the internal callback, which the assignment
    // below destroys.
    delete handler;
    if (callback) {
        handler = new CSGCallbackHandler(callback);
    } else {
        d->internalCallback = std::make_unique<CallBackInternal>();
        d->internalCallback->OnReset();
        handler = new CSGCallbackHandler(d->internalCallback.get());
    }
    if (PopulateDeviceControl() < 0)
        return false;
    std::u16string name = wideOf(deviceName);
    // front() is valid here, since PopulateDeviceControl has already failed if the list is empty.
    if (name.empty())
        name = d->deviceNames.front();
    if (openDevice(name)) {
        int current = 0;
        PopulateVideoControl(&current);
        if (format)
            *format = current;
    }
    return BuildGraph() >= 0;
}

// The stream stops before the device and then the handler go, since the sink installed by Run
// calls the handler. Afterwards OnInitGrabdex can open a camera again. The argument is ignored.
void Grabdex::OnDeInitGrabdex(const unsigned short *)
{
    if (!d)
        return;
    DestroyGraph();
    d->device.reset();
    delete handler;
    handler = nullptr;
    d->formats.clear();
    d->formatNames.clear();
    d->procAmpAvailable = d->cameraAvailable = d->videoAvailable = false;
}

// Final, unlike OnDeInitGrabdex: with d gone, OnInitGrabdex returns false. A second call, such as
// the destructor's, does nothing.
void Grabdex::OnCloseGrabdex()
{
    if (!d)
        return;
    OnDeInitGrabdex(nullptr);
    d.reset();
}

bool Grabdex::isRunning() const { return d && d->device && d->device->isStreaming(); }

// Needs an open device and a finished BuildGraph. A stream that already runs counts as success and
// goes on undisturbed.
HRESULT Grabdex::Run()
{
    if (!d)
        return E_POINTER;
    if (isRunning())
        return S_OK;
    if (!d->device || !d->graphBuilt) {
        d->setError(d->device ? "the camera's format cannot be used" : "no camera is open");
        return E_POINTER;
    }
    d->badFrames = 0;
    CaptureSink sink;
    const int policy = callbackPolicy;   // fixed for this stream
    // The sink holds a bare this pointer, so the stream has to end before d or handler goes;
    // DestroyGraph sees to that through Stop.
    sink.frame = [this, policy](const CaptureFrame &f) {
        if (f.damaged || !d->converter.convert(f.data, f.bytes, d->frame.data())) {
            ++d->badFrames;
            return;
        }
        // Both calls pass the shared buffer and the picture size from the header, which leaves out
        // the converter's padding.
        if (policy == 1)
            handler->BufferCB(f.time, d->frame.data(), long(d->header.biSizeImage));
        else
            handler->SampleCB(f.time, d->frame.data(), long(d->header.biSizeImage));
    };
    sink.ended = [this](const std::string &reason) { d->setError(reason); };
    if (!d->device->start(std::move(sink))) {
        d->setError(d->device->lastError());
        return E_FAIL;
    }
    return S_OK;
}

// Leaves device, converter and graphBuilt alone, so Run can start again without another
// BuildGraph.
HRESULT Grabdex::Stop()
{
    if (!d || !d->device)
        return S_OK;
    d->device->stop();
    return S_OK;
}

// There is no paused state: Run afterwards starts a new stream and counts bad frames from 0.
HRESULT Grabdex::Pause() { return Stop(); }

bool Grabdex::IsGraphRunning() const { return isRunning(); }

// Replaces both device lists, so indices obtained earlier may no longer fit. A device that is
// already open stays open.
HRESULT Grabdex::PopulateDeviceControl()
{
    if (!d)
        return E_POINTER;
    d->devices = listCaptureDevices();
    d->deviceNames.clear();
    for (const CaptureDeviceEntry &e : d->devices)
        d->deviceNames.push_back(wideOf(e.name));
    if (d->deviceNames.empty()) {
        d->setError("No camera found");
        return E_NOINTERFACE;
    }
    return S_OK;
}

int Grabdex::getNumDevices() const { return d ? int(d->deviceNames.size()) : 0; }

bool Grabdex::getDeviceName(int index, unsigned short *buffer, int capacity) const
{
    return d && copyNameAt(d->deviceNames, index, buffer, capacity);
}

int Grabdex::getDeviceNameIndex(const unsigned short *name) const
{
    return d ? nameIndex(d->deviceNames, name) : -1;
}

// Points into the stored string, so it is valid until the next setDevice or OnCloseGrabdex.
// setDevice stores the name before it opens the camera, so a name that failed is kept too.
const unsigned short *Grabdex::getLastDeviceName() const
{
    return d ? reinterpret_cast<const unsigned short *>(d->lastDeviceName.c_str()) : nullptr;
}

// The old device closes before the new one opens, so a camera can be reopened without its earlier
// handle in the way; a failure therefore leaves none open. The format lists go too, as they
// describe the old device. Callers make sure that d is set.
bool Grabdex::openDevice(const std::u16string &name)
{
    d->device.reset();
    d->formats.clear();
    d->formatNames.clear();
    // Exact, case-sensitive match only.
    for (size_t i = 0; i < d->deviceNames.size(); ++i) {
        if (d->deviceNames[i] != name)
            continue;
        d->device = d->devices[i].open();
        if (!d->device) {
            d->setError("the camera \"" + utf8Of(name) + "\" cannot be opened");
            return false;
        }
        return true;
    }
    d->setError("no camera is named \"" + utf8Of(name) + "\"");
    return false;
}

HRESULT Grabdex::setDevice(const unsigned short *name, int *format, bool showProperties)
{
    if (!d || !name)
        return E_POINTER;
    d->lastDeviceName = wideOf(name);
    // Ends the stream before openDevice drops the device that feeds it.
    DestroyGraph();
    if (!openDevice(d->lastDeviceName)) {
        validDevice = false;
        return E_FAIL;
    }
    // The dialog runs before the formats are read, so the list and the graph start from the state
    // it leaves the device in.
    if (showProperties)
        DisplayFilterProperties(nullptr);
    int current = 0;
    PopulateVideoControl(&current);
    if (format)
        *format = current;
    return BuildGraph();
}

// The device stays owned here; the pointer ends with the next openDevice or OnDeInitGrabdex.
void *Grabdex::getVideoCaptureRef() const { return d ? d->device.get() : nullptr; }

// Lists the device's formats whose fourcc is in kSubtypes and skips the others, so an index here
// need not be the device's own. An entry gets a media type, its size limits and a name such as
// "640x480 16Bit 30f YUY2". current stays 0 when the device's format is not listed.
HRESULT Grabdex::PopulateVideoControl(int *current)
{
    if (!d || !d->device || !current)
        return E_POINTER;
    *current = 0;
    d->formats.clear();
    d->formatNames.clear();
    const CaptureFormat now = d->device->currentFormat();
    for (const CaptureFormat &f : d->device->formats()) {
        const SubtypeOfFourcc *known = nullptr;
        for (const SubtypeOfFourcc &s : kSubtypes)
            if (s.fourcc == f.fourcc)
                known = &s;
        if (!known || known->bitCount == 0)
            continue;
        FormatEntry e{};
        e.format = f;
        e.subtype = known->subtype;
        e.bitCount = known->bitCount;
        e.info.AvgTimePerFrame = intervalOf(f);
        e.info.bmiHeader.biSize = 40;
        e.info.bmiHeader.biWidth = f.width;
        e.info.bmiHeader.biHeight = f.height;
        e.info.bmiHeader.biPlanes = 1;
        e.info.bmiHeader.biBitCount = uint16_t(known->bitCount);
        e.info.bmiHeader.biCompression =
            known->subtype == MEDIASUBTYPE_RGB24 || known->subtype == MEDIASUBTYPE_RGB32 ? BI_RGB : known->subtype.Data1;
        // Rows are padded to 32 bits: 1920 pixels at 24 bits give 5760 bytes, and 1080 rows
        // 6220800. For MJPG the number is nominal, and bFixedSizeSamples is 0.
        e.info.bmiHeader.biSizeImage = uint32_t(int64_t(f.height) * (((int64_t(f.width) * known->bitCount + 31) & ~31) / 8));
        e.type.majortype = MEDIATYPE_Video;
        e.type.subtype = known->subtype;
        e.type.bFixedSizeSamples = known->subtype != MEDIASUBTYPE_MJPG;
        e.type.lSampleSize = e.info.bmiHeader.biSizeImage;
        e.type.formattype = FORMAT_VideoInfo;
        e.type.cbFormat = sizeof(VIDEOINFOHEADER);
        e.caps.guid = FORMAT_VideoInfo;
        e.caps.InputSize[0] = e.caps.MaxOutputSize[0] = f.maxWidth;
        e.caps.InputSize[1] = e.caps.MaxOutputSize[1] = f.maxHeight;
        e.caps.MinOutputSize[0] = f.minWidth;
        e.caps.MinOutputSize[1] = f.minHeight;
        // A step of 0 becomes 1, because findClosestSizeAndSubtype walks the size range by this
        // step.
        e.caps.OutputGranularityX = std::max(1, f.stepWidth);
        e.caps.OutputGranularityY = std::max(1, f.stepHeight);
        e.caps.MinFrameInterval = e.caps.MaxFrameInterval = e.info.AvgTimePerFrame;
        // Truncated, whereas BuildGraph rounds expectedFPS: a frame time of 333666 is 29.97 fps
        // and shows as 29f.
        const int fps = e.info.AvgTimePerFrame ? int(10000000.0f / float(e.info.AvgTimePerFrame)) : 0;
        const int shownBits = known->bitCount == 20 ? 10 : known->bitCount;
        const std::u16string subtypeName = wideOf(VideoSubtypeName(&known->subtype));
        const std::string name = std::to_string(f.width) + "x" + std::to_string(f.height) + " "
                                 + std::to_string(shownBits) + "Bit " + std::to_string(fps) + "f "
                                 + utf8Of(subtypeName);
        if (f.fourcc == now.fourcc && f.width == now.width && f.height == now.height) {
            *current = int(d->formats.size());
            d->currentStreamCaps = e.caps;
        }
        d->formats.push_back(e);
        d->formatNames.push_back(wideOf(name));
    }
    // The media types point into their own entries: set once the vector stops moving.
    for (FormatEntry &e : d->formats)
        e.type.pbFormat = reinterpret_cast<uint8_t *>(&e.info);
    return S_OK;
}

int Grabdex::getNumFormats() const { return d ? int(d->formatNames.size()) : 0; }

bool Grabdex::getFormatName(int index, unsigned short *buffer, int capacity) const
{
    return d && copyNameAt(d->formatNames, index, buffer, capacity);
}

int Grabdex::getFormatNameIndex(const unsigned short *name) const
{
    return d ? nameIndex(d->formatNames, name) : -1;
}

// The device stays open, and converter and buffer keep their contents until the next BuildGraph.
HRESULT Grabdex::DestroyGraph()
{
    if (!d)
        return E_POINTER;
    Stop();
    d->graphBuilt = false;
    return S_OK;
}

// Prepares what Run needs from the device's current format and the enforced subtype. It replaces
// the converter, header and buffer that a running sink uses, so the stream must be stopped first.
// graphBuilt and validDevice are cleared at the start and set after the last step that can fail,
// so an early return keeps Run from starting.
HRESULT Grabdex::BuildGraph()
{
    if (!d)
        return E_POINTER;
    validDevice = false;
    d->graphBuilt = false;
    if (!d->device)
        return E_POINTER;
    const CaptureFormat f = d->device->currentFormat();
    const FrameConverter::Target target = targetOf(d->enforcedSubtype);
    if (!d->converter.configure(f.fourcc, f.width, f.height, f.bytesPerLine, target)) {
        d->setError("the camera's format cannot be converted");
        return E_FAIL;
    }
    const uint32_t stride = FrameConverter::outputStride(target, f.width);
    BITMAPINFOHEADER &h = d->header;
    h = {};
    h.biSize = 40;
    h.biWidth = f.width;
    h.biHeight = f.height;   // positive: bottom-up for RGB, and YUY2 is always top-down
    h.biPlanes = 1;
    h.biBitCount = uint16_t(FrameConverter::bitCount(target));
    h.biCompression = target == FrameConverter::Target::Yuy2 ? makeFourcc('Y', 'U', 'Y', '2') : BI_RGB;
    h.biSizeImage = uint32_t(f.height) * stride;
    // The padding is extra room for the converter behind the picture; biSizeImage does not count
    // it.
    d->frame.assign(h.biSizeImage + FrameConverter::kOutputPadding, 0);
    // Rounds to the nearest whole rate: 333666 is 29.97 fps and gives 30. Without a usable
    // interval the earlier value stays.
    if (f.intervalNumerator && f.intervalDenominator) {
        const int64_t avg = intervalOf(f);
        if (avg > 0)
            expectedFPS = uint32_t(double(10000000.0f / float(avg)) + 0.5);
    }
    if (handler && handler->callback()) {
        // The callback gets a copy, so it cannot change the header from which Run takes the frame
        // size.
        BITMAPINFOHEADER copy = h;
        handler->callback()->OnFormat(&copy);
    }
    d->graphBuilt = true;
    validDevice = true;
    // The controls belong to the open device, so they are read again at each build. Their results
    // do not affect its success.
    InitProcAmp();
    InitProcCamera();
    InitProcVideo();
    return S_OK;
}

// The index alone decides; the name is ignored. If the device refuses, the graph is rebuilt on the
// format it still has and E_FAIL comes back. Either way the stream stays stopped until the caller
// runs it.
HRESULT Grabdex::setFormat(const unsigned short *, int index)
{
    if (!d)
        return E_POINTER;
    if (index < 0 || size_t(index) >= d->formats.size())
        return E_INVALIDARG;
    // V4L2 drivers refuse a new format while streaming buffers are in use, so the stream ends
    // before the device is asked.
    DestroyGraph();
    if (!d->device)
        return E_POINTER;
    const FormatEntry &e = d->formats[size_t(index)];
    if (!d->device->setFormat(e.format)) {
        d->setError(d->device->lastError());
        BuildGraph();
        return E_FAIL;
    }
    const HRESULT hr = BuildGraph();
    if (hr >= 0)
        d->currentStreamCaps = d->formats[size_t(index)].caps;
    return hr;
}

// Takes the first match in list order; a width or height of 0 accepts any size.
int Grabdex::formatIndex(GUID subtype, int width, int height) const
{
    if (!d)
        return -1;
    for (size_t i = 0; i < d->formats.size(); ++i) {
        const FormatEntry &e = d->formats[i];
        if (!(e.subtype == subtype))
            continue;
        if (width == 0 || height == 0)
            return int(i);
        if (e.info.bmiHeader.biWidth == width && std::abs(e.info.bmiHeader.biHeight) == height)
            return int(i);
    }
    return -1;
}

int Grabdex::formatIndexYUY2() const { return formatIndex(MEDIASUBTYPE_YUY2, 0, 0); }
int Grabdex::formatIndexYUY2fullHD() const { return formatIndex(MEDIASUBTYPE_YUY2, 1920, 1080); }

// Looks for the current pixel format at another size. With d set, -1 means no device, a pixel
// format outside kSubtypes, or no entry of that size.
int Grabdex::formatIndexCurrentAsjusted(int width, int height) const
{
    if (!d)
        return 0;
    if (!d->device)
        return -1;
    const CaptureFormat now = d->device->currentFormat();
    for (const SubtypeOfFourcc &s : kSubtypes)
        if (s.fourcc == now.fourcc)
            return formatIndex(s.subtype, width, height);
    return -1;
}

// Unlike formatIndex, this answers 0 when nothing matches, so 0 does not prove that the subtype is
// listed.
int Grabdex::getVideoFormatIdx(GUID subtype) const
{
    if (!d)
        return 0;
    for (size_t i = 0; i < d->formats.size(); ++i)
        if (d->formats[i].subtype == subtype)
            return int(i);
    return 0;
}

// index is 0 for the first entry and also when nothing listed matches. formatType is written only
// on a match, so a caller can preset it to tell the two apart.
HRESULT Grabdex::getCurrentFormat(int &index, GUID &formatType) const
{
    if (!d || !d->device)
        return E_POINTER;
    const CaptureFormat now = d->device->currentFormat();
    index = 0;
    for (size_t i = 0; i < d->formats.size(); ++i)
        if (d->formats[i].format.sameFormat(now)) {
            index = int(i);
            formatType = FORMAT_VideoInfo;
            break;
        }
    return S_OK;
}

// Size and rate come straight from the device, so they hold even for a format that is not listed.
// bitCount stays 0 for a fourcc outside kSubtypes, and fps is 0 for an unknown interval.
HRESULT Grabdex::getFormat(int &index, long &width, long &height, long &bitCount, float &fps) const
{
    if (!d || !d->device)
        return E_POINTER;
    const CaptureFormat now = d->device->currentFormat();
    width = now.width;
    height = now.height;
    bitCount = 0;
    for (const SubtypeOfFourcc &s : kSubtypes)
        if (s.fourcc == now.fourcc)
            bitCount = s.bitCount;
    const int64_t avg = intervalOf(now);
    fps = avg ? 10000000.0f / float(avg) : 0.0f;
    index = 0;
    for (size_t i = 0; i < d->formats.size(); ++i)
        if (d->formats[i].format.sameFormat(now)) {
            index = int(i);
            break;
        }
    return S_OK;
}

// The search goes by size alone. subtype is just compared with the entry taken, so once there are
// formats to search, size and rate are written even when the answer is false.
bool Grabdex::findClosestSizeAndSubtype(int width, int height, int *outWidth, int *outHeight, int *outFps,
                                        GUID *subtype) const
{
    if (!d || !d->device || d->formats.empty())
        return false;
    int takenW = width, takenH = height, takenFps = 0;
    const FormatEntry *taken = nullptr;
    int64_t bestW = 9999999, bestH = 9999999;
    // Walks from lo to hi and keeps the value nearest to wish. The strict test lets the lower one
    // win a tie: for 720 in 640 to 800 by 160, both are 80 away and 640 stays.
    auto closest = [](int wish, int lo, int hi, int step) {
        int64_t best = 999999;
        for (int64_t v = lo; v <= hi; v += step) {
            if (v == wish)
                return v;
            if (std::llabs(v - wish) < std::llabs(best - wish))
                best = v;
        }
        return best;
    };
    for (const FormatEntry &e : d->formats) {
        const VIDEO_STREAM_CONFIG_CAPS &c = e.caps;
        // A step below 1 would keep the loop in closest from advancing.
        if (c.OutputGranularityX < 1 || c.OutputGranularityY < 1)
            continue;
        const int64_t w = closest(width, c.MinOutputSize[0], c.MaxOutputSize[0], c.OutputGranularityX);
        const int64_t h = closest(height, c.MinOutputSize[1], c.MaxOutputSize[1], c.OutputGranularityY);
        const int fps = e.info.AvgTimePerFrame ? int(10000000 / e.info.AvgTimePerFrame) : 0;
        if (w == width && h == height) {
            takenW = int(w), takenH = int(h), takenFps = fps, taken = &e;
            break;
        }
        // The distance is the sum of both differences: for 800x600, 640x480 scores 160 + 120 = 280
        // and 1024x768 scores 224 + 168 = 392. Ties keep the earlier entry.
        if (std::llabs(width - w) + std::llabs(height - h) < std::llabs(width - bestW) + std::llabs(height - bestH)) {
            bestW = w, bestH = h;
            takenW = int(w), takenH = int(h), takenFps = fps, taken = &e;
        }
    }
    if (outWidth)
        *outWidth = takenW;
    if (outHeight)
        *outHeight = takenH;
    if (outFps)
        *outFps = takenFps;
    return taken && subtype && taken->subtype == *subtype;
}

bool Grabdex::setFormatAbsoluteFPS(int fps)
{
    if (!d || !d->device || fps < 1)
        return false;
    CaptureFormat f = d->device->currentFormat();
    const bool wasBuilt = d->graphBuilt;
    // Has to be read before DestroyGraph, which stops the stream; the refusal path needs it to put
    // things back.
    const bool wasRunning = isRunning();
    DestroyGraph();
    f.intervalNumerator = 1;
    f.intervalDenominator = uint32_t(fps);
    if (!d->device->setFormat(f)) {
        d->setError(d->device->lastError());
        if (wasBuilt)
            BuildGraph();
        if (wasRunning)
            Run();
        return false;
    }
    // BuildGraph overwrites this with the rate the device reports; the requested rate stands if
    // there is none.
    expectedFPS = uint32_t(fps);
    return BuildGraph() >= 0;
}

// Same sequence as setFormatAbsoluteFPS, with the size as well; the pixel format is kept. A
// refusal brings back the old graph and, if it was running, the stream. After success the stream
// is stopped and the caller calls Run.
bool Grabdex::setFormatGeometryAndFPS(int width, int height, int fps)
{
    if (!d || !d->device || fps < 1)
        return false;
    CaptureFormat f = d->device->currentFormat();
    const bool wasBuilt = d->graphBuilt;
    const bool wasRunning = isRunning();
    DestroyGraph();
    f.width = width;
    f.height = height;
    f.intervalNumerator = 1;
    f.intervalDenominator = uint32_t(fps);
    if (!d->device->setFormat(f)) {
        d->setError(d->device->lastError());
        if (wasBuilt)
            BuildGraph();
        if (wasRunning)
            Run();
        return false;
    }
    return BuildGraph() >= 0;
}

void Grabdex::GetCurrentVideoStreamConfigCaps(void *buffer, unsigned int size) const
{
    if (d && buffer && size >= sizeof(VIDEO_STREAM_CONFIG_CAPS))
        std::memcpy(buffer, &d->currentStreamCaps, sizeof(VIDEO_STREAM_CONFIG_CAPS));
}

// Just stores the layout: the present graph keeps its own until the next BuildGraph. Other
// subtypes are refused and leave the earlier choice.
bool Grabdex::EnforceMediaType(GUID subtype)
{
    if (!d)
        return false;
    if (subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_RGB24 || subtype == MEDIASUBTYPE_RGB8
        || subtype == MEDIASUBTYPE_YUY2) {
        d->enforcedSubtype = subtype;
        return true;
    }
    return false;
}

// 16 bits select YUY2, not an RGB layout. A depth without a case leaves the earlier choice, and as
// above the next BuildGraph applies it.
bool Grabdex::EnforceMediaTypePerBPP(int bitsPerPixel)
{
    if (!d)
        return true;
    switch (bitsPerPixel) {
    case 8: d->enforcedSubtype = MEDIASUBTYPE_RGB8; break;
    case 16: d->enforcedSubtype = MEDIASUBTYPE_YUY2; break;
    case 24: d->enforcedSubtype = MEDIASUBTYPE_RGB24; break;
    case 32: d->enforcedSubtype = MEDIASUBTYPE_RGB32; break;
    default: break;
    }
    return true;
}

GUID Grabdex::GetEnforcedMediaType() const { return d ? d->enforcedSubtype : GUID_NULL; }

// 0 selects SampleCB and 1 BufferCB; other numbers are ignored. Run copies the value, so a change
// counts from the next stream.
void Grabdex::EnforceCallBackPolicy(int policy)
{
    if (policy == 0 || policy == 1)
        callbackPolicy = policy;
}

unsigned long Grabdex::GetExpectedFPS() const { return expectedFPS; }
unsigned long Grabdex::GetValidDevice() const { return validDevice ? 1 : 0; }

// Refused during a stream because the sink calls through the handler. The counters restart so that
// they describe the new callback alone.
bool Grabdex::Set_QtCallBack(QtCallBack *callback)
{
    if (!handler || isRunning())
        return false;
    handler->setCallback(callback);
    handler->resetCounters(0.0);
    return true;
}

void Grabdex::resetCounters()
{
    if (handler)
        handler->resetCounters(0.0);
}

// Without a handler the outputs keep what the caller put in them.
void Grabdex::getCounters(double *fps, int *delivered, int *refused) const
{
    if (!handler)
        return;
    if (fps)
        *fps = handler->measuredFps;
    if (delivered)
        *delivered = handler->delivered;
    if (refused)
        *refused = handler->refused;
}

// The pool belongs to the internal callback, so nothing happens while the handler serves another
// one, nor during a stream, when frames may be using it.
void Grabdex::FixBufferPool(unsigned int size)
{
    if (!d || !handler || !d->internalCallback || handler->callback() != d->internalCallback.get() || isRunning())
        return;
    d->internalCallback->fixBufferPool(size);
}

void Grabdex::FixForAcquisition()
{
    if (!d || !handler || !d->internalCallback || handler->callback() != d->internalCallback.get())
        return;
    // While frames flow the pool must not be freed under OnFrame: only recycle.
    d->internalCallback->fixForAcquisition(!isRunning());
}

// If the handler serves another callback, the caller's structure is left as it was and nothing
// reports that.
void Grabdex::RetreiveBITMAPINFOHEADER(BITMAPINFOHEADER *header) const
{
    if (!d || !header || !handler || !d->internalCallback || handler->callback() != d->internalCallback.get())
        return;
    *header = d->internalCallback->header();
}

bool Grabdex::IsProcStatisticsAvailable() const { return d && d->device; }

// Frames that the device delivered but the sink rejected change sides: 100 delivered, 2 dropped
// and 3 bad give 97 and 5. The min keeps the unsigned subtraction from wrapping.
void Grabdex::Get_Statistics(long *notDropped, long *dropped) const
{
    if (!d || !d->device)
        return;
    if (notDropped)
        *notDropped = long(d->device->deliveredFrames() - std::min<uint64_t>(d->badFrames, d->device->deliveredFrames()));
    if (dropped)
        *dropped = long(d->device->droppedFrames() + d->badFrames);
}

// Properties

bool Grabdex::IsProcAmpAvailable() const { return d && d->procAmpAvailable; }
bool Grabdex::IsProcCameraAvailable() const { return d && d->cameraAvailable; }
bool Grabdex::IsProcVideoAvailable() const { return d && d->videoAvailable; }

namespace {

_PROCAMPFEATURES_ readProperty(const std::vector<CaptureControl> &controls, const PropertyControl &pc, int number)
{
    // A property of -1 marks a missing entry; users of the tables test it before they read the
    // other fields.
    _PROCAMPFEATURES_ e{-1, 0, 0, 0, 0, 0, 0, 0};
    if (!pc.id)
        return e;
    const CaptureControl *value = nullptr, *automatic = nullptr;
    for (const CaptureControl &c : controls) {
        if (c.id == pc.id)
            value = &c;
        if (pc.autoId && c.id == pc.autoId)
            automatic = &c;
    }
    if (!value)
        return e;
    e.property = number;
    e.minimum = value->minimum;
    e.maximum = value->maximum;
    e.step = value->step;
    e.defaultValue = value->defaultValue;
    e.value = value->value;
    e.flags = PropertyFlagsManual;
    if (automatic) {
        // In V4L2 exposure is a menu where 1 means manual and 0 automatic, the reverse of the
        // on/off switches, so it is compared with the manual value.
        const bool isAuto = pc.autoId == V4L2_CID_EXPOSURE_AUTO ? automatic->value != V4L2_EXPOSURE_MANUAL
                                                                 : automatic->value != 0;
        if (isAuto)
            e.flags = PropertyFlagsAuto;
    }
    return e;
}

// Reads the table's properties from the device's controls; true when any of them is there.
template <size_t N>
bool readProperties(const std::vector<CaptureControl> &controls, const PropertyControl (&table)[N],
                    std::vector<_PROCAMPFEATURES_> &out)
{
    out.clear();
    bool available = false;
    // Missing properties get an entry too, so that a property number indexes the result directly,
    // as in setValue and has_ProcAmp.
    for (int p = 0; p < int(N); ++p) {
        out.push_back(readProperty(controls, table[p], p));
        available |= out.back().property != -1;
    }
    return available;
}

} // namespace

HRESULT Grabdex::InitProcAmp()
{
    if (!d || !d->device)
        return E_UNEXPECTED;
    d->procAmpAvailable = readProperties(d->device->controls(), kProcAmp, d->procAmpTable);
    return S_OK;
}

HRESULT Grabdex::InitProcCamera()
{
    if (!d || !d->device)
        return E_UNEXPECTED;
    d->cameraAvailable = readProperties(d->device->controls(), kCameraControl, d->cameraControlTable);
    return S_OK;
}

HRESULT Grabdex::InitProcVideo()
{
    if (!d || !d->device)
        return E_UNEXPECTED;
    videoFeatures = {};
    int32_t v;
    // One of the two flips is enough. The flag has to be set before GetProcVideoInfos, which
    // refuses without it.
    d->videoAvailable = d->device->getControl(V4L2_CID_HFLIP, v) || d->device->getControl(V4L2_CID_VFLIP, v);
    return d->videoAvailable ? GetProcVideoInfos(nullptr) : S_OK;
}

// Rereads just the groups now marked available and returns the result of the last one read;
// E_UNEXPECTED can mean that there was none.
HRESULT Grabdex::UpdateInitProcs()
{
    HRESULT hr = E_UNEXPECTED;
    if (IsProcAmpAvailable())
        hr = InitProcAmp();
    if (IsProcCameraAvailable())
        hr = InitProcCamera();
    if (IsProcVideoAvailable())
        hr = InitProcVideo();
    return hr;
}

void Grabdex::RestoreProcAmpDefaults()
{
    if (!IsProcAmpAvailable())
        return;
    for (int p = 0; p < 14; ++p) {
        const _PROCAMPFEATURES_ &e = d->procAmpTable[size_t(p)];
        if (e.property == -1)
            continue;
        // Automatic mode goes off before the default is written and stays off. Here 0 means off
        // for each switch in kProcAmp, as none of them is the exposure menu.
        if (kProcAmp[p].autoId)
            d->device->setControl(kProcAmp[p].autoId, 0);
        d->device->setControl(kProcAmp[p].id, e.defaultValue);
    }
    // The writes above are not checked, so the table is read back to show what the device took.
    InitProcAmp();
}

// Answers from the cached table, not from the device; UpdateInitProcs refreshes it.
bool Grabdex::has_ProcAmp(unsigned int property, _PROCAMPFEATURES_ *out) const
{
    if (!IsProcAmpAvailable() || property >= d->procAmpTable.size() || d->procAmpTable[property].property == -1)
        return false;
    if (out)
        *out = d->procAmpTable[property];
    return true;
}

bool Grabdex::has_ProcCamera(unsigned int property, _PROCAMPFEATURES_ *out) const
{
    if (!IsProcCameraAvailable() || property >= d->cameraControlTable.size()
        || d->cameraControlTable[property].property == -1)
        return false;
    if (out)
        *out = d->cameraControlTable[property];
    return true;
}

// Serves both property groups: rounds and clamps the value, sets the automatic switch if there is
// one, then writes the value unless the device is to regulate itself.
HRESULT Grabdex::setValue(bool procAmp, int property, int value, int flags)
{
    const bool available = procAmp ? IsProcAmpAvailable() : IsProcCameraAvailable();
    // The highest property numbers with a V4L2 control: gain in kProcAmp, focus in kCameraControl.
    const int last = procAmp ? 9 : 6;
    if (!available || property < 0 || property > last)
        return E_UNEXPECTED;
    _PROCAMPFEATURES_ &e = (procAmp ? d->procAmpTable : d->cameraControlTable)[size_t(property)];
    const PropertyControl &pc = (procAmp ? kProcAmp : kCameraControl)[property];
    if (e.property == -1)
        return E_UNEXPECTED;
    if (e.step >= 1 && value >= 1)
        value -= value % e.step;   // multiples counted from 0, not from the minimum
    // Rounding can fall below the minimum: with minimum 5 and step 10, 7 becomes 0 and is lifted
    // to 5. std::clamp needs its low bound not above the high one, which the inner max ensures.
    value = std::clamp(value, e.minimum, std::max(e.minimum, e.maximum));
    const bool wantAuto = (flags & PropertyFlagsAuto) != 0;
    if (pc.autoId) {
        const int32_t autoValue = pc.autoId == V4L2_CID_EXPOSURE_AUTO
                                      ? (wantAuto ? V4L2_EXPOSURE_APERTURE_PRIORITY : V4L2_EXPOSURE_MANUAL)
                                      : (wantAuto ? 1 : 0);
        // A failed switch counts only when automatic mode was asked for; on the way to manual, the
        // value write below decides.
        if (!d->device->setControl(pc.autoId, autoValue) && wantAuto)
            return E_FAIL;
    }
    // A value written while the device regulates itself is refused by most drivers.
    if (!wantAuto || !pc.autoId) {
        if (!d->device->setControl(pc.id, value)) {
            d->setError(d->device->lastError());
            return E_FAIL;
        }
    }
    // Caches the rounded request, not a value read back, so an adjustment by the driver shows up
    // only after the table is read again.
    e.value = value;
    if (procAmp)
        e.flags = flags;
    return S_OK;
}

HRESULT Grabdex::Set_ProcAmpValue(int property, int value, int flags) { return setValue(true, property, value, flags); }
HRESULT Grabdex::Set_ProcCameraValue(int property, int value, int flags) { return setValue(false, property, value, flags); }

// Property 6 has no V4L2 control in kProcAmp, so the answer is E_UNEXPECTED on either path.
HRESULT Grabdex::Set_ProcAmp_ColorEnable(int value, int flags)
{
    if (!IsProcAmpAvailable() || d->procAmpTable[6].property == -1)
        return E_UNEXPECTED;
    (void)value;
    (void)flags;
    return E_UNEXPECTED;
}

// Changes the mode by sending the cached value again, so a switch to manual writes the value last
// read or set.
HRESULT Grabdex::Set_ProcAmpFlag(int property, int flags)
{
    if (!IsProcAmpAvailable() || property < 0 || property > 9 || d->procAmpTable[size_t(property)].property == -1)
        return E_UNEXPECTED;
    const _PROCAMPFEATURES_ e = d->procAmpTable[size_t(property)];
    const HRESULT hr = setValue(true, property, e.value, flags);
    return hr;
}

// Bit 0 is the horizontal flip and bit 1 the vertical one: with both present and just the vertical
// one on, capabilities is 3 and mode is 2. The arrays spell out the four lowest bits.
HRESULT Grabdex::GetProcVideoInfos(_VIDEOFEATURES_ *out)
{
    if (!d || !d->device || !d->videoAvailable)
        return E_UNEXPECTED;
    videoFeatures = {};
    int32_t h = 0, v = 0;
    const bool hasH = d->device->getControl(V4L2_CID_HFLIP, h);
    const bool hasV = d->device->getControl(V4L2_CID_VFLIP, v);
    videoFeatures.capabilities = (hasH ? 1u : 0u) | (hasV ? 2u : 0u);
    videoFeatures.mode = (hasH && h ? 1u : 0u) | (hasV && v ? 2u : 0u);
    for (int bit = 0; bit < 4; ++bit) {
        videoFeatures.capabilityBits[bit] = (videoFeatures.capabilities >> bit) & 1;
        videoFeatures.modeBits[bit] = (videoFeatures.mode >> bit) & 1;
    }
    if (out)
        *out = videoFeatures;
    return S_OK;
}

// Only 1 switches the flip on; other numbers switch it off. The read after it brings videoFeatures
// up to the device's state.
HRESULT Grabdex::Set_VideoControlFlipHorizontal(int on)
{
    if (!d || !d->device || !d->videoAvailable)
        return E_UNEXPECTED;
    if (!d->device->setControl(V4L2_CID_HFLIP, on == 1 ? 1 : 0))
        return E_FAIL;
    GetProcVideoInfos(nullptr);
    return S_OK;
}

HRESULT Grabdex::Set_VideoControlFlipVertical(int on)
{
    if (!d || !d->device || !d->videoAvailable)
        return E_UNEXPECTED;
    if (!d->device->setControl(V4L2_CID_VFLIP, on == 1 ? 1 : 0))
        return E_FAIL;
    GetProcVideoInfos(nullptr);
    return S_OK;
}

// V4L2 cameras have no trigger modes.
HRESULT Grabdex::Set_VideoControlTrigger(int) { return E_UNEXPECTED; }
HRESULT Grabdex::Set_SoftwareVideoControlTrigger() { return E_UNEXPECTED; }

// With a null pointer the call still tells whether the device has analog standards, since it
// answers E_NOINTERFACE if not.
HRESULT Grabdex::get_VideoStandard(long *standard)
{
    if (!d || !d->device)
        return E_UNEXPECTED;
    uint64_t bits = 0;
    if (!d->device->getStandard(bits))
        return E_NOINTERFACE;
    long analog = 0;
    for (const StandardBits &s : kStandards)
        if (bits & s.v4l2)
            analog |= long(s.analog);
    if (standard)
        *standard = analog;
    return S_OK;
}

HRESULT Grabdex::set_VideoStandard(long standard)
{
    if (!d || !d->device)
        return E_UNEXPECTED;
    // The value itself is not used; reading it separates a device without standards from one that
    // refuses the new setting.
    uint64_t current = 0;
    if (!d->device->getStandard(current))
        return E_NOINTERFACE;
    uint64_t bits = 0;
    for (const StandardBits &s : kStandards)
        if (uint32_t(standard) & s.analog)
            bits |= s.v4l2;
    // Zero goes on to the device as an empty set, but a number without a known bit is refused
    // rather than sent as one. Unknown bits beside known ones are ignored.
    if (standard != 0 && bits == 0)
        return E_INVALIDARG;
    return d->device->setStandard(bits) ? S_OK : E_FAIL;
}

namespace {
// The code is widened to pointer size before the cast. The result is a status to cast back, not an
// address.
void *widen(HRESULT hr) { return reinterpret_cast<void *>(intptr_t(hr)); }
} // namespace

// The IDS functions have no implementation for V4L2: they answer E_NOINTERFACE, or E_POINTER after
// OnCloseGrabdex. Outputs stay untouched except for the rate in IDS_GetFrameRate.
void *Grabdex::IDS_GetBinningMode(long &, int &, int &, bool &) { return widen(d ? E_NOINTERFACE : E_POINTER); }
void *Grabdex::IDS_SetBinningMode(long, int &, int &) { return widen(d ? E_NOINTERFACE : E_POINTER); }
void *Grabdex::IDS_GetExposure(long &, long &, long &, long &) { return widen(d ? E_NOINTERFACE : E_POINTER); }
void *Grabdex::IDS_SetExposure(long) { return widen(d ? E_NOINTERFACE : E_POINTER); }
void *Grabdex::IDS_GetFrameRate(double &rate)
{
    // Written although the call fails, so a caller that ignores the status still gets a rate above
    // zero.
    rate = 0.01;
    return widen(d ? E_NOINTERFACE : E_POINTER);
}
void *Grabdex::IDS_GetIDSinfos(char *serial, int serialCapacity, char *sensor, int sensorCapacity)
{
    // Nothing to copy; the buffers stay as the caller gave them, with their stated capacities.
    (void)serial, (void)serialCapacity, (void)sensor, (void)sensorCapacity;
    return widen(d ? E_NOINTERFACE : E_POINTER);
}
void *Grabdex::IDS_Reset2Defaults() { return widen(d ? E_NOINTERFACE : E_POINTER); }

HRESULT Grabdex::SaveGraphFile(const unsigned short *) { return d ? E_NOTIMPL : E_POINTER; }
