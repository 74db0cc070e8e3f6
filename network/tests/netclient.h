#pragma once

#include "requiredprogram.h"

#include <QProcess>
#include <QTest>

// Runs a helper script or a tool while this thread's event loop keeps serving: the servers under
// test live on the test's own thread, so a blocking wait would starve them.
struct ToolRun
{
    QByteArray out;
    int exitCode = -1;
};

inline ToolRun runServing(const QString &program, const QStringList &arguments, int timeoutMs = 20000)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(5000))
        return run;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.exitCode = process.exitCode();
    return run;
}

inline QString netScript(const char *name)
{
    return QStringLiteral(NETTEST_SCRIPTS "/") + QLatin1String(name);
}

// A loopback HTTP responder (scripts/responder.py) for as long as it lives.
class Responder
{
public:
    // status and body, or "silent" for a server that accepts and never answers.
    // The body is sent `repeat` times over.
    explicit Responder(const QString &status, const QByteArray &body = QByteArray(), int repeat = 1)
    {
        m_process.start(QStringLiteral("python3"),
                        {netScript("responder.py"), status, QString::fromLatin1(body.toHex()), QString::number(repeat)});
        if (m_process.waitForReadyRead(15000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~Responder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    int port() const { return m_port; }
    QString url(const QString &path = QStringLiteral("/updates.xml")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    QProcess m_process;
    int m_port = 0;
};
