#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

// A movies folder on a full disk: one test function of this program runs again in a mount
// namespace of its own, where the current user home's movies folder is a small tmpfs (400 kB
// unless the size is given). A test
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
inline bool runOnSmallDisk(const QString &function, QByteArray &output, const QString &size = QStringLiteral("400k"))
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!QDir().mkpath(movies)) {
        output = "the movies folder cannot be made";
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPTRIX_SMALL_DISK"), movies);
    env.insert(QStringLiteral("OPTRIX_SMALL_DISK_SIZE"), size);
    const QString mountThenRun = QStringLiteral(
        "mount -t tmpfs -o size=\"$OPTRIX_SMALL_DISK_SIZE\" tmpfs \"$OPTRIX_SMALL_DISK\" && exec \"$0\" \"$1\"");
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const QString mode = geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm");
    run.start(QStringLiteral("unshare"), {mode, QStringLiteral("sh"), QStringLiteral("-c"), mountThenRun,
                                          QCoreApplication::applicationFilePath(), function});
    bool finished = run.waitForFinished(180000);
    QByteArray printed = run.readAll();
    // In a chroot the root is no mount point, so unshare cannot make every mount private. The
    // mounts are then taken as they are, as long as the one holding the folder shares nothing
    // with the outside namespace, where the small disk would otherwise appear too.
    if (printed.contains("cannot change root filesystem propagation")) {
        run.start(QStringLiteral("unshare"),
                  {mode, QStringLiteral("--propagation"), QStringLiteral("unchanged"), QStringLiteral("sh"),
                   QStringLiteral("-c"),
                   QStringLiteral("case \"$(findmnt -n -o PROPAGATION -T \"$OPTRIX_SMALL_DISK\")\" in "
                                  "*shared*) echo 'the mount holding the movies folder is shared'; exit 1;; esac; ") +
                       mountThenRun,
                   QCoreApplication::applicationFilePath(), function});
        finished = run.waitForFinished(180000);
        printed = run.readAll();
    }
    const QByteArray passed = "::" + function.toUtf8() + "()";
    bool passedLine = false;
    output.clear();
    for (const QByteArray &line : printed.split('\n')) {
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
