// The item library's image filters over a 24-megapixel ARGB32 picture beside the OpenCV calls
// doing the same work, OpenCV on one thread; goal for each pair: within 5x (a pair over it fails
// the run).
//   filterBlur (radius 3)                 beside cv::blur 7 x 7
//   filterGaussianBlur (radius 3, sigma 1.5) beside cv::GaussianBlur 7 x 7
//   filterEdge                            beside two cv::Sobel (x and y, 16-bit)
//   filterEqualize                        beside three cv::equalizeHist (one per colour plane)
// Our filters end in premultiplied ARGB32 in the caller's picture; OpenCV writes into a matrix
// that it keeps from one run to the next.
#include "benchsupport.h"
#include "filters/pixelfilters.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int Width = 6000, Height = 4000;

const cv::Mat& frame()
{
    static const cv::Mat m = [] {
        cv::Mat f(Height, Width, CV_8UC4);
        cv::RNG(3).fill(f, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
        cv::Mat alpha(Height, Width, CV_8UC1, cv::Scalar(255));
        cv::insertChannel(alpha, f, 3);
        return f;
    }();
    return m;
}

const QImage& image()
{
    static const QImage i =
        QImage(frame().data, Width, Height, qsizetype(frame().step), QImage::Format_ARGB32).copy();
    return i;
}

template <typename F>
void ours(benchmark::State& state, F filter)
{
    image();
    for (auto _ : state) {
        // The caller's own picture: the copy is not the filter's work.
        state.PauseTiming();
        QImage img = image().copy();
        state.ResumeTiming();
        filter(img);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void blurOurs(benchmark::State& state)
{
    ours(state, [](QImage& i) { filterBlur(i, 3); });
}

void blurOpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat out;
    cv::blur(frame(), out, cv::Size(7, 7)); // output memory mapped before timing
    for (auto _ : state) {
        cv::blur(frame(), out, cv::Size(7, 7));
        benchmark::DoNotOptimize(out.data);
    }
}

void gaussianOurs(benchmark::State& state)
{
    ours(state, [](QImage& i) { filterGaussianBlur(i, 3.0f, 1.5f); });
}

void gaussianOpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat out;
    cv::GaussianBlur(frame(), out, cv::Size(7, 7), 1.5);
    for (auto _ : state) {
        cv::GaussianBlur(frame(), out, cv::Size(7, 7), 1.5);
        benchmark::DoNotOptimize(out.data);
    }
}

void edgeOurs(benchmark::State& state)
{
    ours(state, [](QImage& i) { filterEdge(i); });
}

void edgeOpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat gx, gy;
    cv::Sobel(frame(), gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(frame(), gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    for (auto _ : state) {
        cv::Sobel(frame(), gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(frame(), gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(gx.data);
        benchmark::DoNotOptimize(gy.data);
    }
}

void equalizeOurs(benchmark::State& state)
{
    ours(state, [](QImage& i) { filterEqualize(i); });
}

void equalizeOpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    std::vector<cv::Mat> planes;
    cv::split(frame(), planes);
    cv::Mat out[3];
    for (int c = 0; c < 3; ++c)
        cv::equalizeHist(planes[size_t(c)], out[c]);
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c)
            cv::equalizeHist(planes[size_t(c)], out[c]);
        benchmark::DoNotOptimize(out[2].data);
    }
}

} // namespace

BENCHMARK(blurOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(blurOpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(gaussianOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(gaussianOpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(edgeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(edgeOpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(equalizeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(equalizeOpenCV)->Unit(benchmark::kMillisecond);

const std::pair<const char*, const char*> kPairs[] = {
    {"blurOurs", "blurOpenCV"},
    {"gaussianOurs", "gaussianOpenCV"},
    {"edgeOurs", "edgeOpenCV"},
    {"equalizeOurs", "equalizeOpenCV"},
};

int main(int argc, char** argv)
{
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printPairs("ours / OpenCV (goal: within 5x)", kPairs, 14, 5.0);
    return runGoals().exitStatus();
}
