/*
 * Gathers free functions that keep no state between calls: they build and take apart paths, find
 * unused file names, copy and list files, and turn sizes into text. The path functions work on
 * plain strings, and several of them touch the disk only to ask whether a name is taken. Failures
 * are reported through the return value or passed over in silence, so a caller that cares must
 * check the result.
 */
#include "fileutils.h"

#include "userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstring>

QString documentsFolder(QString name)
{
    return UserFolders::programDocumentsFolder(name);
}

QString picturesFolder(QString name)
{
    return UserFolders::programPicturesFolder(name);
}

QString defaultFilePath(QString folder, QString name, QString suffix)
{
    QString base = name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The text after the last dot is replaced and the rest put in lower case: "Plan.V2.DXF" with
    // ".pdf" becomes "plan.v2.pdf". A name without a dot, or with just a leading one, is kept
    // whole and in its own case. The suffix must bring its own dot.
    if (dot > 0)
        base = name.left(dot).toLower();
    return folder + QLatin1Char('/') + base + suffix;
}

QString fileNameOfPath(QString path)
{
    return QFileInfo(path).fileName();
}

QString folderOfPath(QString path)
{
    // The trailing separator is part of the result, so a file name can be appended directly:
    // "/a/b.txt" gives "/a/" where '/' is the native separator.
    return QDir::toNativeSeparators(QFileInfo(path).path() + QLatin1Char('/'));
}

QString suffixOfPath(QString path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden file's name, not a suffix, so ".profile" has none.
    if (dot <= 0)
        return QString();
    QString suffix = path.mid(dot + 1).toLower();
    // A folder path may end in a separator: "bundle.app/" gives "app".
    if (suffix.endsWith(QLatin1Char('/')) || suffix.endsWith(QLatin1Char('\\')))
        suffix.chop(1);
    return suffix;
}

QString localPathFromUrl(QString text)
{
    // The third slash of "file:///" starts the absolute path.
    if (text.startsWith(QLatin1String("file:///")))
        return text.mid(7);
    return text;
}

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString uniqueFileName(QString path, QString tag)
{
    // A free path comes back unchanged; numbering starts only when it is taken.
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    // The base ends at the first dot but the suffix starts at the last: "/a/scan.tar.gz" with the
    // tag "_" is tried as "/a/scan_1.gz", then "/a/scan_2.gz".
    const QString base = info.fileName().section(QLatin1Char('.'), 0, 0);
    const QString suffix = info.suffix();
    QString candidate;
    for (int n = 1; n <= 10000; ++n) {
        candidate = folder + QLatin1Char('/') + base + tag + QString::number(n) + QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(candidate))
            break;
    }
    return candidate;
}

