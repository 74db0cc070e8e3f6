#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A video capture device, Qt-free: its formats, its controls and a stream of frames delivered on
// a thread of the device's own.
//
// Controls use the kernel's V4L2 control ids and their raw device units for every kind of device,
// so that callers have one vocabulary. Formats use V4L2 four-character codes.

constexpr uint32_t captureFourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// One pixel format at one size (or a stepwise range of sizes) with its fastest frame interval.
struct CaptureFormat
{
    uint32_t fourcc = 0;
    int width = 0;            // the size delivered when this format is chosen
    int height = 0;
    int minWidth = 0, maxWidth = 0, stepWidth = 0;   // equal to width and 0 for a discrete size
    int minHeight = 0, maxHeight = 0, stepHeight = 0;
    uint32_t intervalNumerator = 1;   // seconds per frame as a fraction
    uint32_t intervalDenominator = 30;
    uint32_t bytesPerLine = 0;        // filled by the device once set; 0 for compressed formats
    uint32_t bitRate = 0;             // bits per second when the device states one, else 0

    // One size only (a discrete size), at `framesPerSecond`.
    static CaptureFormat discrete(uint32_t code, int w, int h, uint32_t framesPerSecond = 30)
    {
        CaptureFormat f;
        f.fourcc = code;
        f.width = f.minWidth = f.maxWidth = w;
        f.height = f.minHeight = f.maxHeight = h;
        f.intervalDenominator = framesPerSecond;
        return f;
    }

    double fps() const { return intervalNumerator ? double(intervalDenominator) / intervalNumerator : 0.0; }
    bool sameFormat(const CaptureFormat &o) const { return fourcc == o.fourcc && width == o.width && height == o.height; }
};

struct CaptureControl
{
    uint32_t id = 0;
    std::string name;
    int32_t minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
};

// One frame as the device gave it; valid during the sink's call only.
struct CaptureFrame
{
    const uint8_t *data = nullptr;
    size_t bytes = 0;
    uint32_t sequence = 0;     // gaps are frames the device or the driver dropped
    double time = 0.0;         // seconds
    bool damaged = false;      // the driver flagged the buffer as erroneous
};

struct CaptureSink
{
    std::function<void(const CaptureFrame &)> frame;
    // The stream ended by itself (device unplugged, driver error); called on the capture thread.
    std::function<void(const std::string &reason)> ended;
};

class CaptureDevice
{
public:
    virtual ~CaptureDevice() = default;

    virtual std::string name() const = 0;
    virtual std::vector<CaptureFormat> formats() const = 0;
    virtual CaptureFormat currentFormat() const = 0;
    // Not while streaming. False (and the format unchanged) when the device refuses the pixel
    // format, the size or the interval.
    virtual bool setFormat(const CaptureFormat &format) = 0;

    virtual std::vector<CaptureControl> controls() const = 0;
    virtual bool getControl(uint32_t id, int32_t &value) const = 0;
    virtual bool setControl(uint32_t id, int32_t value) = 0;

    // Analog video standard (V4L2 standard bits); false when the device has none.
    virtual bool getStandard(uint64_t &standard) const { (void)standard; return false; }
    virtual bool setStandard(uint64_t standard) { (void)standard; return false; }

    // Frames go to the sink on the device's thread until stop(). stop() returns once no sink
    // call runs and none will start; it must not be called from the sink.
    virtual bool start(CaptureSink sink) = 0;
    virtual void stop() = 0;
    virtual bool isStreaming() const = 0;
    // Frames lost between the device and the sink since start (sequence gaps, busy sink).
    virtual uint64_t droppedFrames() const = 0;
    virtual uint64_t deliveredFrames() const = 0;

    // What went wrong last, for the operator.
    virtual std::string lastError() const = 0;
};

// A device as listed: its unique name (duplicates get " #2", " #3", ...) and how to open it.
struct CaptureDeviceEntry
{
    std::string name;
    std::function<std::unique_ptr<CaptureDevice>()> open;
};

// The devices the environment variable OPTRIX_CAPTURE selects: "v4l2" (the default),
// "simulated" or "all". Stable order: V4L2 nodes by node number, then simulated cameras.
std::vector<CaptureDeviceEntry> listCaptureDevices();
// Gives duplicate names " #2", " #3" in list order.
void makeCaptureNamesUnique(std::vector<CaptureDeviceEntry> &entries);
