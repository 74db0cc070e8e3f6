#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

// Where the program keeps its writable data (Settings, Calibrations, Cameras, Smileys, help and
// translations). OPTRIX_HOME wins; then the program folder when it is writable (a build or a
// portable install); else the per-user application data folder. Paths are joined with '/'.
namespace ProgramFolders {

inline QString programFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

inline QString dataRoot()
{
    const QString home = qEnvironmentVariable("OPTRIX_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    const QString program = programFolder();
    if (QFileInfo(program).isWritable())
        return program;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// A path below the program folder: what the program ships beside itself (the plug-ins'
// translations), found there whatever the data root is.
inline QString programPath(const QString &relative)
{
    QString rel = relative;
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return rel.isEmpty() ? programFolder() : programFolder() + QLatin1Char('/') + rel;
}

// A path below the data root, for example path("Settings") or path("Settings/maincfg.cfg").
inline QString path(const QString &relative)
{
    QString rel = relative;
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return rel.isEmpty() ? dataRoot() : dataRoot() + QLatin1Char('/') + rel;
}

// Like path(), making the folder when it is missing; empty when it cannot be made.
inline QString folder(const QString &relative)
{
    const QString p = path(relative);
    return QDir().mkpath(p) ? p : QString();
}

} // namespace ProgramFolders
