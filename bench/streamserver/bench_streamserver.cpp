// Serves a 1920 x 1080 JPEG (quality 75) from StreamServer on a loopback port and the identical
// bytes from nginx (one worker, keep-alive off) in the same run, and loads each with the same
// client, bodycounter (16 or 64 connections, the argument, on 2 threads, Connection: close), which
// counts whole answers per second. 64 is four times the answers the server has under way at once:
// the others wait their turn. A second case republishes 30 times a second while loaded: every body
// must stay whole, and a 10 ms timer in the server's thread reports how late it fires (p99).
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
#include <vector>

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

struct LoadResult
{
    double bodiesPerSecond = 0;
    qint64 bodies = 0;
    qint64 broken = 0;
    bool ok = false;
};

// Runs the client while this thread's event loop keeps serving.
LoadResult runLoad(int port, int connections, const std::function<void()> &whileRunning = {})
{
    QProcess client;
    client.start(QStringLiteral(BODYCOUNTER), {QString::number(port), QString::number(connections),
                                               QString::number(loadSeconds), QStringLiteral("2")});
    while (client.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (whileRunning)
            whileRunning();
    }
    const QString out = QString::fromLocal8Bit(client.readAllStandardOutput());
    static const QRegularExpression line(QStringLiteral("bodies (\\d+) broken (\\d+) seconds ([0-9.]+)"));
    const QRegularExpressionMatch match = line.match(out);
    LoadResult result;
    if (!match.hasMatch())
        return result;
    result.bodies = match.captured(1).toLongLong();
    result.broken = match.captured(2).toLongLong();
    result.bodiesPerSecond = result.bodies / match.captured(3).toDouble();
    result.ok = true;
    return result;
}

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
        conf.write(QStringLiteral("worker_processes 1;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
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
        ours = runLoad(server.serverPort(), int(state.range(0)));
        reference = runLoad(nginx.port, int(state.range(0)));
    }
    if (!ours.ok || !reference.ok) {
        state.SkipWithError("the client gave no count");
        return;
    }
    state.counters["ours_bodies_s"] = ours.bodiesPerSecond;
    state.counters["nginx_bodies_s"] = reference.bodiesPerSecond;
    state.counters["ratio"] = ours.bodiesPerSecond / reference.bodiesPerSecond;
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
        result = runLoad(server.serverPort(), int(state.range(0)));
        tick.stop();
    }
    publisher.stop();
    if (!result.ok || lateness.empty()) {
        state.SkipWithError("the client gave no count");
        return;
    }
    std::sort(lateness.begin(), lateness.end());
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
    return runWithEventLoop<QApplication>(argc, argv);
}
