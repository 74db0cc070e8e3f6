// The codec library beside the ffmpeg command line, 300 synthetic 1080p frames:
// - video_encodeCODEC into .mp4 beside `ffmpeg -f rawvideo -pix_fmt bgra ... -c:v libx264 -preset
//   fast -tune zerolatency` fed the same frames on its input (goal: >= 0.9x its frames/s);
// - video_decode with set_SLEEP(0) beside `ffmpeg -i f.mp4 -f rawvideo -pix_fmt bgra -y
//   /dev/null` (goal: >= 0.8x; both with automatic threads);
// - a threaded video_encodeWMF fed at 25, 30 and 60 fps: the 99th percentile of encode()'s
//   latency, the frames it refused and the frames ffprobe counts in its file (goal: none lost),
//   summed up after the table;
// - video_decode on ours.mp4 damaged (cut to 10, 50 or 90 %, or its header zeroed) beside the
//   ffmpeg command reading the same file (goal: start refuses or the run ends within a second).
// Frames are made on the fly for both sides (a gradient copied, a moving block), so making them
// costs both alike. The frame-rate ratios and the frames lost are printed after the table; one
// that misses its goal fails the run.
#include "benchsupport.h"
#include "ffmpeg_encode_parameters.h"
#include "ffmpegclass.h"
#include "video_decode.h"
#include "video_encode.h"
#include "video_encodewmf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;

QString ourFile() { return runFolder().filePath("ours.mp4"); }

class FrameMaker
{
public:
    FrameMaker() : base(kWidth, kHeight, QImage::Format_RGB32), frame(kWidth, kHeight, QImage::Format_RGB32)
    {
        for (int y = 0; y < kHeight; ++y) {
            auto *row = reinterpret_cast<QRgb *>(base.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                row[x] = qRgb(x * 255 / kWidth, y * 255 / kHeight, (x ^ y) & 0xff);
        }
    }
    QImage &make(int index)
    {
        std::memcpy(frame.bits(), base.constBits(), size_t(base.sizeInBytes()));
        const int bx = (index * 8) % (kWidth - 64);
        for (int y = 400; y < 464; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(frame.scanLine(y)) + bx, 64, qRgb(255, 255, 255));
        return frame;
    }

private:
    QImage base;
    QImage frame;
};

ffmpeg_encode_parameters recordSettings(int fps = 25)
{
    ffmpeg_encode_parameters p;
    p.width = kWidth;
    p.height = kHeight;
    p.fps = fps;
    p.bitRate = GetEncodingRate(kWidth, kHeight, fps);
    p.gopSize = quint32(2 * fps);
    return p;
}

void BM_EncodeOurs(benchmark::State &state)
{
    ffmpegclass *ffmpeg = nullptr;
    ffmpegclass_getInstance(QString(), &ffmpeg);
    FrameMaker maker;
    for (auto _ : state) {
        video_encodeCODEC encoder;
        auto p = recordSettings();
        if (!encoder.start(ffmpeg, ourFile().toLocal8Bit().constData(), 0, &p, false)) {
            state.SkipWithError("start failed");
            break;
        }
        for (int i = 0; i < kFrames; ++i)
            encoder.encode(&maker.make(i), false, nullptr);
        encoder.stop();
    }
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    ffmpegclass_ungetInstance(ffmpeg);
}

void BM_EncodeFfmpegCommand(benchmark::State &state)
{
    FrameMaker maker;
    for (auto _ : state) {
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                           QString("%1x%2").arg(kWidth).arg(kHeight), "-r", "25", "-i", "-",
                           "-c:v", "libx264", "-preset", "fast", "-tune", "zerolatency",
                           runFolder().filePath("reference.mp4")});
        p.waitForStarted();
        for (int i = 0; i < kFrames; ++i) {
            const QImage &f = maker.make(i);
            p.write(reinterpret_cast<const char *>(f.constBits()), f.sizeInBytes());
            while (p.bytesToWrite() > 0)
                p.waitForBytesWritten(-1);
        }
        p.closeWriteChannel();
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_DecodeOurs(benchmark::State &state)
{
    ffmpegclass *ffmpeg = nullptr;
    ffmpegclass_getInstance(QString(), &ffmpeg);
    qint64 frames = 0;
    for (auto _ : state) {
        video_decode decoder;
        int w = 0, h = 0;
        if (!decoder.start(ffmpeg, ourFile().toLocal8Bit().constData(),
                           [](QImage &, qint64, qint64, void *count) {
                               ++*static_cast<qint64 *>(count);
                               return true;
                           },
                           &frames, w, h)) {
            state.SkipWithError("run BM_EncodeOurs first");
            break;
        }
        decoder.set_SLEEP(0);
        decoder.decodeAllFrames(0, 0);
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames - state.iterations()),
                                                    benchmark::Counter::kIsRate);
    ffmpegclass_ungetInstance(ffmpeg);
}

void BM_DecodeFfmpegCommand(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-i", ourFile(), "-f", "rawvideo", "-pix_fmt", "bgra",
                           "-y", "/dev/null"});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// ours.mp4 damaged as the argument says: 10, 50 or 90 is the percentage kept, 0 a zeroed header.
