#include "systeminfo.h"

#include <QDir>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace SystemInfo {

QString userName()
{
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("LOGNAME") : user;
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
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return QString();
}

static QString locationFolder(QStandardPaths::StandardLocation location, const QString &subFolder)
{
    QString folder = QStandardPaths::writableLocation(location);
    if (!subFolder.isEmpty())
        folder += QLatin1Char('/') + subFolder;
    QDir().mkpath(folder);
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

} // namespace SystemInfo
