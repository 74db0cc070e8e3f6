/*
 * Draws a circle across a diameter: the press stores one end, and each move takes the pointer as
 * the other and passes the midpoint and half the length to updateGeometry.
 */
#include "circlepitem.h"

#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>

class CirclePItem::Internals
{
public:
    virtual ~Internals() = default;

    QPointF start;
    QPointF end;
    QPointF half;
};

CirclePItem::CirclePItem(QGraphicsItem* parent, int id, void* params)
    : CircleShapeItem(QStringLiteral("CirclePItem"), parent, id, params)
    , d(std::make_unique<Internals>())
{
}

CirclePItem::~CirclePItem()
{
    // Deleting a child item also takes it off its parent's list, so Qt does not delete it twice;
    // the null keeps base destructors from meeting a stale pointer.
    delete m_outline;
    m_outline = nullptr;
}

void CirclePItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    d->start = event->scenePos();
    m_creationStarted = true;
}

void CirclePItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    d->end = event->scenePos();
    // From (10,20) to (40,60) the half is (15,20), the centre (25,40) and the radius 25.
    d->half = (d->end - d->start) / 2;
    const double r = QLineF(d->start, d->end).length() / 2;
    updateGeometry(d->start + d->half, r);
}

void CirclePItem::toXml(AttributeWriter e) const
{
    CircleShapeItem::toXml(e);
    // Replaces the common attribute: what is stored is the colour the circle is drawn with.
    e.setAttribute(QStringLiteral("color"), variantToString(QVariant(m_outline->pen().color())));
}
