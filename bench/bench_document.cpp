// Opening and saving a document with a large photo-like underlay (12 MP) and 2,000 items, beside
// PNG encoding and decoding of the same picture in memory (the underlay's own cost) in the same run;
// and the file dialog's preview of a 24 MP JPEG beside a full decode and scale of the same file.
// Run with QT_QPA_PLATFORM=offscreen; the summary at the end gives the ratios and the peak memory
// an open adds (goals: open and save at most 1.5x the PNG work, at most 4x the raw picture bytes;
// preview at least 3x faster; a save at most 3x the open of the same document, its underlay at most
// 15 % larger than the general PNG writer's at its default effort). Damaged documents of a few
// megabytes are refused in under a second: nesting 100,000 and 400,000 levels deep (which the DOM
// alone takes minutes to build), beside a plain stream read of the same bytes. A row that misses
// its goal fails the run.
#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "benchsupport.h"
#include "fakescenehost.h"
#include "mainscene.h"
#include "scene/fileparser.h"
#include "scene/globalcalibration.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "scene/plainpng.h"
#include "views/previewfiledialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QHashSeed>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

QString scratch;
QImage photo;
QByteArray photoPng;
std::map<std::string, double> seconds;
qint64 openPeakBytes = 0;

QString file(const char* name)
{
    return scratch + QLatin1Char('/') + QLatin1String(name);
}

// Smooth shades with fine noise, like a camera picture: PNG compresses it little.
QImage photoLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(3);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(8));
            line[x] = qRgb((x / 16 + n) & 255, (y / 12 + n) & 255, ((x + y) / 28 + n) & 255);
        }
    }
    return image;
}

void populate(MesureScene& scene)
{
    const char* names[] = {"LineItem", "CircleItem", "PointItem", "CirclePItem"};
    for (int i = 0; i < 2000; ++i) {
        _AUTOPOINTPARAMS r;
        r.size = _AUTOPOINTPARAMS::FilledSize;
        r.point = QPointF(50 + (i * 37) % 3900, 50 + (i * 53) % 2900);
        r.radius1 = 5 + i % 40;
        r.points = {r.point, r.point + QPointF(30 + i % 70, 20)};
        AbstractBaseItem* item = sceneToolCreate(QString::fromLatin1(names[i % 4]), nullptr, nextItemId(), &r);
        item->computeMesures(nullptr);
        scene.addPrimitive(item);
    }
}

template<typename F>
void timed(benchmark::State& state, const std::string& name, F work)
{
    seconds[name] = manualTimes(state, work);
}

void saveDocument(benchmark::State& state)
{
    FakeSceneHost host;
    MainScene scene(&host);
    scene.setUnderlayImage(&photo);
    populate(scene);
    timed(state, "save", [&] {
        if (!FileParser().saveDocument(file("doc.cvn"), &scene))
            state.SkipWithError("save failed");
    });
}

void openDocument(benchmark::State& state)
{
    FakeSceneHost host;
    double total = 0;
    for (auto _ : state) {
        auto scene = std::make_unique<MainScene>(&host);
        // Peak memory of the open alone.
        const qint64 before = restartPeakMemory();
        // Only the open is timed: making and deleting the scene are not part of it.
        const auto start = Clock::now();
        if (!FileParser().loadDocument(file("doc.cvn"), scene.get()))
            state.SkipWithError("open failed");
        total += iterationTimeSince(state, start);
        openPeakBytes = std::max(openPeakBytes, (statusKilobytes("VmHWM:") - before) * 1024);
        scene.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    seconds["open"] = total / double(state.iterations());
}

// The check alone: parse, root, scene and the underlay decoded, no scene touched.
void checkDocument(benchmark::State& state)
{
    timed(state, "check", [&] {
        FileParser parser;
        if (!parser.checkDocument(file("doc.cvn")))
            state.SkipWithError("check failed");
    });
}

void pngEncode(benchmark::State& state)
{
    timed(state, "png encode", [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        benchmark::DoNotOptimize(bytes.data());
    });
}

void pngDecode(benchmark::State& state)
{
    timed(state, "png decode", [&] {
        QImage image = QImage::fromData(photoPng, "PNG");
        benchmark::DoNotOptimize(image.constBits());
    });
}

void previewJpeg(benchmark::State& state)
{
    PreviewFileDialog dialog(nullptr, QStringLiteral("Select file"), scratch, QString());
    timed(state, "preview 24 MP", [&] {
        QMetaObject::invokeMethod(&dialog, "OnCurrentChanged", Q_ARG(QString, file("photo24.jpg")));
        if (dialog.previewLabel()->pixmap().isNull())
            state.SkipWithError("no preview");
    });
}

void fullDecodeAndScale(benchmark::State& state)
{
    timed(state, "full decode + scale 24 MP", [&] {
        QImage image(file("photo24.jpg"));
        QPixmap shown = QPixmap::fromImage(image.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        benchmark::DoNotOptimize(shown.cacheKey());
    });
}

// Elements nested `levels` deep inside the items of an otherwise plain document.
QByteArray nestedDocument(int levels)
{
    return QByteArray("<QuantivueData version=\"0.1\"><scene rect=\"0x0 10x10\"><items>")
        + QByteArray("<g>").repeated(levels) + QByteArray("</g>").repeated(levels) + "</items></scene></QuantivueData>";
}

void refuseNested(benchmark::State& state, int levels)
{
    const QString path = file("nested.cvn");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(nestedDocument(levels)) <= 0)
        state.SkipWithError("not written");
    out.close();
    timed(state, "refuse nested " + std::to_string(levels), [&] {
        FileParser parser;
        if (parser.checkDocument(path))
            state.SkipWithError("a nested document was accepted");
    });
}

void streamNested(benchmark::State& state, int levels)
{
    const QByteArray bytes = nestedDocument(levels);
    timed(state, "stream nested " + std::to_string(levels), [&] {
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd())
            reader.readNext();
        benchmark::DoNotOptimize(reader.tokenType());
    });
}

} // namespace

