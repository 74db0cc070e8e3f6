#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// The XML of a removed item, kept so that the item can be restored. Copies share the document
// and the element, as Qt's DOM classes do. A snapshot of many taken at once is kept as the
// element's text instead, which takes a fraction of the element's memory and time to keep.
class DomUndoObject
{
public:
    DomUndoObject();
    DomUndoObject(const DomUndoObject& other);
    DomUndoObject& operator=(const DomUndoObject& other);
    ~DomUndoObject();

    // The element, made from the text when the snapshot was kept as text.
    QDomElement restoredElement() const;

    QDomDocument document;
    QDomElement element; // written by the item's toXml
    QString name;        // the item's type, from which the factory recreates it
    QString text;        // the element's XML, when element is null
};
