/*
 * Fixes the shared cross line to the vertical orientation, so drags change its abscissa.
 */
#include "crossvitem.h"

CrossVItem::CrossVItem(QGraphicsItem* parent, int id, void*)
    : CrossLineItem(parent, id, Qt::Vertical, staticMetaObject)
{
}

AbstractBaseItem* CrossVItem::clone(int id)
{
    return cloneAs<CrossVItem>(id);
}

void CrossVItem::updatePoint(const QPointF& p)
{
    followHandgrip(p);
}
