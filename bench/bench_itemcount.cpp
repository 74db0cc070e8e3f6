// Opening a document of 1,000, 5,000 and 20,000 lines the way Read Doc does (check, clear, read,
// calibration applied to every item), each size in a process of its own so that one size's heap
// does not flatter the next; the clearing of such a document (what Read Doc does over it first);
// beside them, the same file read by a plain XML stream (the reference for "linear"). Without
// arguments the program runs itself once per size and prints the times, the peak memory added by
// the open and the scaling from 1,000 to 20,000 items (goals: 20,000 items in at most 2 s on one
// core, twenty times the items in at most 25 times the time).
// Run with QT_QPA_PLATFORM=offscreen, on one core: taskset -c 0 bench_itemcount.
#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "benchsupport.h"
#include "fakescenehost.h"
#include "mainscene.h"
#include "scene/fileparser.h"
#include "scene/globalcalibration.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

QString documentPath;
int itemCount = 0;
double openSeconds = 0;
double streamSeconds = 0;
double clearSeconds = 0;
qint64 openPeakBytes = 0;

bool writeDocument(const QString& path, int count)
{
    FakeSceneHost host;
    MainScene scene(&host);
    scene.setSceneRect(0, 0, 4000, 3000);
    for (int i = 0; i < count; ++i) {
        _AUTOPOINTPARAMS r;
        r.size = _AUTOPOINTPARAMS::FilledSize;
        const QPointF start(50 + (i * 37) % 3900, 50 + (i * 53) % 2900);
        r.points = {start, start + QPointF(30 + i % 70, 20)};
        AbstractBaseItem* item = sceneToolCreate(QStringLiteral("LineItem"), nullptr, nextItemId(), &r);
        item->computeMesures(nullptr);
        scene.addPrimitive(item);
    }
    return FileParser().saveDocument(path, &scene);
}

void openDocument(benchmark::State& state)
{
    FakeSceneHost host;
    double total = 0;
    for (auto _ : state) {
        auto scene = std::make_unique<MainScene>(&host);
        const qint64 before = restartPeakMemory();
        const auto start = Clock::now();
        FileParser parser;
        if (!parser.checkDocument(documentPath)) {
            state.SkipWithError("check failed");
            break;
        }
        scene->clearScene();
        if (!parser.readScene(parser.parsedDocument().documentElement(), scene.get()))
            state.SkipWithError("read failed");
        scene->SceneSetCalibration();
        // What the window does before it answers again: the items' polish and the scene's index.
        QCoreApplication::processEvents();
        total += iterationTimeSince(state, start);
        openPeakBytes = std::max(openPeakBytes, (statusKilobytes("VmHWM:") - before) * 1024);
        if (scene->getOverlayItems().size() != itemCount)
            state.SkipWithError("items missing");
        scene.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    openSeconds = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// Read Doc over an open document first clears it: timed alone, after an open the window has
// answered.
void clearDocument(benchmark::State& state)
{
    FakeSceneHost host;
    double total = 0;
    for (auto _ : state) {
        auto scene = std::make_unique<MainScene>(&host);
        FileParser parser;
        if (!parser.loadDocument(documentPath, scene.get())) {
            state.SkipWithError("open failed");
            break;
        }
        scene->SceneSetCalibration();
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        scene->clearScene();
        scene->selection().clearUndeleteList();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        total += iterationTimeSince(state, start);
        if (scene->hasItems())
            state.SkipWithError("items left");
        scene.reset();
    }
    clearSeconds = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void streamDocument(benchmark::State& state)
{
    QFile file(documentPath);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("not readable");
        return;
    }
    const QByteArray bytes = file.readAll();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QXmlStreamReader reader(bytes);
        int elements = 0;
        while (!reader.atEnd())
            elements += reader.readNext() == QXmlStreamReader::StartElement;
        benchmark::DoNotOptimize(elements);
        total += iterationTimeSince(state, start);
    }
    streamSeconds = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

constexpr int sizes[] = {1000, 5000, 20000};

// Writes the document of `count` lines at `path`, in a process of its own so that the open's
// process starts with none of the writing's heap.
int writeSize(int argc, char** argv, int count, const QString& path)
{
    QApplication app(argc, argv);
    createGlobalCalibration();
    const bool ok = writeDocument(path, count);
    deleteGlobalCalibration();
    return ok ? 0 : 1;
}

// Opens the document at `path` in this process and prints "items seconds peak-bytes
// stream-seconds bytes".
int runSize(int argc, char** argv, int count, const QString& path)
{
    QApplication app(argc, argv);
    documentPath = path;
    itemCount = count;
    createGlobalCalibration();
    const std::string suffix = "/" + std::to_string(count);
    benchmark::RegisterBenchmark(("open" + suffix).c_str(), openDocument)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark(("clear" + suffix).c_str(), clearDocument)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("reference/xml stream" + suffix).c_str(), streamDocument)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("RESULT %d %.4f %lld %.5f %lld %.4f\n", count, openSeconds, static_cast<long long>(openPeakBytes),
                streamSeconds, static_cast<long long>(QFileInfo(documentPath).size()), clearSeconds);
    deleteGlobalCalibration();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QHashSeed::setDeterministicGlobalSeed();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc >= 4 && qstrcmp(argv[1], "--write") == 0)
        return writeSize(argc - 3, argv + 3, QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));
    if (argc >= 4 && qstrcmp(argv[1], "--items") == 0)
        return runSize(argc - 3, argv + 3, QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    double first = 0;
    double last = 0;
    std::printf("%8s %10s %12s %12s %10s %10s\n", "items", "open s", "peak MB", "stream s", "file kB", "clear s");
    for (int count : sizes) {
        const QString path = dir.filePath(QStringLiteral("items%1.cvn").arg(count));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write"), QString::number(count), path});
        writer.waitForFinished(-1);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--items"), QString::number(count), path});
        child.waitForFinished(-1);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            if (!line.startsWith("RESULT "))
                continue;
            const QList<QByteArray> f = line.split(' ');
            const double seconds = f.value(2).toDouble();
            std::printf("%8d %10.3f %12.1f %12.4f %10.0f %10.3f\n", count, seconds, f.value(3).toDouble() / 1048576.0,
                        f.value(4).toDouble(), f.value(5).toDouble() / 1024.0, f.value(6).toDouble());
            if (count == sizes[0])
                first = seconds;
            last = seconds;
        }
    }
    if (first > 0)
        std::printf("\n20,000 / 1,000 items: x%.1f the time (goal <= x25); 20,000 items in %.2f s (goal <= 2 s)\n",
                    last / first, last);
    return 0;
}
