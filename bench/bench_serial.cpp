// The camera program's state read (BEEP and the 13 queries) over a socat pty pair with the
// scripted camera, beside a bare QSerialPort writing the same frames and reading the same reply
// counts on the same pair, in the same run. Goal: ours <= 1.2x bare + 1 ms per exchange.
// Short replies (the camera sends fewer bytes than asked) cost a 100 ms gap per exchange by the
// link's read rule: reported beside those 14 x 100 ms.
#include "benchsupport.h"
#include "cameraexchange.h"
#include "cameraprotocol.h"
#include "serialcamerainfos.h"
#include "fakecamerarig.h"
#include "seriallink.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kExchanges = 14;

QJsonArray padded(const QString &text, int count)
{
    QByteArray bytes = text.toLatin1();
    bytes.append(QByteArray(count - bytes.size(), '\0'));
    return QJsonArray{QJsonObject{{"hex", QString::fromLatin1(bytes.toHex())}}};
}

QJsonArray shortReply(const QString &text)
{
    return QJsonArray{QJsonObject{{"text", text}}};
}

// Keyword and the reply count the program asks for, in the order readState sends them.
QList<QPair<QByteArray, int>> exchanges()
{
    QList<QPair<QByteArray, int>> list{{"BEEP", CameraProtocol::beepCount}};
    int n = 0;
    const CameraExchange::Query *qs = CameraExchange::queries(n);
    for (int i = 0; i < n; ++i)
        list.append({QByteArray(qs[i].keyword), CameraProtocol::replyCount});
    return list;
}

QJsonObject answers(bool full)
{
    QJsonObject table;
    for (const auto &[keyword, count] : exchanges()) {
        // full: the keyword and a value filling the count; short: a few bytes only
        table.insert(QString::fromLatin1(keyword),
                     full ? padded(QStringLiteral("%1 7").arg(QLatin1String(keyword)).left(count - 1), count)
                          : shortReply(QStringLiteral("OK 7")));
    }
    return table;
}

double readStateMs(SerialLink &link)
{
    cameraInfos record;
    const auto start = Clock::now();
    const int answered = CameraExchange::readState(link, record, {}, {});
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (answered != kExchanges - 1)
        return -1.0;
    return ms;
}

// The same frames and reply counts through QSerialPort alone.
double bareMs(QSerialPort &port)
{
    const auto start = Clock::now();
    for (const auto &[keyword, count] : exchanges()) {
        const QByteArray frame = keyword + '\0';
        port.write(frame);
        while (port.bytesToWrite() > 0)
            if (!port.waitForBytesWritten(1000))
                return -1.0;
        qint64 got = 0;
        while (got < count) {
            if (port.bytesAvailable() == 0 && !port.waitForReadyRead(1000))
                return -1.0;
            got += port.read(count - got).size();
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool openBare(QSerialPort &port, const QString &path)
{
    port.setPortName(path);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.clearError();
    return true;
}

void BM_ReadStateFullReplies(benchmark::State &state)
{
    FakeCameraRig rig;
    if (const QString why = rig.start(); !why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    rig.setAnswers(answers(true));
    double ours = 0, bare = 0;
    for (auto _ : state) {
        SerialLink link;
        if (link.openLink(rig.hostPort()) != SerialLink::Ok) {
            state.SkipWithError("the link does not open");
            return;
        }
        const double o = readStateMs(link);
        link.closeLink();
        QSerialPort port;
        if (!openBare(port, rig.hostPort())) {
            state.SkipWithError("the bare port does not open");
            return;
        }
        const double b = bareMs(port);
        port.close();
        if (o < 0 || b < 0) {
            state.SkipWithError(o < 0 ? "a query failed" : "a bare exchange failed");
            return;
        }
        ours += o;
        bare += b;
        state.SetIterationTime(o / 1000.0);
        // socat's hex dump fills its pipe unless it is read: socat would stall
        QCoreApplication::processEvents();
    }
    countAgainstBare(state, ours, bare, kExchanges);
}
BENCHMARK(BM_ReadStateFullReplies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReadStateShortReplies(benchmark::State &state)
{
    FakeCameraRig rig;
    if (const QString why = rig.start(); !why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    rig.setAnswers(answers(false));
    SerialLink link;
    if (link.openLink(rig.hostPort()) != SerialLink::Ok) {
        state.SkipWithError("the link does not open");
        return;
    }
    double ours = 0;
    for (auto _ : state) {
        const double o = readStateMs(link);
        if (o < 0) {
            state.SkipWithError("an exchange failed");
            return;
        }
        ours += o;
        state.SetIterationTime(o / 1000.0);
        QCoreApplication::processEvents();
    }
    state.counters["ours_ms"] = ours / double(state.iterations());
    state.counters["gaps_ms"] = kExchanges * 100.0;
}
BENCHMARK(BM_ReadStateShortReplies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWithEventLoop(argc, argv);
}
