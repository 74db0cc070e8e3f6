// Stitching stage scans of 1000 x 700 tiles at 30 % overlap (3 x 2 and 4 x 4 grids): the
// panorama engine beside cv::Stitcher called directly with the same settings (scans, SIFT capped
// at 1000 features, registration at 0.6 megapixels), and the stitcher with its own default
// features for scans, for its time and the tiles it joins.
// Goal: the engine within 1.1x of the direct call (goal_met; a grid that misses it fails the run).
//
// Every stitch runs in a child process of its own that makes the same preparation (the tiles in
// both forms, one warm-up stitch) before the timed call; the engine and the direct call
// alternate, and medians of the runs are reported: wall time, CPU time of all threads, minor page
// faults. Both children run OpenCV on one thread, so that the figure weighs the engine's own work
// (its copies of the tiles in and of the panorama out) against the same stitch: with the
// stitcher's threads spread over cores that other work shares, every parallel step waits for its
// slowest thread, and the direct call timed against itself in turns on two busy cores came out
// 1.19 times itself (single pairs 0.78 to 1.63), and on one thread 0.98 times (0.83 to 1.04).
// A stitch allocates and frees SIFT's pyramid buffers (about 10 MB each) for every tile; both
// children run with the allocator thresholds the program sets at start (inherited from this
// process, see programheap.cpp), so that memory is kept for reuse and the timed stitch does the
// same work each run. Under glibc's self-adjusting defaults identical 4 x 4 stitches took 70,000
// to 300,000 page faults and 5 to 25 s on a busy machine.
#include "benchsupport.h"
#include "stacking/cvpanofocus.h"

#include <benchmark/benchmark.h>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching.hpp>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int tileWidth = 1000;
constexpr int tileHeight = 700;
constexpr int stepX = 700;
constexpr int stepY = 490;

const cv::Mat& texture()
{
    static const cv::Mat t = [] {
        const cv::Size size(tileWidth + 3 * stepX, tileHeight + 3 * stepY);
        cv::RNG rng(2024);
        cv::Mat sum(size, CV_32FC3, cv::Scalar::all(0));
        for (int cell : {150, 40, 12}) {
            cv::Mat coarse(size.height / cell + 2, size.width / cell + 2, CV_32FC3);
            rng.fill(coarse, cv::RNG::UNIFORM, -1.0, 1.0);
            cv::Mat up;
            cv::resize(coarse, up, cv::Size(size.width + 2 * cell, size.height + 2 * cell), 0, 0, cv::INTER_CUBIC);
            sum += up(cv::Rect(cell / 2, cell / 2, size.width, size.height));
        }
        cv::Mat out;
        sum.convertTo(out, CV_8UC3, 40.0, 128.0);
        return out;
    }();
    return t;
}

std::vector<cv::Mat> tiles(int columns, int rows)
{
    std::vector<cv::Mat> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            out.push_back(texture()(cv::Rect(c * stepX, r * stepY, tileWidth, tileHeight)).clone());
    return out;
}

QImage toQImage(const cv::Mat& bgr)
{
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    return QImage(bgra.data, bgra.cols, bgra.rows, int(bgra.step), QImage::Format_RGB32).copy();
}

enum class Path { Engine, Stitcher, StitcherDefault };

struct Outcome
{
    double wallMs = -1;
    double cpuMs = -1;
    double faults = -1;
    int joined = 0;
};

