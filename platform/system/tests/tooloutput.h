#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// What a system tool prints, trimmed: the figures and names under test are checked against it.
// Empty when the tool cannot be run or does not finish within 20 s.
inline QByteArray toolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return p.readAllStandardOutput().trimmed();
}
