#pragma once

#include "annotations/documentpictures.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The pictures of one document being read: a relative path is the document's folder's, a path
// outside the document's folder, the data root and the operator's picture folders is read only
// when the operator agreed, and all the document's pictures (its underlay included) share one
// budget of decoded bytes, four a pixel.
class DocumentPictureReader : public DocumentPictures
{
public:
    // `documentFolder` empty: a document that came from no file, whose relative paths are the
    // working folder's as they always were.
    DocumentPictureReader(const QString& documentFolder, qint64 budgetBytes);

    // The stored path made absolute; a Windows path's separators are kept as they are.
    QString resolve(const QString& stored) const;
    // Whether an existing file is inside a folder a document may read without asking.
    bool isInsideAllowedFolders(const QString& absolute) const;
    void setOutsideAllowed(bool allowed) { m_outsideAllowed = allowed; }
    // Bytes already taken before the items' pictures (the underlay's).
    void take(qint64 bytes) { m_used += bytes; }

    QString admittedPath(const QString& stored) override;
    void foundElsewhere(const QString& stored) override;
    bool admitPixels(const QString& name, const QSize& size) override;

    QStringList notFound() const { return m_notFound; }
    QStringList refused() const { return m_refused; }
    QStringList overBudget() const { return m_overBudget; }
    qint64 budgetBytes() const { return m_budget; }

private:
    QString m_folder;
    QStringList m_allowedRoots;
    qint64 m_budget = 0;
    qint64 m_used = 0;
    bool m_outsideAllowed = false;
    QStringList m_notFound;
    QStringList m_refused;
    QStringList m_overBudget;
};
