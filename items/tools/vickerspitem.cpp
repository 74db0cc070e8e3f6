/*
 * Measures a Vickers print from four clicked tips and turns its two diagonals and the test load
 * into a hardness. Presses add the tips, and with the fourth the release ends the input.
 * computeMesures then stores diagonals, load and hardness and signals the result; a change of
 * precision repeats only the hardness step. The load must be known before the values are computed,
 * whether it comes from a load record or from XML.
 */
#include "vickerspitem.h"

#include "calibration.h"
#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "variantcodec.h"
#include "vickerschargerecord.h"

#include <QDomElement>
#include <QGraphicsPolygonItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <cmath>

VickersPItem::VickersPItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id, Outline::Polygon, staticMetaObject)
{
    m_unitName2 = QStringLiteral("HV");
    m_mesureIndex = Mesure::Vickers::Hardness;
    const _AUTOPOINTPARAMS* record = startFromRecord(params);
    // A record with any other number of points starts the item but adds none of them.
    if (record && record->points.size() == 4)
        addRecordPoints(record->points);
}

QList<OutlineToolItem::Choice> VickersPItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("VickersPItem", "toCircle"), 8}, {QT_TRANSLATE_NOOP("VickersPItem", "toRect"), 32}};
}

QPointF VickersPItem::centroid() const
{
    return m_centroidPoint;
}

// Only a record that says it is the load record is read.
void VickersPItem::setSpecificparameters(QString, void* params)
{
    // Only stored here; the hardness follows with the next computeMesures.
    if (const VickersChargeRecord* record = VickersChargeRecord::from(params))
        m_charge = record->load;
}

QPolygonF VickersPItem::polygon() const
{
    return polygonOutline()->polygon();
}

void VickersPItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    const Qt::MouseButton button = event->button();
    // Until m_creationStarted is set the right button is ignored, afterwards the left one. Presses
    // after the fourth tip add nothing.
    if ((button == Qt::RightButton && !m_creationStarted) || (button == Qt::LeftButton && m_creationStarted))
        return;
    if (m_points.size() >= 4)
        return;
    // Qt has to be told before the bounds change, or its scene index keeps the old ones.
    prepareGeometryChange();
    insertPoint(int(m_points.size()), mapFromScene(event->scenePos()), m_points);
    refreshOutline();
}

AbstractBaseItem::typModeEdition VickersPItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    if (m_points.size() < 4)
        return NeedsMoreInput;
    hideHandgrips();
    return FinishedBackToSelect;
}

bool VickersPItem::endEdition()
{
    // Set even when tips are missing and false is returned.
    m_creationStarted = true;
    return m_points.size() >= 4;
}

// Averages the diagonals and converts them to millimetres: 100 and 110 pixels at 0.5 units per
// pixel, with a unit factor of 0.001, give 0.0525 mm. Zero stands for "no result", also when the
// formula overflows.
double VickersPItem::hardnessFor(double d1, double d2) const
{
    // The factor is calibration units per pixel; the formulas take millimetres, in whatever unit
    // the calibration was made, by the factor the calibration itself used.
    const double dm = (d1 + d2) / 2 * m_calibrationFactor * Calibration::unitFactorToMM(m_unit);
    // Tips on one spot or no calibration: no print to measure, and no infinity to show.
    if (!(dm > 0) || !std::isfinite(dm))
        return 0.0;
    const double hv = m_highPrecision ? geo::Vickers2(m_charge, dm) : geo::Vickers1(m_charge, dm);
    return std::isfinite(hv) ? hv : 0.0;
}

bool VickersPItem::computeMesures(void* params)
{
    if (m_points.size() < 4)
        return false;
    setupCentroidHandgrip();
    double area = 0;
    const QPointF centre = clockwiseCentroid(&area);
    // Opposite tips are 0 and 2, 1 and 3, so the points have to run around the print. Tips (0,50),
    // (50,0), (100,50), (50,100) give two diagonals of 100.
    const QPointF p0 = m_points.at(0);
    const QPointF p1 = m_points.at(1);
    const QPointF p2 = m_points.at(2);
    const QPointF p3 = m_points.at(3);
    const double d1 = std::hypot(p0.x() - p2.x(), p0.y() - p2.y());
    const double d2 = std::hypot(p1.x() - p3.x(), p1.y() - p3.y());
    m_mesuresP[Mesure::Distance1] = d1;
    m_mesures[Mesure::Distance1] = calibrateValue(d1);
    m_mesuresP[Mesure::Distance2] = d2;
    m_mesures[Mesure::Distance2] = calibrateValue(d2);
    // The load does not depend on the calibration, so both lists get the same number. 98.0665
    // newtons become 10 kgf.
    m_mesuresP[Mesure::Vickers::LoadNewtons] = m_mesures[Mesure::Vickers::LoadNewtons] = m_charge;
    m_mesuresP[Mesure::Vickers::LoadKgf] = m_mesures[Mesure::Vickers::LoadKgf]
        = m_charge * 0.001 / 0.00980665;
    m_hardness = hardnessFor(d1, d2);
    m_mesuresP[Mesure::Vickers::Hardness] = m_mesures[Mesure::Vickers::Hardness] = m_hardness;
    // The signal carries the address of the member, so m_hardness has to be set before it is
    // emitted.
    emit itemChanged(this, QStringLiteral("VICKERS"), &m_hardness);
    emit mesureChangedEND(this);
    m_centroidPoint = centre;
    if (!params && m_centroidHandgrip) {
        // The centroid is in scene coordinates, the grip's position in those of the item.
        m_centroidHandgrip->setPos(mapFromScene(m_centroidPoint));
        commonUpdateText();
    }
    return true;
}

void VickersPItem::fillPrecisionMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("High Precision"), m_highPrecision, nullptr, 0);
    createMenuAction(menu, none, tr("Std Precision"), !m_highPrecision, nullptr, 1);
}

void VickersPItem::applyPrecisionChoice(int data)
{
    // 0 and 1 are the data of the two menu entries. The diagonals are read back in pixels, since
    // hardnessFor applies the calibration itself.
    if (data != 0 && data != 1)
        return;
    m_highPrecision = data == 0;
    m_hardness = hardnessFor(m_mesuresP[Mesure::Distance1], m_mesuresP[Mesure::Distance2]);
    m_mesuresP[Mesure::Vickers::Hardness] = m_mesures[Mesure::Vickers::Hardness] = m_hardness;
    emit itemChanged(this, QStringLiteral("VICKERS"), &m_hardness);
    commonUpdateText();
}

void VickersPItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (!event)
        return;
    execChoiceMenu(
        event->screenPos(), [this](QMenu* menu) { fillPrecisionMenu(menu); },
        [this](int data) { applyPrecisionChoice(data); });
}

void VickersPItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    // Circle and rectangle both start from the bounds of the print, so the code is not looked at.
    recordBounds(record);
}

void VickersPItem::toXml(AttributeWriter e) const
{
    PointChainItem::toXml(e);
    e.setAttribute(QStringLiteral("charge"), exactNumberText(m_charge));
}

// The charge first: the values are computed again as the points are read.
bool VickersPItem::fromXml(const QDomElement& e)
{
    // A missing or unreadable attribute gives a load of 0.
    m_charge = e.attribute(QStringLiteral("charge")).toDouble();
    return PointChainItem::fromXml(e);
}
