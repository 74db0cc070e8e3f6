#include "crosshitem.h"

CrossHItem::CrossHItem(QGraphicsItem* parent, int id, void*)
    : CrossLineItem(parent, id, Qt::Horizontal, staticMetaObject)
{
}

AbstractBaseItem* CrossHItem::clone(int id)
{
    auto* copy = new CrossHItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

void CrossHItem::selectfromPoint(QPointF)
{
    setSelected(true);
}

void CrossHItem::updatePoint(const QPointF& p)
{
    followHandgrip(p);
}
