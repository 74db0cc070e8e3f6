// A document of 1,000, 5,000, 10,000 and 20,000 lines in the main window, the way the operator
// meets it: Read Doc on an empty window timed until the window is idle again (file read, items
// added, results table filled, the view painted), the clearing of that document
// (MesureScene::clearScene(), which keeps every item's text for undelete) timed the same way, and
// Read Doc over the open document (whose clearing keeps nothing for undelete). Each size runs in a process of its own, so that one size's
// heap does not flatter the next, and its peak resident memory is the window's whole process.
// Beside them, the same file read by a plain XML stream (the reference for "linear").
// Without arguments the program runs itself once per size and prints the times, the time per
// item, the peak memory and the scaling from 1,000 to 20,000 items; a row that misses its goal
// fails the run. Goals on one core: 20,000 items open in at most 2 s and clear in at most 0.5 s,
// every size within the same time per item (twenty times the items in at most 25 times the time),
// peak resident memory at most 600 MB.
// Then, on the document open, Select All (its menu command), the Delete key and Undelete (its menu
// command), each timed until the window is idle again: each at most 1 s for 20,000 items, the peak
// resident memory still at most 600 MB after them.
// Run on one core: taskset -c 0 bench_itemcount (QT_QPA_PLATFORM=offscreen unless set).
#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "benchsupport.h"
#include "fakescenehost.h"
#include "mainscene.h"
#include "results/tableview.h"
#include "scene/askoperator.h"
#include "scene/fileparser.h"
#include "scene/globalcalibration.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "shell/mainwindow.h"
#include "views/graphicsview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QKeyEvent>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int sizes[] = {1000, 5000, 10000, 20000};
constexpr int largest = 20000;
constexpr double openGoalSeconds = 2.0;
constexpr double clearGoalSeconds = 0.5;
constexpr double editGoalSeconds = 1.0;
constexpr double peakGoalMegabytes = 600;
// Twenty times the items in at most this many times the time.
constexpr double scalingGoal = 25;

QString documentPath;
int itemCount = 0;
MainWindow* window = nullptr;
double openSeconds = 0;
double clearSeconds = 0;
double rereadSeconds = 0;
double streamSeconds = 0;
qint64 peakBytes = 0;
double selectAllSeconds = 0;
double deleteSeconds = 0;
double undeleteSeconds = 0;
qint64 editPeakBytes = 0;
bool contentWrong = false;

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

// Counts the paints of a widget.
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

PaintCounter paintCounter;

// Runs the window's event loop until the main view has painted since `paintsBefore` and the events
// queued until then have run (a zero timer fires once the queue before it is empty): the moment
// the operator can act again.
void untilIdleAfterPaint(int paintsBefore)
{
    QElapsedTimer limit;
    limit.start();
    window->mainView()->viewport()->update();
    while (paintCounter.paints == paintsBefore && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    bool idle = false;
    QTimer::singleShot(0, [&idle] { idle = true; });
    while (!idle)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

int tableRows()
{
    tableview* table = window->resultsWindow();
    return table ? table->tableWidget()->rowCount() : -1;
}

void checkContent(benchmark::State& state, int items)
{
    if (window->scene()->getOverlayItems().size() != items || tableRows() != items) {
        contentWrong = true;
        state.SkipWithError("items or rows missing");
    }
}

// Read Doc on the empty window.
void openInWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const int paints = paintCounter.paints;
        const auto start = Clock::now();
        window->readDoc(documentPath);
        untilIdleAfterPaint(paints);
        openSeconds = iterationTimeSince(state, start);
        peakBytes = statusKilobytes("VmHWM:") * 1024;
        checkContent(state, itemCount);
    }
}

// The open document cleared by the scene's own clearing, its items kept for undelete, then forgotten.
void clearInWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const int paints = paintCounter.paints;
        const auto start = Clock::now();
        window->scene()->clearScene();
        window->scene()->selection().clearUndeleteList();
        untilIdleAfterPaint(paints);
        clearSeconds = iterationTimeSince(state, start);
        checkContent(state, 0);
    }
}

