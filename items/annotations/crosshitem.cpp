/*
 * Fixes the shared cross line to the horizontal orientation and hands handgrip drags on to the
 * base class.
 */
#include "crosshitem.h"

CrossHItem::CrossHItem(QGraphicsItem* parent, int id, void*)
    : CrossLineItem(parent, id, Qt::Horizontal, staticMetaObject)
{
}

AbstractBaseItem* CrossHItem::clone(int id)
{
    return cloneAs<CrossHItem>(id);
}

void CrossHItem::selectfromPoint(QPointF)
{
    setSelected(true);
}

void CrossHItem::updatePoint(const QPointF& p)
{
    followHandgrip(p);
}
