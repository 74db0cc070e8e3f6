#pragma once

#include <QString>

// What the program asks of the system about the user and the machine.
namespace SystemInfo {

// The login name (UserFolders::userName).
QString userName();
// The machine's host name.
QString computerName();
// The IPv4 address of the first interface that is up, running and not the loopback, as dotted
// text; empty when there is none.
QString localIPv4();
// The user's Documents and Pictures folders (UserFolders) with an optional sub-folder, made when
// missing.
QString documentsFolder(const QString &subFolder = QString());
QString picturesFolder(const QString &subFolder = QString());

} // namespace SystemInfo