QString copyFileName(QString folder, QString fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? fileName : fileName.mid(dot + 1);
    for (int n = 1;; ++n) {
        // For "a.b.png" the first try is "a.b_copy_1.png". The folder serves for the test alone;
        // the result is a bare name the caller must join to it.
        const QString candidate = stem + QStringLiteral("_copy_") + QString::number(n) + QLatin1Char('.') + ext;
        if (!QFileInfo::exists(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
}

QString nextNumberedName(QString name)
{
    // A number counts only after a non-digit, so "12" has none and becomes "12 1". The last match
    // wins: "Scan 3 part 09" becomes "Scan 3 part 10".
    static const QRegularExpression pattern(QStringLiteral("\\D(\\d+)"));
    QRegularExpressionMatch last;
    auto it = pattern.globalMatch(name);
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return name + QStringLiteral(" 1");
    bool ok = false;
    int number = last.captured(1).toInt(&ok);
    if (!ok)
        number = 0;
    // Only the captured digits are replaced, not the character matched before them. Leading zeros
    // are lost, so "img007" becomes "img8".
    return name.left(last.capturedStart(1)) + QString::number(number + 1) + name.mid(last.capturedEnd(1));
}

bool copyFile(QString source, QString target, bool overwrite)
{
    if (!QFileInfo::exists(source))
        return false;
    const QFileInfo info(target);
    if (info.exists()) {
        // QFile::copy() refuses an existing target, so it is removed first when overwriting is
        // wanted. Without the flag, or when the target is a folder, the copy below fails and false
        // is returned.
        if (info.isFile() && overwrite)
            QFile::remove(target);
    } else {
        // Backslashes are turned first, so the search for the last '/' finds the folder part of
        // either spelling. The folder is created because QFile::copy() does not do so.
        target.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            QDir().mkpath(target.left(slash));
    }
    return QFile::copy(source, target);
}

bool forceRemoveFile(QString path)
{
    // Some platforms, Windows among them, refuse to delete a read-only file, so the owner gets
    // write permission first.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(path);
}

void copyFolderFiles(QString source, QString target)
{
    const QDir from(source);
    if (!from.exists())
        return;
    QDir().mkpath(target);
    // Files directly in the folder are copied; subfolders and hidden files are not listed. A file
    // already in the target is kept, so a user's changed copy survives a repeated call.
    const QStringList files = from.entryList(QDir::Files);
    for (const QString &file : files) {
        const QString to = target + QLatin1Char('/') + file;
        if (!QFileInfo::exists(to))
            QFile::copy(from.filePath(file), to);
    }
}

qint64 fileSize(QString path)
{
    return QFileInfo(path).size();
}

qint64 imageFolderSize(QString folder)
{
    QStringList filters;
    const auto formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats)
        filters << QStringLiteral("*.") + QString::fromLatin1(format);
    qint64 total = 0;
    QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    // The sum is in bytes, the result in whole kilobytes rounded down: 1535 bytes give 1.
    return total / 1024;
}

QFileInfoList folderEntries(QString folder)
{
    // QDir::Name is the zero flag, so DirsFirst alone still sorts by name within the folders and
    // within the files.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                      QDir::DirsFirst);
}

QStringList listFilesWithSuffix(QStringList folders, QString suffix, bool fullPath)
{
    QStringList result;
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        if (!info.exists() || !info.isReadable())
            continue;
        // Folders whose names match the pattern are listed too. Results follow the order of the
        // given folders, and a name found in two of them appears twice.
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.") + suffix}, QDir::AllEntries | QDir::NoDotAndDotDot,
                                                        QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names)
            result << (fullPath ? folder + QLatin1Char('/') + name : name);
    }
    return result;
}

QStringList listFileNames(QString folder)
{
    const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
}

QStringList sortByNumber(QStringList names)
{
    // The number that counts stands right before a dot and after a non-digit; of several, the last
    // one is used. Names without one get -1 and so come first.
    static const QRegularExpression pattern(QStringLiteral("\\D(\\d+)\\."));
    QMap<qint64, QStringList> byNumber;
    for (const QString &name : names) {
        qint64 number = -1;
        auto it = pattern.globalMatch(name);
        while (it.hasNext())
            number = it.next().captured(1).toLongLong();
        // The map keeps its keys in ascending order, which sorts by value and not by text:
        // "img10.png", "img2.png" and "a.png" come out as "a.png", "img2.png", "img10.png". A
        // repeated name is taken once.
        QStringList &same = byNumber[number];
        if (!same.contains(name))
            same << name;
    }
    QStringList result;
    for (auto it = byNumber.begin(); it != byNumber.end(); ++it) {
        it.value().sort();
        result << it.value();
    }
    return result;
}

