#pragma once

#include "autopointparams.h"
#include "flattenparams.h"
#include "framework/abstractbaseitem.h"
#include "framework/itemconstructors.h"
#include "framework/itemfactory.h"
#include "scene/mesurescene.h"
#include "scene/itemidcounter.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRectF>
#include <QStringList>

#include <memory>
#include <vector>

// A creation record per class the factories build, so each item has geometry of its own.
inline _AUTOPOINTPARAMS recordFor(int i)
{
    _AUTOPOINTPARAMS r;
    r.size = _AUTOPOINTPARAMS::FilledSize;
    r.point = QPointF(40 + 17 * i, 30 + 11 * i);
    r.radius1 = 12 + 3 * i;
    r.points = {QPointF(10 + i, 20 + 2 * i), QPointF(120 - i, 90 + 3 * i)};
    r.rect = QRectF(r.points.at(0), r.points.at(1));
    return r;
}

// Every class the two factories build today, tools then measures; a class joins the tests that
// go over every kind with its factory line.
inline QStringList allClasses()
{
    QStringList tools = toolConstructors().keys();
    QStringList mesures = mesureConstructors().keys();
    tools.sort();
    mesures.sort();
    return tools + mesures;
}

// An item of the class `name` made as a drawing makes it, on record `recordOf(i)`, or null when
// neither factory builds the class. A composite is made from a box, a circle and a polygon on the
// records that follow; `sources` holds them until the caller has finished the item.
inline AbstractBaseItem* createKindItem(const QString& name, int i, _AUTOPOINTPARAMS (*recordOf)(int),
                                        std::vector<std::unique_ptr<AbstractBaseItem>>* sources)
{
    _AUTOPOINTPARAMS record = recordOf(i);
    FlattenParams flatten;
    void* params = &record;
    if (name == QLatin1String("FlattenItem")) {
        for (const char* source : {"RectangleItem", "CircleItem", "PolygonItem"}) {
            _AUTOPOINTPARAMS sourceRecord = recordOf(i + int(sources->size()));
            sources->emplace_back(XBaseItemToolCreate(QString::fromLatin1(source), nullptr, 0, &sourceRecord));
            flatten.items << sources->back().get();
        }
        flatten.rect = QRectF(5, 6, 150, 120);
        params = &flatten;
    }
    AbstractBaseItem* item = sceneToolCreate(name, nullptr, nextItemId(), params);
    if (!item)
        item = sceneMesureCreate(name, nullptr, nextItemId(), &record);
    return item;
}

// An item as a document stores it, indented: compares two reads of the same item.
inline QString itemXml(AbstractBaseItem* item)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(item->getType());
    doc.appendChild(e);
    item->toXml(e);
    return doc.toString(1);
}
