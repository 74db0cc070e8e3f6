/*
 * Finds a translation catalogue by ever shorter names, reads it whole under a size limit and hands
 * the bytes to the translator.
 */
#include "translationfile.h"

#include "regularfile.h"

#include <QDir>

bool TranslationFile::loadFile(const QString &name, const QString &folder)
{
    const QString prefix = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString stem = name;
    while (!stem.isEmpty()) {
        for (const QString &path : {prefix + stem + QStringLiteral(".qm"), prefix + stem}) {
            QByteArray bytes;
            QString why;
            const RegularFile::ReadResult read = RegularFile::readFile(path, maxBytes, &bytes, &why);
            if (read == RegularFile::ReadResult::Refused) {
                qWarning("Translation file %s is passed over: %s", qPrintable(QDir::toNativeSeparators(path)),
                         qPrintable(why));
                continue;
            }
            if (read == RegularFile::ReadResult::Missing)
                continue;
            m_bytes = bytes;
            if (load(reinterpret_cast<const uchar *>(m_bytes.constData()), int(m_bytes.size()), folder))
                return true;
            m_bytes.clear();
            // The first file that could be read decides: if it is no catalogue, shorter names are
            // not tried.
            return false;
        }
        // The name app_fr_CA becomes app_fr, then app; there no separator is left, cut is -1 and
        // the search ends. A separator at index 0 ends it too.
        const qsizetype cut = qMax(stem.lastIndexOf(QLatin1Char('_')), stem.lastIndexOf(QLatin1Char('.')));
        if (cut <= 0)
            break;
        stem.truncate(cut);
    }
    return false;
}
