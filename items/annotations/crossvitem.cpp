#include "crossvitem.h"

CrossVItem::CrossVItem(QGraphicsItem* parent, int id, void*)
    : CrossLineItem(parent, id, Qt::Vertical, staticMetaObject)
{
}

AbstractBaseItem* CrossVItem::clone(int id)
{
    auto* copy = new CrossVItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

void CrossVItem::updatePoint(const QPointF& p)
{
    followHandgrip(p);
}
