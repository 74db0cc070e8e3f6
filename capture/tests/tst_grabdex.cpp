// The capture engine driven through simulated cameras.
#include "callbackinternal.h"
#include "grabdex.h"
#include "qtcallback.h"
#include "reportedformat.h"
#include "capture/simulatedcamera.h"

#include <linux/videodev2.h>

#include <opencv2/core.hpp>

#include <QScopeGuard>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Reads the string's own UTF-16 storage without a copy, so the pointer lasts only as long as the
// string stays alive and unchanged. A temporary, as in w("Cam2"), lives to the end of the call it
// is passed to; do not store the result.
const unsigned short *w(const QString &s) { return reinterpret_cast<const unsigned short *>(s.utf16()); }

// Answers an empty string when the engine refuses the index or the buffer, so a failed lookup
// shows up as a plain mismatch in the comparison that follows.
QString formatName(const Grabdex &g, int index)
{
    unsigned short buffer[128];
    if (!g.getFormatName(index, buffer, 128))
        return {};
    // Without a length, fromUtf16 reads up to the terminating zero that getFormatName writes.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer));
}

// The default of 30 frames a second is what the names in formatNames_data ("30f") and their
// expected rate rest on.
CaptureFormat discrete(uint32_t fourcc, int width, int height, uint32_t fps = 30)
{
    return CaptureFormat::discrete(fourcc, width, height, fps);
}
// Records frames: index read from the picture, time, and optionally a copy of the last one.
class Recorder : public QtCallBack
{
public:
    void OnReset() override {}
    void OnFormat(BITMAPINFOHEADER *h) override { header = *h; }
    // Called from the capture stream, not from the test's thread: Run returns while a call is
    // still held here. What is returned decides whether the frame counts as delivered or refused.
    bool OnFrame(double t, unsigned char *buffer, long length) override
    {
        // Set before the wait, so a test can tell that the call has begun while it is still held.
        // Both steps come before the lock is taken, so a held call does not block a test that
        // wants the counts.
        entered = true;
        if (hold)
            hold->wait();
        std::lock_guard guard(lock);
        ++calls;
        lastLength = length;
        times.push_back(t);
        if (keep)
            last.assign(buffer, buffer + length);
        // The frame is bottom-up RGB32: the picture's top row is the buffer's last.
        if (header.biBitCount != 32) {
            // Frames of other depths, which enforcedSubtypes asks for, are only counted and
            // measured, since the row arithmetic below takes four bytes a pixel.
            returned = std::chrono::steady_clock::now();
            return accept;
        }
        const int stride = header.biWidth * 4;
        // Zero-filled, so a picture of fewer than 40 rows, such as one 10 rows high, leaves the
        // remaining rows black instead of reading outside the frame.
        std::vector<unsigned char> topRows(size_t(stride) * 40);
        // Turns the top rows the right way up: at a height of 480, picture row 0 comes from buffer
        // row 479 and row 39 from buffer row 440.
        for (int y = 0; y < 40 && y < header.biHeight; ++y)
            std::memcpy(topRows.data() + size_t(y) * stride, buffer + size_t(header.biHeight - 1 - y) * stride, size_t(stride));
        indexes.push_back(SimulatedCamera::readFrameIndex(topRows.data(), header.biWidth, 40, stride));
        // Taken as the last step before returning, so that stopWaitsForTheCallback can compare the
        // end of the call with the moment Stop came back.
        returned = std::chrono::steady_clock::now();
        return accept;
    }
    // Filled during set-up and written without the lock; the tests read it between OnInitGrabdex
    // and Run.
    BITMAPINFOHEADER header{};
    // Guards the per-frame results against the stream. Tests hold it while polling a running
    // stream and read without it once Stop has returned, because Stop waits for a call in
    // progress.
    std::mutex lock;
    int calls = 0;
    long lastLength = 0;
    std::vector<double> times;
    std::vector<int64_t> indexes;
    std::vector<unsigned char> last;
    bool keep = false;
    // False makes each call answer that the frame was not taken, which the engine adds to its
    // refused counter.
    bool accept = true;
    std::latch* hold = nullptr;   // when set, each call waits here until the test opens it
    // Atomic because the test polls it without the lock while the call is held.
    std::atomic<bool> entered{false};
    std::chrono::steady_clock::time_point returned;
};

