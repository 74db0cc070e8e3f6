/*
 * Decides which picture files a document may load and how much pixel memory they may take
 * together. admittedPath turns a stored name into a path or an empty string, and admitPixels
 * counts sizes against the budget; both note what they turned down, once per name, in lists that
 * last as long as the reader.
 */
#include "documentpicturereader.h"

#include "programfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString canonicalFolder(const QString& folder)
{
    // A folder that does not exist gives an empty string and must be left out: as a root it would
    // become "/" in the prefix test and admit any absolute Unix path.
    const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical;
}

void appendOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list << text;
}

} // namespace

DocumentPictureReader::DocumentPictureReader(const QString& documentFolder, qint64 budgetBytes)
    : m_folder(documentFolder)
    , m_budget(budgetBytes)
{
    QStringList roots{documentFolder, ProgramFolders::dataRoot()};
    roots << QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    for (const QString& root : std::as_const(roots)) {
        const QString canonical = canonicalFolder(root);
        if (!canonical.isEmpty())
            appendOnce(m_allowedRoots, canonical);
    }
}

QString DocumentPictureReader::resolve(const QString& stored) const
{
    if (stored.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(stored) || m_folder.isEmpty())
        return stored.startsWith(QLatin1Char(':')) ? stored : QFileInfo(stored).absoluteFilePath();
    return QDir::cleanPath(QDir(m_folder).absoluteFilePath(stored));
}

bool DocumentPictureReader::isInsideAllowedFolders(const QString& absolute) const
{
    // Links and "..": the file where it really is.
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    // The added slash keeps a root "/a/doc" from admitting "/a/doc2/x.png".
    for (const QString& root : m_allowedRoots)
        if (canonical.startsWith(root + QLatin1Char('/')))
            return true;
    return false;
}

QString DocumentPictureReader::admittedPath(const QString& stored)
{
    if (stored.isEmpty())
        return QString();
    // The program's own pictures.
    if (stored.startsWith(QLatin1Char(':')))
        return stored;
    const QString path = resolve(stored);
    // Existence is tested before the folders, so a missing file is listed as not found, not as
    // refused.
    const QFileInfo info(path);
    // Only a readable regular file: a FIFO or a device would block the window.
    if (!info.isFile() || !info.isReadable()) {
        appendOnce(m_notFound, stored);
        return QString();
    }
    if (!m_outsideAllowed && !isInsideAllowedFolders(path)) {
        appendOnce(m_refused, stored);
        return QString();
    }
    return path;
}

void DocumentPictureReader::foundElsewhere(const QString& stored)
{
    m_notFound.removeAll(stored);
    m_refused.removeAll(stored);
}

bool DocumentPictureReader::admitPixels(const QString& name, const QSize& size)
{
    // Four bytes a pixel: 4000 x 3000 takes 48,000,000. The cast comes first because 50,000 x
    // 50,000 already exceeds an int.
    const qint64 bytes = qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
    // A budget of 0 or less sets no limit. A refused picture is not counted, so a smaller one may
    // still fit later.
    if (m_budget > 0 && m_used + bytes > m_budget) {
        appendOnce(m_overBudget, name);
        return false;
    }
    m_used += bytes;
    return true;
}
