/*
 * Asks the system for the login name and builds folder paths as text. The user's folders come
 * straight from QStandardPaths; the program's go through rootOrLocation, which reads OPTRIX_HOME
 * on each call to choose the root.
 */
#include "userfolders.h"

#include "programfolders.h"

#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace UserFolders {

QString userName()
{
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to give; 16384 bytes are used then.
    std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // A missing entry also returns 0, with found left null. pw_name points into buffer, so it is
    // converted before buffer is freed.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
}

static QString locationFolder(QStandardPaths::StandardLocation location, const QString &subFolder)
{
    QString folder = QStandardPaths::writableLocation(location);
    if (!subFolder.isEmpty())
        folder += QLatin1Char('/') + subFolder;
    return folder;
}

QString documentsFolder(const QString &subFolder)
{
    return locationFolder(QStandardPaths::DocumentsLocation, subFolder);
}

QString picturesFolder(const QString &subFolder)
{
    return locationFolder(QStandardPaths::PicturesLocation, subFolder);
}

static QString rootOrLocation(const char *inRoot, QStandardPaths::StandardLocation location,
                              const QString &subFolder)
{
    // An OPTRIX_HOME set to nothing counts as unset.
    if (qEnvironmentVariableIsEmpty("OPTRIX_HOME"))
        return locationFolder(location, subFolder);
    const QString folder = ProgramFolders::path(QLatin1String(inRoot));
    // With subFolder "a", "Documents" gives its ProgramFolders path followed by "/a".
    return subFolder.isEmpty() ? folder : folder + QLatin1Char('/') + subFolder;
}

QString programDocumentsFolder(const QString &subFolder)
{
    return rootOrLocation("Documents", QStandardPaths::DocumentsLocation, subFolder);
}

QString programPicturesFolder(const QString &subFolder)
{
    return rootOrLocation("Pictures", QStandardPaths::PicturesLocation, subFolder);
}

} // namespace UserFolders