// The deadline only bounds a failing run: a loaded machine or a sanitizer build may take seconds
// for frames that idle come in milliseconds.
bool waitFor(const std::function<bool()> &condition, int ms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // that comes true during the last sleep still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// The list of simulated cameras is shared by the whole process. A test that needs particular
// cameras sets them before OnInitGrabdex; the others work with the single default camera that
// cleanup puts back.
class TestGrabdex : public QObject
{
    Q_OBJECT
private slots:
    // Runs ahead of the first test, so the choice of simulated capture is in place before any
    // Grabdex is made.
    void initTestCase() { qputenv("OPTRIX_CAPTURE", "simulated"); }
    // Runs after each test and each data row, also after a failed check, so one test's cameras do
    // not reach the next.
    void cleanup() { SimulatedCamera::setCameras({SimulatedCameraSetup{}}); }
    void formatNames_data();
    void formatNames();
    void deviceNamesAndIndexes();
    void nameBuffersTakeTheirCapacity();
    void missingDeviceSaysSo();
    void framesEqualTheGenerator();
    void stopWaitsForTheCallback();
    void unpluggedCameraEndsTheStream();
    void callbackExchangeAndCounters();
    void bufferPoolDropsWhenFull();
    void fixForAcquisitionWhileRunningKeepsThePool();
    void properties_data();
    void properties();
    void flipsAndStandards();
    void formatSelection();
    void refusedRateLeavesTheFormat();
    void enforcedSubtypes_data();
    void enforcedSubtypes();
};

// A name is made of size, bits per pixel, rate and subtype. The bits belong to the name as listed,
// so each row pairs a V4L2 code with the whole expected text.
void TestGrabdex::formatNames_data()
{
    QTest::addColumn<uint>("fourcc");
    QTest::addColumn<QString>("name");
    // V4L2 names this layout by its byte order in memory, blue first, while the RGB24 subtype has
    // the same blue-first bytes under the opposite name. RGB32 below is the same case.
    QTest::newRow("RGB24") << uint(V4L2_PIX_FMT_BGR24) << "640x480 24Bit 30f RGB24";
    QTest::newRow("YUY2") << uint(V4L2_PIX_FMT_YUYV) << "640x480 16Bit 30f YUY2";
    QTest::newRow("RGB32") << uint(V4L2_PIX_FMT_BGR32) << "640x480 32Bit 30f RGB32";
    QTest::newRow("MJPG listed as 24 bits") << uint(V4L2_PIX_FMT_MJPEG) << "640x480 24Bit 30f MJPG";
    // Eight bits of brightness for each pixel, and two colour bytes shared by four pixels, which
    // adds 4 bits: 12 in all.
    QTest::newRow("NV12") << uint(V4L2_PIX_FMT_NV12) << "640x480 12Bit 30f NV12";
    QTest::newRow("YU12 is I420") << uint(V4L2_PIX_FMT_YUV420) << "640x480 12Bit 30f I420";
    QTest::newRow("GREY is Y800") << uint(V4L2_PIX_FMT_GREY) << "640x480 8Bit 30f Y800";
}

// Goes both ways: index 0 gives the name, and the name gives index 0 again.
void TestGrabdex::formatNames()
{
    QFETCH(uint, fourcc);
    QFETCH(QString, name);
    SimulatedCameraSetup cameraSetup;
    cameraSetup.formats = {discrete(fourcc, 640, 480)};
    SimulatedCamera::setCameras({cameraSetup});
    Grabdex g;
    // Starts at a value that is no index, so the 0 checked below must have been written by
    // OnInitGrabdex.
    int current = -1;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, &current));
    QCOMPARE(current, 0);
    QCOMPARE(g.getNumFormats(), 1);
    QCOMPARE(formatName(g, 0), name);
    QCOMPARE(g.getFormatNameIndex(w(name)), 0);
    QCOMPARE(g.GetExpectedFPS(), 30ul);
}

// Two of the three cameras share a name, so this covers how the list keeps entries apart as well
// as how names are looked up, exactly or by their beginning.
void TestGrabdex::deviceNamesAndIndexes()
{
    SimulatedCameraSetup cam, cam2, other;
    cam.name = "Cam";
    cam2.name = "Cam2";
    other.name = "Cam";
    SimulatedCamera::setCameras({cam, cam2, other});
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    QCOMPARE(g.getNumDevices(), 3);
    unsigned short buffer[32];
    // The repeated "Cam" is listed with a suffix, which gives each entry a name of its own to be
    // opened by.
    QVERIFY(g.getDeviceName(2, buffer, 32));
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer)), QString("Cam #2"));
    // Exact names first: "Cam2" is not found as "Cam" by its first three letters.
    QCOMPARE(g.getDeviceNameIndex(w("Cam2")), 1);
    QCOMPARE(g.getDeviceNameIndex(w("Cam #2")), 2);
    // Else the first entry whose first n-1 characters match: one letter matches the first entry.
    QCOMPARE(g.getDeviceNameIndex(w("X")), 0);
    // Five characters, so the first four, "Cam ", must match. "Cam" is too short and "Cam2"
    // differs at the fourth, which leaves entry 2.
    QCOMPARE(g.getDeviceNameIndex(w("Cam #")), 2);
    // No entry begins with "Nothin", so neither the exact search nor the search by beginning finds
    // one.
    QCOMPARE(g.getDeviceNameIndex(w("Nothing")), -1);
    // Devices are opened by their exact name only.
    QVERIFY(g.setDevice(w("cam"), nullptr, false) < 0);
    // A refused setDevice leaves no valid device, although OnInitGrabdex had succeeded before; the
    // next call has to open one again.
    QVERIFY(!g.GetValidDevice());
    QVERIFY(g.setDevice(w("Cam #2"), nullptr, false) >= 0);
    QVERIFY(g.GetValidDevice());
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(g.getLastDeviceName())), QString("Cam #2"));
}

