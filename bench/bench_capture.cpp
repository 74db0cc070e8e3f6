// Live capture from the simulated camera through Grabdex to the scene's underlay, as the camera
// plug-in does it: the callback copies each frame into the free one of two images and wakes the
// GUI thread, which hands the image to MesureScene::updateUnderlayImage. Each stream runs 10 s
// and reports frames per second, drops, the 99th percentile of the latency from a frame's due
// time to its underlay update, and the CPU time per frame beside a bare memcpy of the frame in
// the same run. The CPU time is the whole process's (capture thread, GUI thread, scene) less what
// the simulated camera spends making its frames, which it measures itself on its own thread
// (a real camera's frames arrive by DMA); that share is reported apart as camera_ms. The memcpy
// is timed at the stream's pace, as a live frame meets the caches. The YUY2 and MJPEG
// conversions are timed beside cv::cvtColor and cv::imdecode.
// Run with QT_QPA_PLATFORM=offscreen.
#include "capture/capturedevice.h"
#include "capture/frameconverter.h"
#include "grabdex.h"
#include "qtcallback.h"
#include "scene/mesurescene.h"
#include "capture/simulatedcamera.h"

#include <linux/videodev2.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class UnderlayFeed : public QtCallBack
{
public:
    explicit UnderlayFeed(MesureScene &s) : scene(s) {}
    void OnReset() override {}
    void OnFormat(BITMAPINFOHEADER *h) override
    {
        for (QImage &i : images) {
            i = QImage(h->biWidth, h->biHeight, QImage::Format_RGB32);
            i.fill(Qt::black);   // its pages are mapped now, before frames flow
        }
    }
    bool OnFrame(double t, unsigned char *buffer, long) override
    {
        const auto offset = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
        // The stream's clock starts with its first frame: Run() may take a while to get the
        // camera going (the simulated one renders its picture first), which is no frame's delay.
        if (!started) {
            start = Clock::now() - offset;
            started = true;
        }
        const auto due = start + offset;
        wakeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
        const int64_t copy0 = threadCpuNs();
        if (captureThread0 < 0) {
            captureThread0 = copy0;
            camera0 = SimulatedCamera::renderCpuSeconds();
        }
        {
            std::lock_guard guard(lock);
            QImage &target = images[next];
            const size_t stride = size_t(target.bytesPerLine());
            // Bottom-up frame into a top-down image: the plug-in's mirror on axis 0.
            FrameConverter::copyFlipped(buffer, stride, target.bits(), stride, stride, target.height());
            next ^= 1;
        }
        captureThreadNs = threadCpuNs();
        copyNs += captureThreadNs - copy0;
        QMetaObject::invokeMethod(qApp, [this, due] {
            {
                std::lock_guard guard(lock);
                scene.updateUnderlayImage(&images[next ^ 1]);
            }
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
        }, Qt::QueuedConnection);
        return true;
    }
    MesureScene &scene;
    std::mutex lock;
    QImage images[2];
    int next = 0;
    Clock::time_point start;   // capture thread, then read after Stop()
    bool started = false;
    std::vector<double> latenciesMs;   // GUI thread
    std::vector<double> wakeMs;        // capture thread
    // The capture thread's CPU clock from the first callback to the end of the last, and the
    // part of it spent in the callback's copy.
    int64_t captureThread0 = -1, captureThreadNs = 0, copyNs = 0;
    double camera0 = 0;   // the camera's rendering time until the first callback
};

