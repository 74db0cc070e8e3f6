/*
 * Answers who the user is, what the machine is called and where to store files, passing most
 * questions on to UserFolders and Qt.
 */
#include "systeminfo.h"

#include "userfolders.h"

#include <QDir>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

namespace SystemInfo {

QString userName()
{
    return UserFolders::userName();
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

QString localIPv4()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // Checked besides the interface's flag, since a loopback address can also be assigned
            // to another interface. IPv6 entries are skipped, and the first match ends the search.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return QString();
}

// Made when missing, as the callers store into them at once.
static QString madeFolder(const QString &folder)
{
    // Missing parent folders are made too; an existing folder is left as it is.
    QDir().mkpath(folder);
    return folder;
}

QString documentsFolder(const QString &subFolder)
{
    return madeFolder(UserFolders::documentsFolder(subFolder));
}

QString picturesFolder(const QString &subFolder)
{
    return madeFolder(UserFolders::picturesFolder(subFolder));
}

} // namespace SystemInfo
