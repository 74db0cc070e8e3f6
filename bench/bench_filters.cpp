// The filters and the detections on a 20-megapixel frame beside the bare OpenCV calls each one
// wraps, same frame, same run. Goal: each within 1.2x of its reference, read from the ratios printed
// at the end: every case runs five times, each run right beside a run of its reference (ours first
// in one round, second in the next), so that both meet the same moments of the machine; the ratio
// is of the medians. Spread at random among the thirty cases' runs, a case and its reference met
// moments seconds apart, and on a busy machine a row swung from 1.10 to 1.49 between runs. Each
// detection and each of their references runs once untimed before its timing, so that what it keeps
// from run to run (its pictures, faulted in) is in place, as when it runs frame after frame; the
// timing then no longer depends on how many runs fit in a repetition. A repetition lasts at least
// 0.6 s: the number of runs in each is fixed from the first, and at 0.2 s a case of 100-300 ms got
// one run per repetition, so that each median stood on five single runs.
#include "detections/areadetections.h"
#include "benchframe.h"
#include "benchsupport.h"
#include "blobreference.h"
#include "detections/circledetections.h"
#include "commongui.h"
#include "filters/filterprocessings.h"
#include "conversion/imagebridge.h"
#include "processingfactory.h"
#include "processingchecks.h"
#include "processingparams.h"
#include "settingsfilters.h"

#include <QApplication>
#include <QSlider>
#include <QToolButton>

#include <benchmark/benchmark.h>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The panel stays with its first anchor for the whole process, so every case shares one.
QToolButton* g_anchor = nullptr;

const QImage& frame()
{
    static const QImage image = discsFrame([](cv::Mat& m) {
        cv::RNG(1).fill(m, cv::RNG::NORMAL, cv::Scalar(90, 120, 150, 255), cv::Scalar(40, 40, 40, 1));
    });
    return image;
}

cv::Mat frameMat() { return matView(frame()); }

