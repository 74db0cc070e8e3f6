// The magnifier's repaint over a 1080p and a 4K underlay, beside the bare work it cannot avoid in
// the same run: the same source rectangle copied out of the underlay pixmap and scaled smoothly to
// the window. The ratios magnifier / reference are printed at the end (goal: within 1.3x).
// Run with QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"
#include "testscene.h"
#include "tooldriver.h"
#include "annotations/videoitem.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A scene whose underlay is a pixmap, as the program's scene keeps it.
class PixmapScene : public TestScene
{
public:
    QPixmap underlay;
    QPixmap getUnderlayPixmap() override { return underlay; }
    QImage getUnderlayImage() override { return underlay.toImage(); }
    QPointF getUnderlayOffset() override { return QPointF(0, 0); }
};

QPixmap frame(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    return QPixmap::fromImage(image);
}

struct Setup
{
    PixmapScene scene;
    std::unique_ptr<VideoItem> item;
    QImage target;

    Setup(int width, int height, int side)
    {
        scene.underlay = frame(width, height);
        const QPointF corner(width / 2 - side / 2, height / 2 - side / 2);
        item.reset(qobject_cast<VideoItem*>(
            tooldriver::draw(scene, QStringLiteral("VideoItem"), {corner, corner + QPointF(side, side)})));
        target = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    }
    ~Setup()
    {
        if (item)
            scene.removeItem(item.get());
    }
};

void BM_MagnifierPaint(benchmark::State& state)
{
    Setup s(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    QStyleOptionGraphicsItem option;
    for (auto _ : state) {
        QPainter painter(&s.target);
        painter.translate(-s.item->window().topLeft());
        s.item->paint(&painter, &option, nullptr);
        painter.end();
        benchmark::DoNotOptimize(s.target.constBits());
    }
}

void BM_CopyAndScale(benchmark::State& state)
{
    Setup s(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    const QRect source = s.item->sourceRect(QPointF(0, 0)).toRect();
    const QSize size = s.item->window().size().toSize();
    for (auto _ : state) {
        const QPixmap scaled
            = s.scene.underlay.copy(source).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.cacheKey());
    }
}

} // namespace

// Each case five times, ours and the reference's repetitions in a random order among all the
// others, so that both meet the same moments of the machine; the ratio is of the medians.
void registerCases()
{
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (const int side : {300, 800})
            for (const auto& [name, fn] : {std::pair{"BM_MagnifierPaint", &BM_MagnifierPaint},
                                           std::pair{"BM_CopyAndScale", &BM_CopyAndScale}})
                benchmark::RegisterBenchmark(name, fn)
                    ->ArgNames({"w", "h", "side"})
                    ->Args({w, h, side})
                    ->Repetitions(5)
                    ->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    registerCases();
    std::vector<char*> arguments = interleavedArguments(argc, argv);
    int count = int(arguments.size());
    RatioReporter reporter;
    runWithEventLoop<QApplication>(count, arguments.data(), &reporter);
    reporter.printRatios("magnifier paint / copy and smooth scale (goal: within 1.3x)", "BM_MagnifierPaint",
                         "BM_CopyAndScale", {"w:1920/h:1080", "w:3840/h:2160"}, {"side:300", "side:800"}, 9, 1.3);
    return runGoals().exitStatus();
}
