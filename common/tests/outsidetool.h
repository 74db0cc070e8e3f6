#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// What an outside program that reads our files back (pdftotext, python3 with ezdxf or xlrd,
// ffprobe, xmllint...) made of them: its standard output when it ended by itself with status 0.
// Otherwise `why` tells it as the program did, with its standard error, for the failure message:
// a test that reports only "exit code 1" leaves the reader to run the tool again by hand.
struct ToolRun
{
    bool ok = false;
    QByteArray output;
    QString why;
};

inline ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, arguments);
    const bool finished = p.waitForFinished(timeoutMs);
    ToolRun run;
    run.output = p.readAllStandardOutput();
    const QString command = (QStringList{program} + arguments).join(QLatin1Char(' '));
    const QString said = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.error() == QProcess::FailedToStart)
        run.why = command + QStringLiteral(": could not start: ") + p.errorString();
    else if (!finished)
        run.why = command + QStringLiteral(": still running after %1 ms").arg(timeoutMs);
    else if (p.exitStatus() != QProcess::NormalExit)
        run.why = command + QStringLiteral(": crashed: ") + said;
    else if (p.exitCode() != 0)
        run.why = command + QStringLiteral(": exit status %1: ").arg(p.exitCode()) + said;
    else
        run.ok = true;
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    return run;
}
