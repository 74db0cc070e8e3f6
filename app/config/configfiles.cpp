/*
 * Reads and writes the small text settings and checks the names they are filed under. readBytes()
 * does the guarded file access, readText() decodes its result, and the functions for the start-up
 * file, the discard list and the report header look up their keys in that text. readBytes() and
 * readText() keep null and empty apart: null means nothing was read, empty means an empty file.
 */
#include "configfiles.h"

#include "configkeys.h"
#include "programfolders.h"
#include "regularfile.h"
#include "safesave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ConfigFiles {

QString settingsFolder()
{
    const QString folder = ProgramFolders::folder(QStringLiteral("Settings"));
    // The fallback keeps the result from being empty, since settingsFile() would then build
    // "/name", a path in the file system's root.
    return folder.isEmpty() ? ProgramFolders::path(QStringLiteral("Settings")) : folder;
}

QString settingsFile(const QString &name)
{
    return settingsFolder() + QLatin1Char('/') + name;
}

QString headerLine()
{
    // The compiler fills in date and time when this source is compiled, so they tell when this
    // file was last built, not the whole program.
    return QStringLiteral("Optrix v1.04.00 ") + QLatin1String(__DATE__) + QLatin1Char(' ')
        + QLatin1String(__TIME__);
}

QString keyValue(const QString &text, const QString &key, bool *found)
{
    return ConfigKeys::keyValue(text, key, found);
}

