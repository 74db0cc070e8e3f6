#pragma once

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QtGlobal>

class AbstractBaseItem;
class AbstractScene;

// How a composite outline is made: the caller owns the record and its items; the composite reads
// the rectangle and the item list during its construction only.
struct FlattenParams {
    // The size every filler stores, as stored records of the format carry it.
    static constexpr qint32 FilledSize = 80;

    qint32 size = FilledSize;
    void* reserved1 = nullptr;
    void* reserved2 = nullptr;
    QRectF rect;                       // the composite's frame: the bounds of the scene's items
    AbstractScene* scene = nullptr;    // not read by the composite
    QList<AbstractBaseItem*> items;    // the items whose outlines are copied, in order
    QMap<QString, double> values;      // not read by the composite

    // The record behind the composite's untyped creation argument, or null when there is none
    // or its size says it is another record.
    static const FlattenParams* from(const void* params)
    {
        const auto* record = static_cast<const FlattenParams*>(params);
        return record && record->size == FilledSize ? record : nullptr;
    }
};