QString byteCountText(qint64 bytes)
{
    const QLocale c = QLocale::c();
    const double x = double(bytes);
    // The limits belong to the smaller unit: 1024 gives "1024 B", while 1536 gives "1.50 KB". The
    // C locale keeps the decimal point whatever the system's language.
    if (x <= 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (x <= 1048576)
        return QStringLiteral("%1 KB").arg(c.toString(x / 1024, 'f', 2));
    if (x <= 1073741824)
        return QStringLiteral("%1 MB").arg(c.toString(x / 1048576, 'f', 2));
    return QStringLiteral("%1 GB").arg(c.toString(x / 1073741824, 'f', 2));
}

QString kilobyteCountText(qint64 kilobytes, int decimals)
{
    const QLocale c = QLocale::c();
    const double k = double(kilobytes);
    if (k <= 1024)
        return QStringLiteral("%1 KB").arg(kilobytes);
    auto text = [&](double value, const char *unit) {
        // Decimals are dropped above 10: with one decimal, 1536 kilobytes give "1.5 MB" and 20480
        // give "20 MB".
        return QStringLiteral("%1 %2").arg(c.toString(value, 'f', value > 10 ? 0 : decimals), QLatin1String(unit));
    };
    if (k <= 1048576)
        return text(k / 1024, "MB");
    if (k <= 1073741824)
        return text(k / 1048576, "GB");
    return text(k / 1073741824, "TB");
}

static QString unitText(quint64 n, bool pixels)
{
    const QLocale c = QLocale::c();
    auto number = [&](double v) { return c.toString(v, 'f', 3); };
    if (n < 1024)
        return QString::number(n) + QLatin1Char(' ')
            + (pixels ? QCoreApplication::translate("QObject", "Pixels") : QCoreApplication::translate("QObject", "Bytes"));
    if (n <= 1048575)
        return number(pixels ? n / 1000.0 : n / 1024.0) + QLatin1Char(' ')
            + (pixels ? QCoreApplication::translate("QObject", "Kp", "Kilopixel")
                      : QCoreApplication::translate("QObject", "KB", "Kilobyte"));
    // The larger pixel units divide the shifted count by 1000, as the byte units divide by 1024.
    const double divisor = pixels ? 1000.0 : 1024.0;
    // The shift takes off whole steps of 1024 and the division makes the last one with its
    // fraction: 5242880 bytes become 5120, then "5.000 MB".
    if (n <= 1073741823)
        return number(double(n >> 10) / divisor) + QLatin1Char(' ')
            + (pixels ? QCoreApplication::translate("QObject", "Mp", "Megapixel")
                      : QCoreApplication::translate("QObject", "MB", "Megabyte"));
    if (n <= 1099511627775ULL)
        return number(double(n >> 20) / divisor) + QLatin1Char(' ')
            + (pixels ? QCoreApplication::translate("QObject", "Gp", "Gigapixel")
                      : QCoreApplication::translate("QObject", "GB", "Gigabyte"));
    return number(double(n >> 30) / divisor) + QLatin1Char(' ')
        + (pixels ? QCoreApplication::translate("QObject", "Tp", "Terapixel")
                  : QCoreApplication::translate("QObject", "TB", "Terabyte"));
}

QString formatByteSize(quint64 bytes)
{
    return unitText(bytes, false);
}

QString formatPixelCount(quint64 pixels)
{
    return unitText(pixels, true);
}

QString elideText(QString text, int length)
{
    // Three is the room the dots need, so length - 3 cannot turn negative. "abcdefgh" cut to 6
    // gives "abc...".
    length = qMax(3, length);
    if (text.size() > length)
        return text.left(length - 3) + QStringLiteral("...");
    return text;
}

QString encodeBase64(QString text)
{
    // UTF-8 carries any character through the encoding, and the Base64 result is plain ASCII, so
    // reading it as Latin-1 loses nothing.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString decodeBase64(QString text)
{
    // fromBase64() skips characters outside its alphabet by default, so malformed text yields what
    // could be decoded instead of an error.
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

void xorWithKey(const char *key, char *buffer, int length)
{
    if (!key || !buffer)
        return;
    // The key is a C string and ends at its first zero byte, while the buffer goes by its length
    // and may contain zeros. The key repeats over the buffer, and a second call with the same key
    // restores the contents.
    const size_t keyLength = std::strlen(key);
    if (keyLength == 0)
        return;
    for (int j = 0; j < length; ++j)
        buffer[j] = char(buffer[j] ^ key[size_t(j) % keyLength]);
}
