/*
 * Loads XML under a size cap and a nesting cap, both checked before a DOM tree is built. readAll()
 * and readFile() fetch the bytes; setContent() then checks size, depth and syntax in that order.
 * Failures in these steps pass through refuse(), which words the cause as a phrase for the
 * caller's message.
 */
#include "guardedxml.h"

#include "regularfile.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// Always returns false, so a caller can give the reason and fail in one statement; a null reason
// is skipped.
bool refuse(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

// Counts open elements while streaming, without building a tree. An element at exactly maxDepth
// passes and one level more returns true. Malformed XML ends the loop, since atEnd() is also true
// after an error, and gives false: reporting the fault is left to the parser.
template <typename Text>
bool depthExceeded(const Text &text)
{
    QXmlStreamReader reader(text);
    // Matches the later parse, which ignores namespaces too. With processing on, an undeclared
    // prefix would stop the reader with an error and leave deeper levels uncounted.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > GuardedXml::maxDepth)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

// Serves both setContent() overloads. The document is left empty on every refusal, and line and
// column stay 0 unless the parser itself found the fault.
template <typename Text>
bool guardedContent(QDomDocument *doc, const Text &text, qint64 size, qint64 maxBytes, QString *reason,
                    int *line, int *column)
{
    *doc = QDomDocument();
    if (line)
        *line = 0;
    if (column)
        *column = 0;
    if (size > maxBytes)
        return refuse(reason, GuardedXml::tooLargeReason(maxBytes));
    if (depthExceeded(text))
        return refuse(reason, GuardedXml::tooDeepReason());
    QString message;
    int faultLine = 0;
    int faultColumn = 0;
    if (doc->setContent(text, false, &message, &faultLine, &faultColumn))
        return true;
    *doc = QDomDocument();
    if (line)
        *line = faultLine;
    if (column)
        *column = faultColumn;
    return refuse(reason, QCoreApplication::translate("GuardedXml", "it is not valid XML (line %1, column %2: %3)")
                              .arg(faultLine)
                              .arg(faultColumn)
                              .arg(message));
}

} // namespace

bool GuardedXml::readAll(QIODevice *device, qint64 maxBytes, QByteArray *bytes, QString *reason)
{
    bytes->clear();
    if (!device || !device->isReadable())
        return refuse(reason, QCoreApplication::translate("GuardedXml", "it cannot be read"));
    if (!device->isSequential()) {
        // Only what lies beyond the current position counts, as readAll() starts there.
        if (device->size() - device->pos() > maxBytes)
            return refuse(reason, tooLargeReason(maxBytes));
        *bytes = device->readAll();
        // A file that grew since its size was taken.
        if (bytes->size() > maxBytes) {
            bytes->clear();
            return refuse(reason, tooLargeReason(maxBytes));
        }
        return true;
    }
    // A stream of unknown length: taken in pieces, never more than one past the cap.
    constexpr qint64 piece = 64 * 1024;
    while (true) {
        // The one byte past the cap tells a full stream from one too long: with a cap of 100 and
        // 100 bytes held, the next request is for 1 byte, and getting it means refusal.
        const QByteArray more = device->read(qMin(piece, maxBytes + 1 - bytes->size()));
        if (more.isEmpty())
            break;
        bytes->append(more);
        if (bytes->size() > maxBytes) {
            bytes->clear();
            return refuse(reason, tooLargeReason(maxBytes));
        }
    }
    return true;
}

bool GuardedXml::readFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason)
{
    QString why;
    // Only a refusal quotes the reader's own explanation; a missing file gets a fixed phrase.
    switch (RegularFile::readFile(path, maxBytes, bytes, &why)) {
    case RegularFile::ReadResult::Read:
        return true;
    case RegularFile::ReadResult::Missing:
        return refuse(reason, QCoreApplication::translate("GuardedXml", "it cannot be opened"));
    case RegularFile::ReadResult::Refused:
        break;
    }
    return refuse(reason, QCoreApplication::translate("GuardedXml", "it cannot be read (%1)").arg(why));
}

bool GuardedXml::nestedTooDeeply(const QByteArray &bytes)
{
    return depthExceeded(bytes);
}

bool GuardedXml::nestedTooDeeply(const QString &text)
{
    return depthExceeded(text);
}

bool GuardedXml::setContent(QDomDocument *doc, const QByteArray &bytes, qint64 maxBytes, QString *reason, int *line,
                            int *column)
{
    return guardedContent(doc, bytes, bytes.size(), maxBytes, reason, line, column);
}

bool GuardedXml::setContent(QDomDocument *doc, const QString &text, qint64 maxBytes, QString *reason)
{
    // No position is handed back separately here, but the reason for invalid XML still names line
    // and column.
    return guardedContent(doc, text, text.size(), maxBytes, reason, nullptr, nullptr);
}

QString GuardedXml::tooLargeReason(qint64 maxBytes)
{
    return QCoreApplication::translate("GuardedXml", "it is larger than %1 bytes").arg(maxBytes);
}

QString GuardedXml::tooDeepReason()
{
    return QCoreApplication::translate("GuardedXml", "its elements are nested more than %1 levels deep").arg(maxDepth);
}
