#pragma once

#include "framework/abstractbaseitem.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>

// An item's element as a document stores it, as text.
inline QByteArray elementText(const AbstractBaseItem* item)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(item->getType());
    doc.appendChild(e);
    item->toXml(e);
    return doc.toByteArray(-1);
}

// The element a text holds. Its document lives until the next call, so the element stays valid
// while it is read.
inline QDomElement parse(const QByteArray& text)
{
    static QDomDocument doc;
    doc.setContent(text);
    return doc.documentElement();
}
