#pragma once

// A socat pty pair with a scripted device (a python script) on one end; the program opens
// hostPort(). The script is started as `script PORT INSTRUCTIONS LOG`: it reads what to answer
// from INSTRUCTIONS (re-read for every message, so a test can change it between calls), appends
// one line per message it receives to LOG, and makes LOG as soon as it listens. serialpeer.py,
// beside this header, holds the scripts' shared loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <utility>

class ScriptedSerialPeer
{
public:
    // With `dumpWire`, socat writes a hex dump of both directions (see wireDump()).
    ScriptedSerialPeer(QString script, QString instructionsName, QString logName, bool dumpWire)
        : m_script(std::move(script))
        , m_instructionsName(std::move(instructionsName))
        , m_logName(std::move(logName))
        , m_dumpWire(dumpWire)
    {
    }
    ScriptedSerialPeer(const ScriptedSerialPeer &) = delete;
    ScriptedSerialPeer &operator=(const ScriptedSerialPeer &) = delete;
    ~ScriptedSerialPeer() { stop(); }

    // Empty on success, else why the device could not start (the caller skips).
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            return QStringLiteral("socat is not installed");
        if (python().isEmpty())
            return QStringLiteral("python3 is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        stop();
        QFile::remove(logPath());
        writeInstructions(QJsonObject());
        QStringList arguments;
        if (m_dumpWire)
            arguments << QStringLiteral("-x");
        arguments << QStringLiteral("pty,raw,echo=0,link=%1").arg(camPort())
                  << QStringLiteral("pty,raw,echo=0,link=%1").arg(hostPort());
        m_socat.start(QStringLiteral("socat"), arguments);
        if (!m_socat.waitForStarted())
            return QStringLiteral("socat does not start");
        // Bounds for a failing run only, which a loaded machine stretches.
        QElapsedTimer clock;
        clock.start();
        while (!(QFile::exists(camPort()) && QFile::exists(hostPort())) && clock.elapsed() < 30000)
            QThread::msleep(10);
        if (!QFile::exists(hostPort()))
            return QStringLiteral("socat made no ptys");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(SERIALPEER_DIR));
        environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
        m_device.setProcessEnvironment(environment);
        m_device.start(python(), {m_script, camPort(), instructionsPath(), logPath()});
        if (!m_device.waitForStarted())
            return QStringLiteral("the fake camera does not start");
        while (!QFile::exists(logPath()) && clock.elapsed() < 30000)
            QThread::msleep(10);
        if (!QFile::exists(logPath()))
            return QStringLiteral("the fake camera does not open its port");
        return {};
    }

    void stop()
    {
        for (QProcess *p : {&m_device, &m_socat}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString hostPort() const { return m_dir.filePath(QStringLiteral("host")); }
    QString camPort() const { return m_dir.filePath(QStringLiteral("cam")); }

    // Written whole and renamed over the old file, so the device never reads half a file or none.
    void writeInstructions(const QJsonObject &instructions)
    {
        const QString next = instructionsPath() + QStringLiteral(".new");
        QFile f(next);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(QJsonDocument(instructions).toJson());
        f.close();
        std::rename(QFile::encodeName(next).constData(), QFile::encodeName(instructionsPath()).constData());
    }
    QJsonObject instructions() const
    {
        QFile f(instructionsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // The lines the device logged, in order.
    QStringList logged() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    // Waits (without an event loop) until the device logged `n` lines or `ms` passed.
    QStringList waitLogged(int n, int ms) const
    {
        QElapsedTimer clock;
        clock.start();
        QStringList got;
        while ((got = logged()).size() < n && clock.elapsed() < ms)
            QThread::msleep(5);
        return got;
    }

    void clearLog() { QFile(logPath()).resize(0); }

    // socat's hex dump so far (with `dumpWire`), waiting up to 200 ms for more.
    const QByteArray &wireDump()
    {
        m_socat.waitForReadyRead(200);
        m_dump += m_socat.readAllStandardError();
        return m_dump;
    }

    qint64 socatPid() const { return m_socat.processId(); }

private:
    // The system interpreter starts fastest; a version manager's shim costs a second per start.
    static QString python()
    {
        if (QFile::exists(QStringLiteral("/usr/bin/python3")))
            return QStringLiteral("/usr/bin/python3");
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }

    QString instructionsPath() const { return m_dir.filePath(m_instructionsName); }
    QString logPath() const { return m_dir.filePath(m_logName); }

    QString m_script;
    QString m_instructionsName;
    QString m_logName;
    bool m_dumpWire;
    QTemporaryDir m_dir;
    QProcess m_socat;
    QProcess m_device;
    QByteArray m_dump;
};
