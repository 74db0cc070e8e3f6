/*
 * Empties the record before reading the item, so a reused one keeps no points or values from an
 * earlier fill.
 */
#include "fillautopointparams.h"

#include "abstractbaseitem.h"

void fillAutoPointParams(_AUTOPOINTPARAMS& record, AbstractBaseItem* item)
{
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.sourceItem = item;
    record.firstPoints.clear();
    record.points.clear();
    record.rects.clear();
    record.values.clear();
    record.point = QPointF();
    record.rect = QRectF();
    record.radius1 = 0;
    record.radius2 = 0;
    record.text = QString();
    if (!item)
        return;
    record.point = item->centroid();
    record.radius1 = item->radius1();
    record.radius2 = item->radius2();
    record.rect = item->itemRectF(nullptr);
    // Negated comparisons, so a NaN extent falls back to the bounding rectangle just as zero or a
    // negative one does.
    if (!(record.rect.width() > 0) || !(record.rect.height() > 0))
        record.rect = item->boundingRect();
}
