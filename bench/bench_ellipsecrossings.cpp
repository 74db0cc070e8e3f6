// Crossings of two ellipses: the multi-start search in its worst cases (no crossing at all, so
// every start runs to the end) and two identical ellipses, beside OpenCV's intersection of the
// two ellipses' polygons. A measure must not stall the window: the search should stay well under
// 50 ms per call.
#include "geometry/ellipseequations.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QList>
#include <QRectF>

namespace {

struct Pair
{
    QRectF a, b;
};

const Pair kPairs[] = {
    {QRectF(0, 0, 100, 50), QRectF(10, 60, 80, 40)},       // one above the other: no crossing
    {QRectF(0, 0, 100, 60), QRectF(2, 2, 96, 56)},         // nested, nearly touching: no crossing
    {QRectF(990, 1010, 64, 22), QRectF(990, 1010, 64, 22)}, // identical
    {QRectF(1000, 1000, 60, 30), QRectF(1010, 990, 30, 60)}, // four crossings, far from the origin
    {QRectF(0, 0, 20, 10), QRectF(0, 0, 20, 10 + 1e-9)}     // the same in single precision: flat difference
};

void ellipseIntersectionCase(benchmark::State &state)
{
    const Pair &p = kPairs[state.range(0)];
    for (auto _ : state) {
        QList<QPointF> out;
        geo::ellipseIntersection(p.a, p.b, out);
        benchmark::DoNotOptimize(out);
    }
}

std::vector<cv::Point2f> polygon(const QRectF &r)
{
    std::vector<cv::Point2d> d;
    cv::ellipse2Poly(cv::Point2d(r.center().x(), r.center().y()), cv::Size2d(r.width() / 2, r.height() / 2), 0, 0,
                     360, 1, d);
    return std::vector<cv::Point2f>(d.begin(), d.end());
}

// Reference: OpenCV intersects the two ellipses as convex polygons of one-degree chords.
void openCvPolygonsCase(benchmark::State &state)
{
    const Pair &p = kPairs[state.range(0)];
    for (auto _ : state) {
        const std::vector<cv::Point2f> a = polygon(p.a), b = polygon(p.b);
        std::vector<cv::Point2f> common;
        benchmark::DoNotOptimize(cv::intersectConvexConvex(a, b, common));
        benchmark::DoNotOptimize(common);
    }
}

} // namespace

BENCHMARK(ellipseIntersectionCase)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(openCvPolygonsCase)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
