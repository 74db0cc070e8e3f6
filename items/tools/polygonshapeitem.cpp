/*
 * Shows and measures a finished contour whose points come from a record or from stored "coords".
 * refreshOutline sets the polygon from m_points as they stand and then computes the values. An
 * area already in m_mesuresP takes precedence over the one the outline yields, so it must be there
 * before computeMesures runs.
 */
#include "polygonshapeitem.h"

#include "detections/contourmeasures.h"
#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"

#include <QDomElement>
#include <QGraphicsPolygonItem>
#include <QPainter>

PolygonShapeItem::PolygonShapeItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id, Outline::Polygon, staticMetaObject)
{
    m_mesureIndex = Mesure::Area;
    m_centroidPoint = QPointF(0, 0);
    // Comes first because it copies the source's values: refreshOutline below then finds that area
    // and does not measure the outline instead.
    const _AUTOPOINTPARAMS* record = startFromRecord(params);
    if (record && record->points.size() > 2) {
        m_points = record->points;
        prepareGeometryChange();
        refreshOutline();
    }
}

QList<OutlineToolItem::Choice> PolygonShapeItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("PolygonShapeItem", "toPolygon"), 128}};
}

void PolygonShapeItem::setLockstate(const bool& lock)
{
    // Only the flag, as there are no handgrips to lock.
    m_locked = lock;
}

QPolygonF PolygonShapeItem::polygon() const
{
    return polygonOutline()->polygon();
}

void PolygonShapeItem::refreshOutline()
{
    polygonOutline()->setPolygon(QPolygonF(m_points));
    computeMesures(nullptr);
}

void PolygonShapeItem::readCoords(const QDomElement& e)
{
    m_points = pointsFromCoords(e.attribute(QStringLiteral("coords")));
}

bool PolygonShapeItem::endEdition()
{
    return endChain(3);
}

// A pixel area above zero is kept on later calls, even if the points have changed. The factor
// applies in both directions: 200 pixels at factor 0.5 give 50.
bool PolygonShapeItem::computeMesures(void*)
{
    if (m_points.size() < 3)
        return false;
    // Several creators hand over outlines without an area; the outline then gives it, as the
    // detections measure theirs.
    if (!(m_mesuresP[Mesure::Area] > 0))
        m_mesuresP[Mesure::Area] = toArea(m_points, 1.0);
    // A contour without area, such as points on one line, gets no label or perimeter but still
    // answers true.
    if (!(m_mesuresP[Mesure::Area] > 0))
        return true;
    setupCentroidHandgrip();
    m_centroidHandgrip->setPos(centroid());
    // The detection's area, not the outline's: that one misses half a pixel along the edge.
    m_mesures[Mesure::Area] = m_mesuresP[Mesure::Area] * m_calibrationFactor * m_calibrationFactor;
    m_mesuresP[Mesure::Perimeter] = toArcLength(m_points, true, 1.0);
    m_mesures[Mesure::Perimeter] = calibrateValue(m_mesuresP[Mesure::Perimeter]);
    commonUpdateText();
    return true;
}

void PolygonShapeItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    recordBounds(record);
    // The record may already hold points; only the simplified contour is to be handed on.
    record.points.clear();
    toApproximatePoly(m_points, record.points, 3.0, true, 1.0);
}

void PolygonShapeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (isSelected())
        paintSelectionFrame(painter, [&] { painter->drawRect(boundingRect()); });
    PointChainItem::paint(painter, option, widget);
}
