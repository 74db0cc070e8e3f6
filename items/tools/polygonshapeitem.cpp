#include "polygonshapeitem.h"

#include "contourmeasures.h"
#include "geometry.h"
#include "hovereventitem.h"
#include "simpletextitem.h"

#include <QCursor>
#include <QDomElement>
#include <QGraphicsPolygonItem>
#include <QMenu>
#include <QPainter>

PolygonShapeItem::PolygonShapeItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id)
{
    setIdentity(id);
    m_outline = new QGraphicsPolygonItem(this);
    m_transformIndex = 0;
    m_mesureIndex = 5;
    m_centroidPoint = QPointF(0, 0);
    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    copySourceMesures(record);
    if (record->points.size() > 2) {
        m_points = record->points;
        rebuild();
    }
}

PolygonShapeItem::~PolygonShapeItem()
{
    delete m_outline;
}

AbstractBaseItem* PolygonShapeItem::clone(int id)
{
    auto* copy = new PolygonShapeItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

QList<PointChainItem::Conversion> PolygonShapeItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("PolygonShapeItem", "toPolygon"), 128}};
}

void PolygonShapeItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

QPointF PolygonShapeItem::centroid() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void PolygonShapeItem::setPen(const QPen& pen)
{
    prepareGeometryChange();
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

void PolygonShapeItem::setLockstate(const bool& lock)
{
    m_locked = lock;
}

QPolygonF PolygonShapeItem::polygon() const
{
    return m_outline->polygon();
}

void PolygonShapeItem::rebuild()
{
    prepareGeometryChange();
    m_outline->setPolygon(QPolygonF(m_points));
    computeMesures(nullptr);
}

void PolygonShapeItem::mouseMove(QGraphicsSceneMouseEvent*)
{
}

void PolygonShapeItem::mousePress(QGraphicsSceneMouseEvent*)
{
}

AbstractBaseItem::typModeEdition PolygonShapeItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool PolygonShapeItem::endEdition()
{
    m_creationStarted = true;
    rebuild();
    return m_points.size() >= 3;
}

bool PolygonShapeItem::computeMesures(void*)
{
    if (m_points.size() < 3)
        return false;
    // Several creators hand over outlines without an area; the outline then gives it, as the
    // detections measure theirs.
    if (!(m_mesuresP[5] > 0))
        m_mesuresP[5] = toArea(m_points, 1.0);
    if (!(m_mesuresP[5] > 0))
        return true;
    setupCentroidHandgrip();
    m_centroidHandgrip->setPos(centroid());
    m_mesures[5] = geo::PointListArea(m_points, m_calibrationFactor);
    m_mesuresP[6] = toArcLength(m_points, true, 1.0);
    m_mesures[6] = calibrateValue(m_mesuresP[6]);
    commonUpdateText();
    return true;
}

QRectF PolygonShapeItem::itemRectF(void*)
{
    return m_outline->boundingRect();
}

void PolygonShapeItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    const QRectF bounds = m_outline->boundingRect();
    record.point = mapToScene(bounds.center());
    record.rect = mapRectToScene(bounds);
    record.points.clear();
    toApproximatePoly(m_points, record.points, 3.0, true, 1.0);
}

void PolygonShapeItem::pressPoint(const QPointF&)
{
}

void PolygonShapeItem::releasePoint(const QPointF&)
{
}

void PolygonShapeItem::updatePoint(const QPointF&)
{
}

bool PolygonShapeItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("coords"), coordsText());
    return true;
}

bool PolygonShapeItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    setPos(0, 0);
    m_points = pointsFromCoords(e.attribute(QStringLiteral("coords")));
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    rebuild();
    setLockstate(locked());
    return true;
}

QRectF PolygonShapeItem::boundingRect() const
{
    return m_outline->boundingRect();
}

QPainterPath PolygonShapeItem::shape() const
{
    return m_outline->shape();
}

void PolygonShapeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (isSelected()) {
        painter->save();
        QPen dotted(QBrush(Qt::black), 1, Qt::DotLine);
        dotted.setCosmetic(true);
        painter->setPen(dotted);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_outline->boundingRect());
        painter->restore();
    }
    commonPaintCentroidText(painter);
}
