#pragma once

#include <QSize>
#include <QString>

// Where the pictures a document names come from while it is read. The reader of the document
// resolves each stored path (a relative one against the document's folder), admits it or not (a
// document reads its own folder and the operator's picture folders; anything else only when the
// operator agreed, once for the document) and keeps one budget of decoded pixels for all the
// document's pictures together, so that a few small files cannot claim gigabytes between them.
class DocumentPictures
{
public:
    virtual ~DocumentPictures() = default;
    // The regular file to read for a stored path; empty when it is not to be read or not found.
    virtual QString admittedPath(const QString& stored) = 0;
    // A stored path that was not found was replaced by a picture found elsewhere.
    virtual void foundElsewhere(const QString& stored) = 0;
    // Whether a picture of `size` fits what is left of the budget; counted when it does. `name` is
    // what the document calls the picture, for the message about those left out.
    virtual bool admitPixels(const QString& name, const QSize& size) = 0;
};