// Capacities count UTF-16 units and include the terminator. A buffer one unit too small is refused
// as a whole, without a shortened name being written.
void TestGrabdex::nameBuffersTakeTheirCapacity()
{
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    const QString name = formatName(g, 0);   // "640x480 16Bit 30f YUY2"
    QCOMPARE(name.size(), 22);
    // Filled with a marker value, so the checks can tell units that were written from units left
    // alone.
    std::vector<unsigned short> buffer(40, 0xABCD);
    QVERIFY(!g.getFormatName(0, buffer.data(), 22));
    // 22 units hold the characters but not the terminator, and the refusal comes before the first
    // unit is written.
    QCOMPARE(buffer[0], 0xABCD);
    QVERIFY(g.getFormatName(0, buffer.data(), 23));
    // With 23 units the terminator lands in the last one, and the marker behind it shows that
    // nothing ran past the capacity.
    QCOMPARE(buffer[22], 0);
    QCOMPARE(buffer[23], 0xABCD);
    QVERIFY(!g.getDeviceName(0, buffer.data(), 16));   // "Simulated Camera" plus terminator is 17
    QVERIFY(g.getDeviceName(0, buffer.data(), 17));
    // The buffer is large enough here; the refusal is for index 1, as the default set-up has one
    // camera.
    QVERIFY(!g.getDeviceName(1, buffer.data(), 40));
}

// Two different failures: no camera at all, and a camera that is listed but does not open. Each
// has its own message, and in both Run must answer with a negative result.
void TestGrabdex::missingDeviceSaysSo()
{
    SimulatedCamera::setCameras({});
    {
        Grabdex g;
        QVERIFY(!g.OnInitGrabdex(nullptr, nullptr, nullptr));
        QCOMPARE(g.getNumDevices(), 0);
        QCOMPARE(QString::fromStdString(g.lastError()), QString("No camera found"));
        QVERIFY(g.Run() < 0);
    }
    SimulatedCameraSetup gone;
    gone.failOpen = true;
    SimulatedCamera::setCameras({gone});
    Grabdex g;
    QVERIFY(!g.OnInitGrabdex(nullptr, nullptr, nullptr));
    QVERIFY(QString::fromStdString(g.lastError()).contains("\"Simulated Camera\" cannot be opened"));
    QVERIFY(!g.GetValidDevice());
    QVERIFY(g.Run() < 0);
    QVERIFY(!g.IsGraphRunning());
}

// Follows frames from the simulated camera to the callback and compares them byte for byte with
// the generator's picture, then checks that timestamps, drop statistics and counters tell the same
// story.
void TestGrabdex::framesEqualTheGenerator()
{
    SimulatedCameraSetup cameraSetup;
    cameraSetup.formats = {discrete(V4L2_PIX_FMT_BGR32, 640, 480, 60), discrete(V4L2_PIX_FMT_YUYV, 640, 480, 60)};
    SimulatedCamera::setCameras({cameraSetup});
    Recorder rec;
    rec.keep = true;
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(&rec, nullptr, nullptr));
    QCOMPARE(rec.header.biBitCount, uint16_t(32));
    // A positive height marks a bottom-up picture, which is why the frame is flipped before it is
    // compared.
    QCOMPARE(rec.header.biHeight, 480);
    QCOMPARE(rec.header.biSizeImage, 640u * 480u * 4u);
    QCOMPARE(g.Run(), S_OK);
    // Starting a running graph and stopping a stopped one both answer S_OK, so callers may repeat
    // either call.
    QCOMPARE(g.Run(), S_OK);
    QVERIFY(waitFor([&] { std::lock_guard l(rec.lock); return rec.calls >= 20; }));
    QCOMPARE(g.Stop(), S_OK);
    QCOMPARE(g.Stop(), S_OK);
    QCOMPARE(rec.lastLength, long(640 * 480 * 4));

    // The last frame, flipped to top-down, is the generator's picture of that index.
    const int64_t index = rec.indexes.back();
    // Indexes start at 0 or later and strictly rise, so the twentieth or a later one is at least
    // 19, with drops pushing it higher.
    QVERIFY(index >= 19);
    // The Mat only refers to rec.last and makes no copy, so the vector must stay unchanged while
    // it is in use. Stop has already returned here.
    cv::Mat frame(480, 640, CV_8UC4, rec.last.data()), flipped;
    cv::flip(frame, flipped, 0);
    const std::vector<uint8_t> picture = SimulatedCamera::renderPicture(640, 480, uint32_t(index));
    QVERIFY(std::equal(picture.begin(), picture.end(), flipped.data));

    // Indexes run on but for counted drops; time is index / rate.
    long notDropped = -1, dropped = -1;
    g.Get_Statistics(&notDropped, &dropped);
    int64_t gaps = 0;
    for (size_t i = 1; i < rec.indexes.size(); ++i) {
        QVERIFY(rec.indexes[i] > rec.indexes[i - 1]);
        // Counts the indexes skipped between neighbours: 8 after 5 adds 2, for frames 6 and 7.
        gaps += rec.indexes[i] - rec.indexes[i - 1] - 1;
        // Time follows the camera's index, not the count of delivered frames: index 30 at 60
        // frames a second is 0.5 s, however many were dropped before it.
        QCOMPARE(rec.times[i], double(rec.indexes[i]) / 60.0);
    }
    QCOMPARE(gaps, int64_t(dropped));
    QCOMPARE(notDropped, long(rec.calls));
    int delivered = 0, refused = -1;
    double fps = 0;
    g.getCounters(&fps, &delivered, &refused);
    QCOMPARE(delivered, rec.calls);
    QCOMPARE(refused, 0);
    QVERIFY(fps > 0 && fps <= 61);

    // The YUY2 picture of the same index converts within a few levels of the same picture.
    QVERIFY(g.setFormat(nullptr, 1) >= 0);
    // Cleared without the lock because the stream is stopped. The call count is left running on,
    // so the wait below goes by the number of indexes.
    rec.indexes.clear();
    QCOMPARE(g.Run(), S_OK);
    QVERIFY(waitFor([&] { std::lock_guard l(rec.lock); return rec.indexes.size() >= 3; }));
    g.Stop();
    const int64_t yuvIndex = rec.indexes.back();
    QVERIFY(yuvIndex >= 0);
    cv::Mat yuvFrame(480, 640, CV_8UC4, rec.last.data()), yuvFlipped, diff;
    cv::flip(yuvFrame, yuvFlipped, 0);
    const std::vector<uint8_t> yuvPicture = SimulatedCamera::renderPicture(640, 480, uint32_t(yuvIndex));
    // The Mat constructor wants a writable pointer, but absdiff only reads from this input.
    cv::absdiff(yuvFlipped, cv::Mat(480, 640, CV_8UC4, const_cast<uint8_t *>(yuvPicture.data())), diff);
    // Looks at the mean of the first channel, blue. A mean leaves room for the rounding and shared
    // colour samples of YUY2, where an exact comparison would fail.
    QVERIFY(cv::mean(diff)[0] < 3.0);
}

