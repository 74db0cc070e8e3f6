// Filters over a 20-megapixel frame beside the OpenCV call doing the same work, OpenCV on one
// thread: BlendRgba beside cv::addWeighted (goal 1.5x), Sharpen beside cv::filter2D with the same
// kernel (goal 1.5x), Qgauss beside a cv::LUT pass over the frame (goal 2x). A pair over its goal
// fails the run.
#include "benchsupport.h"
#include "filters/imagefilters.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// One frame is 5472 x 3648 = 19,961,856 pixels, about 76 MiB at four bytes each.
constexpr int Width = 5472, Height = 3648;

cv::Mat randomFrame(int seed)
{
    cv::Mat f(Height, Width, CV_8UC4);
    // The upper bound of a uniform fill is exclusive, so 256 yields bytes 0 to 255. The fixed seed
    // gives the same frame on every run.
    cv::RNG(uint64(seed)).fill(f, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    return f;
}

// Built on the first call and then shared by the cases that use it, so a case must only read it.
const cv::Mat& first()
{
    static const cv::Mat m = randomFrame(1);
    return m;
}

const cv::Mat& second()
{
    static const cv::Mat m = randomFrame(2);
    return m;
}

QImage imageOf(const cv::Mat& m)
{
    // The QImage constructor only wraps m's memory; copy() gives the result pixels of its own,
    // laid out at QImage's own stride.
    return QImage(m.data, m.cols, m.rows, qsizetype(m.step), QImage::Format_RGB32).copy();
}

void blendRgbaCase(benchmark::State& state)
{
    // Frames made before timing starts.
    first();
    second();
    cv::Mat out(Height, Width, CV_8UC4);
    for (auto _ : state) {
        BlendRgba(0.3, Width, Height, first().data, int(first().step), second().data,
                  int(second().step), out.data, int(out.step));
        benchmark::DoNotOptimize(out.data);
    }
}

void addWeightedCase(benchmark::State& state)
{
    // This setting is process-wide and stays in force for the cases that run after this one.
    cv::setNumThreads(1);
    cv::Mat out(Height, Width, CV_8UC4);
    for (auto _ : state) {
        // The weights add up to 1, so the blend keeps its brightness: bytes 100 and 200 give 0.3 *
        // 100 + 0.7 * 200 = 170.
        cv::addWeighted(first(), 0.3, second(), 0.7, 0, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void sharpenCase(benchmark::State& state)
{
    cv::setNumThreads(1);
    const QImage src = imageOf(first());
    // A deep copy gives dst the size and format of src without sharing its pixels, and keeps that
    // allocation out of the timing.
    QImage dst = src.copy();
    for (auto _ : state) {
        Sharpen(src, dst);
        benchmark::DoNotOptimize(dst.constBits());
    }
}

void filter2DCase(benchmark::State& state)
{
    cv::setNumThreads(1);
    // After the division the centre weighs 2 and each neighbour -0.125, a sum of 1, so flat areas
    // keep their value. A 120 among neighbours of 100 becomes 240 - 100 = 140.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 16, -1, -1, -1, -1) / 8;
    cv::Mat out(Height, Width, CV_8UC4);
    for (auto _ : state) {
        cv::filter2D(first(), out, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

void qgaussCase(benchmark::State& state)
{
    QImage src = imageOf(first());
    QImage dst = src.copy();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qgauss(src, dst, 0.5));
}

void lutCase(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat table(1, 256, CV_8U);
    // Inverts a byte, so 200 maps to 55. The single-channel table is applied to all four channels.
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = uchar(255 - i);
    cv::Mat out(Height, Width, CV_8UC4);
    for (auto _ : state) {
        cv::LUT(first(), table, out);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK(blendRgbaCase)->Unit(benchmark::kMillisecond);
BENCHMARK(addWeightedCase)->Unit(benchmark::kMillisecond);
BENCHMARK(sharpenCase)->Unit(benchmark::kMillisecond);
BENCHMARK(filter2DCase)->Unit(benchmark::kMillisecond);
BENCHMARK(qgaussCase)->Unit(benchmark::kMillisecond);
BENCHMARK(lutCase)->Unit(benchmark::kMillisecond);

// Each pair names our filter first and OpenCV second, the order of the printed ratio. The strings
// must stay equal to the names registered above.
const std::pair<const char*, const char*> kWithinOneAndHalf[] = {
    {"blendRgbaCase", "addWeightedCase"},
    {"sharpenCase", "filter2DCase"},
};
const std::pair<const char*, const char*> kWithinTwice[] = {{"qgaussCase", "lutCase"}};

int main(int argc, char** argv)
{
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    // The pairs can be judged only after the run has filled the reporter with times.
    reporter.printPairs("ours / OpenCV (goal: within 1.5x)", kWithinOneAndHalf, 14, 1.5);
    reporter.printPairs("ours / OpenCV (goal: within 2x)", kWithinTwice, 14, 2.0);
    return runGoals().exitStatus();
}
