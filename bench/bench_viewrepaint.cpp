// A live camera frame as the program shows it: the underlay replaced by the new frame and the main
// view repainted over 0, 100 and 1000 items, beside a plain copy of the frame as the floor.
// Run with QT_QPA_PLATFORM=offscreen.
#include "boxitem.h"
#include "document/graphicsview.h"
#include "document/mesurescene.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

QImage frame(int w, int h, int shade)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 128));
    return image;
}

void BM_UpdateUnderlayAndRepaint(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = w * 9 / 16;
    const int items = int(state.range(1));

    MesureScene scene;
    const QImage first = frame(w, h, 0);
    scene.setUnderlayImage(&first);
    for (int i = 0; i < items; ++i) {
        const double x = (i * 37) % (w - 60);
        const double y = (i * 53) % (h - 40);
        scene.addPrimitive(new BoxItem(QRectF(x, y, 50, 30), QColor(255, 0, 0, 90)));
    }
    GraphicsView view;
    view.setScene(&scene);
    view.resize(1280, 720);
    view.show();
    QApplication::processEvents();
    view.fitScale();

    // Two frames in turn, as the camera's double buffer hands them over.
    const QImage frames[2] = {frame(w, h, 40), frame(w, h, 200)};
    int n = 0;
    for (auto _ : state) {
        scene.updateUnderlayImage(&frames[n++ & 1]);
        view.viewport()->repaint();
    }
    state.counters["items"] = items;
}

void BM_FrameCopyFloor(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = w * 9 / 16;
    const QImage source = frame(w, h, 40);
    std::vector<uchar> target(size_t(source.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(target.data(), source.constBits(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_UpdateUnderlayAndRepaint)
    ->ArgsProduct({{1920, 3840}, {0, 100, 1000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopyFloor)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