template <typename Filter>
void operateCase(benchmark::State& state)
{
    Filter filter;
    QImage image8(frame().size(), QImage::Format_Indexed8);
    Run run;
    QImage image = frame().copy();
    for (auto _ : state) {
        if constexpr (std::is_same_v<Filter, ColorEdges>) {  // it writes its input
            state.PauseTiming();
            image = frame().copy();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(run.operate(filter, image, image8));
    }
}

void otsuReference(benchmark::State& state)
{
    cv::Mat grey, out;
    for (auto _ : state) {
        cv::cvtColor(frameMat(), grey, cv::COLOR_BGRA2GRAY);
        cv::threshold(grey, out, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    }
}

void equalizeReference(benchmark::State& state)
{
    cv::Mat grey, out;
    for (auto _ : state) {
        cv::cvtColor(frameMat(), grey, cv::COLOR_BGRA2GRAY);
        cv::equalizeHist(grey, out);
    }
}

void autoAdjustReference(benchmark::State& state)
{
    std::vector<cv::Mat> planes;
    cv::Mat hist, out, lut(1, 256, CV_8U);
    const int size[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    const int channel[] = {0};
    for (auto _ : state) {
        cv::extractChannel(frameMat(), planes.emplace_back(), 0);
        cv::calcHist(&planes.back(), 1, channel, cv::Mat(), hist, 1, size, ranges);
        cv::LUT(planes.back(), lut, out);
        planes.clear();
    }
}

void colorEdgesReference(benchmark::State& state)
{
    // The merged frame has a matrix of its own: made in the gradient's matrix, each would be
    // allocated again in every iteration.
    std::vector<cv::Mat> planes;
    cv::Mat gx, gy, mag, merged;
    for (auto _ : state) {
        cv::split(frameMat(), planes);
        for (int c = 0; c < 3; ++c) {
            cv::Sobel(planes[c], gx, CV_32F, 1, 0, 3);
            cv::Sobel(planes[c], gy, CV_32F, 0, 1, 3);
            cv::magnitude(gx, gy, mag);
            mag.convertTo(planes[c], CV_8U, -1.0, 255.0);
        }
        cv::merge(planes, merged);
    }
}

// The preview filters: one slider move redraws the whole frame.
template <typename Filter, int SliderIndex>
void previewCase(benchmark::State& state)
{
    Filter filter;
    processingParams params{};
    params.image = frame();
    filter.Settings(g_anchor, &params);
    QSlider* slider = processingPanel()->slider[SliderIndex];
    int v = slider->value();
    for (auto _ : state) {
        v = v == slider->minimum() ? slider->minimum() + 2 : slider->minimum();
        slider->setValue(v);
    }
}

void cannyReference(benchmark::State& state)
{
    cv::Mat grey, out;
    cv::cvtColor(frameMat(), grey, cv::COLOR_BGRA2GRAY);
    int aperture = 3;
    for (auto _ : state) {
        aperture = aperture == 3 ? 5 : 3;
        cv::Canny(grey, out, 50, 200, aperture, false);
    }
}

void thresholdReference(benchmark::State& state)
{
    cv::Mat grey, blurred, edges;
    cv::cvtColor(frameMat(), grey, cv::COLOR_BGRA2GRAY);
    int blur = 3;
    for (auto _ : state) {
        blur = blur == 3 ? 5 : 3;
        blurred = grey.clone();
        cv::medianBlur(blurred, blurred, blur);
        cv::Laplacian(blurred, edges, CV_8U, 5);
        cv::threshold(edges, edges, 50, 255, cv::THRESH_BINARY_INV);
    }
}

// A light, slightly noisy frame with 600 dark discs of radius 15 to 60: what the detections are for.
const QImage& detectionFrame()
{
    static const QImage image = [] {
        QImage f(5472, 3648, QImage::Format_RGB32);
        cv::Mat m(f.height(), f.width(), CV_8UC4, f.bits(), size_t(f.bytesPerLine()));
        cv::RNG rng(2);
        rng.fill(m, cv::RNG::NORMAL, cv::Scalar(200, 205, 210, 255), cv::Scalar(6, 6, 6, 1));
        for (int i = 0; i < 600; ++i) {
            const int r = 15 + i % 46;
            const cv::Point c(80 + (i % 30) * 177, 80 + (i / 30) * 175);
            cv::circle(m, c, r, {40, 45, 50, 255}, cv::FILLED);
        }
        return f;
    }();
    return image;
}

cv::Mat detectionMat() { return matView(detectionFrame()); }

template <typename Detection>
void detectionCase(benchmark::State& state)
{
    Detection detection;
    QImage image = detectionFrame();
    QImage image8(image.size(), QImage::Format_Indexed8);
    Run run;
    qsizetype objects = 0;
    const auto once = [&] {
        run.sizes.clear();
        run.points.clear();
        run.values = {{QStringLiteral("MINAREA"), 400.0}, {QStringLiteral("MAXFORMLIMIT"), 1.05},
                      {QStringLiteral("MINFORMLIMIT"), 0.95}};
        benchmark::DoNotOptimize(run.operate(detection, image, image8));
        objects = run.sizes.size();
    };
    afterOneUntimed(state, once);
    state.counters["objects"] = double(objects);
}

void circleReference(benchmark::State& state)
{
    cv::Mat grey;
    std::vector<cv::KeyPoint> keyPoints;
    const cv::Ptr<cv::SimpleBlobDetector> detector = referenceBlobDetector(400);
    const auto once = [&] {
        cv::cvtColor(detectionMat(), grey, cv::COLOR_BGRA2GRAY);
        cv::GaussianBlur(grey, grey, cv::Size(9, 9), 2.0, 2.0);
        detector->detect(255 - grey, keyPoints);
    };
    afterOneUntimed(state, once);
}

void houghReference(benchmark::State& state)
{
    cv::Mat grey;
    std::vector<cv::Vec3f> circles;
    const auto once = [&] {
        cv::cvtColor(detectionMat(), grey, cv::COLOR_BGRA2GRAY);
        cv::GaussianBlur(grey, grey, cv::Size(9, 9), 2.2, 0);
        cv::HoughCircles(grey, circles, cv::HOUGH_GRADIENT, 2.0, double(grey.rows / 16), 80.0, 100.0, 10, 100);
    };
    afterOneUntimed(state, once);
}

// Grey, Otsu, contours and what each detection measures of them.
enum class Measure { DarkArea, Polygon, Box };

// What the area detections weigh each outer region by, in OpenCV's own calls: the region drawn
// into a window around it, its inside (eroded once), its edge band (dilated once, less the inside)
// and the ground's ring three pixels out; the two levels are medians of masked histograms, and
// the edge band's grey is summed.
struct DarkAreaScratch
{
    cv::Mat region, near, d2, d3, inside, ring, band, hist;
};

int maskedMedian(const cv::Mat& grey, const cv::Mat& mask, cv::Mat& hist, int n)
{
    const int size[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    const int channel[] = {0};
    cv::calcHist(&grey, 1, channel, mask, hist, 1, size, ranges);
    double seen = 0;
    for (int v = 0; v < 256; ++v)
        if (2 * (seen += hist.at<float>(v)) >= n)
            return v;
    return 255;
}

double darkAreaByOpenCV(const cv::Mat& grey, const std::vector<cv::Point>& contour, DarkAreaScratch& s)
{
    if (cv::contourArea(contour, true) > 0)
        return 0;
    const cv::Rect box = cv::boundingRect(contour);
    const cv::Rect window(box.x - 4, box.y - 4, box.width + 8, box.height + 8);
    if ((window & cv::Rect(cv::Point(), grey.size())) != window)
        return 0;
    s.region = cv::Mat::zeros(window.size(), CV_8UC1);
    const std::vector<std::vector<cv::Point>> one{contour};
    cv::drawContours(s.region, one, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), INT_MAX, -window.tl());
    const cv::Mat g = grey(window);
    cv::dilate(s.region, s.near, cv::Mat());
    cv::dilate(s.region, s.d2, cv::Mat(), cv::Point(-1, -1), 2);
    cv::dilate(s.region, s.d3, cv::Mat(), cv::Point(-1, -1), 3);
    cv::erode(s.region, s.inside, cv::Mat(), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::bitwise_and(s.d3, ~s.d2, s.ring);
    cv::bitwise_and(s.near, ~s.inside, s.band);
    const int insideCount = cv::countNonZero(s.inside);
    const int dark = maskedMedian(g, s.inside, s.hist, insideCount);
    const int ground = maskedMedian(g, s.ring, s.hist, cv::countNonZero(s.ring));
    const int bandCount = cv::countNonZero(s.band);
    const double bandSum = cv::mean(g, s.band)[0] * bandCount;
    return insideCount + (double(ground) * bandCount - bandSum) / std::max(1, ground - dark);
}

template <int Mode, int Method, Measure What, int Epsilon>
void contoursReference(benchmark::State& state)
{
    cv::Mat grey, binary;
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Point> polygon;
    DarkAreaScratch scratch;
    double sink = 0;
    const auto once = [&] {
        cv::cvtColor(detectionMat(), grey, cv::COLOR_BGRA2GRAY);
        cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::findContours(binary, contours, Mode, Method);
        for (const auto& contour : contours) {
            if constexpr (What == Measure::DarkArea) {
                sink += cv::moments(contour).m00 + cv::arcLength(contour, true);
                sink += darkAreaByOpenCV(grey, contour, scratch);
            } else {
                cv::approxPolyDP(contour, polygon, Epsilon, true);
                if constexpr (What == Measure::Box)
                    sink += cv::minAreaRect(polygon).angle;
                else
                    sink += double(polygon.size());
            }
        }
    };
    afterOneUntimed(state, once);
    benchmark::DoNotOptimize(sink);
}

// The step the detections and ThresholdOSTU add to the references: pin holes filled in the
// Otsu mask (of the noise frame, and of the discs).
template <bool Discs>
void fillSmallHolesStep(benchmark::State& state)
{
    cv::Mat grey, mask, work;
    cv::cvtColor(Discs ? detectionMat() : frameMat(), grey, cv::COLOR_BGRA2GRAY);
    cv::threshold(grey, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    for (auto _ : state) {
        state.PauseTiming();
        mask.copyTo(work);
        state.ResumeTiming();
        fillSmallHoles(work);
    }
}

// Three pictures (as they are, enlarged, reduced), their outer contours and centres.
void marginReference(benchmark::State& state)
{
    cv::Mat scaled, grey, binary;
    std::vector<std::vector<cv::Point>> contours;
    double sink = 0;
    const auto once = [&] {
        for (double factor : {1.0, 1.05, 0.95}) {
            if (factor == 1.0)
                scaled = detectionMat();
            else
                cv::resize(detectionMat(), scaled, cv::Size(), factor, factor, cv::INTER_LINEAR);
            cv::cvtColor(scaled, grey, cv::COLOR_BGRA2GRAY);
            cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
            cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
            for (const auto& contour : contours)
                sink += cv::moments(contour).m10;
        }
    };
    afterOneUntimed(state, once);
    benchmark::DoNotOptimize(sink);
}

} // namespace

namespace {

using Case = std::pair<const char*, void (*)(benchmark::State&)>;
#define FILTER_CASE(...) Case{#__VA_ARGS__, __VA_ARGS__}

// Ours and the reference it is weighed against.
const std::pair<Case, Case> kPairs[] = {
    {FILTER_CASE(operateCase<ThresholdOSTU>), FILTER_CASE(otsuReference)},
    {FILTER_CASE(operateCase<Equalize>), FILTER_CASE(equalizeReference)},
    {FILTER_CASE(operateCase<AutoAdjust>), FILTER_CASE(autoAdjustReference)},
    {FILTER_CASE(operateCase<ColorEdges>), FILTER_CASE(colorEdgesReference)},
    {FILTER_CASE(previewCase<CannyEdge, 0>), FILTER_CASE(cannyReference)},
    {FILTER_CASE(previewCase<Threshold, 0>), FILTER_CASE(thresholdReference)},
    {FILTER_CASE(detectionCase<Circle>), FILTER_CASE(circleReference)},
    {FILTER_CASE(detectionCase<ShapeCircle>), FILTER_CASE(houghReference)},
    {FILTER_CASE(detectionCase<ShapeArea>),
     FILTER_CASE(contoursReference<cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, Measure::DarkArea, 0>)},
    {FILTER_CASE(detectionCase<FormArea>),
     FILTER_CASE(contoursReference<cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, Measure::DarkArea, 0>)},
    {FILTER_CASE(detectionCase<FormAreaMargin>), FILTER_CASE(marginReference)},
    {FILTER_CASE(detectionCase<FormPolyArea>),
     FILTER_CASE(contoursReference<cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, Measure::Polygon, 1>)},
    {FILTER_CASE(detectionCase<ShapePolyArea2>),
     FILTER_CASE(contoursReference<cv::RETR_LIST, cv::CHAIN_APPROX_NONE, Measure::Polygon, 3>)},
    {FILTER_CASE(detectionCase<ShapePolyArea>),
     FILTER_CASE(contoursReference<cv::RETR_LIST, cv::CHAIN_APPROX_NONE, Measure::Box, 1>)},
};

// The hole-filling step on its own, for what it adds to ThresholdOSTU and the detections.
const Case kSteps[] = {FILTER_CASE(fillSmallHolesStep<false>), FILTER_CASE(fillSmallHolesStep<true>)};

constexpr int kRounds = 5;

// Five rounds; in each, every case runs right beside its reference, ours first in one round and
// second in the next.
void registerCases()
{
    const auto add = [](const Case& c) {
        benchmark::RegisterBenchmark(c.first, c.second)->Unit(benchmark::kMillisecond)->MinTime(0.6);
    };
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& [ours, reference] : kPairs) {
            add(round % 2 ? reference : ours);
            add(round % 2 ? ours : reference);
        }
        for (const Case& step : kSteps)
            add(step);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    processingSetUserName(QStringLiteral("bench"));
    QToolButton anchor;
    g_anchor = &anchor;
    registerCases();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<std::pair<const char*, const char*>> names;
    for (const auto& [ours, reference] : kPairs)
        names.emplace_back(ours.first, reference.first);
    reporter.printPairs("ours / reference, medians of five runs each, each run beside its reference's (goal: within 1.2x)",
                        names, 32, 1.2);
    return runGoals().exitStatus();
}
