// Time from starting the program to the first paint of its main window, the login pre-answered,
// on a program folder holding only the program and on one with 200 unrelated files beside it.
// The reference is the start of a program that does nothing (/bin/true) in the same run.
#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

namespace {

// Set when a start ended otherwise than with status 0: the run then fails as a whole.
bool startFailed = false;

// A program folder of its own: a copy of the executable, links to the libraries beside it.
QString makeProgramFolder(QTemporaryDir &dir, int unrelatedFiles)
{
    const QString bin = QStringLiteral(OPTRIX_BIN_DIR);
    const QString folder = dir.path();
    QFile::copy(bin + QStringLiteral("/Optrix"), folder + QStringLiteral("/Optrix"));
    QFile::setPermissions(folder + QStringLiteral("/Optrix"),
                          QFile::permissions(bin + QStringLiteral("/Optrix")));
    const QStringList libraries = QDir(bin).entryList({QStringLiteral("*.so*")}, QDir::Files);
    for (const QString &library : libraries)
        QFile::link(bin + QLatin1Char('/') + library, folder + QLatin1Char('/') + library);
    // Folders made beforehand, so no "created as empty" message waits for an answer.
    for (const char *name : {"Smileys", "HelpDOC_en", "Translations", "Settings", "Calibrations", "Cameras"})
        QDir(folder).mkpath(QString::fromLatin1(name));
    for (int i = 0; i < unrelatedFiles; ++i) {
        QFile file(folder + QStringLiteral("/unrelated_%1.dat").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(1024, char('a' + i % 26)));
    }
    return folder;
}

// The environment of a start whose login is pre-answered and which quits at its first paint.
QProcessEnvironment benchEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OPTRIX_LOGIN_USER"), QStringLiteral("Bench"));
    env.insert(QStringLiteral("OPTRIX_INSTANCE_LOCK"), QStringLiteral("optrix-bench"));
    env.insert(QStringLiteral("OPTRIX_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    return env;
}

// One start of the program in the folder, timed to its "painted", which carries the program's peak
// memory so far (kB); the largest peak of the iterations is kept.
void timeFirstPaint(benchmark::State &state, const QString &folder, const QProcessEnvironment &env)
{
    QProcess program;
    program.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    program.start(folder + QStringLiteral("/Optrix"), {});
    QByteArray output;
    qsizetype at = -1;
    while (at < 0 && program.waitForReadyRead(20000)) {
        output += program.readAllStandardOutput();
        at = output.indexOf("painted");
    }
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    const bool ended = program.waitForFinished(20000);
    output += program.readAllStandardOutput();
    if (at < 0) {
        startFailed = true;
        state.SkipWithError("no paint");
        return;
    }
    if (!ended || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
        startFailed = true;
        const std::string why = !ended ? "the program did not end"
            : program.exitStatus() != QProcess::NormalExit ? "the program was killed by a signal"
                                                           : "the program ended with status " + std::to_string(program.exitCode());
        state.SkipWithError(why.c_str());
        return;
    }
    const QByteArray line = output.mid(at).split('\n').value(0);
    const double peakMB = line.mid(int(sizeof("painted"))).trimmed().toDouble() / 1024.0;
    auto &counter = state.counters["peak_MB"];
    counter = std::max(double(counter), peakMB);
}

void startToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = makeProgramFolder(dir, int(state.range(0)));
    QProcessEnvironment env = benchEnvironment(folder);
    env.remove(QStringLiteral("OPTRIX_HOME"));
    for (auto _ : state)
        timeFirstPaint(state, folder, env);
}
BENCHMARK(startToFirstPaint)->Arg(0)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A first start on an empty data root: the folders are made and their notes go to the status bar
// and standard error, never to a box that would wait.
void freshDataRootToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = makeProgramFolder(dir, 0);
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment env = benchEnvironment(home.path());
        env.insert(QStringLiteral("OPTRIX_HOME"), home.path());
        timeFirstPaint(state, folder, env);
    }
}
BENCHMARK(freshDataRootToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same start on an X server of its own (1600x1000, as an operator's screen), where the
// window's backing store and the X libraries add to the peak; skipped without Xvfb.
void startToFirstPaintUnderX(benchmark::State &state)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    QProcess server;
    // The server picks a free display and writes its number on our side of the pipe.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1600x1000x24")});
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    if (!display.contains('\n')) {
        startFailed = true;
        state.SkipWithError("Xvfb did not start");
        return;
    }
    QTemporaryDir dir;
    const QString folder = makeProgramFolder(dir, 0);
    QProcessEnvironment env = benchEnvironment(folder);
    env.remove(QStringLiteral("OPTRIX_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
    // A desktop session has its message bus. Without one, the first program on a display that
    // asks for it (Qt's accessibility bridge does) has the D-Bus library start a bus for that
    // display and waits for it, which no operator's start meets: the bus is started here.
    QProcess bus;
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (!busDaemon.isEmpty()) {
        bus.start(busDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QByteArray address;
        while (!address.contains('\n') && bus.waitForReadyRead(10000))
            address += bus.readAllStandardOutput();
        if (address.contains('\n'))
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address.trimmed()));
    }
    for (auto _ : state)
        timeFirstPaint(state, folder, env);
    bus.terminate();
    bus.waitForFinished(5000);
    server.terminate();
    server.waitForFinished(5000);
}
BENCHMARK(startToFirstPaintUnderX)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void referenceProcessStart(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess program;
        program.start(QStringLiteral("/bin/true"), {});
        program.waitForFinished();
    }
}
BENCHMARK(referenceProcessStart)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    const int result = runWithEventLoop(argc, argv);
    return startFailed ? 1 : result;
}
