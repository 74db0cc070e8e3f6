/*
 * Draws a circular arc as an ellipse item with a start and a span angle, and derives its length,
 * area and angles. An arc is built from a generating record with centre, radius and points, or
 * restored by fromXml(). Turning takes two steps: rotate() shows the turn through the ellipse's
 * transform, then validRotationReferencePoint() adds it to the start angle and the running total.
 * For a conversion, fixupForTransform() passes on the shape in scene coordinates.
 */
#include "arcitem.h"

#include "boxshapeitem.h"
#include "framework/commonparams.h"
#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The outline counts sixteenths of a degree in an int: a start angle is taken modulo a turn and
// a span of more than a turn draws the whole circle, so neither changes what is drawn.
int startSixteenths(double degrees)
{
    // 450 degrees becomes 90 and gives 1440. The remainder stays within 5760 sixteenths either
    // way, which fits an int; infinity and NaN have no int value and give 0.
    return std::isfinite(degrees) ? int(std::fmod(degrees, 360.0) * 16) : 0;
}

double boundedSpan(double degrees)
{
    return std::isfinite(degrees) ? std::clamp(degrees, -360.0, 360.0) : 0.0;
}

// The arc keeps the angle it spans and what remains of the turn in the angle slots, and its
// length in the perimeter slot.
constexpr auto SpanAngle = Mesure::Angle1;
constexpr auto RemainingAngle = Mesure::Angle2;
constexpr auto ArcLength = Mesure::Perimeter;

// The macro only marks the texts for translation. Its context must equal the class name that
// measureMenu() passes along.
const QList<OutlineToolItem::Choice> arcMeasures{
    {QT_TRANSLATE_NOOP("ArcItem", "Angle1"), SpanAngle},
    {QT_TRANSLATE_NOOP("ArcItem", "Angle2"), RemainingAngle},
    {QT_TRANSLATE_NOOP("ArcItem", "Perimeter"), ArcLength},
    {QT_TRANSLATE_NOOP("ArcItem", "Area"), Mesure::Area},
    {QT_TRANSLATE_NOOP("ArcItem", "Radius"), Mesure::Radius1},
};

// The codes 2 and 16386 must match the branches in fixupForTransform() that collect points; the
// other codes get only the centre, radius and rectangle.
const QList<OutlineToolItem::Choice> arcConversions{
    {QT_TRANSLATE_NOOP("ArcItem", "none"), 0},
    {QT_TRANSLATE_NOOP("ArcItem", "toCircle"), 8200},
    {QT_TRANSLATE_NOOP("ArcItem", "toRect"), 8224},
    {QT_TRANSLATE_NOOP("ArcItem", "toAnchorPoints"), 2},
    {QT_TRANSLATE_NOOP("ArcItem", "toPoints"), 16386},
};

} // namespace

