#pragma once

#include "capturedevice.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// What a simulated camera offers and how it misbehaves; tests describe their cameras with it.
struct SimulatedCameraSetup
{
    std::string name = "Simulated Camera";
    std::vector<CaptureFormat> formats = defaultFormats();
    std::vector<CaptureControl> controls = defaultControls();
    bool refuseIntervalChange = false;  // setFormat with another interval than listed fails
    bool failOpen = false;              // the node vanished between listing and opening
    int64_t endAfterFrames = -1;        // unplugged after that many frames
    uint32_t sequenceGapEvery = 0;      // every n-th frame is lost before the sink (driver drop)
    uint32_t damagedEvery = 0;          // every n-th frame comes flagged as damaged

    static std::vector<CaptureFormat> defaultFormats();
    static std::vector<CaptureControl> defaultControls();
};

// A camera that paces pre-rendered frames at the format's rate: a gradient, an asymmetric marker
// and the frame index as 32 black or white blocks in the top rows. Brightness and contrast act on
// the picture, flips mirror it (the index blocks stay readable). Frame time is index / fps; a
// frame that falls due while the sink is still busy is dropped and counted, so sequence numbers
// show the gap.
class SimulatedCamera final : public CaptureDevice
{
public:
    explicit SimulatedCamera(SimulatedCameraSetup cameraSetup);
    ~SimulatedCamera() override;

    // The cameras listCaptureDevices() offers when simulated cameras are selected; one default
    // camera unless a test sets others.
    static void setCameras(std::vector<SimulatedCameraSetup> cameraSetups);
    static std::vector<SimulatedCameraSetup> cameras();

    // The picture of frame `index` (BGRA, top-down, 4 bytes a pixel) with these control values.
    static std::vector<uint8_t> renderPicture(int width, int height, uint32_t index, int brightness = 0,
                                              int contrast = 100, bool hflip = false, bool vflip = false);
    // Thread CPU time all simulated cameras spent rendering their frames (stamping the index,
    // encoding JPEG) since the program started, so that a measurement can set the camera's own
    // work apart from the capture path's.
    static double renderCpuSeconds();
    // The index that the blocks of a BGRA top-down picture hold; -1 when they are not readable.
    static int64_t readFrameIndex(const uint8_t *bgra, int width, int height, int bytesPerLine);

    std::string name() const override;
    std::vector<CaptureFormat> formats() const override;
    CaptureFormat currentFormat() const override;
    bool setFormat(const CaptureFormat &format) override;
    std::vector<CaptureControl> controls() const override;
    bool getControl(uint32_t id, int32_t &value) const override;
    bool setControl(uint32_t id, int32_t value) override;
    bool start(CaptureSink sink) override;
    void stop() override;
    bool isStreaming() const override;
    uint64_t droppedFrames() const override;
    uint64_t deliveredFrames() const override;
    std::string lastError() const override;

private:
    void run(CaptureSink sink);
    void prepareBase();
    // The frame to hand on: the base picture with the index stamped in, or its JPEG in `encoded`.
    const std::vector<uint8_t> &renderFrame(uint32_t index, std::vector<uint8_t> &encoded);

    SimulatedCameraSetup m_setup;
    CaptureFormat m_format;
    mutable std::mutex m_lock;          // controls and format
    std::vector<uint8_t> m_base;        // picture in the current pixel format; index stamped per frame
    std::vector<uint8_t> m_bgr;         // the picture without alpha, for the JPEG encoder
    bool m_baseDirty = true;
    std::thread m_thread;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    std::atomic<bool> m_streaming{false};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_delivered{0};
    std::string m_error;
};
