// A camera frame replacing the scene's underlay and the view repainted with 0, 100 or 1000 line
// items over it, per frame, beside a plain copy of the frame's bytes as the floor.
// Run with QT_QPA_PLATFORM=offscreen.
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "tooldriver.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

QImage frame(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 40) % 360, 120, 200));
    return image;
}

struct Stage
{
    MesureScene scene;
    QGraphicsView view;
    PaintCounter counter;
    // The camera's two buffers: one is filled while the other is shown.
    std::array<QImage, 2> frames;

    Stage(int width, int height, int items)
    {
        frames = {frame(width, height, 0), frame(width, height, 1)};
        scene.setUnderlayImage(&frames[0]);
        QRandomGenerator random(7);
        for (int i = 0; i < items; ++i) {
            const QPointF a(random.bounded(width - 200) + 100, random.bounded(height - 200) + 100);
            const QPointF b = a + QPointF(random.bounded(180) - 90, random.bounded(180) - 90);
            AbstractBaseItem* line = tooldriver::draw(scene, QStringLiteral("LineItem"), {a, b});
            if (!line)
                continue;
            scene.addPrimitive(line);
            scene.fixUpPrimitive(line);
        }
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(width, height);
        view.show();
        view.viewport()->installEventFilter(&counter);
        QCoreApplication::processEvents();
    }

    // What the camera does to its free buffer: new pixels written over the old ones.
    QImage& fill(int index)
    {
        QImage& image = frames[size_t(index % 2)];
        uchar* bits = image.bits();
        std::memset(bits, index & 0xff, size_t(image.bytesPerLine()));
        return image;
    }
};

void BM_UpdateUnderlayAndRepaint(benchmark::State& state)
{
    Stage stage(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    stage.counter.paints = 0;
    int index = 1;
    for (auto _ : state) {
        QImage& image = stage.fill(index++);
        stage.scene.updateUnderlayImage(&image);
        // The scene's update is queued; the view paints on the next pass of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    state.counters["paints/frame"] =
        benchmark::Counter(double(stage.counter.paints) / double(state.iterations()));
    state.counters["items"] = double(stage.scene.itemsLayer()->childItems().size());
}

void BM_UpdateUnderlayOnly(benchmark::State& state)
{
    Stage stage(int(state.range(0)), int(state.range(1)), 0);
    int index = 1;
    for (auto _ : state) {
        QImage& image = stage.fill(index++);
        stage.scene.updateUnderlayImage(&image);
    }
    QCoreApplication::processEvents();
}

// The floor: one copy of the frame's bytes.
void BM_MemcpyFrame(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
    std::vector<unsigned char> source(bytes, 0x5a);
    std::vector<unsigned char> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace

BENCHMARK(BM_UpdateUnderlayAndRepaint)
    ->ArgNames({"w", "h", "items"})
    ->ArgsProduct({{1920}, {1080}, {0, 100, 1000}})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 100})
    ->Args({3840, 2160, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateUnderlayOnly)->ArgNames({"w", "h"})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFrame)->ArgNames({"w", "h"})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
