/*
 * A layer with no drawing of its own: empty rectangle, empty paint, only children show.
 */
#include "grouplayer.h"

GroupLayer::GroupLayer(QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
    setFlag(QGraphicsItem::ItemHasNoContents, true);
}

QRectF GroupLayer::boundingRect() const
{
    return QRectF(0, 0, 0, 0);
}

void GroupLayer::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}