QByteArray readBytes(const QString &path, qint64 maxBytes, QString *refused)
{
    // Cleared before reading, so a reason left from an earlier call cannot be taken for this
    // one's.
    if (refused)
        refused->clear();
    QByteArray bytes;
    QString why;
    switch (RegularFile::readFile(path, maxBytes, &bytes, &why)) {
    // A missing file is an ordinary case: no warning, and `refused` stays empty, which is how a
    // caller tells it from a refused file.
    case RegularFile::ReadResult::Missing:
        return QByteArray();
    case RegularFile::ReadResult::Refused:
        qWarning("Settings file %s is passed over: %s", qPrintable(QDir::toNativeSeparators(path)), qPrintable(why));
        if (refused)
            *refused = why;
        return QByteArray();
    case RegularFile::ReadResult::Read:
        break;
    }
    // An empty file is read, not missing.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

QString readText(const QString &path, QString *refused)
{
    const QByteArray bytes = readBytes(path, maxTextBytes, refused);
    if (bytes.isNull())
        return QString();
    QString text = QString::fromUtf8(bytes);
    // A mark left in place would stand before the first key, which would then no longer be at the
    // start of its line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Callers take null for "not read", so a file without text must give an empty string that is
    // not null.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

int limitedComPort(int port)
{
    return port > 255 ? 255 : port;
}

qint64 leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number; the limit of 128 leaves only ASCII.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Stopping here keeps a long row of digits from overflowing 64 bits: "99999999999" gives
        // 2147483647, and with a minus sign -2147483648.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return negative ? -value : value;
}

// The first check that fails supplies the message. Length is counted in encoded bytes, as one
// character can take several: 255 less the 36 bytes of the longest suffix leaves 219.
QString userNameProblem(const QString &name)
{
    bool bad = name.isEmpty() || name.startsWith(QLatin1Char('.'))
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String(".."));
    for (const QChar c : name)
        bad = bad || c.category() == QChar::Other_Control;
    if (bad)
        return QCoreApplication::translate(
            "UserConfig",
            "This identifier cannot be used: it names the user's settings files, so it must not be "
            "empty, start with \".\", or contain \"/\", \"\\\", \"..\" or control characters.");
    // The user's files are the name and a suffix in one folder, the longest being a damaged
    // functor file kept aside ("<name>_Functors.xml.damaged-2026-12-17-100"): each must be a name
    // the file system takes, or the session's settings would be lost at exit.
    if (QFile::encodeName(name).size() > maxUserNameBytes)
        return QCoreApplication::translate(
                   "UserConfig",
                   "This identifier cannot be used: it names the user's settings files, and file names "
                   "allow at most %1 bytes for it (it has %2).")
            .arg(maxUserNameBytes)
            .arg(QFile::encodeName(name).size());
    // "anna_Keys" would make its settings file anna_Keys.xml, which is anna's shortcut file, and
    // its shortcut file anna_Keys_Keys.xml; closing would overwrite anna's shortcuts. Compared
    // without regard to case, as the folder may sit on a file system that ignores it.
    for (const char *suffix : {"_Keys", "_Functors", "_Mesures"}) {
        // Only the end of the name counts: "ANNA_KEYS" is refused, "anna_Keys2" passes.
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return QCoreApplication::translate(
                       "UserConfig",
                       "This identifier cannot be used: a name ending in \"%1\" is the name of another "
                       "user's settings file.")
                .arg(QLatin1String(suffix));
    }
    // The user's text file "<name>.cfg" would replace one of the shared text files.
    for (const char *shared : {"maincfg", "reportcfg", "logins"}) {
        // The whole name must match, so "Logins" is refused and "logins2" passes.
        if (name.compare(QLatin1String(shared), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate(
                       "UserConfig",
                       "This identifier cannot be used: \"%1\" is the name of a file that all users share.")
                .arg(name);
    }
    return QString();
}

} // namespace ConfigFiles

using ConfigFiles::keyValue;

// A key that is absent leaves the caller's variable alone, so defaults can be set beforehand. A
// key that is present replaces it, even with an empty value. False means that no text was read,
// not that a key was absent.
bool readStartupConfig(const QString &path, QString &language, QString &style, QString &user)
{
    const QString text = ConfigFiles::readText(path);
    if (text.isNull())
        return false;
    bool found = false;
    QString value = keyValue(text, QStringLiteral("LANGUAGE="), &found);
    if (found)
        language = value;
    value = keyValue(text, QStringLiteral("STYLE="), &found);
    if (found)
        style = value;
    value = keyValue(text, QStringLiteral("USER="), &found);
    if (found)
        user = value;
    return true;
}

QStringList readDiscardList(const QString &path)
{
    QStringList list;
    const QString text = ConfigFiles::readText(path);
    bool found = false;
    const QString count = keyValue(text, QStringLiteral("COMPONENTDISCARD="), &found);
    if (!found)
        return list;
    // A count larger than the lines present cannot name more entries than those lines.
    const qint64 n = qMin<qint64>(ConfigFiles::leadingNumber(count), text.count(QLatin1Char('\n')) + 1);
    // Gaps are allowed: with a count of 3 and no "DISCARD1=" line, entries 0 and 2 are returned in
    // that order. A negative count runs no turn at all.
    for (qint64 i = 0; i < n; ++i) {
        const QString value = keyValue(text, QStringLiteral("DISCARD%1=").arg(i), &found);
        if (found)
            list.append(value);
    }
    return list;
}

// A key's place here is its value's place in the header list, for reading and writing alike, so a
// new order would swap the callers' fields. writeReportHeader() counts to 5 and must follow a
// change in length.
static const char *const reportKeys[] = {"COMPANY=", "ADDRESS1=", "ADDRESS2=", "STATE=", "COMMENT="};

// Values are appended, so the list must come in empty for them to stand at 0 to 4. Without a file,
// five empty entries are still added and the result is false.
bool readReportHeader(QStringList &header)
{
    const QString text = ConfigFiles::readText(ConfigFiles::settingsFile(QStringLiteral("reportcfg.cfg")));
    for (const char *key : reportKeys)
        header.append(text.isNull() ? QString() : keyValue(text, QLatin1String(key)));
    return !text.isNull();
}

bool writeReportHeader(QStringList header)
{
    // Short lists are padded so that each key gets its line; entries after the fifth are ignored.
    while (header.size() < 5)
        header.append(QString());
    QString text;
    for (int i = 0; i < 5; ++i) {
        // One line per key: a line break inside a value would end it and start a stray line.
        QString value = header.at(i);
        value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += QLatin1String(reportKeys[i]) + value + QLatin1Char('\n');
    }
    return SafeSave::writeFile(ConfigFiles::settingsFile(QStringLiteral("reportcfg.cfg")),
                                        text.toUtf8());
}

QStringList userNameList(QString folder)
{
    QStringList users;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // The underscore marks the side files, so anna_Keys.xml does not appear as a user beside
        // anna.xml.
        if (name.contains(QLatin1Char('_')))
            continue;
        // Cutting at the last dot keeps earlier ones: "j.doe.xml" gives "j.doe".
        users.append(name.left(name.lastIndexOf(QLatin1Char('.'))));
    }
    return users;
}

QStringList snapshotFileList(QString folder)
{
    // QDir takes an empty path for the current directory, whose files would otherwise be listed.
    if (folder.isEmpty())
        return {};
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    names.removeIf([](const QString &name) { return !name.contains(QLatin1String("snap"), Qt::CaseInsensitive); });
    return names;
}

bool pluginExcluded(const QString &filePath, const QStringList &excludeList)
{
    const QString fileName = QFileInfo(filePath).fileName();
    for (const QString &entry : excludeList) {
        // An entry that ends in a slash is reduced to an empty name, which the next test passes
        // over. Case counts: "old/a.so" excludes "/x/a.so" but not "/x/A.so".
        const QString entryName = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
        if (!entryName.isEmpty() && entryName == fileName)
            return true;
    }
    return false;
}
