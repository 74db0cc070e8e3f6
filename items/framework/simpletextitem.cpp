#include "simpletextitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>

SimpleTextItem::SimpleTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    // Laid out and drawn once per text or zoom, then copied: under live video every label would
    // otherwise be laid out again on every frame.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void SimpleTextItem::ScaleChanged(qreal& scale)
{
    m_scale = scale;
}

void SimpleTextItem::ajustPos(QPointF&, qreal& scale)
{
    m_scale = scale;
}

QVariant SimpleTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == QGraphicsItem::ItemSelectedChange) {
        // The selection belongs to the item the label describes; the label itself stays unselected.
        if (QGraphicsItem* owner = parentItem())
            owner->setSelected(value.toBool());
        return QVariant(false);
    }
    return value;
}

void SimpleTextItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
}

void SimpleTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_lastScenePos = event->scenePos();
    m_dragOffset = QPointF();
    QGraphicsTextItem::mousePressEvent(event);
}

void SimpleTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    m_dragOffset += m_lastScenePos - event->scenePos();
    m_lastScenePos = event->scenePos();
    QGraphicsTextItem::mouseMoveEvent(event);
}
