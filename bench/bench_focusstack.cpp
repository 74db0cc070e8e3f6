// Focus stacking of 5-megapixel RGB32 frames read from PNG files: the page's streaming path (one
// frame decoded at a time, folded into the output) beside a naive path that decodes every frame
// and keeps a blurred copy and a measure of each before picking the bytes. Each path runs in a
// child process of its own, so its peak memory is its own.
// Goals: streaming peak growth (VmHWM less the child's starting VmRSS) within output + 2 frames +
// 16 MB at every count (memory_ok); streaming wall time within 1.2x of the naive run (time_ok). A
// case that misses either fails the run.
#include "benchframe.h"
#include "benchsupport.h"
#include "stacking/cvmultifocus.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int frameWidth = 2592;
constexpr int frameHeight = 1944;
constexpr double frameMB = frameWidth * frameHeight * 4 / 1048576.0;

// The frames written so far; more are written when a case needs them.
QStringList frameFiles(int count)
{
    static QTemporaryDir dir;
    static QStringList files;
    static cv::Mat base;
    if (base.empty()) {
        cv::Mat noise(frameHeight, frameWidth, CV_8UC4);
        cv::RNG(7).fill(noise, cv::RNG::UNIFORM, cv::Scalar(0, 0, 0, 255), cv::Scalar(256, 256, 256, 256));
        cv::GaussianBlur(noise, base, cv::Size(0, 0), 1.2);
    }
    while (files.size() < count) {
        const int k = int(files.size());
        cv::Mat frame;
        cv::GaussianBlur(base, frame, cv::Size(0, 0), 1.0 + k % 5);
        const int band = frameHeight / 6;
        base.rowRange((k % 6) * band, (k % 6 + 1) * band).copyTo(frame.rowRange((k % 6) * band, (k % 6 + 1) * band));
        const QImage image(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_RGB32);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("f%1.png").arg(k));
        QImageWriter writer(path);
        writer.setQuality(90); // little compression: the bench times the stacking, not zlib
        writer.write(image);
        files << path;
    }
    return files.mid(0, count);
}

double statusMB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    double kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb / 1024.0;
}

struct Outcome
{
    double seconds = -1;
    double growthMB = -1;
};

Outcome inChild(const std::function<void()>& run)
{
    return inChildProcess<Outcome>([&] {
        const double start = statusMB("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        return Outcome{std::chrono::duration<double>(t1 - t0).count(), statusMB("VmHWM") - start};
    });
}

void streaming(const QStringList& files, int kernel)
{
    QImage first = QImageReader(files.first()).read();
    const QImage::Format format = first.format();
    QImage out(first.size(), format);
    cvMultiFocus engine;
    engine.setDescription(quint32(out.width()), quint32(out.height()), quint32(out.bytesPerLine()),
                          quint32(out.depth()));
    engine.beginFusion(out.bits(), quint32(kernel), quint32(kernel));
    engine.addFrame(first.constBits());
    first = QImage();
    for (int k = 1; k < files.size(); ++k) {
        const QImage frame = QImageReader(files.at(k)).read().convertToFormat(format);
        engine.addFrame(frame.constBits());
    }
    engine.finishFusion();
    benchmark::DoNotOptimize(out.constBits()[0]);
}

// Whole frames at a time, every temporary kept until the bytes are picked.
void naive(const QStringList& files, int kernel)
{
    std::vector<QImage> frames;
    for (const QString& path : files)
        frames.push_back(QImageReader(path).read());
    const QImage& first = frames.front();
    std::vector<cv::Mat> blurred(frames.size()), measures(frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        const cv::Mat f = matView(frames[k]);
        cv::GaussianBlur(f, blurred[k], cv::Size(kernel, kernel), 0, 0, cv::BORDER_REPLICATE);
        cv::absdiff(f, blurred[k], measures[k]);
    }
    QImage out(first.size(), first.format());
    const size_t rowBytes = size_t(first.width()) * 4;
    for (int y = 0; y < first.height(); ++y) {
        uchar* o = out.scanLine(y);
        for (size_t j = 0; j < rowBytes; ++j) {
            size_t best = 0;
            for (size_t k = 1; k < frames.size(); ++k)
                if (measures[k].ptr<uchar>(y)[j] >= measures[best].ptr<uchar>(y)[j])
                    best = k;
            o[j] = frames[best].constScanLine(y)[j];
        }
    }
    benchmark::DoNotOptimize(out.constBits()[0]);
}

void focusStackCase(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int kernel = int(state.range(1));
    const QStringList files = frameFiles(count);
    Outcome stream, plain;
    for (auto _ : state) {
        stream = inChild([&] { streaming(files, kernel); });
        plain = inChild([&] { naive(files, kernel); });
        state.SetIterationTime(stream.seconds);
    }
    const double budget = 3 * frameMB + 16; // output + 2 frames + 16 MB
    state.counters["stream_MB"] = stream.growthMB;
    state.counters["naive_MB"] = plain.growthMB;
    state.counters["budget_MB"] = budget;
    state.counters["naive_s"] = plain.seconds;
    state.counters["time_ratio"] = stream.seconds / plain.seconds;
    state.counters["memory_ok"] = stream.growthMB <= budget ? 1 : 0;
    state.counters["time_ok"] = stream.seconds <= 1.2 * plain.seconds ? 1 : 0;
}

} // namespace

BENCHMARK(focusStackCase)
    ->ArgNames({"frames", "kernel"})
    ->ArgsProduct({{2, 8, 32, 64}, {3, 9, 15}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runShowingVerdicts(argc, argv);
}
