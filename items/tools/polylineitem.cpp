/*
 * Measures the length of an open chain of points and prepares its conversions. The base class
 * handles the points, computeMesures turns them into one length, in pixels and calibrated, and
 * fixupForTransform fills the record to suit the chosen code.
 */
#include "polylineitem.h"

#include "detections/contourmeasures.h"
#include "framework/hovereventitem.h"

#include <QGraphicsPathItem>

namespace {

// An open line's length is kept in the perimeter slot.
constexpr auto PolylineLength = Mesure::Perimeter;

} // namespace

PolylineItem::PolylineItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id, Outline::Path, staticMetaObject)
{
    m_mesureIndex = PolylineLength;
    startFromRecordPoints(params);
}

QList<OutlineToolItem::Choice> PolylineItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("PolylineItem", "toBestLine"), 1024},
            {QT_TRANSLATE_NOOP("PolylineItem", "toRect"), 32},
            {QT_TRANSLATE_NOOP("PolylineItem", "toCurve"), 512}};
}

QPainterPath PolylineItem::path() const
{
    return pathOutline()->path();
}

bool PolylineItem::endEdition()
{
    return endChain(2);
}

bool PolylineItem::computeMesures(void* params)
{
    // Two points are already a length worth a row and a label.
    if (m_points.size() < 2)
        return false;
    setupCentroidHandgrip();
    // false leaves out the side from the last point back to the first: (0, 0), (10, 0), (10, 10)
    // give 20.
    m_mesuresP[PolylineLength] = toArcLength(m_points, false, 1.0);
    m_mesures[PolylineLength] = calibrateValue(m_mesuresP[PolylineLength]);
    if (params || !m_centroidHandgrip)
        return true;
    return showMesures();
}

void PolylineItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    // The bounds go in first: for a vertical run recordBestLine changes nothing, and the record
    // still carries them.
    recordBounds(record);
    if (code == 1024)
        recordBestLine(record);
    else if (code == 512)
        record.points << m_points;
}
