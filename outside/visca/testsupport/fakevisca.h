#pragma once

// A socat pty pair with the scripted block camera (fakevisca.py) on one end; the program opens
// hostPort(). The camera logs every packet it receives, one hex line each ("81 01 04 07 26 FF"),
// and answers as its settings say (see fakevisca.py; they are re-read for every packet, so a test
// can change the camera's behaviour between calls).
//
//   FakeVisca cam;
//   if (const QString why = cam.start(); !why.isEmpty())
//       QSKIP(qPrintable(why));
//   cam.setSettings({{"model", 1127}, {"mode", "normal"}});
//   ... VISCA_open_serial(&iface, reinterpret_cast<const char16_t *>(cam.hostPort().utf16())) ...
//   QCOMPARE(cam.packets().last(), "81 01 04 07 26 FF");

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

class FakeVisca
{
public:
    FakeVisca() = default;
    FakeVisca(const FakeVisca &) = delete;
    FakeVisca &operator=(const FakeVisca &) = delete;
    ~FakeVisca() { stop(); }

    // Empty on success, else why the camera could not start (the caller skips).
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            return QStringLiteral("socat is not installed");
        if (!QFile::exists(python()))
            return QStringLiteral("python3 is not installed");
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        stop();
        QFile::remove(logPath());
        setSettings(QJsonObject());
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(camPort()),
                                              QStringLiteral("pty,raw,echo=0,link=%1").arg(hostPort())});
        if (!socat.waitForStarted())
            return QStringLiteral("socat does not start");
        QElapsedTimer clock;
        clock.start();
        while (!(QFile::exists(camPort()) && QFile::exists(hostPort())) && clock.elapsed() < 30000)
            QThread::msleep(10);
        if (!QFile::exists(hostPort()))
            return QStringLiteral("socat made no ptys");
        camera.start(python(), {QStringLiteral(FAKEVISCA_SCRIPT), camPort(), settingsPath(), logPath()});
        if (!camera.waitForStarted())
            return QStringLiteral("the fake camera does not start");
        while (!QFile::exists(logPath()) && clock.elapsed() < 30000)
            QThread::msleep(10);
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

    // The program's end of the pair, and that end as the UTF-16 text the open call takes.
    QString hostPort() const { return dir.filePath(QStringLiteral("host")); }
    const char16_t *hostPortUtf16()
    {
        hostText = hostPort();
        return reinterpret_cast<const char16_t *>(hostText.utf16());
    }

    // See fakevisca.py: mode, model, refuse, values, delay.
    void setSettings(const QJsonObject &settings)
    {
        // written whole and renamed, so the camera never reads half a file
        QFile f(settingsPath() + QStringLiteral(".new"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(QJsonDocument(settings).toJson());
            f.close();
            QFile::remove(settingsPath());
            f.rename(settingsPath());
        }
    }
    void setMode(const QString &mode)
    {
        QJsonObject s = settings();
        s.insert(QStringLiteral("mode"), mode);
        setSettings(s);
    }
    QJsonObject settings() const
    {
        QFile f(settingsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // Packets the camera received, in order, as hex lines.
    QStringList packets() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    // Waits (without an event loop) until the camera logged `n` packets or `ms` passed.
    QStringList waitPackets(int n, int ms = 30000) const
    {
        QElapsedTimer clock;
        clock.start();
        QStringList got;
        while ((got = packets()).size() < n && clock.elapsed() < ms)
            QThread::msleep(5);
        return got;
    }

    void clearLog() { QFile(logPath()).resize(0); }

private:
    // The system interpreter starts fastest; a version manager's shim costs a second per start.
    static QString python() { return QStringLiteral("/usr/bin/python3"); }
    QString camPort() const { return dir.filePath(QStringLiteral("cam")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.json")); }
    QString logPath() const { return dir.filePath(QStringLiteral("packets.log")); }

    QTemporaryDir dir;
    QProcess socat;
    QProcess camera;
    QString hostText;
};
