#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

// A movies folder on a full disk: one test function of this program runs again in a mount
// namespace of its own, where the current user home's movies folder is a 400 kB tmpfs. A test
// function calls runOnSmallDisk() when onSmallDisk() is false, and does its work on the small
// disk when it is true. Fails, never skips, when the namespace cannot be made.
namespace smalldisk {

// In the run on the small disk: the user home of the run that started it, whose movies folder
// is the small disk.
inline bool onSmallDisk()
{
    const QString folder = qEnvironmentVariable("OPTRIX_SMALL_DISK");
    if (folder.isEmpty())
        return false;
    qputenv("HOME", QFileInfo(folder).path().toUtf8());
    return true;
}

inline QString folder() { return qEnvironmentVariable("OPTRIX_SMALL_DISK"); }

// Runs `function` of this program on the small disk; true when it passed. `output` holds what
// it printed, the encoder's own lines left out.
inline bool runOnSmallDisk(const QString &function, QByteArray &output)
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!QDir().mkpath(movies)) {
        output = "the movies folder cannot be made";
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPTRIX_SMALL_DISK"), movies);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("unshare"),
              {geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount -t tmpfs -o size=400k tmpfs \"$OPTRIX_SMALL_DISK\" && exec \"$0\" \"$1\""),
               QCoreApplication::applicationFilePath(), function});
    const bool finished = run.waitForFinished(180000);
    const QByteArray passed = "::" + function.toUtf8() + "()";
    bool passedLine = false;
    output.clear();
    for (const QByteArray &line : run.readAll().split('\n')) {
        if (line.startsWith("[libx264"))
            continue;
        output += line + '\n';
        passedLine = passedLine || (line.startsWith("PASS ") && line.endsWith(passed));
    }
    if (!finished)
        output += "the run on the small disk did not end\n";
    return finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 && passedLine;
}

} // namespace smalldisk