// Holds the callback on a latch while a second thread calls Stop, then checks that Stop came back
// only after the call had ended and that no further frame followed.
void TestGrabdex::stopWaitsForTheCallback()
{
    std::latch release{1};
    // Counting a latch below zero is undefined, and open runs twice, once in the test and once
    // from the scope guard. The flag makes the second run harmless.
    bool released = false;
    auto open = [&] {
        if (!released)
            release.count_down();
        released = true;
    };
    Recorder rec;
    rec.hold = &release;
    Grabdex g;
    // Opened before g goes: a failed check must not leave its stream stuck in the call.
    auto openOnExit = qScopeGuard(open);
    QVERIFY(g.OnInitGrabdex(&rec, nullptr, nullptr));
    QCOMPARE(g.Run(), S_OK);
    QVERIFY(waitFor([&] { return rec.entered.load(); }));   // held inside the first call
    std::atomic<bool> stopReturned{false};
    std::chrono::steady_clock::time_point stopped;
    // Stop needs a thread of its own: it blocks until the callback ends, and the test's thread is
    // the one that opens the latch.
    std::thread stopper([&] {
        g.Stop();
        stopped = std::chrono::steady_clock::now();
        stopReturned = true;
    });
    // While the call is held Stop must not return; a Stop that does not wait returns at once.
    const bool returnedWhileHeld = waitFor([&] { return stopReturned.load(); }, 200);
    open();
    // Joined before the first check. A failed QVERIFY leaves the function, and destroying a thread
    // that is still joinable ends the process.
    stopper.join();
    QVERIFY(!returnedWhileHeld);
    int calls;
    std::chrono::steady_clock::time_point returned;
    {
        std::lock_guard l(rec.lock);
        calls = rec.calls;
        returned = rec.returned;
    }
    QCOMPARE(calls, 1);
    QVERIFY(returned <= stopped);
    // At 30 frames a second this is time for about nine more frames, so a stream that was still
    // running would show in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard l(rec.lock);
    QCOMPARE(rec.calls, 1);
    // Frames that fell due while the call was held were dropped and counted.
    long notDropped = 0, dropped = 0;
    g.Get_Statistics(&notDropped, &dropped);
    QCOMPARE(notDropped, 1l);
}

// A camera that goes away after three frames ends the stream by itself, without a call to Stop.
// The reason is left in lastError.
void TestGrabdex::unpluggedCameraEndsTheStream()
{
    SimulatedCameraSetup cameraSetup;
    cameraSetup.endAfterFrames = 3;
    SimulatedCamera::setCameras({cameraSetup});
    Recorder rec;
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(&rec, nullptr, nullptr));
    QCOMPARE(g.Run(), S_OK);
    QVERIFY(waitFor([&] { return !g.IsGraphRunning(); }));
    QCOMPARE(rec.calls, 3);
    QVERIFY(QString::fromStdString(g.lastError()).contains("was disconnected"));
    // Nothing is lost: the device, its formats and counters stay for a new start.
    QCOMPARE(g.getNumFormats(), 15);
    int delivered = 0;
    // Null is passed for the counters that are not wanted.
    g.getCounters(nullptr, &delivered, nullptr);
    QCOMPARE(delivered, 3);
}

