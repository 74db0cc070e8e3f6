/*
 * Produces camera frames without hardware: a gradient picture with a marker and the frame number
 * stamped in as light and dark blocks, delivered at the format's frame rate. The picture is
 * rendered once into m_base and re-rendered after a format or control change; each frame then
 * overwrites just the stamp. start() launches the thread that runs run(), which waits for each due
 * time, renders, and calls the sink on that same thread. m_lock covers the format and controls,
 * m_wakeLock the stop request, and g_setupsLock the process-wide list of cameras.
 */
#include "simulatedcamera.h"

#include <linux/videodev2.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

constexpr int kBlock = 16;       // index block size in pixels, a multiple of the JPEG block
constexpr int kIndexBits = 32;

std::mutex g_setupsLock;
// Summed over the streaming threads of every simulated camera in the process, hence atomic.
std::atomic<int64_t> g_renderCpuNs{0};

// Counts time the calling thread spends on a processor, so waiting for a due time adds nothing,
// and neither does work a library hands to other threads.
int64_t threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
std::vector<SimulatedCameraSetup> g_setups{SimulatedCameraSetup{}};

// Yields the control's current value, which setControl may have changed, and the fallback when the
// list has no such control. It takes no lock itself; prepareBase calls it with m_lock held.
int32_t controlDefault(const std::vector<CaptureControl> &controls, uint32_t id, int32_t fallback)
{
    for (const CaptureControl &c : controls)
        if (c.id == id)
            return c.value;
    return fallback;
}

uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// BT.601 limited range, as cameras deliver YUYV.
void bgraToYuyv(const uint8_t *bgra, int width, int height, uint8_t *out)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = bgra + size_t(y) * width * 4;
        uint8_t *d = out + size_t(y) * width * 2;
        // Works on pairs of pixels, because two neighbours share one U and one V sample. With an
        // odd width the last column is not written.
        for (int x = 0; x + 1 < width; x += 2, s += 8, d += 4) {
            const int b0 = s[0], g0 = s[1], r0 = s[2], b1 = s[4], g1 = s[5], r1 = s[6];
            // White gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235; black gives 0 + 16 = 16,
            // the two ends of the luma range.
            d[0] = clampByte(((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
            d[2] = clampByte(((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
            const int r = (r0 + r1 + 1) / 2, g = (g0 + g1 + 1) / 2, b = (b0 + b1 + 1) / 2;
            d[1] = clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            d[3] = clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
}

// The index stamp: one block per bit, left to right from (kBlock, kBlock), light for a 1. Calls
// fill with the first pixel of each row of a block and the bit; stops at the first block that
// does not fit the picture.
template <typename Fill>
void forIndexBlockRows(int width, int height, uint32_t index, Fill fill)
{
    // Bit 0 is the leftmost block. The full stamp needs 16 + 32 * 16 = 528 pixels of width; a
    // picture 320 wide gets the low 19 bits.
    for (int bit = 0; bit < kIndexBits; ++bit) {
        const int x0 = kBlock + bit * kBlock;
        if (x0 + kBlock > width || 2 * kBlock > height)
            return;
        for (int y = kBlock; y < 2 * kBlock; ++y)
            fill(size_t(y) * width + x0, ((index >> bit) & 1) != 0);
    }
}

void stampIndexBgra(uint8_t *bgra, int width, int height, uint32_t index)
{
    forIndexBlockRows(width, height, index, [bgra](size_t pixel, bool one) {
        const uint8_t v = one ? 255 : 0;
        uint8_t *p = bgra + pixel * 4;
        for (int x = 0; x < kBlock; ++x, p += 4)
            p[0] = p[1] = p[2] = v, p[3] = 255;
    });
}

void stampIndexYuyv(uint8_t *yuyv, int width, int height, uint32_t index)
{
    forIndexBlockRows(width, height, index, [yuyv](size_t pixel, bool one) {
        // Limited-range white and black with neutral chroma, matching what bgraToYuyv makes of 255
        // and 0. Blocks start on even columns, so each four-byte group written here is a whole
        // pixel pair.
        const uint8_t v = one ? 235 : 16;
        uint8_t *p = yuyv + pixel * 2;
        for (int x = 0; x < kBlock; x += 2, p += 4)
            p[0] = v, p[1] = 128, p[2] = v, p[3] = 128;
    });
}

} // namespace

std::vector<CaptureFormat> SimulatedCameraSetup::defaultFormats()
{
    static const int sizes[][2] = {{640, 480}, {800, 600}, {1280, 720}, {1920, 1080}, {3840, 2160}};
    static const uint32_t codes[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_BGR32, V4L2_PIX_FMT_MJPEG};
    std::vector<CaptureFormat> list;
    for (uint32_t code : codes)
        for (const auto &s : sizes)
            list.push_back(CaptureFormat::discrete(code, s[0], s[1], 30));
    return list;
}

// The picture depends on brightness, contrast and the two flips, which prepareBase reads. Gain and
// the exposure controls can be set and read back but change no pixel.
std::vector<CaptureControl> SimulatedCameraSetup::defaultControls()
{
    return {
        {V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0, 0},
        {V4L2_CID_CONTRAST, "Contrast", 0, 200, 1, 100, 100},
        {V4L2_CID_GAIN, "Gain", 0, 100, 5, 0, 0},
        {V4L2_CID_HFLIP, "Horizontal Flip", 0, 1, 1, 0, 0},
        {V4L2_CID_VFLIP, "Vertical Flip", 0, 1, 1, 0, 0},
        {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
         V4L2_EXPOSURE_APERTURE_PRIORITY},
        {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 1, 5000, 1, 333, 333},
    };
}

// Replaces the list for later calls of cameras(); a camera already constructed keeps its own copy
// of its setup.
void SimulatedCamera::setCameras(std::vector<SimulatedCameraSetup> cameraSetups)
{
    std::lock_guard guard(g_setupsLock);
    g_setups = std::move(cameraSetups);
}

std::vector<SimulatedCameraSetup> SimulatedCamera::cameras()
{
    std::lock_guard guard(g_setupsLock);
    return g_setups;
}

SimulatedCamera::SimulatedCamera(SimulatedCameraSetup cameraSetup)
    : m_setup(std::move(cameraSetup))
{
    // The first format offered is the initial one, so its position in the list matters. With an
    // empty list m_format keeps its default values.
    if (!m_setup.formats.empty())
        m_format = m_setup.formats.front();
    if (m_format.fourcc != V4L2_PIX_FMT_MJPEG)
        m_format.bytesPerLine = uint32_t(m_format.width) * (m_format.fourcc == V4L2_PIX_FMT_YUYV ? 2 : 4);
}

// The thread uses this object's members, so it has to be joined before they are destroyed.
SimulatedCamera::~SimulatedCamera() { stop(); }

std::string SimulatedCamera::name() const { return m_setup.name; }
std::vector<CaptureFormat> SimulatedCamera::formats() const { return m_setup.formats; }

CaptureFormat SimulatedCamera::currentFormat() const
{
    std::lock_guard guard(m_lock);
    return m_format;
}

bool SimulatedCamera::setFormat(const CaptureFormat &format)
{
    if (m_streaming) {
        m_error = "the camera is streaming";
        return false;
    }
    // The first entry whose code, size range and steps fit is taken. A step of 0 accepts any size
    // within the range.
    for (const CaptureFormat &f : m_setup.formats) {
        if (f.fourcc != format.fourcc || format.width < f.minWidth || format.width > f.maxWidth
            || format.height < f.minHeight || format.height > f.maxHeight)
            continue;
        if (f.stepWidth > 0 && (format.width - f.minWidth) % f.stepWidth)
            continue;
        if (f.stepHeight > 0 && (format.height - f.minHeight) % f.stepHeight)
            continue;
        // Cross-multiplied to compare the fractions exactly: 2/60 equals 1/30 because 2 * 30 = 1 *
        // 60. An interval given as 0/0 makes both products 0 and so passes as unchanged.
        if (m_setup.refuseIntervalChange
            && uint64_t(format.intervalNumerator) * f.intervalDenominator
                   != uint64_t(format.intervalDenominator) * f.intervalNumerator) {
            m_error = "the camera refuses this frame interval";
            return false;
        }
        std::lock_guard guard(m_lock);
        m_format = f;
        m_format.width = format.width;
        m_format.height = format.height;
        // An interval with a zero part means no preference, and the entry's own interval stays.
        if (format.intervalNumerator && format.intervalDenominator) {
            m_format.intervalNumerator = format.intervalNumerator;
            m_format.intervalDenominator = format.intervalDenominator;
        }
        m_format.bytesPerLine = f.fourcc == V4L2_PIX_FMT_MJPEG
                                    ? 0
                                    : uint32_t(format.width) * (f.fourcc == V4L2_PIX_FMT_YUYV ? 2 : 4);
        m_baseDirty = true;
        return true;
    }
    m_error = "the camera does not offer this format";
    return false;
}

std::vector<CaptureControl> SimulatedCamera::controls() const
{
    std::lock_guard guard(m_lock);
    return m_setup.controls;
}

bool SimulatedCamera::getControl(uint32_t id, int32_t &value) const
{
    std::lock_guard guard(m_lock);
    for (const CaptureControl &c : m_setup.controls)
        if (c.id == id) {
            value = c.value;
            return true;
        }
    return false;
}

bool SimulatedCamera::setControl(uint32_t id, int32_t value)
{
    std::lock_guard guard(m_lock);
    for (CaptureControl &c : m_setup.controls)
        if (c.id == id) {
            // As V4L2 drivers do: out-of-range values are refused.
            if (value < c.minimum || value > c.maximum)
                return false;
            // Allowed while streaming: the dirty flag makes the next renderFrame rebuild the
            // picture with the new value.
            c.value = value;
            m_baseDirty = true;
            return true;
        }
    return false;
}

std::vector<uint8_t> SimulatedCamera::renderPicture(int width, int height, uint32_t index, int brightness,
                                                    int contrast, bool hflip, bool vflip)
{
    std::vector<uint8_t> out(size_t(width) * height * 4);
    uint8_t lut[256];
    // Contrast is a percentage around mid-grey 128, and brightness is added afterwards. At
    // contrast 50 and brightness 0, level 200 becomes 72 * 50 / 100 + 128 = 164.
    for (int v = 0; v < 256; ++v)
        lut[v] = clampByte((v - 128) * contrast / 100 + 128 + brightness);
    // Marker: a filled rectangle in the lower left quarter, so any flip shows.
    const int mx0 = width / 8, mx1 = width / 4, my0 = height * 5 / 8, my1 = height * 3 / 4;
    for (int y = 0; y < height; ++y) {
        // The flips are applied by looking up the mirrored source position, so the gradients and
        // the marker move together.
        const int sy = vflip ? height - 1 - y : y;
        uint8_t *d = out.data() + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, d += 4) {
            const int sx = hflip ? width - 1 - x : x;
            int b = width > 1 ? sx * 255 / (width - 1) : 0;
            int g = height > 1 ? sy * 255 / (height - 1) : 0;
            int r = 255 - (b + g) / 2;
            if (sx >= mx0 && sx < mx1 && sy >= my0 && sy < my1)
                b = 40, g = 60, r = 230;
            d[0] = lut[b], d[1] = lut[g], d[2] = lut[r], d[3] = 255;
        }
    }
    // Stamped last, so brightness, contrast and flips leave the index readable.
    stampIndexBgra(out.data(), width, height, index);
    return out;
}

// Reads back the stamp of a BGRA picture, or returns -1 if the picture is too small for all 32
// blocks or a block is ambiguous. The 64-bit result keeps -1 distinct from every 32-bit index.
int64_t SimulatedCamera::readFrameIndex(const uint8_t *bgra, int width, int height, int bytesPerLine)
{
    if (width < kBlock * (kIndexBits + 1) || height < 2 * kBlock)
        return -1;
    uint32_t index = 0;
    const int y = kBlock + kBlock / 2;
    for (int bit = 0; bit < kIndexBits; ++bit) {
        // Samples the centre of each block, away from edges that JPEG compression may blur; bit 0
        // is read at column 24, row 24.
        const uint8_t *p = bgra + size_t(y) * bytesPerLine + size_t(kBlock + bit * kBlock + kBlock / 2) * 4;
        const int level = (p[0] + p[1] + p[2]) / 3;
        // Above 170 is a 1 and up to 85 a 0. The middle third is refused rather than guessed,
        // since a wrong bit would yield a plausible but false index.
        if (level > 170)
            index |= 1u << bit;
        else if (level > 85)
            return -1;
    }
    return index;
}

void SimulatedCamera::prepareBase()
{
    int brightness, contrast, hflip, vflip;
    CaptureFormat f;
    {
        std::lock_guard guard(m_lock);
        if (!m_baseDirty)
            return;
        // Cleared before the values are copied, under the same lock. A control set during the slow
        // rendering below raises the flag again, and the next call picks it up.
        m_baseDirty = false;
        brightness = controlDefault(m_setup.controls, V4L2_CID_BRIGHTNESS, 0);
        contrast = controlDefault(m_setup.controls, V4L2_CID_CONTRAST, 100);
        hflip = controlDefault(m_setup.controls, V4L2_CID_HFLIP, 0);
        vflip = controlDefault(m_setup.controls, V4L2_CID_VFLIP, 0);
        f = m_format;
    }
    // Index 0 is a placeholder that renderFrame overwrites before a frame is delivered.
    std::vector<uint8_t> bgra = renderPicture(f.width, f.height, 0, brightness, contrast, hflip, vflip);
    if (f.fourcc == V4L2_PIX_FMT_YUYV) {
        m_base.resize(size_t(f.width) * f.height * 2);
        bgraToYuyv(bgra.data(), f.width, f.height, m_base.data());
    } else {
        m_base = std::move(bgra);
    }
}

// The result refers to m_base or to encoded, so it holds its contents only until the next render.
// A caller that wants the frame longer has to copy it.
const std::vector<uint8_t> &SimulatedCamera::renderFrame(uint32_t index, std::vector<uint8_t> &encoded)
{
    // Has to come first: the stamping below relies on m_base having the layout and size of the
    // current format.
    prepareBase();
    const CaptureFormat f = currentFormat();
    if (f.fourcc == V4L2_PIX_FMT_YUYV) {
        // Raw frames are the pre-rendered picture with the index blocks overwritten in place,
        // handed on without a copy, as a driver hands on its mapped buffer.
        stampIndexYuyv(m_base.data(), f.width, f.height, index);
        return m_base;
    }
    if (f.fourcc == V4L2_PIX_FMT_MJPEG) {
        stampIndexBgra(m_base.data(), f.width, f.height, index);
        m_bgr.resize(size_t(f.width) * f.height * 3);
        // Both matrices wrap existing buffers. The destination already has the right size and
        // type, so cvtColor writes into m_bgr without allocating.
        cv::Mat four(f.height, f.width, CV_8UC4, m_base.data()), bgr(f.height, f.width, CV_8UC3, m_bgr.data());
        cv::cvtColor(four, bgr, cv::COLOR_BGRA2BGR);
        cv::imencode(".jpg", bgr, encoded, {cv::IMWRITE_JPEG_QUALITY, 90});
        return encoded;
    }
    stampIndexBgra(m_base.data(), f.width, f.height, index);
    return m_base;
}

double SimulatedCamera::renderCpuSeconds()
{
    return double(g_renderCpuNs.load()) / 1e9;
}

bool SimulatedCamera::start(CaptureSink sink)
{
    if (m_streaming)
        return false;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_thread.joinable())
        m_thread.join();   // a stream that ended by itself
    {
        std::lock_guard guard(m_wakeLock);
        // Reset before the new thread starts, or a request left by an earlier stop() would end the
        // stream at its first wait.
        m_stopRequested = false;
    }
    m_dropped = 0;
    m_delivered = 0;
    // Set before the thread exists, so a stream that ends at once cannot have its false
    // overwritten by this true.
    m_streaming = true;
    m_thread = std::thread(&SimulatedCamera::run, this, std::move(sink));
    return true;
}

void SimulatedCamera::stop()
{
    {
        std::lock_guard guard(m_wakeLock);
        // Changed under the lock so that the thread cannot check the flag, miss the notification
        // and then sleep until its next due time.
        m_stopRequested = true;
    }
    m_wake.notify_all();
    // A sink may call stop() from the streaming thread, which cannot join itself. The loop then
    // ends at its next wait, and a later stop() or start() from another thread joins it.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    m_streaming = false;
}

bool SimulatedCamera::isStreaming() const { return m_streaming; }
uint64_t SimulatedCamera::droppedFrames() const { return m_dropped; }
uint64_t SimulatedCamera::deliveredFrames() const { return m_delivered; }
std::string SimulatedCamera::lastError() const { return m_error; }

void SimulatedCamera::run(CaptureSink sink)
{
    using clock = std::chrono::steady_clock;
    const CaptureFormat f = currentFormat();
    const double fps = f.fps() > 0 ? f.fps() : 30.0;
    // The picture is rendered before the first frame falls due: a camera's sensor does not
    // need a start-up frame time, and rendering a 4K picture takes several frame intervals.
    const int64_t cpu = threadCpuNs();
    prepareBase();
    g_renderCpuNs += threadCpuNs() - cpu;
    const auto start = clock::now();
    // Each due time is computed from the start, not from the previous frame, so rounding errors
    // and late wake-ups do not add up. At 30 fps frame 90 is due 3 seconds after the start.
    auto dueOf = [&](uint64_t n) {
        return start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(n / fps));
    };
    std::vector<uint8_t> encoded;
    uint64_t n = 0;
    uint64_t skipped = 0;   // counted when the next frame shows the gap
    for (;;) {
        {
            std::unique_lock lock(m_wakeLock);
            // True means a stop was requested, false that the frame is due. The flag is tested
            // even when the due time has passed, so a stream running behind can still be stopped.
            if (m_wake.wait_until(lock, dueOf(n), [this] { return m_stopRequested; }))
                break;
        }
        // A negative limit means no end. The limit counts delivered frames, so skipped ones do not
        // bring it nearer, and 0 ends the stream before its first frame.
        if (m_setup.endAfterFrames >= 0 && int64_t(m_delivered) >= m_setup.endAfterFrames) {
            // The reason first: whoever sees the stream stopped may at once ask why.
            if (sink.ended)
                sink.ended("the camera \"" + m_setup.name + "\" was disconnected");
            m_streaming = false;
            return;
        }
        // With a value of 5, frames 4, 9 and 14 are left out, and the receiver sees the hole in
        // the sequence numbers. 0 turns this off.
        if (m_setup.sequenceGapEvery && n % m_setup.sequenceGapEvery == m_setup.sequenceGapEvery - 1) {
            ++skipped;
            ++n;
            continue;
        }
        m_dropped += skipped;
        skipped = 0;
        const int64_t cpu0 = threadCpuNs();
        const std::vector<uint8_t> &frame = renderFrame(uint32_t(n), encoded);
        g_renderCpuNs += threadCpuNs() - cpu0;
        CaptureFrame cf;
        cf.data = frame.data();
        cf.bytes = frame.size();
        cf.sequence = uint32_t(n);
        // The nominal time of the frame, free of the jitter of the actual delivery.
        cf.time = double(n) / fps;
        // Just the flag is raised; the picture bytes stay intact.
        cf.damaged = m_setup.damagedEvery && n % m_setup.damagedEvery == m_setup.damagedEvery - 1;
        if (sink.frame)
            sink.frame(cf);
        ++m_delivered;
        // The newest frame already due goes next; older ones fell due while the sink was busy.
        const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        const uint64_t newest = uint64_t(std::floor(elapsed * fps));
        // At 30 fps, if the sink returns from frame 10 at 0.45 s, frame 13 is the newest due, so
        // 11 and 12 count as skipped. A sink that keeps up gets n + 1 and nothing is skipped.
        const uint64_t next = std::max(n + 1, newest);
        skipped += next - n - 1;
        n = next;
    }
}
