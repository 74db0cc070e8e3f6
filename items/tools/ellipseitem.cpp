/*
 * Keeps an ellipse in the box between two scene points and derives its area, perimeter, axes and
 * half axes. A press puts both points on the cursor, moves drag the second one and reshape the
 * outline, and endEdition measures the result and refuses one that is too small. Measuring starts
 * from the outline's rectangle, not from the points, and refreshes the centre and radii as well.
 * Conversions reuse those half axes, so they depend on an earlier computeMesures.
 */
#include "ellipseitem.h"

#include "framework/commonparams.h"
#include "geometry/geometry.h"
#include "framework/hovereventitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Compared with uncalibrated half axes, so the calibration has no say in what is accepted. A box
// of 40 by 14 is refused, its smaller half axis being 7.
constexpr double minSemiAxis = 8.0;

// The ellipse keeps its axes in the distance slots and its half axes in the radius slots, the
// major one first.
constexpr auto MajorAxis = Mesure::Distance1;
constexpr auto MinorAxis = Mesure::Distance2;
constexpr auto SemiMajorAxis = Mesure::Radius1;
constexpr auto SemiMinorAxis = Mesure::Radius2;

const QList<BoxShapeItem::Grip> ellipseGrips{{0, 3}, {2, 3}, {7, 3}, {5, 3}, {3, 1}, {4, 1}, {1, 2}, {6, 2}};

const QList<OutlineToolItem::Choice> ellipseMeasures{
    {QT_TRANSLATE_NOOP("EllipseItem", "Area"), Mesure::Area},
    {QT_TRANSLATE_NOOP("EllipseItem", "Perimeter"), Mesure::Perimeter},
    {QT_TRANSLATE_NOOP("EllipseItem", "Radius1"), SemiMajorAxis},
    {QT_TRANSLATE_NOOP("EllipseItem", "Radius2"), SemiMinorAxis},
};

// fixupForTransform tests for 8200 and 4104. The other codes need no branch there, because the
// centre and box are filled in for whatever code comes.
const QList<OutlineToolItem::Choice> ellipseConversions{
    {QT_TRANSLATE_NOOP("EllipseItem", "none"), 0},
    {QT_TRANSLATE_NOOP("EllipseItem", "toOutCircle"), 8200},
    {QT_TRANSLATE_NOOP("EllipseItem", "toInCircle"), 4104},
    {QT_TRANSLATE_NOOP("EllipseItem", "toRect"), 8224},
};

} // namespace

EllipseItem::EllipseItem(QGraphicsItem* parent, int id, void* params)
    : BoxShapeItem(QStringLiteral("EllipseItem"), Outline::Ellipse, ellipseGrips, parent, id)
{
    m_mesureIndex
        = ::getCommonParams(QString::fromLatin1(CommonParamsKey::EllipseMesureIndex), Mesure::Perimeter)
              .toInt();
    // Without a source item the record's centre and radii alone make the ellipse.
    const _AUTOPOINTPARAMS* record = startFromRecord(params);
    if (!record)
        return;
    m_radius1 = record->radius1;
    m_radius2 = record->radius2;
    // Centre (50,40) with radii 30 and 20 gives the corners (20,20) and (80,60). Here radius1 is
    // the horizontal half, whereas computeMesures puts the longer half in m_radius1 whatever its
    // direction.
    m_points[0] = record->point - QPointF(m_radius1, m_radius2);
    m_points[1] = record->point + QPointF(m_radius1, m_radius2);
    reshape(QRectF(m_points.at(0), m_points.at(1)).normalized());
}

void EllipseItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    m_centroidPoint = event->scenePos();
    m_points[0] = m_points[1] = m_centroidPoint;
    m_creationStarted = true;
}

void EllipseItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    m_points[1] = event->scenePos();
    // A drag up or to the left gives a negative width or height, which normalized() turns round.
    reshape(QRectF(m_points.at(0), m_points.at(1)).normalized());
}

bool EllipseItem::endEdition()
{
    const bool box = acceptBox(m_points);
    // Runs even when the box was refused, and before the comparison below, which reads the half
    // axes it stores.
    computeMesures(nullptr);
    return box && m_mesuresP[SemiMajorAxis] >= minSemiAxis && m_mesuresP[SemiMinorAxis] >= minSemiAxis;
}

bool EllipseItem::computeMesures(void*)
{
    setupCentroidHandgrip();
    const QRectF rect = outlineRect();
    m_centroidPoint = rect.center();
    // The longer half becomes a, whether the box is wide or tall: 40 by 100 gives a = 50 and b =
    // 20.
    const double a = std::max(rect.width() / 2, rect.height() / 2);
    const double b = std::min(rect.width() / 2, rect.height() / 2);
    const double f = m_calibrationFactor;
    constexpr double pi = std::numbers::pi;
    m_radius1 = a;
    m_radius2 = b;
    const double perimeter = geo::ellipsePerimeter(a, b);
    m_mesuresP[Mesure::Area] = pi * a * b;
    m_mesuresP[Mesure::Perimeter] = perimeter;
    m_mesuresP[SemiMajorAxis] = a;
    m_mesuresP[SemiMinorAxis] = b;
    m_mesuresP[MajorAxis] = 2 * a;
    m_mesuresP[MinorAxis] = 2 * b;
    m_mesures[Mesure::Perimeter] = f * perimeter;
    m_mesures[SemiMajorAxis] = f * a;
    m_mesures[SemiMinorAxis] = f * b;
    // The factor enters twice because this is an area: with f = 0.5, a = 50 and b = 20 the result
    // is 250 pi, a quarter of the uncalibrated 1000 pi.
    m_mesures[Mesure::Area] = (f * a) * pi * (f * b);
    return showMesures();
}

void EllipseItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    const QRectF rect = outlineRect();
    // The centre and box leave in scene coordinates. Half axes of 50 and 20 give a circle of
    // radius 20 inside the ellipse for 4104 and one of radius 50 around it for 8200; other codes
    // leave the record's radii alone.
    record.point = mapToScene(rect.center());
    record.rect = mapRectToScene(rect);
    if (code == 4104)
        record.radius1 = record.radius2 = std::min(m_mesuresP[SemiMajorAxis], m_mesuresP[SemiMinorAxis]);
    else if (code == 8200)
        record.radius1 = record.radius2 = std::max(m_mesuresP[SemiMajorAxis], m_mesuresP[SemiMinorAxis]);
}

OutlineToolItem::ChoiceMenu EllipseItem::measureMenu() const
{
    // The key must be the one the constructor reads m_mesureIndex from.
    return {staticMetaObject.className(), ellipseMeasures, CommonParamsKey::EllipseMesureIndex};
}

OutlineToolItem::ChoiceMenu EllipseItem::conversionMenu() const
{
    return {staticMetaObject.className(), ellipseConversions};
}
