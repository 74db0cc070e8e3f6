/*
 * Keeps a frame's geometry in a child outline item: its size is the outline's rectangle, its turn
 * the outline's transform and its place the item's own position. While drawing, the two points are
 * turned into that rectangle; later, handgrip drags either turn the outline or resize it. Bounds
 * and shape are read back from the outline, so a change to it has to be announced with
 * prepareGeometryChange first.
 */
#include "frameditem.h"

#include "framework/hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QPainter>

FramedItem::FramedItem(QGraphicsItem* parent, int id, const QMetaObject& type, Outline outline)
    : AbstractBaseItem(parent, 1, nullptr)
{
    // The meta-object is passed in because metaObject() called during this constructor would not
    // yet resolve to the concrete class.
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(type.className()), id);

    if (outline == Outline::Ellipse)
        m_outline = new QGraphicsEllipseItem(this);
    else
        m_outline = new QGraphicsRectItem(this);
    // Both entries must exist from the start: frameFromPoints and normalisePoints index 0 and 1
    // unchecked.
    m_points << QPointF(0, 0) << QPointF(0, 0);
}

// The handgrips are the outline's children: they go with it, before the item's base is torn down.
FramedItem::~FramedItem()
{
    delete m_outline;
}

QRectF FramedItem::frameRect() const
{
    if (const auto* ellipse = qgraphicsitem_cast<const QGraphicsEllipseItem*>(m_outline))
        return ellipse->rect();
    return static_cast<const QGraphicsRectItem*>(m_outline)->rect();
}

void FramedItem::setFrameRect(const QRectF& r)
{
    if (auto* ellipse = qgraphicsitem_cast<QGraphicsEllipseItem*>(m_outline))
        ellipse->setRect(r);
    else
        static_cast<QGraphicsRectItem*>(m_outline)->setRect(r);
}

void FramedItem::addHandgrips(std::initializer_list<std::pair<int, int>> grips)
{
    for (const auto& [place, kind] : grips)
        m_handgrips << new HoverEventItem(this, m_outline, place, kind);
    updateHandgrips();
}

void FramedItem::syncHandgrips()
{
    HoverEventItem::syncHandgrips(frameRect(), m_handgrips);
}

void FramedItem::frameFromPoints()
{
    // Points (10, 8) and (4, 2) give the rectangle from (4, 2) to (10, 8), whichever way the drag
    // went.
    setFrameRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    syncHandgrips();
}

QRectF FramedItem::normalisePoints()
{
    const QRectF r = QRectF(m_points.at(0), m_points.at(1)).normalized();
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    return r;
}

bool FramedItem::endEdition()
{
    normalisePoints();
    const QRectF r = frameRect();
    return r.width() > 0 && r.height() > 0;
}

QRectF FramedItem::boundingRect() const
{
    // Passing through the scene takes in the outline's turn and pen width, so a turned frame has
    // larger bounds than frameRect.
    return mapRectFromScene(m_outline->sceneBoundingRect());
}

QPainterPath FramedItem::shape() const
{
    return m_outline->mapToParent(m_outline->shape());
}

QPointF FramedItem::centroid() const
{
    return boundingRect().center();
}

void FramedItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

void FramedItem::mouseMove(QGraphicsSceneMouseEvent*)
{ }

AbstractBaseItem::typModeEdition FramedItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

void FramedItem::rotate(double angle)
{
    // The transform is replaced, not added to, so repeated drag steps don't accumulate: 30
    // committed and 10 dragged give -40.
    m_outline->setTransform(makeRotation(-(m_rotation + angle), frameRect()));
    m_relativeRotation = angle;
}

void FramedItem::followHandgrip(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    prepareGeometryChange();
    if (handgrip->getType() != HoverEventItem::Rotation) {
        resizeByHandgrip(handgrip, p);
        return;
    }
    turnByHandgrip(handgrip, p, m_outline);
}

void FramedItem::commitTurn()
{
    // The sum comes before the reset, so rotate(0) applies the same total again and the outline
    // does not jump.
    m_rotation += m_relativeRotation;
    m_relativeRotation = 0;
    rotate(0);
    update();
}

void FramedItem::resizeFrame(const QRectF& r, int handgripId)
{
    // Computed first, while the outline still has its old rectangle and transform. The rotate(0)
    // below then rebuilds the turn about the new centre.
    const QPointF shift = keptCornerShift(m_outline, frameRect(), r, handgripId);
    setFrameRect(r);
    setPos(pos() + shift);
    rotate(0);
    syncHandgrips();
}

void FramedItem::writeFrame(AttributeWriter e) const
{
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(frameRect())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
}

QRectF FramedItem::readFrame(const QDomElement& e)
{
    const QRectF r = readStoredBox(e);
    placeAsStored(e);
    return r;
}

void FramedItem::turnPainter(QPainter* painter, const QPointF& centre) const
{
    painter->translate(centre);
    painter->rotate(-m_rotation);
    painter->translate(-centre);
}

void FramedItem::placeFrame(const QRectF& r)
{
    prepareGeometryChange();
    // The rectangle is set before rotate(0), which takes its centre from it.
    setFrameRect(r);
    syncHandgrips();
    rotate(0);
}
