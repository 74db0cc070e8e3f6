#include "arcitem.h"

#include "boxshapeitem.h"
#include "commonparams.h"
#include "geometry2.h"
#include "hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The outline counts sixteenths of a degree in an int: a start angle is taken modulo a turn and
// a span of more than a turn draws the whole circle, so neither changes what is drawn.
int startSixteenths(double degrees)
{
    return std::isfinite(degrees) ? int(std::fmod(degrees, 360.0) * 16) : 0;
}

double boundedSpan(double degrees)
{
    return std::isfinite(degrees) ? std::clamp(degrees, -360.0, 360.0) : 0.0;
}

} // namespace

ArcItem::ArcItem(QGraphicsItem* parent, int id, void* params)
    : AbstractBaseItem(parent, 1, nullptr)
{
    m_subType = ItemSubTypeTool;
    m_type = QStringLiteral("ArcItem");
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);

    m_outline = new QGraphicsEllipseItem(this);
    m_points << QPointF(0, 0) << QPointF(0, 0);
    for (int place : {0, 2, 5, 7})
        m_handgrips << new HoverEventItem(this, m_outline, place, HoverEventItem::Rotation);
    updateHandgrips();
    m_mesureIndex = ::getCommonParams(QString::fromLatin1(CommonParamsKey::ArcMesureIndex), 6).toInt();

    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    if (record->sourceItem)
        copyCommonData(this, record->sourceItem);
    const QPointF c = record->point;
    const double r = record->radius1;
    m_radius1 = m_radius2 = r;
    m_centroidPoint = c;
    m_points[0] = c - QPointF(r, r);
    m_points[1] = c + QPointF(r, r);
    m_outline->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());

    const QList<QPointF>& p = record->points;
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
        if (other) {
            m_startAngle = ln.angle();
            m_spanAngle = 360 - m_spanAngle;
        }
        m_outline->setStartAngle(startSixteenths(m_startAngle));
        m_outline->setSpanAngle(int(boundedSpan(m_spanAngle) * 16));
        m_mesuresP[3] = m_spanAngle;
        m_mesuresP[4] = 360 - m_spanAngle;
    }
    HoverEventItem::syncHandgrips(m_outline->rect(), m_handgrips);
    computeMesures(nullptr);
}

ArcItem::~ArcItem()
{
    delete m_outline;
}

AbstractBaseItem* ArcItem::clone(int id)
{
    auto* copy = new ArcItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

QRectF ArcItem::outlineRect() const
{
    return m_outline->rect();
}

QTransform ArcItem::outlineTransform() const
{
    return m_outline->transform();
}

int ArcItem::outlineStartAngle() const
{
    return m_outline->startAngle();
}

int ArcItem::outlineSpanAngle() const
{
    return m_outline->spanAngle();
}

QPointF ArcItem::centroid() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void ArcItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    prepareGeometryChange();
    m_outline->setPen(pen);
}

void ArcItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setLockstate(lock);
}

bool ArcItem::computeMesures(void*)
{
    setupCentroidHandgrip();
    const double r1 = m_radius1;
    const double r2 = m_radius2;
    if (r1 == 0.0)
        return false;
    const double f = m_calibrationFactor;
    const double length = m_mesuresP[3] / 360 * 2 * std::numbers::pi * r1;
    m_mesuresP[1] = 2 * r1;
    m_mesuresP[2] = 2 * r1;
    m_mesures[2] = 2 * r1 * f;
    m_mesures[3] = m_mesuresP[3];
    m_mesures[4] = m_mesuresP[4];
    m_mesuresP[5] = length * r1 / 2;
    m_mesures[5] = length * r1 / 2 * f * f;
    m_mesuresP[6] = length;
    m_mesures[6] = length * f;
    m_mesuresP[7] = r1;
    m_mesures[7] = r1 * f;
    m_mesuresP[8] = r2;
    m_mesures[8] = r2 * f;
    m_mesures[9] = 2 * r1 * f;
    m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

AbstractBaseItem::typModeEdition ArcItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool ArcItem::endEdition()
{
    const QPointF d = m_points.at(1) - m_points.at(0);
    return d.x() > 0 && d.y() > 0;
}

void ArcItem::setTransformIndex(int index)
{
    m_transformIndex = index;
    if (index != 0)
        emit transformIndex(this, index, false);
}

QRectF ArcItem::itemRectF(void* params)
{
    return params ? m_outline->mapRectToScene(m_outline->rect()) : m_outline->rect();
}

void ArcItem::getPoints(QPointF& first, QPointF& second)
{
    QLineF a(m_centroidPoint, m_ptA);
    a.setAngle(m_startAngle + m_spanAngle);
    QLineF b(m_centroidPoint, m_ptB);
    b.setAngle(m_startAngle);
    first = a.p2();
    second = b.p2();
}

void ArcItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    record.point = m_outline->mapToScene(m_outline->rect().center());
    record.radius1 = m_mesuresP[7];
    record.rect = m_outline->mapRectToScene(m_outline->rect());
    QPointF first;
    QPointF second;
    getPoints(first, second);
    if (code == 2) {
        m_constructedPoints.clear();
        m_constructedPoints << mapToScene(first) << mapToScene(second);
    } else if (code == 16386) {
        const double span = boundedSpan(m_spanAngle);
        const int n = std::max(4, int(span / 4));
        const QVector<QPointF> along = geo::GetPoints(m_centroidPoint, second, span, n, false);
        m_constructedPoints.clear();
        for (const QPointF& p : along)
            m_constructedPoints << mapToScene(p);
    }
}

void ArcItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void ArcItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void ArcItem::updatePoint(const QPointF& to)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    const QPointF centre = m_outline->sceneBoundingRect().center();
    m_currentRotation = HoverEventItem::applyRotation(h, to, centre, m_refRotationPoint);
    rotate(m_currentRotation);
    if (m_centroidHandgrip)
        m_centroidHandgrip->setPos(centroid());
}

void ArcItem::validRotationReferencePoint(const QPointF&)
{
    m_startAngle += m_relativeRotation;
    if (m_startAngle >= 360)
        m_startAngle -= 360;
    m_rotation += m_relativeRotation;
    emit mesureChangedEND(this);
}

void ArcItem::rotate(double angle)
{
    prepareGeometryChange();
    m_outline->setTransform(rotationAbout(-m_rotation - angle, m_outline->rect()));
    m_relativeRotation = angle;
}

bool ArcItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("radius1"), exactNumberText(m_radius1));
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(m_outline->rect())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("centroid"), variantToString(QVariant(m_centroidPoint)));
    e.setAttribute(QStringLiteral("ptA"), variantToString(QVariant(m_ptA)));
    e.setAttribute(QStringLiteral("ptB"), variantToString(QVariant(m_ptB)));
    e.setAttribute(QStringLiteral("startAngle"), variantToString(QVariant(m_startAngle)));
    e.setAttribute(QStringLiteral("spanAngle"), variantToString(QVariant(m_spanAngle)));
    return true;
}

bool ArcItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    bool ok = false;
    const auto point = [&](const char* name) {
        return stringToVariant(e.attribute(QString::fromLatin1(name)), QMetaType::QPointF, &ok).toPointF();
    };
    const QRectF rect = stringToVariant(e.attribute(QStringLiteral("rect")), QMetaType::QRectF, &ok).toRectF();
    m_points.clear();
    m_points << rect.topLeft() << rect.bottomRight();
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    m_radius1 = e.attribute(QStringLiteral("radius1")).toDouble();
    // Only one radius is stored; the second feeds value 8.
    m_radius2 = m_radius1;
    m_centroidPoint = point("centroid");
    m_ptA = point("ptA");
    m_ptB = point("ptB");
    setPos(point("pos"));
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    // The stored start angle already holds every turn.
    m_rotation = 0;
    m_relativeRotation = 0;
    prepareGeometryChange();
    m_outline->setRect(rect);
    m_startAngle = e.attribute(QStringLiteral("startAngle")).toDouble();
    m_spanAngle = e.attribute(QStringLiteral("spanAngle")).toDouble();
    m_outline->setStartAngle(startSixteenths(m_startAngle));
    m_outline->setSpanAngle(int(boundedSpan(m_spanAngle) * 16));
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    setLockstate(locked());
    return true;
}

QRectF ArcItem::boundingRect() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect());
}

QPainterPath ArcItem::shape() const
{
    return mapFromItem(m_outline, m_outline->shape());
}

void ArcItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    commonPaintCentroidText(painter);
}

void ArcItem::fillMeasureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Angle1"), m_mesureIndex == 3, nullptr, 3);
    createMenuAction(menu, none, tr("Angle2"), m_mesureIndex == 4, nullptr, 4);
    createMenuAction(menu, none, tr("Perimeter"), m_mesureIndex == 6, nullptr, 6);
    createMenuAction(menu, none, tr("Area"), m_mesureIndex == 5, nullptr, 5);
    createMenuAction(menu, none, tr("Radius"), m_mesureIndex == 7, nullptr, 7);
}

void ArcItem::applyMeasureChoice(int data)
{
    if (data < 3 || data > 7)
        return;
    m_mesureIndex = data;
    ::setCommonParams(QString::fromLatin1(CommonParamsKey::ArcMesureIndex), data);
    commonUpdateText();
    emit mesureChangedEND(this);
}

void ArcItem::fillTransformMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("none"), m_transformIndex == 0, nullptr, 0);
    createMenuAction(menu, none, tr("toCircle"), m_transformIndex == 8200, nullptr, 8200);
    createMenuAction(menu, none, tr("toRect"), m_transformIndex == 8224, nullptr, 8224);
    createMenuAction(menu, none, tr("toAnchorPoints"), m_transformIndex == 2, nullptr, 2);
    createMenuAction(menu, none, tr("toPoints"), m_transformIndex == 16386, nullptr, 16386);
}

void ArcItem::applyTransformChoice(int data)
{
    if (data == 0 || data == 8200 || data == 8224 || data == 2 || data == 16386)
        setTransformIndex(data);
}

void ArcItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

void ArcItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    QMenu menu;
    fillMeasureMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyMeasureChoice(chosen->data().toInt());
}

void ArcItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}
