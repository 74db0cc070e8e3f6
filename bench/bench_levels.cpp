// One live step of the levels dialog and one of the threshold dialog on a 20-megapixel frame,
// each beside the OpenCV call that does the nearest work: cv::LUT with the same curve on the
// four channels, cv::inRange on the frame. Goal: within 1.5x of OpenCV (a pair over it fails the
// run). Each side's pictures are made and written once before the clock starts: it times the
// step's work, not the kernel's first touch of new memory, which swung either side's figure by a
// factor of two.
#include "benchframe.h"
#include "benchsupport.h"
#include "dockpages/gammaandlevels.h"
#include "dockpages/levelsteps.h"
#include "histogram/lookuptables.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstring>

namespace {

const QImage& source()
{
    static const QImage image = [] {
        QImage f(5472, 3648, QImage::Format_RGB32);
        cv::Mat view(f.height(), f.width(), CV_8UC4, f.bits(), size_t(f.bytesPerLine()));
        cv::RNG(1).fill(view, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
        return f;
    }();
    return image;
}

const IPPLUTS& gammaTwo()
{
    static const IPPLUTS luts = [] {
        IPPLUTS l;
        LUTreset(&l);
        qint32 curve[256];
        GammaAndLevels::transferCurve(10, 240, 2.0f, 5, 250, curve);
        for (int t : {0, 2, 4})
            std::copy(curve, curve + 256, l.tables[t]);
        return l;
    }();
    return luts;
}

// The step works on a fresh copy each time, as the panel's does.
void levelsStep(benchmark::State& state)
{
    QImage work(source().size(), source().format());
    afterOneUntimed(state, [&] {
        std::memcpy(work.bits(), source().constBits(), size_t(source().sizeInBytes()));
        LevelSteps::applyLevels(work, gammaTwo());
        benchmark::DoNotOptimize(work.constBits());
    });
}

void levelsOpenCV(benchmark::State& state)
{
    const cv::Mat in = matView(source());
    cv::Mat table(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i)
        table.at<cv::Vec4b>(0, i) = cv::Vec4b(uchar(gammaTwo().tables[0][i]), uchar(gammaTwo().tables[2][i]),
                                              uchar(gammaTwo().tables[4][i]), uchar(i));
    cv::Mat work(in.size(), in.type());
    cv::Mat out(in.size(), in.type());
    afterOneUntimed(state, [&] {
        in.copyTo(work);
        cv::LUT(work, table, out);
        benchmark::DoNotOptimize(out.data);
    });
}

void thresholdStep(benchmark::State& state)
{
    QImage work(source().size(), source().format());
    afterOneUntimed(state, [&] {
        std::memcpy(work.bits(), source().constBits(), size_t(source().sizeInBytes()));
        LevelSteps::applyThreshold(work, 100, 200);
        benchmark::DoNotOptimize(work.constBits());
    });
}

void thresholdOpenCV(benchmark::State& state)
{
    const cv::Mat in = matView(source());
    cv::Mat work(in.size(), in.type());
    cv::Mat mask(in.size(), CV_8UC1);
    afterOneUntimed(state, [&] {
        in.copyTo(work);
        cv::inRange(work, cv::Scalar(100, 100, 100, 0), cv::Scalar(200, 200, 200, 255), mask);
        benchmark::DoNotOptimize(mask.data);
    });
}

} // namespace

BENCHMARK(levelsStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(levelsOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(thresholdStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(thresholdOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
const std::pair<const char*, const char*> kPairs[] = {
    {"levelsStep", "levelsOpenCV"},
    {"thresholdStep", "thresholdOpenCV"},
};

int main(int argc, char** argv)
{
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    reporter.printPairs("ours / OpenCV (goal: within 1.5x)", kPairs, 14, 1.5);
    return runGoals().exitStatus();
}
