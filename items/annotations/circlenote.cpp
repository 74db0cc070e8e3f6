/*
 * Draws a circle with an ellipse child kept in a square box around a centre point. The centre
 * comes from a parameter record, the first mouse press or a stored element, and it stays fixed
 * while dragging or pulling a grip changes the radius. setCircle keeps centre, radii, corner
 * points, ellipse and grips in step for all of these except loading, which takes the stored values
 * one by one.
 */
#include "circlenote.h"

#include "framework/attributevalue.h"
#include "framework/hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

CircleNote::CircleNote(QGraphicsItem* parent, int id, void* params)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(metaObject()->className()), id);

    m_circle = new QGraphicsEllipseItem(this);
    m_points << QPointF(0, 0) << QPointF(0, 0);
    for (int place : {0, 2, 5, 7})
        m_handgrips << new HoverEventItem(this, m_circle, place, HoverEventItem::Point);
    updateHandgrips();
    hideHandgrips();

    const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params);
    if (!record)
        return;
    // A circle built from a record is already placed, so a mouse press must not move its centre.
    // Without a record the circle waits for the mouse.
    m_creationStarted = true;
    m_generated = true;
    setCircle(record->point, record->radius1);
}

CircleNote::~CircleNote()
{
    delete m_circle;
}

AbstractBaseItem* CircleNote::clone(int id)
{
    return cloneAs<CircleNote>(id);
}

void CircleNote::setCircle(const QPointF& centre, double r)
{
    prepareGeometryChange();
    m_centroidPoint = centre;
    m_radius1 = m_radius2 = r;
    // A centre of (50, 50) and a radius of 10 give the corners (40, 40) and (60, 60).
    m_points[0] = centre - QPointF(r, r);
    m_points[1] = centre + QPointF(r, r);
    m_circle->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    HoverEventItem::syncHandgrips(m_circle->rect(), m_handgrips);
}

QRectF CircleNote::circleRect() const
{
    return m_circle->rect();
}

QRectF CircleNote::boundingRect() const
{
    return mapRectFromScene(m_circle->sceneBoundingRect());
}

void CircleNote::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!isSelected())
        return;
    painter->save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawRect(boundingRect());
    painter->restore();
}

void CircleNote::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_circle->setPen(pen);
}

void CircleNote::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    m_centroidPoint = event->scenePos();
    m_points[0] = m_centroidPoint;
    m_creationStarted = true;
}

void CircleNote::mouseMove(QGraphicsSceneMouseEvent* event)
{
    // The circle passes through the pointer: from a centre at (0, 0), a pointer at (3, 4) gives
    // radius 5.
    setCircle(m_centroidPoint, QLineF(m_centroidPoint, event->scenePos()).length());
}

AbstractBaseItem::typModeEdition CircleNote::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool CircleNote::endEdition()
{
    return m_points.at(1).x() > m_points.at(0).x() && m_points.at(1).y() > m_points.at(0).y();
}

void CircleNote::updatePoint(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    prepareGeometryChange();
    const QRectF r1 = HoverEventItem::applyTranslation(handgrip, m_circle->rect(), p, m_circle);
    // The smaller side, cut to a whole number, becomes the diameter: a box of 47.8 by 60 gives 47
    // and a radius of 23.5. abs() keeps the radius from going negative if a side does.
    const double s = std::trunc(std::min(r1.width(), r1.height()));
    setCircle(m_centroidPoint, std::abs(s) / 2);
}

void CircleNote::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("radius1"), exactNumberText(m_radius1));
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(m_circle->rect())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("centroid"), variantToString(QVariant(m_centroidPoint)));
}

bool CircleNote::fromXml(const QDomElement& e)
{
    const QRectF r = readStoredBox(e);
    m_radius1 = e.attribute(QStringLiteral("radius1")).toDouble();
    // Later grip moves resize around this centre, so it has to be restored along with the box.
    m_centroidPoint = attributeValue<QPointF>(e, QStringLiteral("centroid"));
    placeAsStored(e);
    prepareGeometryChange();
    m_circle->setRect(r);
    HoverEventItem::syncHandgrips(m_circle->rect(), m_handgrips);
    setLockstate(locked());
    return true;
}
