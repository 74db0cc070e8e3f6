// Counting a 20-megapixel frame: the four-channel histogram beside OpenCV counting the three
// colour planes of the same frame, and the grey-plane histogram beside cv::calcHist on that plane.
// Goal: each within 1.5x of cv::calcHist, read from the medians printed after the table; a pair
// over its goal fails the run.
#include "benchsupport.h"
#include "histogram/imagehistogram.h"
#include "histogram/lookuptables.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const cv::Mat& frame()
{
    static const cv::Mat m = [] {
        cv::Mat f(3648, 5472, CV_8UC4);
        cv::RNG(1).fill(f, cv::RNG::NORMAL, cv::Scalar(90, 120, 150, 255), cv::Scalar(40, 40, 40, 1));
        return f;
    }();
    return m;
}

const cv::Mat& grey()
{
    static const cv::Mat g = [] {
        cv::Mat out;
        cv::cvtColor(frame(), out, cv::COLOR_BGRA2GRAY);
        return out;
    }();
    return g;
}

cv::Mat calcHist(const cv::Mat& image, int channel)
{
    cv::Mat hist;
    const int channels[] = {channel};
    const int size[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&image, 1, channels, cv::Mat(), hist, 1, size, ranges);
    return hist;
}

void imageHistogramCase(benchmark::State& state)
{
    const cv::Mat& f = frame();
    ImageHistogram h;
    h.setup(f.data, uint(f.cols), uint(f.rows), uint(f.step), false, false);
    for (auto _ : state) {
        h.calculate();
        benchmark::DoNotOptimize(h.getValue(0, 100));
    }
}

void calcHistColourPlanesCase(benchmark::State& state)
{
    const cv::Mat& f = frame();
    for (auto _ : state)
        for (int c = 0; c < 3; ++c)
            benchmark::DoNotOptimize(calcHist(f, c));
}

void grayHistoCase(benchmark::State& state)
{
    cv::Mat g = grey();
    GRAYHISTO histo;
    for (auto _ : state) {
        sGrayHisto(g.data, g.cols, g.rows, int(g.step), histo);
        benchmark::DoNotOptimize(histo);
    }
}

void calcHistGreyCase(benchmark::State& state)
{
    const cv::Mat& g = grey();
    for (auto _ : state)
        benchmark::DoNotOptimize(calcHist(g, 0));
}

} // namespace

BENCHMARK(imageHistogramCase)->Unit(benchmark::kMillisecond);
BENCHMARK(calcHistColourPlanesCase)->Unit(benchmark::kMillisecond);
BENCHMARK(grayHistoCase)->Unit(benchmark::kMillisecond);
BENCHMARK(calcHistGreyCase)->Unit(benchmark::kMillisecond);

const std::pair<const char*, const char*> kPairs[] = {
    {"imageHistogramCase", "calcHistColourPlanesCase"},
    {"grayHistoCase", "calcHistGreyCase"},
};

int main(int argc, char** argv)
{
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printPairs("ours / cv::calcHist (goal: within 1.5x)", kPairs, 20, 1.5);
    return runGoals().exitStatus();
}
