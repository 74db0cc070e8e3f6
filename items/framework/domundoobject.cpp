/*
 * Holds a removed item's XML as a live element or as text, and turns either form back into an
 * element on request.
 */
#include "domundoobject.h"

DomUndoObject::DomUndoObject() = default;

DomUndoObject::DomUndoObject(const DomUndoObject& other) = default;

DomUndoObject& DomUndoObject::operator=(const DomUndoObject& other) = default;

DomUndoObject::~DomUndoObject() = default;

QDomElement DomUndoObject::restoredElement() const
{
    if (!element.isNull() || text.isEmpty())
        return element;
    QDomDocument parsed;
    // Text that does not parse gives a null element.
    if (!parsed.setContent(text))
        return QDomElement();
    return parsed.documentElement();
}
