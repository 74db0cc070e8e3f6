// Serves a 1920 x 1080 JPEG (quality 75) from StreamServer on a loopback port and the identical
// bytes from nginx (one worker, keep-alive off) in the same run, and loads each with the same
// client, bodycounter (16 or 64 connections, the argument, Connection: close), which
// counts whole answers per second. 64 is four times the answers the server has under way at once:
// the others wait their turn. A second case republishes 30 times a second while loaded: every body
// must stay whole, and a 10 ms timer in the server's thread reports how late it fires (p99).
// Each side runs on a core of its own, taken from the cores the bench may use (taskset -c A-D):
// the first serves StreamServer (this process), the second nginx, the others the client, with one
// client thread per core (two threads when nothing is pinned). The processor time of each process over the wall time tells which side
// was the limit, and the time each waited, ready, for its core tells whether another load on the
// machine held it back; the summary prints both beside each figure. The goal, checked at the end, is
// StreamServer's whole answers at 64 connections at least 0.7 times nginx's, with no broken answer;
// the bench exits with 1 when it is missed. With fewer than four cores nothing is pinned.
// OPTRIX_BENCH_PORT gives the loopback ports to use: that one for StreamServer, the next for
// nginx; without it the system picks free ones.
// Needs nginx: bench/streamserver/install-tools.sh installs it.
#include "streamserver.h"
#include "../benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const int loadSeconds = 5;

QImage frame(int shift)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + shift) & 255, (y * 3) & 255, ((x ^ y) + shift) & 255);
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 9));
    painter.drawEllipse(QPoint(960 + shift % 400, 540), 300, 200);
    return image;
}

// The port the variable names plus offset, or a free one.
int benchPort(int offset)
{
    const int base = qEnvironmentVariableIntValue("OPTRIX_BENCH_PORT");
    if (base > 0)
        return base + offset;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// IStreamServer wires the connections up and listens on every address; the bench listens on
// loopback only, with the program's pending-connection limit.
bool listenOnLoopback(StreamServer &server)
{
    const int port = benchPort(0);
    if (!server.IStreamServer(4, port))
        return false;
    server.close();
    return server.listen(QHostAddress::LocalHost, quint16(port));
}

// Where each side runs: StreamServer, nginx and the client on cores of their own.
struct Cores
{
    int server = -1;
    int nginx = -1;
    QList<int> client;
    bool pinned() const { return server >= 0; }
};

// The cores this process may use at start, split as above; nothing is pinned below four.
Cores benchCores()
{
    static const Cores cores = [] {
        Cores result;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return result;
        QList<int> list;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                list << cpu;
        if (list.size() < 4)
            return result;
        result.server = list.at(0);
        result.nginx = list.at(1);
        result.client = list.mid(2);
        return result;
    }();
    return cores;
}

void pinTo(const QList<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// A child process started on the given cores (all of this process's when the list is empty).
void pinChild(QProcess &process, const QList<int> &cpus)
{
    if (!cpus.isEmpty())
        process.setChildProcessModifier([cpus] { pinTo(cpus); });
}

double secondsOf(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Seconds a serving process has run so far (user and system) and has waited, ready, for a core.
struct Usage
{
    double cpu = 0;
    double waited = 0;
};

// The seconds the scheduler counts for the process's main thread, the one that serves.
double waitedForCore(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() >= 2 ? double(fields.at(1).toLongLong()) / 1e9 : 0;
}

Usage ownUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime), waitedForCore(QCoreApplication::applicationPid())};
}

Usage usageOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold blanks: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {};
    return {double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK)),
            waitedForCore(pid)};
}

struct LoadResult
{
    double bodiesPerSecond = 0;
    qint64 bodies = 0;
    qint64 broken = 0;
    double seconds = 0;
    double clientCpu = 0;
    double clientWaited = 0;
    Usage server;
    bool ok = false;