// Covers when the callback may be exchanged, which is after set-up and only while stopped, and how
// the counters follow each handler.
void TestGrabdex::callbackExchangeAndCounters()
{
    Recorder first, second;
    Grabdex g;
    double fps = -1;
    int delivered = -1, refused = -1;
    g.getCounters(&fps, &delivered, &refused);   // no handler yet: nothing written
    QCOMPARE(fps, -1.0);
    // Refused because OnInitGrabdex has not run yet. The same call is refused again further down
    // while the graph is running.
    QVERIFY(!g.Set_QtCallBack(&second));
    QVERIFY(g.OnInitGrabdex(&first, nullptr, nullptr));
    g.getCounters(&fps, &delivered, &refused);
    // A fresh set-up reads 1.0 before any frame has come, whereas an exchanged handler or a
    // counter reset reads 0.0.
    QCOMPARE(fps, 1.0);
    QCOMPARE(g.Run(), S_OK);
    QVERIFY(!g.Set_QtCallBack(&second));
    QVERIFY(waitFor([&] { std::lock_guard l(first.lock); return first.calls >= 2; }));
    g.Stop();
    QCOMPARE(second.calls, 0);
    QVERIFY(g.Set_QtCallBack(&second));
    g.getCounters(&fps, &delivered, &refused);
    QCOMPARE(fps, 0.0);
    QCOMPARE(delivered, 0);
    second.accept = false;
    QCOMPARE(g.Run(), S_OK);
    QVERIFY(waitFor([&] { std::lock_guard l(second.lock); return second.calls >= 2; }));
    g.Stop();
    g.getCounters(&fps, &delivered, &refused);
    QCOMPARE(delivered, 0);
    // Each call answered false counts as refused and none as delivered, so the two counters split
    // the calls between them.
    QCOMPARE(refused, second.calls);
    g.resetCounters();
    g.getCounters(&fps, &delivered, &refused);
    QCOMPARE(refused, 0);
    QCOMPARE(fps, 0.0);
}

// Drives the internal pool directly, without a camera, so the number of waiting frames is exact.
void TestGrabdex::bufferPoolDropsWhenFull()
{
    CallBackInternal pool;
    // Reset comes first, then the format, which sizes the buffers before the first frame arrives.
    pool.OnReset();
    BITMAPINFOHEADER h{};
    h.biWidth = 640;
    // A negative height marks a top-down picture. The size uses its magnitude: 640 x 3 bytes x 480
    // rows is 921600.
    h.biHeight = -480;
    h.biBitCount = 24;
    pool.OnFormat(&h);
    QCOMPARE(pool.frameSize(), 921600u);
    QCOMPARE(pool.bufferCount(), 16);
    std::vector<unsigned char> frame(921600, 7);
    for (int i = 0; i < 16; ++i)
        QVERIFY(pool.OnFrame(i, frame.data(), long(frame.size())));
    QVERIFY(!pool.OnFrame(16, frame.data(), long(frame.size())));   // 17th: no free buffer
    QCOMPARE(pool.framesDropped(), 1);
    QVERIFY(pool.OnFrame(17, frame.data(), long(frame.size())));    // 18th: the pool was recycled
    // Recycling gave up the sixteen waiting frames, so only the one that came after it is left.
    QCOMPARE(pool.filledCount(), size_t(1));
    QVERIFY(pool.waitFrame(0));
    unsigned char *b = pool.takeFilled();
    QVERIFY(b && reinterpret_cast<uintptr_t>(b) % 64 == 0);
    // The last byte of the frame shows that the copy reached its full length.
    QCOMPARE(int(b[921599]), 7);
    pool.releaseBuffer(b);

    // A 20-bit header of width 3: rows of 8 bytes.
    BITMAPINFOHEADER odd{};
    // 3 pixels of 20 bits are 60 bits, rounded up to 64, or 8 bytes a row; two rows make 16.
    odd.biWidth = 3;
    odd.biHeight = 2;
    odd.biBitCount = 20;
    CallBackInternal small;
    small.OnReset();
    small.OnFormat(&odd);
    QCOMPARE(small.frameSize(), 16u);
}

