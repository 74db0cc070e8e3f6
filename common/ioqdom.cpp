/*
 * Builds the XML tree of a file and turns the finished tree into bytes. A writer calls addRoot
 * once on an empty document, hangs elements below the returned root with addElement, then passes
 * the document to writeDocument, which serialises all of it in memory before SafeSave touches the
 * disk.
 */
#include "ioqdom.h"

#include "safesave.h"

#include <QBuffer>
#include <QDomProcessingInstruction>
#include <QTextStream>

QDomElement ioQDom::addElement(QDomDocument &doc, QDomNode &parent, const QString &tag,
                               const QString &text)
{
    QDomElement element = doc.createElement(tag);
    parent.appendChild(element);
    if (!text.isNull())
        element.appendChild(doc.createTextNode(text));
    return element;
}

QDomElement ioQDom::addRoot(QDomDocument &doc, const QString &rootTag, QLatin1String encoding)
{
    // Must be the document's first node: XML allows a declaration only at the very start, and
    // documentBytes takes its encoding from here.
    doc.appendChild(doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"%1\"").arg(encoding)));
    QDomElement root = doc.createElement(rootTag);
    doc.appendChild(root);
    root.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    root.setAttribute(QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    root.setAttribute(versionAttribute, versionValue);
    return root;
}

QByteArray ioQDom::documentBytes(const QDomDocument &doc)
{
    QByteArray bytes;
    {
        // The inner scope ends the stream before bytes is returned, since its destructor flushes
        // whatever text it still holds.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream stream(&buffer);
        // The stream starts as Latin-1; saving takes the encoding named by the declaration.
        stream.setEncoding(QStringConverter::Latin1);
        doc.save(stream, 4, QDomNode::EncodingFromDocument);
    }
    return bytes;
}

bool ioQDom::writeDocument(const QDomDocument &doc, const QString &path)
{
    return SafeSave::writeFile(path, documentBytes(doc));
}
