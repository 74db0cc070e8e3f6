#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

class AbstractBaseItem;

// Geometry from which an item is made or converted. The scene fills it from an item before a
// conversion, measures hand their constructed points over in it, the processing tool bars put
// detection results into it, and the item factories pass it to a new item as its params.
// It owns its lists, text and map but not the source item; readers keep no reference to it.
struct _AUTOPOINTPARAMS
{
    // Every filler stores this in size; readers do not rely on it.
    static constexpr int FilledSize = 128;

    int size = 0;
    AbstractBaseItem* sourceItem = nullptr; // item the record was filled from, or null
    QList<QPointF> firstPoints;             // points of a result (first point set of a comparison)
    QList<QPointF> points;                  // further points: an outline, the second point set
    QList<QRectF> rects;                    // rectangles of a result, e.g. template matches
    QPointF point;                          // centre or position of the new item
    QRectF rect;                            // bounds of the source item or of the new item
    double radius1 = 0;
    double radius2 = 0;
    QString text;                           // e.g. the picture path of an image item
    QMap<QString, double> values;           // named results, e.g. "AREA%i", "ARCLEN%i"

    // The record behind an item's untyped creation argument, or null. Records built in place
    // leave size at 0, so it is not checked here.
    static const _AUTOPOINTPARAMS* from(const void* params)
    {
        return static_cast<const _AUTOPOINTPARAMS*>(params);
    }
};