void TestGrabdex::fixForAcquisitionWhileRunningKeepsThePool()
{
    // Internal pool, a larger frame announced while running: only counters and recycling.
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    BITMAPINFOHEADER h{};
    g.RetreiveBITMAPINFOHEADER(&h);
    QCOMPARE(h.biWidth, 640);
    // The camera's first format is 16-bit YUY2, yet the header handed out describes the converted
    // 32-bit frame.
    QCOMPARE(h.biBitCount, uint16_t(32));
    QCOMPARE(g.Run(), S_OK);
    // Fifty rounds of at least 2 ms span about three frame times, so the calls fall among arriving
    // frames.
    for (int i = 0; i < 50; ++i) {
        g.FixBufferPool(4096u * 4096u);   // refused while running
        g.FixForAcquisition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Frames go on flowing after the refused fixes; a loaded machine may not have sent the first
    // one yet.
    const auto delivered = [&g] {
        int count = 0;
        g.getCounters(nullptr, &count, nullptr);
        return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(delivered() > 0, 30000);
    g.Stop();
}

void TestGrabdex::properties_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("written");
    QTest::newRow("above range") << -64 << 64 << 1 << 100 << 64;
    QTest::newRow("below range") << -64 << 64 << 1 << -100 << -64;
    // Steps are counted from zero, not from the minimum: 12 goes to 10, while a grid starting at
    // -64 would offer 11.
    QTest::newRow("step 5") << -64 << 64 << 5 << 12 << 10;
    QTest::newRow("step 5, zero kept") << -64 << 64 << 5 << 0 << 0;
    // A negative value inside the range is written as given, although -7 is no multiple of 5.
    QTest::newRow("step 5, negative kept") << -64 << 64 << 5 << -7 << -7;
}

// Each write is checked twice, in the engine's own record and on the device, because the two can
// differ: flags in the record change only when it is read anew.
void TestGrabdex::properties()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, value);
    QFETCH(int, written);
    SimulatedCameraSetup cameraSetup;
    cameraSetup.controls = {{V4L2_CID_BRIGHTNESS, "Brightness", minimum, maximum, step, 0, 0},
                     {V4L2_CID_GAIN, "Gain", 0, 100, step, 0, 0},
                     {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", 0, 3, 1, 3, 3},
                     {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure", 1, 5000, 1, 333, 333},
                     {V4L2_CID_FOCUS_ABSOLUTE, "Focus", 0, 255, 1, 10, 10}};
    SimulatedCamera::setCameras({cameraSetup});
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    QVERIFY(g.IsProcAmpAvailable());
    _PROCAMPFEATURES_ e{};
    QVERIFY(g.has_ProcAmp_Brightness(&e));
    QCOMPARE(e.property, 0);
    QCOMPARE(e.minimum, minimum);
    QCOMPARE(e.step, step);
    QCOMPARE(e.flags, PropertyFlagsManual);
    QVERIFY(!g.has_ProcAmp_Contrast(nullptr));
    QVERIFY(!g.has_ProcAmp(14, nullptr));

    QCOMPARE(g.Set_ProcAmp_Brightness(value, PropertyFlagsManual), S_OK);
    QVERIFY(g.has_ProcAmp_Brightness(&e));
    QCOMPARE(e.value, written);
    auto *device = static_cast<CaptureDevice *>(g.getVideoCaptureRef());
    // A value outside the ranges of these controls, so a read that wrote nothing would be noticed.
    int32_t onDevice = 12345;
    QVERIFY(device->getControl(V4L2_CID_BRIGHTNESS, onDevice));
    QCOMPARE(onDevice, written);

    // 50 is a multiple of both steps used by the rows, 1 and 5, so it arrives unchanged in each of
    // them.
    QCOMPARE(g.Set_ProcAmp_Gain(50, PropertyFlagsManual), S_OK);
    QVERIFY(device->getControl(V4L2_CID_GAIN, onDevice));
    QCOMPARE(onDevice, 50);
    QCOMPARE(g.Set_ProcAmpValue(10, 1, PropertyFlagsManual), E_UNEXPECTED);
    QCOMPARE(g.Set_ProcAmp_Contrast(1, PropertyFlagsManual), E_UNEXPECTED);

    // Camera control: exposure switches its automatic control; flags stay as read.
    QVERIFY(g.has_ProcCamera_Exposure(&e));
    QCOMPARE(e.flags, PropertyFlagsAuto);
    // A manual exposure has to switch the automatic control off too, otherwise the camera would go
    // on choosing the value itself.
    QCOMPARE(g.Set_ProcCamera_Exposure(200, PropertyFlagsManual), S_OK);
    QVERIFY(device->getControl(V4L2_CID_EXPOSURE_AUTO, onDevice));
    QCOMPARE(onDevice, int32_t(V4L2_EXPOSURE_MANUAL));
    QVERIFY(device->getControl(V4L2_CID_EXPOSURE_ABSOLUTE, onDevice));
    QCOMPARE(onDevice, 200);
    QVERIFY(g.has_ProcCamera_Exposure(&e));
    QCOMPARE(e.value, 200);
    QCOMPARE(e.flags, PropertyFlagsAuto);
    QCOMPARE(g.Set_ProcCamera_Focus(20, PropertyFlagsManual), S_OK);
    QCOMPARE(g.Set_ProcCameraValue(7, 1, PropertyFlagsManual), E_UNEXPECTED);
    QCOMPARE(g.Set_ProcCameraValue(2, 1, PropertyFlagsManual), E_UNEXPECTED);   // roll: no control

    // Reads the controls anew, and only now does the record show exposure as manual.
    QCOMPARE(g.UpdateInitProcs(), S_OK);
    QVERIFY(g.has_ProcCamera_Exposure(&e));
    QCOMPARE(e.flags, PropertyFlagsManual);
    g.RestoreProcAmpDefaults();
    QVERIFY(g.has_ProcAmp_Brightness(&e));
    QCOMPARE(e.value, 0);
}

void TestGrabdex::flipsAndStandards()
{
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    QVERIFY(g.IsProcVideoAvailable());
    _VIDEOFEATURES_ v{};
    QCOMPARE(g.GetProcVideoInfos(&v), S_OK);
    QCOMPARE(v.capabilities, 3u);
    QCOMPARE(int(v.capabilityBits[2]), 0);
    QCOMPARE(g.Set_VideoControlFlipVertical(1), S_OK);
    QCOMPARE(g.GetProcVideoInfos(&v), S_OK);
    // The mode is a bit mask: the vertical flip sets the bit worth 2, one of the two bits in the
    // capabilities value 3.
    QCOMPARE(v.mode, 2u);
    QCOMPARE(g.Set_VideoControlFlipVertical(2), S_OK);   // anything but 1 clears
    QCOMPARE(g.GetProcVideoInfos(&v), S_OK);
    QCOMPARE(v.mode, 0u);
    QCOMPARE(g.Set_VideoControlTrigger(1), E_UNEXPECTED);
    long standard = -1;
    QCOMPARE(g.get_VideoStandard(&standard), E_NOINTERFACE);
    QCOMPARE(g.set_AnalogVideo_PAL_G(), E_NOINTERFACE);
    double rate = 0;
    // The result code comes back in a pointer type, so both sides are compared as integers. The
    // rate is written even though the call is refused.
    QCOMPARE(reinterpret_cast<intptr_t>(g.IDS_GetFrameRate(rate)), intptr_t(E_NOINTERFACE));
    QCOMPARE(rate, 0.01);
}

void TestGrabdex::formatSelection()
{
    SimulatedCameraSetup cameraSetup;
    CaptureFormat range;
    range.fourcc = V4L2_PIX_FMT_YUYV;
    // Allows widths of 640, 800, 960, 1120 and 1280, and heights of 480, 600, 720, 840 and 960.
    range.minWidth = 640, range.maxWidth = 1280, range.stepWidth = 160;
    range.minHeight = 480, range.maxHeight = 960, range.stepHeight = 120;
    range.width = 640, range.height = 480;
    // The order here fixes the indexes used below: 0 is MJPG, 1 the YUY2 range, 2 the full-size
    // YUY2 at 5 frames.
    cameraSetup.formats = {discrete(V4L2_PIX_FMT_MJPEG, 1920, 1080), range, discrete(V4L2_PIX_FMT_YUYV, 1920, 1080, 5)};
    SimulatedCamera::setCameras({cameraSetup});
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    QCOMPARE(g.formatIndexYUY2(), 1);
    QCOMPARE(g.formatIndexYUY2fullHD(), 2);
    // A width of 0 stands for any width, so the height alone picks the range.
    QCOMPARE(g.formatIndex(MEDIASUBTYPE_YUY2, 0, 480), 1);
    QCOMPARE(g.formatIndex(MEDIASUBTYPE_RGB24, 0, 0), -1);
    QCOMPARE(g.getVideoFormatIdx(MEDIASUBTYPE_MJPG), 0);
    // Here a missing subtype gives 0, not the -1 of formatIndex, so 0 does not tell a match on the
    // first entry from no match.
    QCOMPARE(g.getVideoFormatIdx(MEDIASUBTYPE_RGB24), 0);
    int outW = 0, outH = 0, outFps = 0;
    GUID yuy2 = MEDIASUBTYPE_YUY2, mjpg = MEDIASUBTYPE_MJPG;
    QVERIFY(g.findClosestSizeAndSubtype(800, 600, &outW, &outH, &outFps, &yuy2));
    QCOMPARE(outW, 800);
    QCOMPARE(outH, 600);
    QCOMPARE(outFps, 30);
    // The only MJPG size, 1920 x 1080, is too far from 800 x 600 to count as close; 1900 x 1070,
    // off by 20 and 10, is accepted.
    QVERIFY(!g.findClosestSizeAndSubtype(800, 600, &outW, &outH, &outFps, &mjpg));
    QVERIFY(g.findClosestSizeAndSubtype(1900, 1070, &outW, &outH, &outFps, &mjpg));
    QCOMPARE(outW, 1920);

    QVERIFY(!g.setFormatGeometryAndFPS(960, 720, 30));   // the current format is MJPG
    QVERIFY(g.setFormat(nullptr, 1) >= 0);
    QVERIFY(g.setFormatGeometryAndFPS(960, 720, 30));
    std::optional<ReportedFormat> format = reportedFormat(g);
    QVERIFY(format);
    QCOMPARE(format->width, 960l);
    QCOMPARE(format->height, 720l);
    QCOMPARE(format->bits, 16l);
    QCOMPARE(format->fps, 30.0f);
    QVERIFY(!g.setFormatGeometryAndFPS(900, 720, 30));   // off the 160-pixel step
    format = reportedFormat(g);
    QVERIFY(format);
    // The refused size left the 960 x 720 of the earlier call in force.
    QCOMPARE(format->width, 960l);
    QVERIFY(g.GetValidDevice());

    int index = -1;
    GUID type = GUID_NULL;
    QVERIFY(g.setFormat(nullptr, 2) >= 0);
    QCOMPARE(g.getCurrentFormat(index, type), S_OK);
    QCOMPARE(index, 2);
    QVERIFY(type == FORMAT_VideoInfo);
    QCOMPARE(g.GetExpectedFPS(), 5ul);
    QCOMPARE(g.formatIndexCurrentAsjusted(640, 480), 1);
    QVERIFY(g.setFormat(nullptr, 3) < 0);
    VIDEO_STREAM_CONFIG_CAPS caps{};
    g.GetCurrentVideoStreamConfigCaps(&caps, 127);
    // A stated size of 127 is refused and the zeroed field stays as it was; the full size of the
    // structure fills it.
    QCOMPARE(caps.MaxOutputSize[0], 0);
    g.GetCurrentVideoStreamConfigCaps(&caps, sizeof caps);
    QCOMPARE(caps.MaxOutputSize[0], 1920);
}

void TestGrabdex::refusedRateLeavesTheFormat()
{
    SimulatedCameraSetup cameraSetup;
    cameraSetup.formats = {discrete(V4L2_PIX_FMT_YUYV, 640, 480, 25)};
    cameraSetup.refuseIntervalChange = true;
    SimulatedCamera::setCameras({cameraSetup});
    Grabdex g;
    QVERIFY(g.OnInitGrabdex(nullptr, nullptr, nullptr));
    QCOMPARE(g.GetExpectedFPS(), 25ul);
    // The camera refuses the change, and the checks that follow show that the old rate, the format
    // and the device all survive it.
    QVERIFY(!g.setFormatAbsoluteFPS(30));
    const std::optional<ReportedFormat> format = reportedFormat(g);
    QVERIFY(format);
    QCOMPARE(format->fps, 25.0f);
    QCOMPARE(g.GetExpectedFPS(), 25ul);
    QVERIFY(g.GetValidDevice());
    // Asking for the rate already in force succeeds even on a camera that refuses changes.
    QVERIFY(g.setFormatAbsoluteFPS(25));
    QVERIFY(!g.setFormatAbsoluteFPS(0));
}

void TestGrabdex::enforcedSubtypes_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<uint>("sizeImage");
    // 32 bits asks for RGB32, not a 16-bit YUY2 frame.
    QTest::newRow("32") << 32 << 32 << 642u * 4u * 10u;
    // Rows are padded to 4 bytes: 642 x 3 is 1926, which becomes 1928, and ten rows make 19280.
    // The 8-bit row likewise grows from 642 to 644.
    QTest::newRow("24") << 24 << 24 << ((642u * 24u + 31u) & ~31u) / 8u * 10u;
    QTest::newRow("16") << 16 << 16 << 642u * 2u * 10u;
    QTest::newRow("8") << 8 << 8 << 644u * 10u;
}

