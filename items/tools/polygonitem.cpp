/*
 * Measures a closed chain of points and prepares it for conversion into other shapes. The base
 * class handles the points and the outline; computeMesures turns m_points into area and perimeter,
 * in pixels in m_mesuresP and calibrated in m_mesures. fixupForTransform fills the conversion
 * record according to the codes listed in conversions.
 */
#include "polygonitem.h"

#include "framework/commonparams.h"
#include "detections/contourmeasures.h"
#include "geometry/geometry.h"
#include "framework/hovereventitem.h"

#include <QGraphicsPolygonItem>
#include <QMenu>

PolygonItem::PolygonItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id, Outline::Polygon, staticMetaObject)
{
    m_mesureIndex
        = ::getCommonParams(QString::fromLatin1(CommonParamsKey::PolygonMesureIndex), Mesure::Area).toInt();
    // Has to run in this constructor's body: from the base constructor, virtual calls would not
    // reach this class's computeMesures.
    startFromRecordPoints(params);
}

QList<OutlineToolItem::Choice> PolygonItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("PolygonItem", "toCircle"), 8},
            {QT_TRANSLATE_NOOP("PolygonItem", "toRect"), 32},
            {QT_TRANSLATE_NOOP("PolygonItem", "toCurve"), 512}};
}

namespace {

const QList<OutlineToolItem::Choice> polygonMeasures{
    {QT_TRANSLATE_NOOP("PolygonItem", "Area"), Mesure::Area},
    {QT_TRANSLATE_NOOP("PolygonItem", "Perimeter"), Mesure::Perimeter},
};

} // namespace

OutlineToolItem::ChoiceMenu PolygonItem::measureMenu() const
{
    return {staticMetaObject.className(), polygonMeasures, CommonParamsKey::PolygonMesureIndex};
}

// Not while the polygon is drawn: where the window system opens context menus on the press, the
// menu would take the right release that closes the polygon.
void PolygonItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_creationStarted)
        OutlineToolItem::contextMenuEvent(event);
}

QPointF PolygonItem::centroid() const
{
    return m_centroidPoint;
}

QPolygonF PolygonItem::polygon() const
{
    return polygonOutline()->polygon();
}

bool PolygonItem::endEdition()
{
    return endChain(3);
}

bool PolygonItem::computeMesures(void* params)
{
    if (m_points.size() < 3)
        return false;
    setupCentroidHandgrip();
    double area = 0;
    // May put m_points in the opposite order, so it comes before the values taken from them.
    m_centroidPoint = clockwiseCentroid(&area);
    m_mesuresP[Mesure::Area] = area;
    // true counts the closing side: 40 for a square of side 10, where the open chain has 30.
    m_mesuresP[Mesure::Perimeter] = toArcLength(m_points, true, 1.0);
    m_mesures[Mesure::Area] = geo::PointListArea(m_points, m_calibrationFactor);
    m_mesures[Mesure::Perimeter] = calibrateValue(m_mesuresP[Mesure::Perimeter]);
    // With params only the values are updated; handgrip and label stay as they are.
    if (params || !m_centroidHandgrip)
        return true;
    m_centroidHandgrip->setPos(mapFromScene(m_centroidPoint));
    commonUpdateText();
    return true;
}

void PolygonItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    recordBounds(record);
    // Only toCurve gets the vertices; toCircle and toRect get the bounds alone.
    if (code == 512)
        record.points << m_points;
}
