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
    // Every filler stores this in size. The record is larger than this in memory: the value tells
    // this record from the others passed as an untyped pointer, it does not measure it.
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

    // The record behind an item's untyped creation argument, or null when there is none or its
    // size says it is another record (an outline's or a load record, whose first field holds
    // their own size). Records built in place leave size at 0 and are read.
    static const _AUTOPOINTPARAMS* from(const void* params)
    {
        const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
        return record && (record->size == 0 || record->size == FilledSize) ? record : nullptr;
    }
};
