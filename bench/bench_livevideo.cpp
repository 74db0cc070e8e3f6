// Live video in the main window: the camera plug-in on its simulated camera (1080p30 and 4K30)
// delivers frames through the window's frame slot into the main view, repainted with 100 line
// items over the picture, beside the direct path of bench_underlay in the same run and the same
// window: the same frames handed to the scene's updateUnderlayImage and the view repainted, in
// the view's state the live path paints in. The direct path runs twice: frames back to back, and
// frames at the camera's rate from a timer, timed as the live path is.
// Reported per size: frames shown per second, GUI-thread CPU time per shown frame for each path
// and the live path's ratio to each direct one, the most frames ever waiting for a paint, and
// the plug-in's dropped frames.
// Goals: the live path's ratio to the direct path at the camera's rate (paced) <= 1.2, >= 29.5
// shown frames per second at 1080p, never more than one pending; a size that misses one fails the
// run. The live path runs at the camera's rate, so it is weighed against the direct path at that
// rate. The ratio to frames back to back is printed for information only: back to back, the direct
// path finds the frame, the scene and the view still hot in the caches, which no frame at the
// camera's rate does.
// Run with QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"
#include "scene/askoperator.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "tooldriver.h"
#include "video/videopluginloader.h"
#include "views/graphicsview.h"
#include "videointerface.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLibrary>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>

namespace {

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Stage
{
    QTemporaryDir home;
    std::unique_ptr<MainWindow> window;
    VideoInterface *camera = nullptr;
    PaintCounter counter;
    QToolBar *bar = nullptr;

    bool make()
    {
        qputenv("OPTRIX_HOME", home.path().toUtf8());
        qputenv("OPTRIX_CAPTURE", "simulated");
        qputenv("OPTRIX_DEVICE_EVENTS", (home.path() + QStringLiteral("/events")).toUtf8());
        VideoPluginLoader::instance()->loadPlugins(QStringLiteral(OPTRIX_BIN_DIR));
        // Nothing waits for an operator: first-start notices pass, the camera's announcement
        // over the items keeps them.
        setAskOperatorHandler([](const OperatorQuestion &) { return QMessageBox::No; });
        MainWindow::setLoginScript([](LoginDialog *dialog) {
            dialog->identifierBox->setEditText(QStringLiteral("Bench"));
            dialog->slotAcceptLogin();
        });
        window = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
        window->show();
        QCoreApplication::processEvents();
        MesureScene &scene = *window->scene();
        QRandomGenerator random(7);
        for (int i = 0; i < 100; ++i) {
            const QPointF a(random.bounded(1700) + 100, random.bounded(900) + 100);
            const QPointF b = a + QPointF(random.bounded(180) - 90, random.bounded(180) - 90);
            if (AbstractBaseItem *line = tooldriver::draw(scene, QStringLiteral("LineItem"), {a, b})) {
                scene.addPrimitive(line);
                scene.fixUpPrimitive(line);
            }
        }
        // No block camera on the bench: the camera window's port question is answered with none.
        QLibrary camvex(VideoPluginLoader::instance()->pluginPathByName(QStringLiteral("Camvex")));
        auto setAskPort = reinterpret_cast<void (*)(bool (*)(QWidget *, QString &, int &))>(
            camvex.resolve("camvex_setAskPort"));
        if (!setAskPort)
            return false;
        setAskPort([](QWidget *, QString &, int &) { return false; });
        QAction choose(QStringLiteral("Camvex"));
        QMetaObject::invokeMethod(window.get(), "videoAction", Q_ARG(QAction *, &choose));
        camera = window->activeVideo();
        for (QToolBar *candidate : window->findChildren<QToolBar *>())
            if (candidate->findChild<QComboBox *>())
                bar = candidate;
        window->mainView()->viewport()->installEventFilter(&counter);
        return camera && bar;
    }

    QAction *action(const char *text) const
    {
        for (QAction *a : bar->actions())
            if (a->text() == QLatin1String(text))
                return a;
        return nullptr;
    }

    // The camera's format list entry for the size, at 32 bits.
    bool chooseFormat(int width, int height)
    {
        const QString size = QStringLiteral("%1x%2 32Bit").arg(width).arg(height);
        for (QComboBox *combo : bar->findChildren<QComboBox *>())
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemText(i).startsWith(size)) {
                    combo->setCurrentIndex(i);
                    return true;
                }
        return false;
    }
};

