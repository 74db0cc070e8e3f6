/*
 * Gathers clicked points until a fixed count is reached or a right click ends the input, then
 * emits transformIndex with the code of the shape to build. A press adds a point; the release
 * after it either asks for more or hands over. m_creationStarted switches the button that adds
 * points: any but the right while it is false, only the right once endEdition has set it.
 */
#include "pointcollectoritem.h"

#include "framework/hovereventitem.h"

#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>

namespace {

constexpr int arcCode = 64;
constexpr int circleCode = 8;

} // namespace

PointCollectorItem::PointCollectorItem(const QString& typeName, int pointCount, int code, QGraphicsItem* parent,
                                       int id)
    : OutlineToolItem(parent, id, typeName)
    , m_pointCount(pointCount)
    , m_code(code)
{
    // One path item under two pointers: m_path to set the path, m_outline for the code that works
    // on any outline. As a child of this item it is deleted with it.
    m_outline = m_path = new QGraphicsPathItem(this);
    m_mesureIndex = Mesure::Perimeter;
}

void PointCollectorItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
    // An arc is open, and a brush would fill it as if its ends were joined.
    if (isArc())
        m_outline->setBrush(Qt::NoBrush);
}

bool PointCollectorItem::computeMesures(void*)
{
    return m_points.size() >= 3;
}

void PointCollectorItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    const bool right = event->button() == Qt::RightButton;
    if (right != m_creationStarted)
        return;
    insertPoint(int(m_points.size()), mapFromScene(event->scenePos()), m_points);
    // The new point was given in item coordinates; here the points become the handgrips' scene
    // positions. The double bound covers lists of different lengths.
    for (qsizetype i = 0; i < m_points.size() && i < m_handgrips.size(); ++i)
        m_points[i] = m_handgrips.at(i)->scenePos();
    m_path->setPath(QPainterPath());
}

AbstractBaseItem::typModeEdition PointCollectorItem::handOver()
{
    hideHandgrips();
    // Stored before the signal, so that a directly connected slot already finds it.
    m_transformIndex = m_code;
    emit transformIndex(this, m_code, true);
    return HandedOver;
}

AbstractBaseItem::typModeEdition PointCollectorItem::mouseRelease(QGraphicsSceneMouseEvent* event)
{
    // With a fixed count the button does not matter: for 3, a release with one or two points asks
    // for more, and one with three hands over.
    if (m_pointCount > 0)
        return m_points.size() < m_pointCount ? NeedsMoreInput : handOver();
    if (!event || event->button() != Qt::RightButton)
        return NeedsMoreInput;
    return handOver();
}

bool PointCollectorItem::endEdition()
{
    m_creationStarted = true;
    return true;
}

void PointCollectorItem::toXml(AttributeWriter) const
{
}

bool PointCollectorItem::fromXml(const QDomElement&)
{
    setLockstate(locked());
    return true;
}

QRectF PointCollectorItem::itemRectF(void* params)
{
    const QRectF rect = m_outline->boundingRect();
    // Scene coordinates only for an arc asked with params, otherwise the outline's own.
    return params && isArc() ? m_outline->mapRectToScene(rect) : rect;
}

void PointCollectorItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    const QRectF rect = m_outline->boundingRect();
    record.point = m_outline->mapToScene(rect.center());
    record.rect = m_outline->mapRectToScene(rect);
}

QRectF PointCollectorItem::boundingRect() const
{
    return m_outline->boundingRect();
}

QPainterPath PointCollectorItem::shape() const
{
    return m_outline->shape();
}

void PointCollectorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A collector has no centroid handgrip, so this draws nothing but keeps the tools alike.
    if (isArc())
        commonPaintCentroidText(painter);
}

Arc3PointsItem::Arc3PointsItem(QGraphicsItem* parent, int id, void*)
    : PointCollectorItem(QStringLiteral("Arc3PointsItem"), 3, arcCode, parent, id)
{
}

ArcPointsItem::ArcPointsItem(QGraphicsItem* parent, int id, void*)
    : PointCollectorItem(QStringLiteral("ArcPointsItem"), 0, arcCode, parent, id)
{
}

Circle3PointsItem::Circle3PointsItem(QGraphicsItem* parent, int id, void*)
    : PointCollectorItem(QStringLiteral("Circle3PointsItem"), 3, circleCode, parent, id)
{
}

CirclePointsItem::CirclePointsItem(QGraphicsItem* parent, int id, void*)
    : PointCollectorItem(QStringLiteral("CirclePointsItem"), 0, circleCode, parent, id)
{
}
