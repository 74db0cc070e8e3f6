// Stitching stage scans of 1000 x 700 tiles at 30 % overlap (3 x 2 and 4 x 4 grids): the
// panorama engine beside cv::Stitcher called directly with the same settings (scans, SIFT capped
// at 1000 features, registration at 0.6 megapixels), and the stitcher with its own default
// features for scans, for its time and the tiles it joins.
// Goal: the engine within 1.1x of the direct call.
#include "cvpanofocus.h"

#include <benchmark/benchmark.h>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching.hpp>

#include <QImage>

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

// The first stitch of a process pays for OpenCV's one-time set-up (seconds): paid once, before
// any case is timed, so the order of the cases does not decide the ratio.
void warmUp()
{
    static const bool done = [] {
        const std::vector<cv::Mat> pair = tiles(2, 1);
        cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
        stitcher->setFeaturesFinder(cv::SIFT::create(1000));
        cv::Mat pano;
        stitcher->stitch(pair, pano);
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

QImage toQImage(const cv::Mat& bgr)
{
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    return QImage(bgra.data, bgra.cols, bgra.rows, int(bgra.step), QImage::Format_RGB32).copy();
}

void engineCase(benchmark::State& state)
{
    const std::vector<cv::Mat> mats = tiles(int(state.range(0)), int(state.range(1)));
    std::vector<QImage> images;
    for (const cv::Mat& m : mats)
        images.push_back(toQImage(m));
    warmUp();
    int status = -1;
    int joined = 0;
    for (auto _ : state) {
        cvPanoFocus engine;
        for (const QImage& image : images)
            engine.setImage(image, nullptr);
        QImage result;
        status = engine.compute(result, false, nullptr);
        joined = engine.joinedImages();
        benchmark::DoNotOptimize(result.constBits());
    }
    state.counters["status"] = status;
    state.counters["joined"] = joined;
    state.counters["tiles"] = double(mats.size());
}

// finder 0: SIFT capped as the engine sets it; 1: the stitcher's own default for scans.
void stitcherCase(benchmark::State& state)
{
    const std::vector<cv::Mat> mats = tiles(int(state.range(0)), int(state.range(1)));
    const bool ownDefault = state.range(2) == 1;
    warmUp();
    int status = -1;
    int joined = 0;
    for (auto _ : state) {
        cv::Ptr<cv::Stitcher> stitcher = cv::Stitcher::create(cv::Stitcher::SCANS);
        if (!ownDefault) {
            stitcher->setFeaturesFinder(cv::SIFT::create(1000));
            stitcher->setRegistrationResol(0.6);
        }
        cv::Mat pano;
        status = int(stitcher->stitch(mats, pano));
        joined = status == cv::Stitcher::OK ? int(stitcher->component().size()) : 0;
        benchmark::DoNotOptimize(pano.data);
    }
    state.counters["status"] = status;
    state.counters["joined"] = joined;
    state.counters["tiles"] = double(mats.size());
}

} // namespace

BENCHMARK(engineCase)->ArgNames({"columns", "rows"})->Args({3, 2})->Args({4, 4})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(stitcherCase)
    ->ArgNames({"columns", "rows", "default_finder"})
    ->Args({3, 2, 0})
    ->Args({4, 4, 0})
    ->Args({3, 2, 1})
    ->Args({4, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_MAIN();