// Read Doc over the open document (opened untimed first).
void rereadInWindow(benchmark::State& state)
{
    window->readDoc(documentPath);
    untilIdleAfterPaint(paintCounter.paints);
    for (auto _ : state) {
        const int paints = paintCounter.paints;
        const auto start = Clock::now();
        window->readDoc(documentPath);
        untilIdleAfterPaint(paints);
        rereadSeconds = iterationTimeSince(state, start);
        checkContent(state, itemCount);
    }
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Select All, the Delete key and Undelete on the open document, each reached as the operator
// reaches it (the menu's command, the key sent to the main view) and timed until the window is idle.
void selectDeleteUndelete(benchmark::State& state)
{
    for (auto _ : state) {
        int paints = paintCounter.paints;
        auto start = Clock::now();
        window->shortcutAction(QStringLiteral("SelectAll"))->trigger();
        untilIdleAfterPaint(paints);
        selectAllSeconds = secondsSince(start);
        if (window->scene()->selectedItems().size() != itemCount) {
            contentWrong = true;
            state.SkipWithError("not every item selected");
        }

        paints = paintCounter.paints;
        start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(window->mainView(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(window->mainView(), &release);
        untilIdleAfterPaint(paints);
        deleteSeconds = secondsSince(start);
        checkContent(state, 0);

        paints = paintCounter.paints;
        start = Clock::now();
        window->shortcutAction(QStringLiteral("Undelete"))->trigger();
        untilIdleAfterPaint(paints);
        undeleteSeconds = secondsSince(start);
        checkContent(state, itemCount);
        editPeakBytes = statusKilobytes("VmHWM:") * 1024;
        state.SetIterationTime(selectAllSeconds + deleteSeconds + undeleteSeconds);
    }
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

// Opens the document at `path` in a main window of this process and prints "RESULT items
// open-seconds peak-bytes stream-seconds file-bytes clear-seconds reread-seconds wrong select-all-seconds
// delete-seconds undelete-seconds peak-bytes-after-them".
int runSize(int argc, char** argv, int count, const QString& path)
{
    QApplication app(argc, argv);
    documentPath = path;
    itemCount = count;
    // Read Doc asks nothing of an unmodified window; anything else asked is answered No.
    setAskOperatorHandler([](const OperatorQuestion&) { return QMessageBox::No; });
    auto shown = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
    window = shown.get();
    window->resize(1400, 900);
    window->show();
    window->mainView()->viewport()->installEventFilter(&paintCounter);
    untilIdleAfterPaint(0);

    const std::string suffix = "/" + std::to_string(count);
    benchmark::RegisterBenchmark(("window/read doc" + suffix).c_str(), openInWindow)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("window/clear" + suffix).c_str(), clearInWindow)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("window/read doc over itself" + suffix).c_str(), rereadInWindow)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("window/select all, delete, undelete" + suffix).c_str(), selectDeleteUndelete)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(("reference/xml stream" + suffix).c_str(), streamDocument)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("RESULT %d %.4f %lld %.5f %lld %.4f %.4f %d %.4f %.4f %.4f %lld\n", count, openSeconds,
                static_cast<long long>(peakBytes), streamSeconds, static_cast<long long>(QFileInfo(documentPath).size()),
                clearSeconds, rereadSeconds, contentWrong ? 1 : 0, selectAllSeconds, deleteSeconds, undeleteSeconds,
                static_cast<long long>(editPeakBytes));
    std::fflush(stdout);
    // The window's own closing is not timed and need not run.
    std::_Exit(0);
}

struct Row
{
    int items = 0;
    double open = 0;
    double clear = 0;
    double reread = 0;
    double peakMb = 0;
    double selectAll = 0;
    double remove = 0;
    double undelete = 0;
    double editPeakMb = 0;
    bool wrong = true;
};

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
    // The window's data root, its user logged in without the dialog.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"OPTRIX_HOME", "HOME", "XDG_CONFIG_HOME"})
        env.insert(QString::fromLatin1(name), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("OPTRIX_LOGIN_USER"), QStringLiteral("Bench"));
    env.insert(QStringLiteral("OPTRIX_INSTANCE_LOCK"), QStringLiteral("optrix-bench-itemcount"));

    std::vector<Row> rows;
    for (int count : sizes) {
        const QString path = dir.filePath(QStringLiteral("items%1.cvn").arg(count));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write"), QString::number(count), path});
        writer.waitForFinished(-1);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--items"), QString::number(count), path});
        child.waitForFinished(-1);
        Row row;
        row.items = count;
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            if (!line.startsWith("RESULT ")) {
                if (!line.isEmpty())
                    std::printf("%s\n", line.constData());
                continue;
            }
            const QList<QByteArray> f = line.split(' ');
            row.open = f.value(2).toDouble();
            row.peakMb = f.value(3).toDouble() / 1e6;
            row.clear = f.value(6).toDouble();
            row.reread = f.value(7).toDouble();
            row.wrong = f.value(8).toInt() != 0;
            row.selectAll = f.value(9).toDouble();
            row.remove = f.value(10).toDouble();
            row.undelete = f.value(11).toDouble();
            row.editPeakMb = f.value(12).toDouble() / 1e6;
            std::printf("(%d items: xml stream %.4f s, file %.0f kB)\n", count, f.value(4).toDouble(),
                        f.value(5).toDouble() / 1024.0);
        }
        rows.push_back(row);
    }

    // A size's budget is the largest size's goal scaled to its items, with the scaling allowed.
    bool missed = false;
    const Row& first = rows.front();
    std::printf("\n%7s %9s %9s %9s %10s %9s %9s %9s %8s\n", "items", "open s", "us/item", "goal s", "clear s",
                "us/item", "goal s", "over s", "peak MB");
    for (const Row& row : rows) {
        const double share = double(row.items) / largest;
        const double openGoal = openGoalSeconds * std::min(1.0, share * scalingGoal / 20.0);
        const double clearGoal = clearGoalSeconds * std::min(1.0, share * scalingGoal / 20.0);
        const bool openOk = row.open > 0 && row.open <= openGoal;
        const bool clearOk = row.clear > 0 && row.clear <= clearGoal;
        const bool peakOk = row.items != largest || row.peakMb <= peakGoalMegabytes;
        std::printf("%7d %9.3f %9.1f %9.2f%s %9.3f %9.1f %9.2f%s %9.3f %8.0f%s%s\n", row.items, row.open,
                    row.open / row.items * 1e6, openGoal, openOk ? " " : "!", row.clear, row.clear / row.items * 1e6,
                    clearGoal, clearOk ? " " : "!", row.reread, row.peakMb, peakOk ? " " : "!",
                    row.wrong ? "  (items or rows wrong)" : "");
        missed = missed || !openOk || !clearOk || !peakOk || row.wrong;
    }
    const Row& last = rows.back();
    if (first.open > 0 && first.clear > 0) {
        const double openScaling = last.open / first.open;
        const double clearScaling = last.clear / first.clear;
        std::printf("\n20,000 / 1,000 items: open x%.1f the time, clear x%.1f (goal <= x%.0f each); time per item "
                    "x%.2f and x%.2f\n",
                    openScaling, clearScaling, scalingGoal, openScaling / 20.0, clearScaling / 20.0);
        std::printf("20,000 items: open %.2f s (goal <= %.1f s), clear %.2f s (goal <= %.1f s), over itself %.2f s, "
                    "peak %.0f MB (goal <= %.0f MB)\n",
                    last.open, openGoalSeconds, last.clear, clearGoalSeconds, last.reread, last.peakMb,
                    peakGoalMegabytes);
        missed = missed || openScaling > scalingGoal || clearScaling > scalingGoal;
    } else {
        missed = true;
    }
    std::printf("\n%7s %12s %9s %11s %8s\n", "items", "select all s", "delete s", "undelete s", "peak MB");
    for (const Row& row : rows)
        std::printf("%7d %12.3f %9.3f %11.3f %8.0f\n", row.items, row.selectAll, row.remove, row.undelete,
                    row.editPeakMb);
    const bool editOk = last.selectAll > 0 && last.selectAll <= editGoalSeconds && last.remove > 0
                        && last.remove <= editGoalSeconds && last.undelete > 0 && last.undelete <= editGoalSeconds;
    const bool editPeakOk = last.editPeakMb > 0 && last.editPeakMb <= peakGoalMegabytes;
    std::printf("20,000 items: select all %.2f s, delete %.2f s, undelete %.2f s (goal <= %.1f s each)%s, peak after "
                "them %.0f MB (goal <= %.0f MB)%s\n",
                last.selectAll, last.remove, last.undelete, editGoalSeconds, editOk ? "" : " GOAL MISSED",
                last.editPeakMb, peakGoalMegabytes, editPeakOk ? "" : " GOAL MISSED");
    missed = missed || !editOk || !editPeakOk;
    std::printf("%s\n", missed ? "GOAL MISSED" : "all goals met");
    return missed ? 1 : 0;
}