Stage *g_stage = nullptr;

// The most the live path may cost the GUI thread per frame, as a multiple of the direct path at the
// camera's rate.
constexpr double pacedCeiling = 1.2;

// Waits in the event loop, not by polling: the GUI thread's time is what the frames cost.
void runEvents(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The benchmark's one iteration: ten seconds of the event loop, as the program runs it, timed on
// the wall clock and on the GUI thread's CPU clock.
struct TimedRun
{
    double wall = 0, cpu = 0;
};

TimedRun runTimed(benchmark::State &state)
{
    TimedRun run;
    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        runEvents(10.0);
        run.wall = timer.nsecsElapsed() * 1e-9;
        run.cpu = threadCpuSeconds() - cpuStart;
        state.SetIterationTime(run.wall);
    }
    return run;
}

void reportShown(benchmark::State &state, int shown, const TimedRun &run)
{
    state.counters["shown_fps"] = shown / run.wall;
    state.counters["gui_ms_per_frame"] = shown > 0 ? 1000.0 * run.cpu / shown : 0.0;
}

void BM_LiveVideo(benchmark::State &state)
{
    Stage &stage = *g_stage;
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    if (!stage.chooseFormat(width, height)) {
        state.SkipWithError("the simulated camera offers no such format");
        return;
    }
    stage.action("&Start")->trigger();
    runEvents(1.0);
    int emitted = 0;
    int maxPending = 0;
    const int paintsBefore = stage.counter.paints;
    const auto connection = QObject::connect(stage.camera, &VideoInterface::streamimage, [&] {
        ++emitted;
        maxPending = std::max(maxPending, emitted - (stage.counter.paints - paintsBefore));
    });
    quint64 droppedBefore = 0;
    QMetaObject::invokeMethod(stage.camera, "droppedFrames", Q_RETURN_ARG(quint64, droppedBefore));
    const TimedRun run = runTimed(state);
    QObject::disconnect(connection);
    quint64 droppedAfter = 0;
    QMetaObject::invokeMethod(stage.camera, "droppedFrames", Q_RETURN_ARG(quint64, droppedAfter));
    stage.action("&Stop")->trigger();
    runEvents(0.5);
    reportShown(state, stage.counter.paints - paintsBefore, run);
    state.counters["max_pending"] = maxPending;
    state.counters["frames"] = emitted;
    state.counters["dropped"] = double(droppedAfter - droppedBefore);
}

// Two frames of the camera's format handed over in turn to the window's scene, one row changed
// each time.
struct DirectFrames
{
    std::array<QImage, 2> frames;
    int index = 0;

    void next()
    {
        QImage &frame = frames[size_t(++index % 2)];
        std::memset(frame.bits(), index & 0xff, size_t(frame.bytesPerLine()));
        g_stage->window->scene()->updateUnderlayImage(&frame);
    }
};

// The direct path: the same window, scene, view and items; the frames handed straight to the scene.
// The view is put as the live path shows it: the camera's announcement of the size sets the
// scene's rectangle and the view's scale (1:1), as it does before the camera starts. False (the
// case skipped) when the camera has no such format.
bool prepareDirect(benchmark::State &state, DirectFrames &direct)
{
    Stage &stage = *g_stage;
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    if (!stage.chooseFormat(width, height)) {
        state.SkipWithError("the simulated camera offers no such format");
        return false;
    }
    QCoreApplication::processEvents();
    direct.frames = {QImage(width, height, QImage::Format_RGB32), QImage(width, height, QImage::Format_RGB32)};
    direct.frames[0].fill(Qt::darkCyan);
    direct.frames[1].fill(Qt::darkMagenta);
    return true;
}

// Frames back to back: each handed over as soon as the last one was painted.
void BM_DirectFrame(benchmark::State &state)
{
    Stage &stage = *g_stage;
    DirectFrames direct;
    if (!prepareDirect(state, direct))
        return;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        direct.next();
        const int before = stage.counter.paints;
        QElapsedTimer timer;
        timer.start();
        while (stage.counter.paints == before && timer.elapsed() < 2000)
            QCoreApplication::processEvents();
        cpu += threadCpuSeconds() - cpuStart;
    }
    state.counters["gui_ms_per_frame"] = 1000.0 * cpu / double(state.iterations());
}

