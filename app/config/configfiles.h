#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The plain-text configuration files of the Settings folder: the start-up file "maincfg.cfg", the
// user's "<user>.cfg" and the report header "reportcfg.cfg". Lines are "KEY=value", each ended by a
// line feed; files are UTF-8 without a byte-order mark.
namespace ConfigFiles {

// The Settings folder below the data root (made when missing), without a trailing separator.
QString settingsFolder();
QString settingsFile(const QString &name);

// First line of "maincfg.cfg" and "<user>.cfg": product, version, build date and time.
QString headerLine();

// Value of a "KEY=" line. Keys match only at the start of a line, so a value that happens to hold
// another key's text is not mistaken for it; a carriage return before the line feed is dropped.
QString keyValue(const QString &text, const QString &key, bool *found = nullptr);

// The largest text file of the Settings folder that is read (they hold a few lines each).
constexpr qint64 maxTextBytes = qint64(1) << 20;

// Whole text of a configuration file, or a null string when it is missing or cannot be read. A file
// that is there but is not read (not a regular file, no permission, larger than maxTextBytes) is
// said on standard error with its name, and the reason goes to `refused`, which stays empty
// otherwise.
QString readText(const QString &path, QString *refused = nullptr);
// The same for a file's bytes, of at most maxBytes: a null array when missing or not read.
QByteArray readBytes(const QString &path, qint64 maxBytes = maxTextBytes, QString *refused = nullptr);

// A COM port as the text files store it: limited to at most 255, negatives unchanged.
int limitedComPort(int port);

// Leading blanks, an optional sign and the digits up to the first other character; else 0.
qint64 leadingNumber(const QString &text);

// The longest identifier, in bytes of its file name, whose files all fit a file name of 255 bytes.
constexpr qsizetype maxUserNameBytes = 255 - qsizetype(sizeof("_Functors.xml.damaged-2026-12-17-100") - 1);

// Empty when the identifier may name the user's files; else a message for the operator.
QString userNameProblem(const QString &name);

} // namespace ConfigFiles

[[nodiscard]] bool readStartupConfig(const QString &path, QString &language, QString &style, QString &user);
QStringList readDiscardList(const QString &path);
[[nodiscard]] bool readReportHeader(QStringList &header);
[[nodiscard]] bool writeReportHeader(QStringList header);
QStringList userNameList(QString folder);
QStringList snapshotFileList(QString folder);

// Whether the camera plug-in loader skips this file: the file name must equal an entry of the
// exclude list exactly (entries may still carry a folder part); empty entries exclude nothing.
bool pluginExcluded(const QString &filePath, const QStringList &excludeList);