double milliseconds(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// The child does all OpenCV work: the parent never starts OpenCV's thread pool, which a fork
// would not carry over.
Outcome stitchInChild(Path path, int columns, int rows)
{
    return inChildProcess<Outcome>([&] {
        cv::setNumThreads(1);
        const std::vector<cv::Mat> mats = tiles(columns, rows);
        std::vector<QImage> images;
        for (const cv::Mat& m : mats)
            images.push_back(toQImage(m));
        {
            // The first stitch of a process pays for OpenCV's one-time set-up (seconds).
            cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
            stitcher->setFeaturesFinder(cv::SIFT::create(1000));
            cv::Mat pano;
            stitcher->stitch(tiles(2, 1), pano);
        }
        Outcome o;
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto t0 = std::chrono::steady_clock::now();
        if (path == Path::Engine) {
            cvPanoFocus engine;
            for (const QImage& image : images)
                engine.setImage(image, nullptr);
            QImage result;
            if (engine.compute(result, false, nullptr) == cvPanoFocus::Done)
                o.joined = engine.joinedImages();
            benchmark::DoNotOptimize(result.constBits());
        } else {
            cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
            if (path == Path::Stitcher) {
                stitcher->setFeaturesFinder(cv::SIFT::create(1000));
                stitcher->setRegistrationResol(0.6);
            }
            cv::Mat pano;
            if (stitcher->stitch(mats, pano) == cv::Stitcher::OK)
                o.joined = int(stitcher->component().size());
            benchmark::DoNotOptimize(pano.data);
        }
        const auto t1 = std::chrono::steady_clock::now();
        getrusage(RUSAGE_SELF, &after);
        o.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        o.cpuMs = milliseconds(after.ru_utime) - milliseconds(before.ru_utime) + milliseconds(after.ru_stime) -
                  milliseconds(before.ru_stime);
        o.faults = double(after.ru_minflt - before.ru_minflt);
        return o;
    });
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One iteration: the engine and the direct call, in alternating order. Time is the engine's.
void panoramaCase(benchmark::State& state)
{
    const int columns = int(state.range(0));
    const int rows = int(state.range(1));
    std::vector<double> engineWall, engineCpu, engineFaults, directWall, directCpu, directFaults;
    int engineJoined = columns * rows, directJoined = columns * rows;
    bool engineFirst = true;
    for (auto _ : state) {
        Outcome engine, direct;
        if (engineFirst) {
            engine = stitchInChild(Path::Engine, columns, rows);
            direct = stitchInChild(Path::Stitcher, columns, rows);
        } else {
            direct = stitchInChild(Path::Stitcher, columns, rows);
            engine = stitchInChild(Path::Engine, columns, rows);
        }
        engineFirst = !engineFirst;
        state.SetIterationTime(engine.wallMs / 1e3);
        engineWall.push_back(engine.wallMs);
        engineCpu.push_back(engine.cpuMs);
        engineFaults.push_back(engine.faults);
        directWall.push_back(direct.wallMs);
        directCpu.push_back(direct.cpuMs);
        directFaults.push_back(direct.faults);
        engineJoined = std::min(engineJoined, engine.joined);
        directJoined = std::min(directJoined, direct.joined);
    }
    state.counters["engine_ms"] = median(engineWall);
    state.counters["direct_ms"] = median(directWall);
    state.counters["ratio"] = median(engineWall) / median(directWall);
    state.counters["goal_met"] = median(engineWall) / median(directWall) <= 1.1 ? 1 : 0;
    state.counters["engine_cpu_ms"] = median(engineCpu);
    state.counters["direct_cpu_ms"] = median(directCpu);
    state.counters["cpu_ratio"] = median(engineCpu) / median(directCpu);
    state.counters["engine_faults"] = median(engineFaults);
    state.counters["direct_faults"] = median(directFaults);
    state.counters["joined"] = engineJoined;
    state.counters["direct_joined"] = directJoined;
    state.counters["tiles"] = columns * rows;
}

// The stitcher's own default features for scans (ORB, 500 features): its time and what it joins.
void defaultFinderCase(benchmark::State& state)
{
    const int columns = int(state.range(0));
    const int rows = int(state.range(1));
    int joined = 0;
    for (auto _ : state) {
        const Outcome o = stitchInChild(Path::StitcherDefault, columns, rows);
        state.SetIterationTime(o.wallMs / 1e3);
        joined = o.joined;
    }
    state.counters["joined"] = joined;
    state.counters["tiles"] = columns * rows;
}

} // namespace

BENCHMARK(panoramaCase)
    ->ArgNames({"columns", "rows"})
    ->Args({3, 2})
    ->Args({4, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(defaultFinderCase)
    ->ArgNames({"columns", "rows"})
    ->Args({3, 2})
    ->Args({4, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    return runShowingVerdicts(argc, argv);
}
