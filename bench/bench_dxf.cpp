// Opening a DXF drawing of 100,000 entities beside a bare dxflib parse of the same text (the
// check, the expansion and the layers should cost at most twice the parse), and painting the
// overlay at 1920 x 1080 beside one prebuilt path of the same segments (at most 1.5 times).
// The drawing comes twice: a plain text made here, and one that ezdxf writes (R2000, with
// handles, owners and subclass markers), when python3-ezdxf is installed. The ratios are printed
// after the table; one over its goal fails the run.
#include "benchsupport.h"
#include "planora/drawingfield.h"
#include "planora/drawingimage.h"
#include "planora/dxf.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

namespace {

// Lines, circles and arcs on four layers, as drawing programs write them.
const QByteArray &drawing()
{
    // Built once, on the first call, and kept for the rest of the process, so the opening case and
    // the bare parse work on the same bytes.
    static const QByteArray text = [] {
        QByteArray out = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 100000; ++i) {
            const QByteArray layer = "L" + QByteArray::number(i % 4);
            // A grid of 400 columns and 250 rows, 2.5 apart; the integer division gives the row.
            // For i = 401, px and py are both 2.5, the layer is L1 and 401 % 3 = 2 makes an arc.
            // Kinds repeat every 3 and layers every 4, so each layer gets all three kinds.
            const double px = (i % 400) * 2.5, py = (i / 400) * 2.5;
            const QByteArray x = QByteArray::number(px), y = QByteArray::number(py);
            const QByteArray x2 = QByteArray::number(px + 1.5), y2 = QByteArray::number(py + 1.5);
            switch (i % 3) {
            case 0:
                out += "0\nLINE\n8\n" + layer + "\n10\n" + x + "\n20\n" + y + "\n11\n" + x2 + "\n21\n" + y2 + "\n";
                break;
            case 1:
                out += "0\nCIRCLE\n8\n" + layer + "\n10\n" + x + "\n20\n" + y + "\n40\n1\n";
                break;
            default:
                out += "0\nARC\n8\n" + layer + "\n10\n" + x + "\n20\n" + y + "\n40\n1\n50\n10\n51\n200\n";
            }
        }
        return out + "0\nENDSEC\n0\nEOF\n";
    }();
    return text;
}