// Frames at the camera's rate (30 per second, from a timer), timed as the live path is: the GUI
// thread's time over the run per frame painted. Between two frames the event loop sleeps, as it
// does with the camera, so each paint starts with what sleeping costs (caches, idle threads).
void BM_DirectPaced(benchmark::State &state)
{
    Stage &stage = *g_stage;
    DirectFrames direct;
    if (!prepareDirect(state, direct))
        return;
    QTimer camera;
    camera.setTimerType(Qt::PreciseTimer);
    QObject::connect(&camera, &QTimer::timeout, [&] { direct.next(); });
    camera.start(1000 / 30);
    runEvents(1.0);
    const int paintsBefore = stage.counter.paints;
    const TimedRun run = runTimed(state);
    camera.stop();
    reportShown(state, stage.counter.paints - paintsBefore, run);
}

// Keeps each run's counters, for the comparison printed after the table.
class CounterReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, std::map<std::string, double>> counters;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                for (const auto &[name, counter] : run.counters)
                    counters[run.benchmark_name()][name] = counter.value;
        ConsoleReporter::ReportRuns(runs);
    }
};

// One size after the other, its three cases side by side so that the live path and the direct
// ones it is compared with meet the same moments of the machine; the paced cases run once, timed
// by hand.
void registerCases()
{
    for (const auto &[w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        benchmark::RegisterBenchmark("BM_DirectFrame", BM_DirectFrame)
            ->ArgNames({"w", "h"})
            ->Args({w, h})
            ->Unit(benchmark::kMillisecond);
        for (const auto &[name, fn] : {std::pair{"BM_DirectPaced", &BM_DirectPaced}, std::pair{"BM_LiveVideo", &BM_LiveVideo}})
            benchmark::RegisterBenchmark(name, fn)
                ->ArgNames({"w", "h"})
                ->Args({w, h})
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerCases();
    benchmark::Initialize(&argc, argv);
    Stage stage;
    if (!stage.make()) {
        std::fprintf(stderr, "the camera plug-in did not open\n");
        return 1;
    }
    g_stage = &stage;
    CounterReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nlive / direct GUI-thread time per frame against frames at the camera's rate, paced (goal <= %.1f),\n"
                "and against frames back to back (information only: the direct path back to back stays hot in\n"
                "the caches); shown fps (goal >= 29.5 at 1080p), most frames pending (goal <= 1)\n",
                pacedCeiling);
    for (const char *size : {"w:1920/h:1080", "w:3840/h:2160"}) {
        auto &live = reporter.counters["BM_LiveVideo/" + std::string(size) + "/iterations:1/manual_time"];
        auto &direct = reporter.counters["BM_DirectFrame/" + std::string(size)];
        auto &paced = reporter.counters["BM_DirectPaced/" + std::string(size) + "/iterations:1/manual_time"];
        if (live.empty() || direct.empty() || paced.empty() || direct["gui_ms_per_frame"] <= 0
            || paced["gui_ms_per_frame"] <= 0)
            continue;
        const double backToBack = live["gui_ms_per_frame"] / direct["gui_ms_per_frame"];
        const double atRate = live["gui_ms_per_frame"] / paced["gui_ms_per_frame"];
        const bool fullHd = std::string(size) == "w:1920/h:1080";
        const bool met = atRate <= pacedCeiling && live["max_pending"] <= 1 && (!fullHd || live["shown_fps"] >= 29.5);
        std::printf("  %s  paced %5.2f (%.2f ms / %.2f ms)  back to back %5.2f (%.2f ms / %.2f ms)  %5.1f fps"
                    "  pending %.0f  dropped %.0f%s\n",
                    size, atRate, live["gui_ms_per_frame"], paced["gui_ms_per_frame"], backToBack,
                    live["gui_ms_per_frame"], direct["gui_ms_per_frame"], live["shown_fps"], live["max_pending"],
                    live["dropped"], runGoals().check(met, size));
    }
    g_stage = nullptr;
    return runGoals().exitStatus();
}