    // The share of its cores each side kept busy, and which one was the limit: a side that was
    // running or ready to run nearly all the time. Waiting for a core means another load held it.
    QString saturation(const char *serverName) const
    {
        const qsizetype clientCores = benchCores().pinned() ? benchCores().client.size() : 2;
        const double clientTime = seconds * double(clientCores);
        const double serverBusy = seconds > 0 ? server.cpu / seconds : 0;
        const double serverWaiting = seconds > 0 ? server.waited / seconds : 0;
        const double clientBusy = seconds > 0 ? clientCpu / clientTime : 0;
        const double clientWaiting = seconds > 0 ? clientWaited / clientTime : 0;
        const bool serverFull = serverBusy + serverWaiting >= 0.9, clientFull = clientBusy + clientWaiting >= 0.9;
        const QString limit = serverFull && clientFull ? QStringLiteral("both saturated")
                              : serverFull             ? QStringLiteral("%1 saturated").arg(QLatin1String(serverName))
                              : clientFull             ? QStringLiteral("client saturated")
                                                       : QStringLiteral("neither saturated");
        return QStringLiteral("%1 ran %2% and waited for its core %3%, client ran %4% and waited %5% of %6 cores: %7")
            .arg(QLatin1String(serverName))
            .arg(qRound(serverBusy * 100))
            .arg(qRound(serverWaiting * 100))
            .arg(qRound(clientBusy * 100))
            .arg(qRound(clientWaiting * 100))
            .arg(clientCores)
            .arg(limit);
    }
};

// Runs the client while this thread's event loop keeps serving; serverUsage gives what the
// serving process has used so far.
LoadResult runLoad(int port, int connections, const std::function<Usage()> &serverUsage)
{
    const Cores cores = benchCores();
    const qsizetype threads = cores.pinned() ? std::min<qsizetype>(cores.client.size(), connections) : 2;
    QProcess client;
    pinChild(client, cores.client);
    QEventLoop loop;
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    const Usage serverStart = serverUsage();
    client.start(QStringLiteral(BODYCOUNTER), {QString::number(port), QString::number(connections),
                                               QString::number(loadSeconds), QString::number(threads)});
    if (client.waitForStarted(5000))
        loop.exec();
    const Usage serverEnd = serverUsage();
    const QString out = QString::fromLocal8Bit(client.readAllStandardOutput());
    static const QRegularExpression line(
        QStringLiteral("bodies (\\d+) broken (\\d+) seconds ([0-9.]+) cpu ([0-9.]+) wait ([0-9.]+)"));
    const QRegularExpressionMatch match = line.match(out);
    LoadResult result;
    if (!match.hasMatch())
        return result;
    result.bodies = match.captured(1).toLongLong();
    result.broken = match.captured(2).toLongLong();
    result.seconds = match.captured(3).toDouble();
    result.bodiesPerSecond = result.bodies / result.seconds;
    result.clientCpu = match.captured(4).toDouble();
    result.clientWaited = match.captured(5).toDouble();
    result.server = {serverEnd.cpu - serverStart.cpu, serverEnd.waited - serverStart.waited};
    result.ok = true;
    return result;
}

// What the summary prints after the cases, and whether the goal held.
QStringList summaryLines;
bool goalMissed = false;
constexpr double ratioGoal = 0.7;
constexpr int goalConnections = 64;

struct Nginx
{
    QTemporaryDir dir;
    QProcess process;
    int port = 0;

