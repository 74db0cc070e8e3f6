/*
 * Builds XML documents from elements with optional text and writes them to disk. addRoot() starts
 * the document with its declaration, addElement() fills it, and writeDocument() saves it in the
 * encoding that the declaration names.
 */
#include "ioqdom.h"

#include <QDomProcessingInstruction>
#include <QSaveFile>
#include <QTextStream>

QDomElement ioQDom::addElement(QDomDocument &doc, QDomNode &parent, const QString &tag,
                               const QString &text)
{
    QDomElement element = doc.createElement(tag);
    parent.appendChild(element);
    // A null text adds no text node, while an empty but non-null one adds an empty node.
    if (!text.isNull())
        element.appendChild(doc.createTextNode(text));
    return element;
}

QDomElement ioQDom::addRoot(QDomDocument &doc, const QString &rootTag)
{
    // The declaration has to come before the root element.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = doc.createElement(rootTag);
    doc.appendChild(root);
    root.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    root.setAttribute(QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    root.setAttribute(versionAttribute, versionValue);
    return root;
}

bool ioQDom::writeDocument(const QDomDocument &doc, const QString &path, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QTextStream stream(&file);
        // The stream starts as Latin-1; saving takes the encoding named by the declaration.
        stream.setEncoding(QStringConverter::Latin1);
        doc.save(stream, 4, QDomNode::EncodingFromDocument);
        // Pushes buffered text to the file, so that the status checked next covers it.
        stream.flush();
        if (stream.status() != QTextStream::Ok) {
            if (error)
                *error = file.errorString();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
