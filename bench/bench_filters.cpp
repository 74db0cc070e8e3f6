// The filters on a 20-megapixel frame beside the bare OpenCV calls each one wraps, same frame,
// same run. Goal: each within 1.2x of its reference.
#include "commongui.h"
#include "filterprocessings.h"
#include "processingfactory.h"
#include "processingparams.h"
#include "settingsfilters.h"

#include <QApplication>
#include <QSlider>
#include <QToolButton>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <type_traits>

namespace {

// The panel stays with its first anchor for the whole process, so every case shares one.
QToolButton* g_anchor = nullptr;

const QImage& frame()
{
    static const QImage image = [] {
        QImage f(5472, 3648, QImage::Format_RGB32);
        cv::Mat m(f.height(), f.width(), CV_8UC4, f.bits(), size_t(f.bytesPerLine()));
        cv::RNG(1).fill(m, cv::RNG::NORMAL, cv::Scalar(90, 120, 150, 255), cv::Scalar(40, 40, 40, 1));
        for (int i = 0; i < 40; ++i)
            cv::circle(m, {100 + 130 * i, 1800}, 60 + i, {230, 210, 190, 255}, cv::FILLED);
        return f;
    }();
    return image;
}

cv::Mat frameMat()
{
    const QImage& f = frame();
    return cv::Mat(f.height(), f.width(), CV_8UC4, const_cast<uchar*>(f.constBits()), size_t(f.bytesPerLine()));
}

template <typename Filter>
void operateCase(benchmark::State& state)
{
    Filter filter;
    QImage image8(frame().size(), QImage::Format_Indexed8);
    QList<QColor> colours;
    QList<QPointF> sizes, points;
    QList<_mesuresObjet> mesures;
    QMap<QString, double> values;
    QImage image = frame().copy();
    for (auto _ : state) {
        if constexpr (std::is_same_v<Filter, ColorEdges>) {  // it writes its input
            state.PauseTiming();
            image = frame().copy();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(filter.Operate(image, image8, colours, sizes, points, mesures, values, nullptr));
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
    std::vector<cv::Mat> planes;
    cv::Mat gx, gy, mag;
    for (auto _ : state) {
        cv::split(frameMat(), planes);
        for (int c = 0; c < 3; ++c) {
            cv::Sobel(planes[c], gx, CV_32F, 1, 0, 3);
            cv::Sobel(planes[c], gy, CV_32F, 0, 1, 3);
            cv::magnitude(gx, gy, mag);
            mag.convertTo(planes[c], CV_8U, -1.0, 255.0);
        }
        cv::merge(planes, mag);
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

} // namespace

BENCHMARK(operateCase<ThresholdOSTU>)->Unit(benchmark::kMillisecond);
BENCHMARK(otsuReference)->Unit(benchmark::kMillisecond);
BENCHMARK(operateCase<Equalize>)->Unit(benchmark::kMillisecond);
BENCHMARK(equalizeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(operateCase<AutoAdjust>)->Unit(benchmark::kMillisecond);
BENCHMARK(autoAdjustReference)->Unit(benchmark::kMillisecond);
BENCHMARK(operateCase<ColorEdges>)->Unit(benchmark::kMillisecond);
BENCHMARK(colorEdgesReference)->Unit(benchmark::kMillisecond);
BENCHMARK(previewCase<CannyEdge, 0>)->Unit(benchmark::kMillisecond);
BENCHMARK(cannyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(previewCase<Threshold, 0>)->Unit(benchmark::kMillisecond);
BENCHMARK(thresholdReference)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    processingSetUserName(QStringLiteral("bench"));
    QToolButton anchor;
    g_anchor = &anchor;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