ArcItem::ArcItem(QGraphicsItem* parent, int id, void* params)
    : OutlineToolItem(parent, id, QStringLiteral("ArcItem"))
{
    // Both pointers name the same child item, which Qt deletes together with this one.
    m_outline = m_ellipse = new QGraphicsEllipseItem(this);
    addOutlineHandgrips(cornerGrips(HoverEventItem::Rotation));
    m_mesureIndex
        = ::getCommonParams(QString::fromLatin1(CommonParamsKey::ArcMesureIndex), ArcLength).toInt();

    const _AUTOPOINTPARAMS* record = generatedFrom(params);
    if (!record)
        return;
    if (record->sourceItem)
        copyCommonData(this, record->sourceItem);
    const QPointF c = record->point;
    m_ellipse->setRect(circleBox(c, record->radius1));

    const QList<QPointF>& p = record->points;
    // It takes three points to tell the two possible arcs apart: both ends and one in between.
    if (p.size() > 2) {
        m_ptA = p.first();
        m_ptB = p.last();
        const QLineF l0(c, p.first());
        const QLineF l1(c, p.at(1));
        const QLineF ln(c, p.last());
        m_startAngle = l0.angle();
        m_spanAngle = l0.angleTo(ln);
        // The sweep goes counter-clockwise from the first to the last point; when the middle
        // point lies outside it, the arc is the other way round.
        bool other = std::abs(m_spanAngle) < std::abs(l0.angleTo(l1));
        if (!other)
            other = std::abs(m_spanAngle) < std::abs(l1.angleTo(ln));
        // With points at 0, 180 and 90 degrees the span to the last is 90, less than the 180 to
        // the middle one. The arc then starts at 90 and spans 360 - 90 = 270, passing 180 on its
        // way to 0.
        if (other) {
            m_startAngle = ln.angle();
            m_spanAngle = 360 - m_spanAngle;
        }
        m_ellipse->setStartAngle(startSixteenths(m_startAngle));
        m_ellipse->setSpanAngle(int(boundedSpan(m_spanAngle) * 16));
        // computeMesures() reads the span from this slot, so it must be filled before the call
        // below.
        m_mesuresP[SpanAngle] = m_spanAngle;
        m_mesuresP[RemainingAngle] = 360 - m_spanAngle;
    }
    HoverEventItem::syncHandgrips(m_ellipse->rect(), m_handgrips);
    computeMesures(nullptr);
}

QRectF ArcItem::outlineRect() const
{
    return m_ellipse->rect();
}

QTransform ArcItem::outlineTransform() const
{
    return m_ellipse->transform();
}

int ArcItem::outlineStartAngle() const
{
    return m_ellipse->startAngle();
}

int ArcItem::outlineSpanAngle() const
{
    return m_ellipse->spanAngle();
}

bool ArcItem::computeMesures(void*)
{
    if (!radiusMesures())
        return false;
    const double r1 = m_radius1;
    const double f = m_calibrationFactor;
    // The arc's share of the circumference: 90 degrees at radius 10 gives 90 / 360 * 62.8 = 15.7.
    const double length = m_mesuresP[SpanAngle] / 360 * 2 * std::numbers::pi * r1;
    m_mesuresP[Mesure::Distance1] = 2 * r1;
    m_mesuresP[Mesure::Distance2] = 2 * r1;
    m_mesures[Mesure::Distance2] = 2 * r1 * f;
    m_mesures[SpanAngle] = m_mesuresP[SpanAngle];
    m_mesures[RemainingAngle] = m_mesuresP[RemainingAngle];
    m_mesuresP[Mesure::Area] = length * r1 / 2;
    // The sector's area is length * radius / 2, for the example 15.7 * 10 / 2 = 78.5. An area
    // takes the calibration factor twice, a length once and an angle not at all.
    m_mesures[Mesure::Area] = length * r1 / 2 * f * f;
    m_mesuresP[ArcLength] = length;
    m_mesures[ArcLength] = length * f;
    m_mesures[Mesure::Diameter] = 2 * r1 * f;
    return showMesures();
}

bool ArcItem::endEdition()
{
    const QPointF d = m_points.at(1) - m_points.at(0);
    // The second point must lie to the right of and below the first; a click without a drag or a
    // reversed pair gives false.
    return d.x() > 0 && d.y() > 0;
}

QRectF ArcItem::itemRectF(void* params)
{
    // The pointer serves only as a flag: any non-null value asks for scene coordinates.
    return params ? m_ellipse->mapRectToScene(m_ellipse->rect()) : m_ellipse->rect();
}

void ArcItem::getPoints(QPointF& first, QPointF& second)
{
    // setAngle() keeps a line's length, so the stored points supply only their distance from the
    // centre. The angles come from m_startAngle, which includes confirmed turns. The first result
    // is the end of the sweep, the second its start.
    QLineF a(m_centroidPoint, m_ptA);
    a.setAngle(m_startAngle + m_spanAngle);
    QLineF b(m_centroidPoint, m_ptB);
    b.setAngle(m_startAngle);
    first = a.p2();
    second = b.p2();
}

void ArcItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    record.point = m_ellipse->mapToScene(m_ellipse->rect().center());
    record.radius1 = m_mesuresP[Mesure::Radius1];
    record.rect = m_ellipse->mapRectToScene(m_ellipse->rect());
    QPointF first;
    QPointF second;
    getPoints(first, second);
    if (code == 2) {
        m_constructedPoints.clear();
        m_constructedPoints << mapToScene(first) << mapToScene(second);
    } else if (code == 16386) {
        const double span = boundedSpan(m_spanAngle);
        // About one point for every four degrees, but at least four: a span of 90 gives 22, a span
        // of 10 gives 4.
        const int n = std::max(4, int(span / 4));
        const QVector<QPointF> along = geo::GetPoints(m_centroidPoint, second, span, n, false);
        m_constructedPoints.clear();
        for (const QPointF& p : along)
            m_constructedPoints << mapToScene(p);
    }
}

void ArcItem::updatePoint(const QPointF& to)
{
    // Works only when called through a handgrip's signal; on a direct call there is no sender and
    // nothing happens.
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    turnByHandgrip(h, to, m_ellipse);
    if (m_centroidHandgrip)
        m_centroidHandgrip->setPos(centroid());
}

void ArcItem::validRotationReferencePoint(const QPointF&)
{
    // The ellipse keeps its own start angle, because its transform already shows the turn;
    // changing both would turn the arc twice.
    m_startAngle += m_relativeRotation;
    if (m_startAngle >= 360)
        m_startAngle -= 360;
    m_rotation += m_relativeRotation;
    emit mesureChangedEND(this);
}

void ArcItem::rotate(double angle)
{
    prepareGeometryChange();
    // The transform is rebuilt from the confirmed total plus the new angle, so repeated calls
    // during one drag replace each other and do not add up.
    m_ellipse->setTransform(rotationAbout(-m_rotation - angle, m_ellipse->rect()));
    m_relativeRotation = angle;
}

void ArcItem::toXml(AttributeWriter e) const
{
    writeBoxXml(e, m_ellipse->rect(), true);
    e.setAttribute(QStringLiteral("ptA"), variantToString(QVariant(m_ptA)));
    e.setAttribute(QStringLiteral("ptB"), variantToString(QVariant(m_ptB)));
    e.setAttribute(QStringLiteral("startAngle"), variantToString(QVariant(m_startAngle)));
    e.setAttribute(QStringLiteral("spanAngle"), variantToString(QVariant(m_spanAngle)));
}

bool ArcItem::fromXml(const QDomElement& e)
{
    // Only one radius is stored; the second, which feeds value 8, is the same.
    const QRectF rect = readBoxXml(e, true);
    bool ok = false;
    m_ptA = stringToVariant(e.attribute(QStringLiteral("ptA")), QMetaType::QPointF, &ok).toPointF();
    m_ptB = stringToVariant(e.attribute(QStringLiteral("ptB")), QMetaType::QPointF, &ok).toPointF();
    // The stored start angle already holds every turn.
    m_rotation = 0;
    m_relativeRotation = 0;
    prepareGeometryChange();
    m_ellipse->setRect(rect);
    // A missing or unreadable angle reads as 0.
    m_startAngle = e.attribute(QStringLiteral("startAngle")).toDouble();
    m_spanAngle = e.attribute(QStringLiteral("spanAngle")).toDouble();
    m_ellipse->setStartAngle(startSixteenths(m_startAngle));
    // Only the drawn span is limited to a full turn; m_spanAngle keeps the stored value.
    m_ellipse->setSpanAngle(int(boundedSpan(m_spanAngle) * 16));
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    setLockstate(locked());
    return true;
}

OutlineToolItem::ChoiceMenu ArcItem::measureMenu() const
{
    // The last field is the key under which the constructor looks up the measure to start with.
    return {staticMetaObject.className(), arcMeasures, CommonParamsKey::ArcMesureIndex};
}

OutlineToolItem::ChoiceMenu ArcItem::conversionMenu() const
{
    return {staticMetaObject.className(), arcConversions};
}