// Lines, circles, arcs and bulged light polylines on four layers, 100,000 in all.
const QByteArray &ezdxfDrawing()
{
    // The script runs at most once per process. A failure is kept too, as an empty text, on which
    // both ezdxf cases skip with an error.
    static const QByteArray text = [] {
        const char *script = R"(
import sys
import ezdxf
doc = ezdxf.new("R2000")
doc.header["$INSUNITS"] = 4
for n in range(4):
    doc.layers.add(f"L{n}", color=n + 1)
msp = doc.modelspace()
for i in range(100000):
    layer = {"layer": f"L{i % 4}"}
    x, y = (i % 400) * 2.5, (i // 400) * 2.5
    kind = i % 4
    if kind == 0:
        msp.add_line((x, y), (x + 1.5, y + 1.5), dxfattribs=layer)
    elif kind == 1:
        msp.add_circle((x, y), 1, dxfattribs=layer)
    elif kind == 2:
        msp.add_arc((x, y), 1, 10, 200, dxfattribs=layer)
    else:
        msp.add_lwpolyline([(x, y, 0, 0, 0.5), (x + 1, y, 0, 0, 0), (x + 1, y + 1, 0, 0, 0)], format="xyseb", close=True, dxfattribs=layer)
doc.saveas(sys.argv[1])
)";
        // The directory goes when the lambda returns, so the file has to be read into memory
        // before that.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("drawing.dxf"));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
        // Waits up to 300,000 ms, five minutes. A Python that cannot be started also ends up here,
        // because waitForFinished then returns false.
        if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return text;
}

void openDrawing(benchmark::State &state, const QByteArray &text)
{
    // One untimed read first: a drawing that is refused, or read only in part, must not give a
    // fast and meaningless figure. The count also requires each polyline of the ezdxf drawing to
    // arrive as a single entity.
    drawingField_impl check;
    if (text.isEmpty() || !dxf::read(text, &check) || check.entities().size() != 100000) {
        state.SkipWithError(text.isEmpty() ? "no drawing (python3-ezdxf missing?)" : qPrintable(check.errorString()));
        return;
    }
    for (auto _ : state) {
        // A new field for each read, so no entities carry over from the last one; making and
        // destroying it is part of the time.
        drawingField_impl field;
        benchmark::DoNotOptimize(dxf::read(text, &field));
    }
}

void parseOnly(benchmark::State &state, const QByteArray &drawingText)
{
    if (drawingText.isEmpty()) {
        state.SkipWithError("no drawing (python3-ezdxf missing?)");
        return;
    }
    const std::string text = drawingText.toStdString();
    for (auto _ : state) {
        // The adapter's callbacks do nothing, which leaves the cost of the parser itself. The
        // stream is made anew each time because a parse uses it up, so copying the text into it is
        // timed as well.
        DL_CreationAdapter adapter;
        std::stringstream stream(text);
        DL_Dxf parser;
        benchmark::DoNotOptimize(parser.in(stream, &adapter));
    }
}

void ensureApp()
{
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does:
    // hence the statics. The platform has to be set before the constructor reads it. The
    // application is never deleted and serves both painting cases.
    static int argc = 1;
    static char name[] = "bench_dxf";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

void BM_OpenDrawing(benchmark::State &state)
{
    openDrawing(state, drawing());
}
BENCHMARK(BM_OpenDrawing)->Unit(benchmark::kMillisecond);

void BM_DxflibParseOnly(benchmark::State &state)
{
    parseOnly(state, drawing());
}
BENCHMARK(BM_DxflibParseOnly)->Unit(benchmark::kMillisecond);

void BM_OpenEzdxfDrawing(benchmark::State &state)
{
    // The first call may wait for Python, but that happens before the timed loop begins.
    openDrawing(state, ezdxfDrawing());
}
BENCHMARK(BM_OpenEzdxfDrawing)->Unit(benchmark::kMillisecond);

void BM_DxflibParseOnlyEzdxf(benchmark::State &state)
{
    parseOnly(state, ezdxfDrawing());
}
BENCHMARK(BM_DxflibParseOnlyEzdxf)->Unit(benchmark::kMillisecond);

void BM_PaintOverlay(benchmark::State &state)
{
    ensureApp();
    drawingField_impl field;
    if (!dxf::read(drawing(), &field)) {
        state.SkipWithError("the drawing is not read");
        return;
    }
    drawingImage surface(1920, 1080, 0, 0, 0.001, QImage::Format_ARGB32);
    double ox = 0, oy = 0, sw = 0, sh = 0;
    surface.setScale(field.computeScale(ox, oy, sw, sh, 1920, 1080, 10.0), int(ox), int(oy));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // The paths are built on the first paint; the other side's path is prebuilt too.
    {
        QPainter painter(&image);
        surface.setPainter(&painter);
        field.drawAllCell(&surface);
        surface.resetPainter();
    }
    for (auto _ : state) {
        // The fill and the making of the painter are timed here and in the prebuilt path's loop
        // alike.
        image.fill(Qt::white);
        QPainter painter(&image);
        surface.setPainter(&painter);
        field.drawAllCell(&surface);
        // The surface outlives the painter, so it is reset while the painter still exists.
        surface.resetPainter();
    }
}
BENCHMARK(BM_PaintOverlay)->Unit(benchmark::kMillisecond);

void BM_PaintPrebuiltPath(benchmark::State &state)
{
    ensureApp();
    drawingField_impl field;
    if (!dxf::read(drawing(), &field)) {
        state.SkipWithError("the drawing is not read");
        return;
    }
    // The same geometry as one path, drawn with the same transform and a cosmetic pen.
    drawingImage surface(1920, 1080, 0, 0, 0.001, QImage::Format_ARGB32);
    double ox = 0, oy = 0, sw = 0, sh = 0;
    const double scale = field.computeScale(ox, oy, sw, sh, 1920, 1080, 10.0);
    QPainterPath path;
    for (const drawingEntity &e : field.entities()) {
        // drawing() holds just lines, circles and arcs, so whatever is not a LINE can be drawn as
        // an arc around its centre. Other kinds of entity would need a branch of their own.
        if (e.type == QLatin1String("LINE")) {
            path.moveTo(e.points[0]);
            path.lineTo(e.points[1]);
        } else {
            // The length of u is the radius, which holds for circles and circular arcs, not for
            // ellipses.
            const double r = std::hypot(e.u.x(), e.u.y());
            const QRectF box(e.center.x() - r, e.center.y() - r, 2 * r, 2 * r);
            // Qt counts arc angles for a y axis pointing down, while the drawing's points up, so
            // both signs are turned. An arc from 10 to 200 degrees starts at -10 and spans -190.
            const double start = e.t0 * 180 / M_PI, span = (e.t1 - e.t0) * 180 / M_PI;
            // Starts a new subpath; without it arcTo would draw a line from the end of the
            // previous entity.
            path.arcMoveTo(box, -start);
            path.arcTo(box, -start, -span);
        }
    }
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QPen pen(Qt::red);
    // Keeps the line one pixel wide whatever the scale.
    pen.setCosmetic(true);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        // Points are scaled first and then moved, so the offsets stay in pixels: x lands at ox +
        // scale * x, y at oy - scale * y.
        painter.translate(int(ox), int(oy));
        painter.scale(scale, -scale);
        painter.setPen(pen);
        painter.drawPath(path);
    }
}
BENCHMARK(BM_PaintPrebuiltPath)->Unit(benchmark::kMillisecond);

// Ours first, its reference second. The strings repeat the function names that BENCHMARK
// registers, so renaming a function means changing its string too.
const std::pair<const char *, const char *> kOpenPairs[] = {
    {"BM_OpenDrawing", "BM_DxflibParseOnly"},
    {"BM_OpenEzdxfDrawing", "BM_DxflibParseOnlyEzdxf"},
};
const std::pair<const char *, const char *> kPaintPairs[] = {{"BM_PaintOverlay", "BM_PaintPrebuiltPath"}};

} // namespace

int main(int argc, char **argv)
{
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    // The ratios need the finished runs, and the exit status comes after both tables. Each limit
    // also stands in its heading, so change the two together.
    reporter.printPairs("open / dxflib parse (goal: at most 2x)", kOpenPairs, 20, 2.0);
    reporter.printPairs("overlay paint / prebuilt path (goal: at most 1.5x)", kPaintPairs, 20, 1.5);
    return runGoals().exitStatus();
}