// The output depth is chosen before OnInitGrabdex, which then announces the header for it, and
// delivered frames must have exactly the announced size.
void TestGrabdex::enforcedSubtypes()
{
    QFETCH(int, bits);
    QFETCH(int, bitCount);
    QFETCH(uint, sizeImage);
    SimulatedCameraSetup cameraSetup;
    cameraSetup.formats = {discrete(V4L2_PIX_FMT_YUYV, 642, 10, 60)};
    SimulatedCamera::setCameras({cameraSetup});
    Recorder rec;
    Grabdex g;
    QVERIFY(g.EnforceMediaType(MEDIASUBTYPE_RGB24));
    QVERIFY(!g.EnforceMediaType(MEDIASUBTYPE_MJPG));
    // The refused MJPG left the earlier choice of RGB24 standing.
    QVERIFY(g.GetEnforcedMediaType() == MEDIASUBTYPE_RGB24);
    QVERIFY(g.EnforceMediaTypePerBPP(bits));
    // Twelve bits is answered with true but changes nothing: the header below still has the depth
    // of the row.
    QVERIFY(g.EnforceMediaTypePerBPP(12));
    QVERIFY(g.OnInitGrabdex(&rec, nullptr, nullptr));
    QCOMPARE(int(rec.header.biBitCount), bitCount);
    QCOMPARE(rec.header.biSizeImage, sizeImage);
    QCOMPARE(g.Run(), S_OK);
    QVERIFY(waitFor([&] { std::lock_guard l(rec.lock); return rec.calls >= 1; }));
    g.Stop();
    QCOMPARE(rec.lastLength, long(sizeImage));
}

// Makes a core application without a display, which is enough for the timed waits in these tests.
QTEST_GUILESS_MAIN(TestGrabdex)
#include "tst_grabdex.moc"
