// The analysis functions on a 20-megapixel texture beside the bare OpenCV calls each one makes,
// same frame, same run. Goal: each within 1.2x of its reference. The references allocate their
// matrices in each iteration, as every call of ours must.
//
// Each case runs five times (three for the two slow ones), in a random order among the other cases'
// runs, and the ratios stand on the medians: a case and its reference meet the same moments of the
// machine and the same state of the heap. The cases of a second or less call once untimed first.
// Mean-shift filtering takes minutes on the whole frame, so it runs on a quarter of it.
#include "benchframe.h"
#include "benchsupport.h"
#include "detections/matching.h"
#include "detections/segmentation.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <utility>

namespace {

// Built on the first call and kept for the whole run, so the cases share one picture and its
// construction is paid for once.
const QImage& frame()
{
    // Smooth texture: a coarse random field scaled up.
    static const QImage image = discsFrame([](cv::Mat& m) {
        // The fixed seed gives the same texture in every run. The matrix m must already have four
        // 8-bit channels: resize then fills its memory in place, where another type would make it
        // allocate a new matrix.
        cv::Mat noise(m.rows / 8, m.cols / 8, CV_8UC4);
        cv::RNG(1).fill(noise, cv::RNG::UNIFORM, 0, 256);
        cv::resize(noise, m, m.size(), 0, 0, cv::INTER_CUBIC);
    });
    return image;
}

cv::Mat frameMat() { return matView(frame()); }

// The top left quarter of the frame, for mean-shift filtering.
const QImage& quarterFrame()
{
    static const QImage image = frame().copy(0, 0, frame().width() / 2, frame().height() / 2);
    return image;
}

// templateReference() has the same rectangle written out as numbers; change both together, or the
// two search for different templates.
const QRect templateRect(2000, 1500, 200, 200);

void templateFinder(benchmark::State& state)
{
    QImage image = frame();
    const QImage templ = frame().copy(templateRect);
    qsizetype count = 0;
    const auto once = [&] {
        // A fresh list for each call, so matches do not add up over the untimed and the timed
        // runs.
        QList<QRectF> found;
        TemplateFinder(image, templ, found, 0.9);
        count = found.size();
    };
    afterOneUntimed(state, once);
    state.counters["found"] = double(count);
}

void templateReference(benchmark::State& state)
{
    const auto once = [] {
        cv::Mat grey, tpl, scores;
        cv::cvtColor(frameMat(), grey, cv::COLOR_BGRA2GRAY);
        cv::cvtColor(frameMat()(cv::Rect(2000, 1500, 200, 200)), tpl, cv::COLOR_BGRA2GRAY);
        cv::matchTemplate(grey, tpl, scores, cv::TM_CCOEFF_NORMED);
        // Scores up to 0.8 become 0, which gives the flood fill below a border to stop at.
        cv::threshold(scores, scores, 0.8, 1.0, cv::THRESH_TOZERO);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        // Erases the peak just found, so that the next search finds another one. A neighbour joins
        // when it is at most 0.1 lower than a pixel already taken: from 0.97 the fill reaches 0.90
        // and then 0.82, but not the zeros around them.
        cv::floodFill(scores, at, cv::Scalar(0), nullptr, cv::Scalar(0.1), cv::Scalar(1.0), 4);
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
    };
    afterOneUntimed(state, once);
}

// The reference draws only the first two points of each stroke, so a stroke needs exactly two for
// both sides to do the same work. The strokes lie apart and give three separate markers.
const QList<QList<QPointF>> strokes{{QPointF(500, 500), QPointF(900, 700)},
                                    {QPointF(4000, 2500), QPointF(4500, 2600)},
                                    {QPointF(2600, 1800), QPointF(2700, 1800)}};

void waterShed(benchmark::State& state)
{
    const bool paint = state.range(0) != 0;
    // Deep copies, made before timing: a write into an image that still shared the frame's pixels
    // would copy the whole frame inside the measured call.
    QImage image = frame().copy(), image2 = frame().copy();
    QList<QPointF> objects, points;
    QList<QColor> colours;
    QList<_mesuresObjet> measured;
    QMap<QString, double> values;
    int regions = 0;
    const auto once = [&] {
        benchmark::DoNotOptimize(WaterShed(image, image2, strokes, objects, points, colours, measured, values,
                                           regions, 5, 0.5, false, paint));
    };
    afterOneUntimed(state, once);
}

void waterShedReference(benchmark::State& state)
{
    const bool paint = state.range(0) != 0;
    const auto once = [paint] {
        cv::Mat bgr, grey, greyBgr;
        cv::cvtColor(frameMat(), bgr, cv::COLOR_BGRA2BGR);
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        // Back to three channels, because addWeighted() needs both pictures of the same type.
        cv::cvtColor(grey, greyBgr, cv::COLOR_GRAY2BGR);
        // The grey matrix is reused as the stroke mask. This must come after greyBgr is made,
        // which keeps the grey picture for the blend.
        grey.setTo(0);
        for (const auto& s : strokes)
            cv::line(grey, cv::Point(s[0].toPoint().x(), s[0].toPoint().y()),
                     cv::Point(s[1].toPoint().x(), s[1].toPoint().y()), 255, 5, cv::LINE_8);
        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(grey, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
        cv::Mat markers = cv::Mat::zeros(bgr.size(), CV_32S);
        int n = 0;
        // Walks the outer contours by the "next" entry of the hierarchy, which is -1 after the
        // last, and labels them 1, 2, 3. Starting at 0 without a test relies on the strokes giving
        // at least one contour.
        for (int i = 0; i >= 0; i = hierarchy[size_t(i)][0])
            cv::drawContours(markers, contours, i, cv::Scalar(++n), cv::FILLED, cv::LINE_8, hierarchy, INT_MAX);
        // Needs 32-bit integer markers, where 0 means a pixel still to be assigned. The regions
        // grow from the labels, and the borders between them become -1.
        cv::watershed(bgr, markers);
        if (paint) {
            cv::addWeighted(bgr, 0.5, greyBgr, 0.5, 0, bgr);
        } else {
            cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
            cv::findContours(grey, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        }
    };
    afterOneUntimed(state, once);
}

void pyrMeanSeg(benchmark::State& state)
{
    QImage image = quarterFrame().copy();
    for (auto _ : state)
        benchmark::DoNotOptimize(PyrMeanSeg(image, 20, 40, 1));
}

void pyrMeanSegReference(benchmark::State& state)
{
    for (auto _ : state) {
        cv::Mat bgr, out;
        cv::cvtColor(matView(quarterFrame()), bgr, cv::COLOR_BGRA2BGR);
        // Spatial radius 20, colour radius 40 and one pyramid level, the same numbers that
        // pyrMeanSeg() passes. Each level stops after 5 iterations or once the shift is below 1.
        cv::pyrMeanShiftFiltering(bgr, out, 20, 40, 1,
                                  cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 5, 1.0));
    }
}

void meansShed(benchmark::State& state)
{
    QImage image = frame().copy(), image2 = frame().copy();
    QList<QPointF> p1, p2;
    QList<QColor> colours;
    for (auto _ : state) {
        // k-means draws its starting centres from OpenCV's global generator. Setting its state
        // before every call, to the value the reference uses, keeps the two comparable; otherwise
        // a lucky start could change the number of iterations.
        cv::theRNG().state = 0x12345678;
        benchmark::DoNotOptimize(MeansShed(image, image2, {}, p1, p2, colours, 4, 1, 0));
    }
}

void meansShedReference(benchmark::State& state)
{
    for (auto _ : state) {
        cv::Mat bgr, samples, labels, centres;
        cv::theRNG().state = 0x12345678;
        cv::cvtColor(frameMat(), bgr, cv::COLOR_BGRA2BGR);
        // Same sample order as ours (column-major), so both runs take the same iterations.
        cv::Mat columns = bgr.t();
        // One row per pixel with three float columns, as kmeans() expects. After the transpose,
        // the pixel at x = 0, y = 1 is sample 1, and the one at x = 1, y = 0 comes a full picture
        // height after the first.
        columns.reshape(1, bgr.rows * bgr.cols).convertTo(samples, CV_32F);
        cv::kmeans(samples, 4, labels, cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 10000, 0.0001),
                   1, cv::KMEANS_PP_CENTERS, centres);
    }
}

// Both Voronoi cases call this, and the fixed seed gives them the same sites. The coordinates stay
// below 5471 and 3647; Subdiv2D throws on a point outside its rectangle, so the frame must be at
// least that large.
std::vector<cv::Point2f> fiftySites()
{
    std::vector<cv::Point2f> sites;
    cv::RNG rng(5);
    for (int i = 0; i < 50; ++i)
        sites.emplace_back(rng.uniform(0.F, 5471.F), rng.uniform(0.F, 3647.F));
    return sites;
}

void delaunayVoronoy(benchmark::State& state)
{
    QImage image = frame();
    QRectF rect(0, 0, image.width(), image.height());
    QList<QPointF> given;
    for (const cv::Point2f& p : fiftySites())
        given << QPointF(p.x, p.y);
    const auto once = [&] {
        // The sites start from the same fifty in each call, so whatever a call leaves in the list
        // does not reach the next.
        QList<QPointF> triangles, sites = given;
        QList<QColor> colours;
        benchmark::DoNotOptimize(DelaunayVoronoy(image, rect, {}, triangles, sites, colours, 0.5));
    };
    afterOneUntimed(state, once);
}

void delaunayVoronoyReference(benchmark::State& state)
{
    const std::vector<cv::Point2f> sites = fiftySites();
    const auto once = [&sites] {
        cv::Mat bgr, blended;
        cv::cvtColor(frameMat(), bgr, cv::COLOR_BGRA2BGR);
        cv::Subdiv2D subdiv(cv::Rect(0, 0, bgr.cols, bgr.rows));
        subdiv.insert(sites);
        std::vector<cv::Vec6f> triangles;
        subdiv.getTriangleList(triangles);
        std::vector<std::vector<cv::Point2f>> facets;
        std::vector<cv::Point2f> centres;
        // An empty index list asks for the facets of all sites.
        subdiv.getVoronoiFacetList({}, facets, centres);
        cv::Mat painted = cv::Mat::zeros(bgr.size(), CV_8UC3);
        for (const auto& f : facets) {
            // The corners are rounded to whole pixels, because the drawing calls take integer
            // points. Voronoi cells are convex, which fillConvexPoly() relies on.
            std::vector<cv::Point> poly(f.begin(), f.end());
            cv::fillConvexPoly(painted, poly, cv::Scalar(10, 20, 30), cv::LINE_8);
            cv::polylines(painted, std::vector<std::vector<cv::Point>>{poly}, true, cv::Scalar(), 1, cv::LINE_AA);
        }
        cv::addWeighted(bgr, 0.5, painted, 0.5, 0, blended);
        // The result leaves as an RGB888 image.
        benchmark::DoNotOptimize(QImage(blended.data, blended.cols, blended.rows, qsizetype(blended.step[0]),
                                        QImage::Format_RGB888).rgbSwapped());
    };
    afterOneUntimed(state, once);
}

// Ours and the reference it is weighed against, by their benchmark names.
const std::pair<const char*, const char*> kPairs[] = {
    {"templateFinder", "templateReference"},
    {"waterShed/1", "waterShedReference/1"},
    {"waterShed/0", "waterShedReference/0"},
    {"pyrMeanSeg", "pyrMeanSegReference"},
    {"meansShed", "meansShedReference"},
    {"delaunayVoronoy", "delaunayVoronoyReference"},
};

} // namespace

