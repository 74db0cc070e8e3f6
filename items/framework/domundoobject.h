#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// The XML of a removed item, kept so that the item can be restored. Copies share the document
// and the element, as Qt's DOM classes do.
class DomUndoObject
{
public:
    DomUndoObject();
    DomUndoObject(const DomUndoObject& other);
    DomUndoObject& operator=(const DomUndoObject& other);
    ~DomUndoObject();

    QDomDocument document;
    QDomElement element; // written by the item's toXml
    QString name;        // the item's type, from which the factory recreates it
};
