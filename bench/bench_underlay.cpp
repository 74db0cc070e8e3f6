// A camera frame replacing the scene's underlay and the program's view repainted with 0, 100 or
// 1000 line items over it, per frame, beside the plain reference in the same run: the frame
// copied into a pixmap and painted by a plain widget of the same size with the same lines, no
// scene. Each frame is timed until its paint has happened. A plain copy of the frame's bytes is
// the floor. The ratios scene / reference are printed at the end.
// Run with QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "views/graphicsview.h"
#include "tooldriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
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

std::vector<QLineF> randomLines(int width, int height, int count)
{
    std::vector<QLineF> lines;
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        const QPointF a(random.bounded(width - 200) + 100, random.bounded(height - 200) + 100);
        const QPointF b = a + QPointF(random.bounded(180) - 90, random.bounded(180) - 90);
        lines.emplace_back(a, b);
    }
    return lines;
}

// The camera's two buffers: one is filled while the other is shown.
struct Frames
{
    std::array<QImage, 2> images;

    Frames(int width, int height) : images{frame(width, height, 0), frame(width, height, 1)} {}

    // What the camera does to its free buffer: new pixels written over the old ones.
    QImage& fill(int index)
    {
        QImage& image = images[size_t(index % 2)];
        std::memset(image.bits(), index & 0xff, size_t(image.bytesPerLine()));
        return image;
    }
};

// Runs the event loop until the widget's paint counter moves on; false when no paint came.
bool waitForPaint(const PaintCounter& counter)
{
    const int before = counter.paints;
    QElapsedTimer timer;
    timer.start();
    while (counter.paints == before) {
        QCoreApplication::processEvents();
        if (timer.elapsed() > 2000)
            return false;
    }
    return true;
}

void showPlain(QWidget& widget, int width, int height)
{
    widget.resize(width, height);
    widget.show();
    QCoreApplication::processEvents();
}

struct SceneStage
{
    MesureScene scene;
    GraphicsView view;
    PaintCounter counter;
    Frames frames;
    int items = 0;

    SceneStage(int width, int height, int lineCount)
        : frames(width, height)
    {
        scene.setUnderlayImage(&frames.images[0]);
        for (const QLineF& l : randomLines(width, height, lineCount)) {
            AbstractBaseItem* line = tooldriver::draw(scene, QStringLiteral("LineItem"), {l.p1(), l.p2()});
            if (!line)
                continue;
            scene.addPrimitive(line);
            scene.fixUpPrimitive(line);
        }
        items = int(scene.itemsLayer()->childItems().size());
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.viewport()->installEventFilter(&counter);
        showPlain(view, width, height);
        view.resetScale();
        QCoreApplication::processEvents();
    }
};

// The reference: the frame made a pixmap and painted with the lines by a plain widget.
class PlainCanvas : public QWidget
{
public:
    std::vector<QLineF> lines;
    QPen pen;

    void setFrame(const QImage& image)
    {
        m_pixmap = QPixmap::fromImage(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_pixmap);
        painter.setPen(pen);
        for (const QLineF& line : lines)
            painter.drawLine(line);
    }

private:
    QPixmap m_pixmap;
};

void BM_SceneFrame(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    SceneStage stage(width, height, int(state.range(2)));
    int index = 1;
    for (auto _ : state) {
        stage.scene.updateUnderlayImage(&stage.frames.fill(index++));
        if (!waitForPaint(stage.counter)) {
            state.SkipWithError("no repaint");
            break;
        }
    }
    state.counters["items"] = stage.items;
}

void BM_PlainFrame(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    Frames frames(width, height);
    PlainCanvas canvas;
    PaintCounter counter;
    canvas.lines = randomLines(width, height, int(state.range(2)));
    canvas.pen = QPen(Qt::red, 1);
    canvas.installEventFilter(&counter);
    canvas.setFrame(frames.images[0]);
    showPlain(canvas, width, height);
    int index = 1;
    for (auto _ : state) {
        canvas.setFrame(frames.fill(index++));
        if (!waitForPaint(counter)) {
            state.SkipWithError("no repaint");
            break;
        }
    }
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

BENCHMARK(BM_SceneFrame)
    ->ArgNames({"w", "h", "lines"})
    ->ArgsProduct({{1920}, {1080}, {0, 100, 1000}})
    ->ArgsProduct({{3840}, {2160}, {0, 100, 1000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrame)
    ->ArgNames({"w", "h", "lines"})
    ->ArgsProduct({{1920}, {1080}, {0, 100, 1000}})
    ->ArgsProduct({{3840}, {2160}, {0, 100, 1000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFrame)->ArgNames({"w", "h"})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RatioReporter reporter;
    runWithEventLoop<QApplication>(argc, argv, &reporter);
    reporter.printRatios("scene / plain reference (goal at 100 lines: within 3x)", "BM_SceneFrame", "BM_PlainFrame",
                         {"w:1920/h:1080", "w:3840/h:2160"}, {"lines:0", "lines:100", "lines:1000"}, 10, 3.0,
                         "lines:100");
    return runGoals().exitStatus();
}