QString damagedFile(int kind)
{
    const QString path = runFolder().filePath(QStringLiteral("damaged-%1.mp4").arg(kind));
    QFile in(ourFile());
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    if (kind > 0)
        bytes.truncate(bytes.size() * kind / 100);
    else
        std::fill_n(bytes.begin(), std::min<qsizetype>(bytes.size(), 4096), '\0');
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

void BM_DecodeDamagedOurs(benchmark::State &state)
{
    const QString file = damagedFile(int(state.range(0)));
    if (file.isEmpty()) {
        state.SkipWithError("run BM_EncodeOurs first");
        return;
    }
    ffmpegclass *ffmpeg = nullptr;
    ffmpegclass_getInstance(QString(), &ffmpeg);
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        video_decode decoder;
        int w = 0, h = 0;
        if (decoder.start(ffmpeg, file.toLocal8Bit().constData(),
                          [](QImage &, qint64, qint64, void *) { return true; }, nullptr, w, h)) {
            decoder.set_SLEEP(0);
            decoder.decodeAllFrames(0, 0);
        }
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ffmpegclass_ungetInstance(ffmpeg);
    // Refused at the start, or decoded to the end, within a second.
    state.counters["goal_met"] = slowest <= 1.0 ? 1 : 0;
}

void BM_DecodeDamagedFfmpegCommand(benchmark::State &state)
{
    const QString file = damagedFile(int(state.range(0)));
    for (auto _ : state) {
        QProcess p;
        p.start("ffmpeg", {"-v", "quiet", "-i", file, "-f", "rawvideo", "-pix_fmt", "bgra", "-y",
                           "/dev/null"});
        p.waitForFinished(-1);
    }
}

// The video frames ffprobe counts in a file; -1 when it cannot read it.
long framesInFile(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_packets", "-of", "csv=p=0", path});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const long n = p.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? n : -1;
}

struct FeedCount
{
    long fed = 0;
    long refused = 0;
    long inFile = 0;
};
std::map<int, FeedCount> feedCounts; // by frame rate, for the summary after the table

// Frames handed over at the given rate for 5 s, as the camera delivers them.
void BM_ThreadedEncodeLatency(benchmark::State &state)
{
    const int fps = int(state.range(0));
    FrameMaker maker;
    std::vector<double> latencies;
    FeedCount count;
    const QString file = runFolder().filePath(QStringLiteral("threaded-%1.mp4").arg(fps));
    for (auto _ : state) {
        video_encodeWMF encoder;
        auto p = recordSettings(fps);
        if (!encoder.start(nullptr, file.toLocal8Bit().constData(), 0, &p, true)) {
            state.SkipWithError("start failed");
            break;
        }
        const auto begin = Clock::now();
        for (int i = 0; i < fps * 5; ++i) {
            std::this_thread::sleep_until(begin + std::chrono::microseconds(i * 1000000LL / fps));
            QImage &f = maker.make(i);
            const auto t0 = Clock::now();
            if (!encoder.encode(&f, false, nullptr))
                ++count.refused;
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++count.fed;
        }
        if (!encoder.stop()) {
            state.SkipWithError("stop failed");
            break;
        }
        const long written = framesInFile(file);
        if (written < 0) {
            state.SkipWithError("ffprobe cannot read the recording");
            break;
        }
        count.inFile += written;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p99 ms"] = latencies.empty() ? 0.0 : latencies[latencies.size() * 99 / 100];
    state.counters["fed"] = double(count.fed);
    state.counters["refused"] = double(count.refused);
    state.counters["lost"] = double(count.fed - count.inFile);
    feedCounts[fps] = count;
}

} // namespace

BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EncodeFfmpegCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeFfmpegCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeDamagedOurs)->Arg(10)->Arg(50)->Arg(90)->Arg(0)->Iterations(3)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDamagedFfmpegCommand)->Arg(10)->Arg(50)->Arg(90)->Arg(0)->Iterations(3)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadedEncodeLatency)->Arg(25)->Arg(30)->Arg(60)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    std::printf("\n");
    reporter.printCounterFloor("encode, ours / ffmpeg frames/s", "BM_EncodeOurs", "BM_EncodeFfmpegCommand", "frames/s",
                               0.9);
    reporter.printCounterFloor("decode, ours / ffmpeg frames/s", "BM_DecodeOurs", "BM_DecodeFfmpegCommand", "frames/s",
                               0.8);
    if (!feedCounts.empty())
        std::printf("\nthreaded encoder fed at the camera's rate (goal: no frame lost)\n");
    for (const auto &[fps, count] : feedCounts)
        std::printf("  %2d fps: %ld fed, %ld refused by encode, %ld in the file, %ld lost%s%s\n", fps, count.fed,
                    count.refused, count.inFile, count.fed - count.inFile,
                    count.fed != count.inFile ? "  <- DROPS" : "",
                    runGoals().check(count.fed == count.inFile, std::to_string(fps) + " fps"));
    return runGoals().exitStatus();
}
