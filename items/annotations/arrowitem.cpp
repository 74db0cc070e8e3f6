/*
 * Draws an arrow between two scene points as a filled path in a child item, built with its tip at
 * the origin. buildArrow computes the outline with pathFor, moves the item to the end point and
 * turns it by angleFor. Since the grips are positioned in the item's own frame, code that changes
 * an end point calls placeHandgrips afterwards to put them back on the two points. Saving and
 * rebuilding read the ends from the grips' scene positions.
 */
#include "arrowitem.h"

#include "framework/attributevalue.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsPathItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <numbers>

ArrowItem::ArrowItem(QGraphicsItem* parent, int id, void*)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(metaObject()->className()), id);

    m_path = new QGraphicsPathItem(this);
    m_path->setBrush(QBrush(m_path->pen().color(), Qt::SolidPattern));

    m_handgrips << new HoverEventItem(this, this, 0, HoverEventItem::Point)
                << new HoverEventItem(this, this, 1, HoverEventItem::Point);
    updateHandgrips();

    m_points << QPointF(0, 0) << QPointF(0, 0);
}

ArrowItem::~ArrowItem()
{
    delete m_path;
}

AbstractBaseItem* ArrowItem::clone(int id)
{
    return cloneAs<ArrowItem>(id);
}

QPainterPath ArrowItem::pathFor(const QPointF& start, const QPointF& end, double s)
{
    // With s = 1 the limit is 32: a length of 16 gives s = 16 * 0.85 / 32 + 0.15 = 0.575, and at
    // 32 the formula reaches 1, so the head size does not jump.
    const double d = QLineF(start, end).length();
    // Short arrows get a smaller head, down to 0.15 at length 0.
    if (d < 20 * s + 12)
        s = d * (s - 0.15) / (20 * s + 12) + 0.15;

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF({QPointF(0, 0), QPointF(-20 * s, 10 * s), QPointF(-17 * s, 0), QPointF(-20 * s, -10 * s)}));
    path.closeSubpath();

    // This point lies on the head's back edge, three sevenths of the way from the notch to the
    // outer corner, so the shaft joins the head without a gap. For s = 1 it is about (-18.3, 4.3).
    const QPointF a((2 * (-17 * s) + 1.5 * (-20 * s)) / 3.5, (1.5 * (10 * s) + 2 * 0) / 3.5);
    path.moveTo(a);
    path.quadTo(QPointF(-d / 2, 1.2), QPointF(-(d + 1), 0));
    path.quadTo(QPointF(-d / 2, -1.2), QPointF(a.x(), -a.y()));
    path.lineTo(-17 * s, 0);
    path.lineTo(a);
    path.closeSubpath();
    return path;
}

double ArrowItem::angleFor(const QPointF& start, const QPointF& end)
{
    const double l = QLineF(start, end).length();
    if (l == 0)
        return 0;
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const double c = std::acos(std::clamp((end.x() - start.x()) / l, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    // acos covers half a turn, so the vertical direction picks the side. Scene y grows downwards:
    // an end straight above the start gives -90, one straight below gives -270.
    return end.y() <= start.y() ? -c : -(360 - c);
}

void ArrowItem::buildArrow(const QPointF& start, const QPointF& end)
{
    prepareGeometryChange();
    m_path->setPath(pathFor(start, end, m_headScale));
    setPos(end);
    setRotation(angleFor(start, end));
}

QPainterPath ArrowItem::arrowPath() const
{
    return m_path->path();
}

QRectF ArrowItem::boundingRect() const
{
    return m_path->boundingRect();
}

QPainterPath ArrowItem::shape() const
{
    return m_path->mapToParent(m_path->shape());
}

void ArrowItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

QPointF ArrowItem::centroid() const
{
    return mapRectFromScene(m_path->sceneBoundingRect()).center();
}

void ArrowItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    const QBrush fill(pen.color(), Qt::SolidPattern);
    m_path->setPen(QPen(fill, pen.widthF(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_path->setBrush(fill);
    // A pen width of 2 makes the head 40 long, provided the arrow is at least 52 long. This also
    // replaces a scale chosen from the menu.
    m_headScale = pen.widthF();
    rebuildFromHandgrips();
}

void ArrowItem::placeHandgrips()
{
    m_handgrips.at(0)->setPos(mapFromScene(m_points.at(0)));
    m_handgrips.at(1)->setPos(mapFromScene(m_points.at(1)));
}

void ArrowItem::rebuildFromHandgrips()
{
    // Two points at the origin mean the arrow is not drawn yet, so a pen set before creation
    // builds nothing.
    if (m_points.at(0) == QPointF(0, 0) && m_points.at(1) == QPointF(0, 0))
        return;
    buildArrow(m_handgrips.at(0)->scenePos(), m_handgrips.at(1)->scenePos());
}

void ArrowItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    m_points[0] = event->scenePos();
    m_handgrips.at(0)->setPos(mapFromScene(m_points.at(0)));
    m_creationStarted = true;
}

void ArrowItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    m_points[1] = event->scenePos();
    buildArrow(m_points.at(0), m_points.at(1));
    placeHandgrips();
}

AbstractBaseItem::typModeEdition ArrowItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool ArrowItem::endEdition()
{
    const QPointF d = m_points.at(1) - m_points.at(0);
    // An offset of (5, 5) is rejected with a length of about 7.07, while (8, 0) passes.
    return !(d.manhattanLength() < 6 || QLineF(m_points.at(0), m_points.at(1)).length() < 8);
}

void ArrowItem::updatePoint(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    // Refreshes both ends first, because m_points still holds the old places if the item was moved
    // as a whole.
    m_points[0] = m_handgrips.at(0)->scenePos();
    m_points[1] = m_handgrips.at(1)->scenePos();
    const int index = handgrip->getId();
    if (index == 0 || index == 1)
        m_points[index] = p;
    buildArrow(m_points.at(0), m_points.at(1));
    placeHandgrips();
}

void ArrowItem::fillScaleMenu(QMenu* menu)
{
    createMenuAction(menu, QIcon(), tr("1:1"), m_headScale == 1.0, nullptr, 0);
    createMenuAction(menu, QIcon(), tr("x:x"), m_headScale == m_pen.widthF(), nullptr, 1);
}

void ArrowItem::applyScaleChoice(int data)
{
    if (data == 0)
        m_headScale = 1.0;
    else if (data == 1)
        m_headScale = m_pen.widthF();
    else
        return;
    rebuildFromHandgrips();
}

void ArrowItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    runOperatorMenu(event->screenPos(), this, &ArrowItem::fillScaleMenu, &ArrowItem::applyScaleChoice);
}

void ArrowItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(m_handgrips.at(0)->scenePos())));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(m_handgrips.at(1)->scenePos())));
}

bool ArrowItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    m_points[0] = attributeValue<QPointF>(e, QStringLiteral("start"));
    m_points[1] = attributeValue<QPointF>(e, QStringLiteral("end"));
    buildArrow(m_points.at(0), m_points.at(1));
    placeHandgrips();
    // setPen rebuilds from the grips and takes the head scale from the pen width, so the grips
    // must already be in place.
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    setLockstate(locked());
    return true;
}