// A fixed iteration count keeps the library from making extra calls to find one of its own. The
// macro ends without a semicolon so that ->Arg() can follow it.
#define ANALYSIS_CASE(name, iterations, repetitions)                                                          \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(repetitions)

ANALYSIS_CASE(templateFinder, 1, 5);
ANALYSIS_CASE(templateReference, 1, 5);
// The argument chooses painting (1) or not (0) and becomes part of the name, giving the
// waterShed/1 and waterShed/0 that kPairs lists.
ANALYSIS_CASE(waterShed, 1, 5)->Arg(1)->Arg(0);
ANALYSIS_CASE(waterShedReference, 1, 5)->Arg(1)->Arg(0);
ANALYSIS_CASE(pyrMeanSeg, 1, 3);
ANALYSIS_CASE(pyrMeanSegReference, 1, 3);
ANALYSIS_CASE(meansShed, 1, 3);
ANALYSIS_CASE(meansShedReference, 1, 3);
// Three iterations in each of five repetitions make 15 timed calls; the time reported for a
// repetition is the mean of its three.
ANALYSIS_CASE(delaunayVoronoy, 3, 5);
ANALYSIS_CASE(delaunayVoronoyReference, 3, 5);

int main(int argc, char** argv)
{
    // Must be set before the application object, which loads its platform plugin on construction.
    // With the offscreen plugin no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<char*> arguments = interleavedArguments(argc, argv);
    // Initialize() takes out the arguments it understands and lowers the count, so it gets a count
    // and an array of its own to change.
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printPairs("ours / reference, medians of the runs (goal: within 1.2x)", kPairs, 18, 1.2);
    return runGoals().exitStatus();
}
