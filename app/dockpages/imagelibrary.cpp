/*
 * Finds image files for a list, makes their thumbnails, and works out rename targets and matches
 * by area. The functions keep no state between calls: the caller owns the path and name lists,
 * which a scan extends, and does the renaming itself with the path it gets back.
 */
#include "imagelibrary.h"

#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace imagelibrary {

bool isLibraryImage(const QString& fileName)
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                      QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("bmp")};
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

ScanOutcome scanFolder(const QString& folder, int limit, QStringList& paths, QStringList& names)
{
    const qsizetype free = qsizetype(limit) - names.size();
    if (free < 1)
        return ScanOutcome::Full;
    const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    // Entries that are no images or are already listed use up the allowance too: with limit 512
    // and 510 names, only the first two entries are looked at.
    const qsizetype k = std::min(entries.size(), free);
    for (qsizetype i = 0; i < k; ++i) {
        const QFileInfo& entry = entries.at(i);
        if (!isLibraryImage(entry.fileName()))
            continue;
        const QString path = dir.absoluteFilePath(entry.fileName());
        if (paths.contains(path))
            continue;
        // Both lists grow together, so one index serves for a name and its path.
        names << entry.fileName();
        paths << path;
    }
    return entries.size() > k ? ScanOutcome::Truncated : ScanOutcome::Added;
}

QImage thumbnail(const QString& path, int box)
{
    QFile file;
    QString why;
    if (!RegularFile::openForReading(file, path, &why))
        return QImage();
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    const QSize full = reader.size();
    if (full.isValid()) {
        // Capping each side at its own length prevents enlargement: in a box of 200, 1000 x 500
        // becomes 200 x 100, while 100 x 50 stays.
        reader.setScaledSize(full.scaled(std::min(full.width(), box), std::min(full.height(), box), Qt::KeepAspectRatio));
        return reader.read();
    }
    // Formats that cannot tell their size first are decoded whole.
    const QImage image = reader.read();
    if (image.isNull())
        return image;
    return image.scaled(std::min(image.width(), box), std::min(image.height(), box), Qt::KeepAspectRatio,
                        Qt::FastTransformation);
}

QString renamedPath(const QString& path, const QString& typed, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return QString();
    };
    if (typed.isEmpty() || typed == QLatin1String(".") || typed == QLatin1String(".."))
        return refuse(QStringLiteral("invalid name"));
    if (typed.contains(QLatin1Char('/')) || typed.contains(QChar(0)))
        return refuse(QStringLiteral("a name cannot hold a folder separator"));
    const QFileInfo info(path);
    // The canonical path is empty when the folder does not exist.
    const QString folder = info.absoluteDir().canonicalPath();
    if (folder.isEmpty())
        return refuse(QStringLiteral("the folder no longer exists"));
    // Everything after the first dot is kept: a.tar.gz renamed to b gives b.tar.gz.
    const QString suffix = info.completeSuffix();
    const QString target = folder + QLatin1Char('/') + typed + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    if (QFileInfo::exists(target))
        return refuse(QStringLiteral("a file of that name already exists"));
    return target;
}

QList<int> pairByArea(const QList<double>& modelAreas, const QList<double>& sceneAreas)
{
    QList<bool> taken(sceneAreas.size(), false);
    for (const double a : modelAreas) {
        for (qsizetype m = 0; m < sceneAreas.size(); ++m) {
            const double b = sceneAreas.at(m);
            // The first fit wins, not the nearest: 100 pairs with 105 (5 <= 5) but not with 106,
            // and an area of 0 only with 0.
            if (std::abs(a - b) <= 0.05 * std::min(std::abs(a), std::abs(b)) && !taken.at(m)) {
                // A scene object is used once, so equal model areas need as many scene objects.
                taken[m] = true;
                break;
            }
        }
    }
    QList<int> paired;
    for (qsizetype m = 0; m < taken.size(); ++m)
        if (taken.at(m))
            paired << int(m);
    return paired;
}

} // namespace imagelibrary