int main(int argc, char** argv)
{
    QHashSeed::setDeterministicGlobalSeed();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // As the program sets it: a 24 MP picture passes.
    QImageReader::setAllocationLimit(1024);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    scratch = dir.path();
    createGlobalCalibration();
    photo = photoLike(4000, 3000);
    {
        QBuffer buffer(&photoPng);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
    }
    if (!photoLike(6000, 4000).save(file("photo24.jpg"), "JPEG", 90))
        std::fprintf(stderr, "the 24 MP JPEG was not written\n");

    using benchmark::RegisterBenchmark;
    auto manual = [](benchmark::internal::Benchmark* b, int n) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n);
    };
    manual(RegisterBenchmark("document/save", saveDocument), 3);
    manual(RegisterBenchmark("document/open", openDocument), 3);
    manual(RegisterBenchmark("document/check only", checkDocument), 3);
    manual(RegisterBenchmark("reference/png encode", pngEncode), 3);
    manual(RegisterBenchmark("reference/png decode", pngDecode), 3);
    for (int levels : {100000, 400000}) {
        manual(RegisterBenchmark(("nested/refused " + std::to_string(levels)).c_str(), refuseNested, levels), 3);
        manual(RegisterBenchmark(("nested/stream read " + std::to_string(levels)).c_str(), streamNested, levels), 3);
    }
    manual(RegisterBenchmark("preview/ours", previewJpeg), 5);
    manual(RegisterBenchmark("preview/full decode + scale", fullDecodeAndScale), 5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A goal whose figures did not both run is left out (a filtered run).
    Goals& goals = runGoals();
    const auto ran = [](std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(), [](const char* name) { return seconds[name] > 0; });
    };
    const auto atMost = [&](double figure, double goal, const char* row, bool measured) {
        return measured ? goals.atMost(figure, goal, row) : "";
    };
    const double raw = double(photo.sizeInBytes());
    const double saveEncode = seconds["save"] / seconds["png encode"];
    const double openDecode = seconds["open"] / seconds["png decode"];
    std::printf("\nsave / png encode            %.2fx (goal <= 1.5x)%s\n", saveEncode,
                atMost(saveEncode, 1.5, "save / png encode", ran({"save", "png encode"})));
    std::printf("open / png decode            %.2fx (goal <= 1.5x)%s\n", openDecode,
                atMost(openDecode, 1.5, "open / png decode", ran({"open", "png decode"})));
    std::printf("check only / png decode      %.2fx\n", seconds["check"] / seconds["png decode"]);
    std::printf("open peak added              %.1f MB = %.2fx the raw picture (%.1f MB; goal <= 4x)%s\n",
                double(openPeakBytes) / 1048576.0, double(openPeakBytes) / raw, raw / 1048576.0,
                atMost(double(openPeakBytes) / raw, 4, "open peak", ran({"open"})));
    const double previewGain = seconds["full decode + scale 24 MP"] / seconds["preview 24 MP"];
    std::printf("full decode / preview        %.2fx (goal >= 3x)%s\n", previewGain,
                ran({"full decode + scale 24 MP", "preview 24 MP"})
                    ? goals.atLeast(previewGain, 3, "full decode / preview")
                    : "");
    for (int levels : {100000, 400000}) {
        const std::string n = std::to_string(levels);
        const std::string refused = "refuse nested " + n;
        std::printf("refuse %7d levels (%.1f MB) %.3f s = %.2fx a stream read (goal < 1 s)%s\n", levels,
                    double(nestedDocument(levels).size()) / 1048576.0, seconds[refused],
                    seconds[refused] / seconds["stream nested " + n],
                    seconds[refused] > 0 ? goals.check(seconds[refused] < 1.0, refused) : "");
    }
    std::printf("document file                %lld bytes\n", static_cast<long long>(QFile(file("doc.cvn")).size()));

    // The underlay as the document stores it, against the general writer's bytes for the same
    // picture.
    QByteArray plain;
    const bool written = writePlainPng(photo, &plain);
    const double sizeRatio = written ? double(plain.size()) / double(photoPng.size()) : 0;
    const double saveRatio = seconds["save"] / seconds["open"];
    const bool saveOk = seconds["open"] > 0 && saveRatio <= 3.0;
    const bool sizeOk = written && sizeRatio <= 1.15;
    std::printf("save / open                  %.2fx (save %.3f s, open %.3f s; goal <= 3x)%s\n", saveRatio,
                seconds["save"], seconds["open"], goals.check(saveOk, "save / open"));
    std::printf("underlay bytes / png writer  %.3fx (%lld against %lld; goal <= 1.15x)%s\n", sizeRatio,
                static_cast<long long>(plain.size()), static_cast<long long>(photoPng.size()),
                goals.check(sizeOk, "underlay bytes"));
    deleteGlobalCalibration();
    return goals.exitStatus();
}
