/*
 * Grows a circle from its centre: the press fixes the centre, and each move hands it to
 * updateGeometry with the pointer's distance as the radius.
 */
#include "circleitem.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

CircleItem::CircleItem(QGraphicsItem* parent, int id, void* params)
    : CircleShapeItem(QStringLiteral("CircleItem"), parent, id, params)
{
}

void CircleItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    m_centroidPoint = event->scenePos();
    m_points[0] = m_centroidPoint;
    m_creationStarted = true;
}

void CircleItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    m_points[1] = event->scenePos();
    const QPointF d = m_points.at(1) - m_centroidPoint;
    // A pointer 30 px right of and 40 px below the centre gives a radius of 50.
    updateGeometry(m_centroidPoint, std::sqrt(d.x() * d.x() + d.y() * d.y()));
}