void liveStream(benchmark::State &state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    SimulatedCameraSetup cameraSetup;
    cameraSetup.formats = {CaptureFormat::discrete(V4L2_PIX_FMT_BGR32, width, height)};
    SimulatedCamera::setCameras({cameraSetup});
    MesureScene scene;
    for (auto _ : state) {
        UnderlayFeed feed(scene);
        Grabdex grabber;
        if (!grabber.OnInitGrabdex(&feed, nullptr, nullptr)) {
            state.SkipWithError("no simulated camera");
            return;
        }
        const double cpu0 = cpuSeconds();
        const double camera0 = SimulatedCamera::renderCpuSeconds();
        grabber.Run();
        // The GUI thread sleeps between frames, as the program's event loop does.
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        grabber.Stop();
        QCoreApplication::processEvents();
        const double seconds = feed.started ? std::chrono::duration<double>(Clock::now() - feed.start).count() : 0;
        const double camera = SimulatedCamera::renderCpuSeconds() - camera0;
        const double cpu = cpuSeconds() - cpu0 - camera;
        long taken = 0, dropped = 0;
        grabber.Get_Statistics(&taken, &dropped);
        std::vector<double> lat = feed.latenciesMs;
        std::sort(lat.begin(), lat.end());
        const double p99 = lat.empty() ? 0 : lat[std::min(lat.size() - 1, size_t(double(lat.size()) * 0.99))];

        // The floor: the frame's bytes copied once into the free one of two buffers, as the
        // callback does, on this thread's CPU clock. Paced as the stream is (one copy per frame
        // interval), so that the copy meets the caches as a live frame does; back-to-back
        // copies of the same bytes stay cached and are reported beside it (memcpy_hot_ms).
        std::vector<uint8_t> src(size_t(width) * height * 4, 1), dst[2] = {src, src};
        int64_t pacedNs = 0;
        const int pacedCopies = 60;
        auto due = Clock::now();
        for (int i = 0; i < pacedCopies; ++i) {
            due += std::chrono::microseconds(33333);
            std::this_thread::sleep_until(due);
            const int64_t t0 = threadCpuNs();
            std::memcpy(dst[i & 1].data(), src.data(), src.size());
            benchmark::DoNotOptimize(dst[i & 1].data());
            pacedNs += threadCpuNs() - t0;
        }
        const double memcpyCpu = double(pacedNs) / 1e9 / pacedCopies;
        const int hotCopies = 200;
        const int64_t h0 = threadCpuNs();
        for (int i = 0; i < hotCopies; ++i) {
            std::memcpy(dst[i & 1].data(), src.data(), src.size());
            benchmark::DoNotOptimize(dst[i & 1].data());
        }
        const double hotCpu = double(threadCpuNs() - h0) / 1e9 / hotCopies;
        const double perFrame = taken ? cpu / double(taken) : 0;
        std::vector<double> wake = feed.wakeMs;
        std::sort(wake.begin(), wake.end());
        state.counters["fps"] = seconds > 0 ? double(taken) / seconds : 0;
        state.counters["dropped"] = double(dropped);
        state.counters["p99_latency_ms"] = p99;
        state.counters["cpu_per_frame_ms"] = perFrame * 1e3;
        state.counters["camera_ms"] = taken ? camera / double(taken) * 1e3 : 0;
        // Where the time goes: the capture thread (conversion, callback) less the camera's
        // share, the callback's copy within it, and the rest of the process (GUI thread, scene).
        if (taken > 1) {
            const double threadMs = (double(feed.captureThreadNs - feed.captureThread0) / 1e6
                                     - (SimulatedCamera::renderCpuSeconds() - feed.camera0) * 1e3)
                                    / double(taken - 1);
            state.counters["capture_thread_ms"] = threadMs;
            state.counters["callback_copy_ms"] = double(feed.copyNs) / 1e6 / double(taken);
            state.counters["rest_of_process_ms"] = perFrame * 1e3 - threadMs;
        }
        state.counters["memcpy_ms"] = memcpyCpu * 1e3;
        state.counters["memcpy_hot_ms"] = hotCpu * 1e3;
        // From a frame's due time to the start of its callback: the camera thread's wake-up,
        // which a busy machine delays; a delay over one frame interval costs a frame.
        state.counters["p99_callback_start_ms"] = wake.empty() ? 0 : wake[std::min(wake.size() - 1, size_t(double(wake.size()) * 0.99))];
        state.counters["max_callback_start_ms"] = wake.empty() ? 0 : wake.back();
        state.counters["cpu_vs_memcpy"] = memcpyCpu > 0 ? perFrame / memcpyCpu : 0;
    }
}

cv::Mat picture(int w, int h)
{
    const std::vector<uint8_t> bgra = SimulatedCamera::renderPicture(w, h, 12345);
    cv::Mat m(h, w, CV_8UC4, const_cast<uint8_t *>(bgra.data())), bgr;
    cv::cvtColor(m, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

void yuy2Ours(benchmark::State &state)
{
    const int w = 1920, h = 1080;
    std::vector<uint8_t> yuyv(size_t(w) * h * 2, 128);
    for (size_t i = 0; i < yuyv.size(); i += 2)
        yuyv[i] = uint8_t(16 + (i / 2) % 200);
    FrameConverter conv;
    conv.configure(V4L2_PIX_FMT_YUYV, w, h, 0, FrameConverter::Target::Rgb32);
    std::vector<uint8_t> out(conv.outputSize() + FrameConverter::kOutputPadding);
    for (auto _ : state)
        benchmark::DoNotOptimize(conv.convert(yuyv.data(), yuyv.size(), out.data()));
}

void yuy2CvtColor(benchmark::State &state)
{
    const int w = 1920, h = 1080;
    cv::Mat yuyv(h, w, CV_8UC2, cv::Scalar(128, 128)), bgra, flipped;
    for (auto _ : state) {
        cv::cvtColor(yuyv, bgra, cv::COLOR_YUV2BGRA_YUY2);
        cv::flip(bgra, flipped, 0);   // the same bottom-up result
        benchmark::DoNotOptimize(flipped.data);
    }
}

void mjpegOurs(benchmark::State &state)
{
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", picture(1920, 1080), jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    FrameConverter conv;
    conv.configure(V4L2_PIX_FMT_MJPEG, 1920, 1080, 0, FrameConverter::Target::Rgb32);
    std::vector<uint8_t> out(conv.outputSize() + FrameConverter::kOutputPadding);
    for (auto _ : state)
        benchmark::DoNotOptimize(conv.convert(jpeg.data(), jpeg.size(), out.data()));
}

void mjpegImdecode(benchmark::State &state)
{
    std::vector<uint8_t> jpeg;
    cv::imencode(".jpg", picture(1920, 1080), jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    for (auto _ : state) {
        cv::Mat bgr = cv::imdecode(jpeg, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(bgr.data);
    }
}

} // namespace

// 64 x 48 costs no copying to speak of: its CPU per frame is the fixed cost of a frame (the
// camera thread's wake-up, the callback, the GUI thread's wake-up), for reading the others.
BENCHMARK(liveStream)->Args({64, 48})->Args({1920, 1080})->Args({3840, 2160})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(yuy2Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(yuy2CvtColor)->Unit(benchmark::kMillisecond);
BENCHMARK(mjpegOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(mjpegImdecode)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("OPTRIX_CAPTURE", "simulated");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