    bool start(const QByteArray &part)
    {
        port = benchPort(1);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QDir(dir.path()).mkpath(QStringLiteral("www"));
        QFile body(dir.filePath(QStringLiteral("www/index")));
        if (!body.open(QIODevice::WriteOnly))
            return false;
        body.write(part);
        body.close();
        QFile conf(dir.filePath(QStringLiteral("nginx.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // One process that serves, so that its processor time is the server's.
        conf.write(QStringLiteral("worker_processes 1;\nmaster_process off;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                                  "events { worker_connections 1024; }\n"
                                  "http {\n access_log off;\n keepalive_timeout 0;\n sendfile on;\n tcp_nopush on;\n"
                                  " client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1;\n"
                                  " uwsgi_temp_path %1; scgi_temp_path %1;\n"
                                  " server {\n  listen 127.0.0.1:%2;\n  root %1/www;\n"
                                  "  location / { default_type \"multipart/x-mixed-replace;boundary=--boundary\"; "
                                  "try_files /index =404; }\n }\n}\n")
                       .arg(dir.path())
                       .arg(port)
                       .toUtf8());
        conf.close();
        pinChild(process, benchCores().pinned() ? QList<int>{benchCores().nginx} : QList<int>{});
        process.start(QStringLiteral("nginx"), {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"),
                                                dir.filePath(QStringLiteral("nginx.conf"))});
        if (!process.waitForStarted(5000))
            return false;
        QThread::msleep(500);
        return process.state() == QProcess::Running;
    }
    ~Nginx()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// nginx is there and the server listens on its loopback port; otherwise the case is skipped, saying why.
bool readyToServe(benchmark::State &state, StreamServer &server)
{
    if (QStandardPaths::findExecutable(QStringLiteral("nginx")).isEmpty()) {
        state.SkipWithError("nginx missing: run bench/streamserver/install-tools.sh");
        return false;
    }
    if (!listenOnLoopback(server)) {
        state.SkipWithError("cannot listen");
        return false;
    }
    return true;
}

QByteArray partOf(StreamServer &server)
{
    const QByteArray bytes = server.encodedBytes();
    return "--boundary\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(bytes.size())
           + "\r\n\r\n" + bytes;
}

void BM_ServeAgainstNginx(benchmark::State &state)
{
    StreamServer server;
    if (!readyToServe(state, server))
        return;
    server.SetPixmap(QPixmap::fromImage(frame(0)), QStringLiteral("jpg"));
    Nginx nginx;
    if (!nginx.start(partOf(server))) {
        state.SkipWithError("nginx did not start");
        return;
    }
    LoadResult ours;
    LoadResult reference;
    for (auto _ : state) {
        ours = runLoad(server.serverPort(), int(state.range(0)), ownUsage);
        const qint64 nginxPid = nginx.process.processId();
        reference = runLoad(nginx.port, int(state.range(0)), [nginxPid] { return usageOf(nginxPid); });
    }
    const int connections = int(state.range(0));
    if (!ours.ok || !reference.ok) {
        state.SkipWithError("the client gave no count");
        if (connections == goalConnections)
            goalMissed = true;
        return;
    }
    const double ratio = ours.bodiesPerSecond / reference.bodiesPerSecond;
    // Answers per second of the serving process's own processor time: what each server would give
    // on a core of its own while it is the limit, whatever else ran on the machine.
    const double oursPerCpu = ours.server.cpu > 0 ? double(ours.bodies) / ours.server.cpu : 0;
    const double nginxPerCpu = reference.server.cpu > 0 ? double(reference.bodies) / reference.server.cpu : 0;
    summaryLines << QStringLiteral("%1 connections: StreamServer %2 answers/s (%3 broken; %4)")
                        .arg(connections)
                        .arg(qRound(ours.bodiesPerSecond))
                        .arg(ours.broken)
                        .arg(ours.saturation("server"));
    summaryLines << QStringLiteral("%1 connections: nginx %2 answers/s (%3 broken; %4)")
                        .arg(connections)
                        .arg(qRound(reference.bodiesPerSecond))
                        .arg(reference.broken)
                        .arg(reference.saturation("nginx"));
    if (connections == goalConnections) {
        const bool met = ratio >= ratioGoal && ours.broken == 0;
        goalMissed = goalMissed || !met;
        // A server that waited for its core shared it with another load: the run is not on cores of
        // their own, and the processor-time ratio below is the nearer figure.
        const bool heldBack = ours.server.waited > 0.1 * ours.seconds || reference.server.waited > 0.1 * reference.seconds;
        summaryLines << QStringLiteral("%1 connections: ratio %2, goal >= %3 with no broken answer%4: %5")
                            .arg(connections)
                            .arg(ratio, 0, 'f', 2)
                            .arg(ratioGoal)
                            .arg(!benchCores().pinned() ? QStringLiteral(" (not pinned: fewer than 4 cores)")
                                 : heldBack         ? QStringLiteral(" (another load held a server back from its core)")
                                                    : QString())
                            .arg(met ? QStringLiteral("met") : QStringLiteral("MISSED"));
    } else {
        summaryLines << QStringLiteral("%1 connections: ratio %2").arg(connections).arg(ratio, 0, 'f', 2);
    }
    summaryLines << QStringLiteral("%1 connections: answers per second of the server's processor time: StreamServer "
                                   "%2, nginx %3, ratio %4")
                        .arg(connections)
                        .arg(qRound(oursPerCpu))
                        .arg(qRound(nginxPerCpu))
                        .arg(nginxPerCpu > 0 ? oursPerCpu / nginxPerCpu : 0.0, 0, 'f', 2);
    state.counters["ours_bodies_s"] = ours.bodiesPerSecond;
    state.counters["nginx_bodies_s"] = reference.bodiesPerSecond;
    state.counters["ratio"] = ratio;
    state.counters["ours_cpu_busy"] = ours.server.cpu / ours.seconds;
    state.counters["nginx_cpu_busy"] = reference.server.cpu / reference.seconds;
    state.counters["ours_broken"] = double(ours.broken);
    state.counters["nginx_broken"] = double(reference.broken);
    state.counters["jpeg_bytes"] = double(server.encodedBytes().size());
}
BENCHMARK(BM_ServeAgainstNginx)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RepublishWhileLoaded(benchmark::State &state)
{
    StreamServer server;
    if (!readyToServe(state, server))
        return;
    // Prepared frames, so the 30 Hz publication costs the encoding only, as in the program.
    QList<QPixmap> frames;
    for (int i = 0; i < 8; ++i)
        frames << QPixmap::fromImage(frame(i * 37));
    server.SetPixmap(frames.first(), QStringLiteral("jpg"));
    int next = 0;
    QTimer publisher;
    double encodeMs = 0;
    int publications = 0;
    QObject::connect(&publisher, &QTimer::timeout, [&] {
        QElapsedTimer encoding;
        encoding.start();
        server.SetPixmap(frames.at(next), QStringLiteral("jpg"));
        encodeMs += encoding.nsecsElapsed() / 1e6;
        ++publications;
        next = (next + 1) % frames.size();
    });
    publisher.setTimerType(Qt::PreciseTimer);
    publisher.start(33);
    std::vector<double> lateness;
    QElapsedTimer clock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    qint64 expected = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (expected)
            lateness.push_back(std::max<qint64>(0, now - expected) / 1e6);
        expected = now + 10'000'000;
    });
    LoadResult result;
    for (auto _ : state) {
        clock.start();
        tick.start(10);
        result = runLoad(server.serverPort(), int(state.range(0)), ownUsage);
        tick.stop();
    }
    publisher.stop();
    if (!result.ok || lateness.empty()) {
        state.SkipWithError("the client gave no count");
        return;
    }
    std::sort(lateness.begin(), lateness.end());
    summaryLines << QStringLiteral("%1 connections, republished at 30 Hz: StreamServer %2 answers/s (%3 broken; %4)")
                        .arg(state.range(0))
                        .arg(qRound(result.bodiesPerSecond))
                        .arg(result.broken)
                        .arg(result.saturation("server"));
    state.counters["bodies_s"] = result.bodiesPerSecond;
    state.counters["broken"] = double(result.broken);
    state.counters["timer_late_p99_ms"] = lateness[size_t(lateness.size() * 0.99)];
    state.counters["timer_late_max_ms"] = lateness.back();
    // The publication encodes on the serving thread: its time bounds the timer's lateness.
    state.counters["publish_ms"] = publications ? encodeMs / publications : 0;
}
BENCHMARK(BM_RepublishWhileLoaded)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The children are pinned as they start; this process serves on its own core.
    if (benchCores().pinned())
        pinTo({benchCores().server});
    runWithEventLoop<QApplication>(argc, argv);
    if (benchCores().pinned()) {
        QStringList client;
        for (int cpu : benchCores().client)
            client << QString::number(cpu);
        std::printf("\ncores: StreamServer %d, nginx %d, client %s\n", benchCores().server, benchCores().nginx,
                    qPrintable(client.join(QLatin1Char(','))));
    }
    for (const QString &line : std::as_const(summaryLines))
        std::printf("%s\n", qPrintable(line));
    std::printf("%s\n", goalMissed ? "GOAL MISSED" : "all goals met");
    return goalMissed ? 1 : 0;
}
