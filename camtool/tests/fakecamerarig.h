#pragma once

// A socat pty pair with the scripted camera (fakecamera.py) on one end; the program's side is
// hostPort(). socat's own hex dump (-x) is the independent record of what went over the wire.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <signal.h>

class FakeCameraRig
{
public:
    ~FakeCameraRig() { stop(); }

    // Empty on success, else why the rig could not start (the caller skips).
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            return QStringLiteral("socat is not installed");
        if (python().isEmpty())
            return QStringLiteral("python3 is not installed");
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        setAnswers(QJsonObject());
        socat.start(QStringLiteral("socat"),
                    {QStringLiteral("-x"),
                     QStringLiteral("pty,raw,echo=0,link=%1").arg(camPort()),
                     QStringLiteral("pty,raw,echo=0,link=%1").arg(hostPort())});
        if (!socat.waitForStarted())
            return QStringLiteral("socat does not start");
        for (int i = 0; i < 1500 && !(QFile::exists(camPort()) && QFile::exists(hostPort())); ++i)
            QThread::msleep(20);
        if (!QFile::exists(hostPort()))
            return QStringLiteral("socat made no ptys");
        camera.start(python(),
                     {QStringLiteral(FAKECAMERA_SCRIPT), camPort(), answersPath(), logPath()});
        if (!camera.waitForStarted())
            return QStringLiteral("the fake camera does not start");
        for (int i = 0; i < 1500 && !QFile::exists(logPath()); ++i)
            QThread::msleep(20);
        if (!QFile::exists(logPath()))
            return QStringLiteral("the fake camera does not open its port");
        return {};
    }

    void stop()
    {
        for (QProcess *p : {&camera, &socat}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString hostPort() const { return dir.filePath(QStringLiteral("host")); }
    QString camPort() const { return dir.filePath(QStringLiteral("cam")); }

    // keyword -> steps, as fakecamera.py reads them.
    void setAnswers(const QJsonObject &table)
    {
        QFile f(answersPath());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(table).toJson());
    }

    static QJsonObject answer(const QString &keyword, const QJsonArray &steps)
    {
        return QJsonObject{{keyword, steps}};
    }

    // Frames the camera received, in order.
    QStringList frames() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    // Waits until the camera logged `n` frames (or `ms` passed: a bound for a failing run only,
    // which a loaded machine stretches).
    QStringList waitFrames(int n, int ms = 30000)
    {
        QStringList got;
        for (int waited = 0; (got = frames()).size() < n && waited < ms; waited += 20)
            QThread::msleep(20);
        return got;
    }

    void clearLog() { QFile(logPath()).resize(0); }

    // Every byte the program side wrote, from socat's dump.
    QByteArray wireFromHost() { return wire(true); }

    // Waits until the camera's side has passed `text` to the program's side of the link (or `ms`
    // passed): then it waits in the program's input.
    bool waitWireFromCamera(const QByteArray &text, int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!wire(false).contains(text)) {
            if (clock.elapsed() > ms)
                return false;
        }
        return true;
    }

    qint64 socatPid() const { return socat.processId(); }

private:
    QByteArray wire(bool fromHost)
    {
        socat.waitForReadyRead(200);
        dump += socat.readAllStandardError();
        QByteArray bytes;
        bool wanted = false;
        for (const QByteArray &line : dump.split('\n')) {
            if (line.startsWith('>') || line.startsWith('<'))
                wanted = line.startsWith('<') == fromHost;
            else if (line.startsWith(' ') && wanted)
                bytes += QByteArray::fromHex(line.simplified().replace(' ', ""));
        }
        return bytes;
    }

    // The system interpreter starts fastest; a version manager's shim costs a second per start.
    static QString python()
    {
        if (QFile::exists(QStringLiteral("/usr/bin/python3")))
            return QStringLiteral("/usr/bin/python3");
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }

    QString answersPath() const { return dir.filePath(QStringLiteral("answers.json")); }
    QString logPath() const { return dir.filePath(QStringLiteral("frames.log")); }

    QTemporaryDir dir;
    QProcess socat;
    QProcess camera;
    QByteArray dump;
};
