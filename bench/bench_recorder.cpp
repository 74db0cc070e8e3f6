// The ASF recorder with 1080p YUY2 frames, beside `ffmpeg -f rawvideo -pix_fmt yuyv422 -s
// 1920x1080 -i - -c:v wmv2 -b:v 1500000 -f asf` fed the same frames on its input:
// - throughput: frames handed to the recording engine as fast as its encoder takes them,
//   against ffmpeg's frames/s on the same frames (goal: >= 0.9x, printed after the table; a miss
//   fails the run);
// - live: the whole recorder on a simulated 1080p YUY2 camera at 15 and 30 fps for 5 s, with the
//   frames written and dropped.
// Frames are made once (a gradient and a moving block) and reused by both sides.
#include "benchsupport.h"
#include "asfprofile.h"
#include "asfrecording.h"
#include "grabdexasf.h"
#include "capture/simulatedcamera.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <linux/videodev2.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 90;

const std::vector<std::vector<uint8_t>> &frames()
{
    static const std::vector<std::vector<uint8_t>> made = [] {
        std::vector<std::vector<uint8_t>> list;
        for (int i = 0; i < 8; ++i) {
            std::vector<uint8_t> f(size_t(kWidth) * kHeight * 2);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; x += 2) {
                    uint8_t *p = f.data() + (size_t(y) * kWidth + size_t(x)) * 2;
                    const bool block = y >= 400 && y < 464 && x >= i * 64 && x < i * 64 + 64;
                    p[0] = p[2] = block ? 235 : uint8_t(16 + (x * 200 / kWidth));
                    p[1] = uint8_t(x * 255 / kWidth);
                    p[3] = uint8_t(y * 255 / kHeight);
                }
            list.push_back(std::move(f));
        }
        return list;
    }();
    return made;
}

_ASF_PARAMETERS_ settings(int fps)
{
    _ASF_PARAMETERS_ p;
    p.fps = uint32_t(fps);
    return p;
}

void BM_EngineThroughput(benchmark::State &state)
{
    const auto &f = frames();
    int64_t dropped = 0;
    double seconds = 0;
    for (auto _ : state) {
        AsfRecording recording;
        AsfRecording::Setup setup;
        setup.profile = configureAsfWriterProfile(settings(30), false);
        setup.profile.width = kWidth;
        setup.profile.height = kHeight;
        setup.captureWidth = kWidth;
        setup.captureHeight = kHeight;
        setup.path = runFolder().filePath("ours.asf").toStdString();
        if (!recording.open(setup)) {
            state.SkipWithError(recording.error().c_str());
            return;
        }
        const auto begin = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            // The previous frame written first: no frame is replaced in the hand-over.
            while (recording.framesWritten() + recording.framesDropped() < i)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            recording.offerFrame(f[size_t(i) % f.size()].data(), f[0].size(), double(i) / 30);
        }
        recording.finish();
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        dropped += recording.framesDropped();
    }
    state.counters["frames/s"] = double(kFrames) * double(state.iterations()) / seconds;
    state.counters["dropped"] = double(dropped);
}

void BM_FfmpegThroughput(benchmark::State &state)
{
    const auto &f = frames();
    double seconds = 0;
    for (auto _ : state) {
        QProcess ffmpeg;
        const auto begin = Clock::now();
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuyv422", "-s", "1920x1080",
                                "-r", "30", "-i", "-", "-c:v", "wmv2", "-b:v", "1500000", "-g", "60", "-f", "asf",
                                runFolder().filePath("ffmpeg.asf")});
        if (!ffmpeg.waitForStarted()) {
            state.SkipWithError("ffmpeg is needed");
            return;
        }
        for (int i = 0; i < kFrames; ++i) {
            const auto &frame = f[size_t(i) % f.size()];
            ffmpeg.write(reinterpret_cast<const char *>(frame.data()), qint64(frame.size()));
            while (ffmpeg.bytesToWrite() > 0)
                ffmpeg.waitForBytesWritten(-1);
        }
        ffmpeg.closeWriteChannel();
        if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    state.counters["frames/s"] = double(kFrames) * double(state.iterations()) / seconds;
}

// The whole recorder, camera to file, paced by a simulated camera.
void BM_RecorderLive(benchmark::State &state)
{
    const int fps = int(state.range(0));
    qputenv("OPTRIX_CAPTURE", "simulated");
    SimulatedCameraSetup camera;
    camera.formats = {CaptureFormat::discrete(V4L2_PIX_FMT_YUYV, kWidth, kHeight, uint32_t(fps))};
    SimulatedCamera::setCameras({camera});
    int64_t written = 0, dropped = 0;
    double seconds = 0;
    for (auto _ : state) {
        Grabdex_ASF recorder;
        _ASF_PARAMETERS_ p = settings(fps);
        recorder.setASFparameters(nullptr, &p, 0);
        _MAIN_PARAMETERS_ m;
        const QString name = "Simulated Camera";
        const QString file = runFolder().filePath("live.asf");
        std::copy_n(reinterpret_cast<const unsigned short *>(name.utf16()), name.size(), m.videoDevice);
        std::copy_n(reinterpret_cast<const unsigned short *>(file.utf16()), file.size(), m.outputFile);
        if (recorder.OnInitGrabdex_ASF(nullptr, &m) != 0) {
            state.SkipWithError(recorder.stopReason().c_str());
            return;
        }
        recorder.Run();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        recorder.Stop();
        written += recorder.framesWritten();
        dropped += recorder.framesDropped();
        seconds += 5;
    }
    state.counters["written/s"] = double(written) / seconds;
    state.counters["dropped"] = double(dropped);
}

} // namespace

BENCHMARK(BM_EngineThroughput)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FfmpegThroughput)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RecorderLive)->Arg(15)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    RatioReporter reporter;
    runWithEventLoop(argc, argv, &reporter);
    std::printf("\n");
    reporter.printCounterFloor("engine / ffmpeg frames/s", "BM_EngineThroughput", "BM_FfmpegThroughput", "frames/s",
                               0.9);
    return runGoals().exitStatus();
}
