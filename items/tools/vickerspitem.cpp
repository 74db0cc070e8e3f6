#include "vickerspitem.h"

#include "calibration.h"
#include "geometry.h"
#include "hovereventitem.h"
#include "simpletextitem.h"
#include "variantcodec.h"
#include "vickerschargerecord.h"

#include <QCursor>
#include <QDomElement>
#include <QGraphicsPolygonItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <cmath>

VickersPItem::VickersPItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id)
{
    setIdentity(id);
    m_outline = new QGraphicsPolygonItem(this);
    m_unitName2 = QStringLiteral("HV");
    m_transformIndex = 0;
    m_mesureIndex = 10;
    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    copySourceMesures(record);
    if (record->points.size() == 4) {
        m_unitName2 = QStringLiteral("HV");
        for (const QPointF& p : record->points)
            insertPoint(int(m_points.size()), p, m_points);
        m_outline->setPolygon(rebuild());
        computeMesures(nullptr);
    }
}

VickersPItem::~VickersPItem()
{
    delete m_outline;
}

AbstractBaseItem* VickersPItem::clone(int id)
{
    auto* copy = new VickersPItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

QList<PointChainItem::Conversion> VickersPItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("VickersPItem", "toCircle"), 8}, {QT_TRANSLATE_NOOP("VickersPItem", "toRect"), 32}};
}

void VickersPItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

QPointF VickersPItem::centroid() const
{
    return m_centroidPoint;
}

void VickersPItem::setPen(const QPen& pen)
{
    prepareGeometryChange();
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

// Only a record that says it is the load record is read.
void VickersPItem::setSpecificparameters(QString, void* params)
{
    const auto* record = static_cast<const VickersChargeRecord*>(params);
    if (record && record->size == VickersChargeRecord::RecordSize)
        m_charge = record->load;
}

QPolygonF VickersPItem::polygon() const
{
    return m_outline->polygon();
}

QPolygonF VickersPItem::rebuild()
{
    pointsFromHandgrips();
    QPolygonF polygon;
    for (const QPointF& p : std::as_const(m_points))
        polygon << mapFromScene(p);
    computeMesures(nullptr);
    return polygon;
}

void VickersPItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    const Qt::MouseButton button = event->button();
    if ((button == Qt::RightButton && !m_creationStarted) || (button == Qt::LeftButton && m_creationStarted))
        return;
    if (m_points.size() >= 4)
        return;
    prepareGeometryChange();
    insertPoint(int(m_points.size()), mapFromScene(event->scenePos()), m_points);
    m_outline->setPolygon(rebuild());
}

void VickersPItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    prepareGeometryChange();
    QPolygonF polygon = rebuild();
    polygon << mapFromScene(event->scenePos());
    m_outline->setPolygon(polygon);
}

AbstractBaseItem::typModeEdition VickersPItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    if (m_points.size() < 4)
        return 2;
    hideHandgrips();
    return 3;
}

bool VickersPItem::endEdition()
{
    m_creationStarted = true;
    return m_points.size() >= 4;
}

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
    const qsizetype n = m_points.size();
    if (n < 4)
        return false;
    setupCentroidHandgrip();
    double cx = 0;
    double cy = 0;
    double area = 0;
    geo::polyCentroid2(m_points, &cx, &cy, &area);
    if (area < 0 && m_handgrips.size() == n) {
        for (qsizetype j = 0; j < n; ++j)
            m_points[j] = m_handgrips.at(n - 1 - j)->scenePos();
        cx = cy = area = 0;
        geo::polyCentroid2(m_points, &cx, &cy, &area);
    }
    const QPointF p0 = m_points.at(0);
    const QPointF p1 = m_points.at(1);
    const QPointF p2 = m_points.at(2);
    const QPointF p3 = m_points.at(3);
    const double d1 = std::hypot(p0.x() - p2.x(), p0.y() - p2.y());
    const double d2 = std::hypot(p1.x() - p3.x(), p1.y() - p3.y());
    m_mesuresP[1] = d1;
    m_mesures[1] = calibrateValue(d1);
    m_mesuresP[2] = d2;
    m_mesures[2] = calibrateValue(d2);
    m_mesuresP[3] = m_mesures[3] = m_charge;
    m_mesuresP[4] = m_mesures[4] = m_charge * 0.001 / 0.00980665;
    m_hardness = hardnessFor(d1, d2);
    m_mesuresP[10] = m_mesures[10] = m_hardness;
    emit itemChanged(this, QStringLiteral("VICKERS"), &m_hardness);
    emit mesureChangedEND(this);
    m_centroidPoint = QPointF(cx, cy);
    if (!params && m_centroidHandgrip) {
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
    if (data != 0 && data != 1)
        return;
    m_highPrecision = data == 0;
    m_hardness = hardnessFor(m_mesuresP[1], m_mesuresP[2]);
    m_mesuresP[10] = m_mesures[10] = m_hardness;
    emit itemChanged(this, QStringLiteral("VICKERS"), &m_hardness);
    commonUpdateText();
}

void VickersPItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (!event)
        return;
    QMenu menu;
    fillPrecisionMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyPrecisionChoice(chosen->data().toInt());
}

QRectF VickersPItem::itemRectF(void*)
{
    return m_outline->boundingRect();
}

void VickersPItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    const QRectF bounds = m_outline->boundingRect();
    record.point = mapToScene(bounds.center());
    record.rect = mapRectToScene(bounds);
}

void VickersPItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void VickersPItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void VickersPItem::updatePoint(const QPointF& p)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    followDraggedHandgrip(h, p);
    m_outline->setPolygon(rebuild());
    emit mesureChanged(this);
}

bool VickersPItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("coords"), coordsText());
    e.setAttribute(QStringLiteral("charge"), exactNumberText(m_charge));
    return true;
}

bool VickersPItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    setPos(0, 0);
    readCoordsWithHandgrips(e);
    m_charge = e.attribute(QStringLiteral("charge")).toDouble();
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    prepareGeometryChange();
    m_outline->setPolygon(rebuild());
    setLockstate(locked());
    return true;
}

QRectF VickersPItem::boundingRect() const
{
    return m_outline->boundingRect();
}

QPainterPath VickersPItem::shape() const
{
    return m_outline->shape();
}

void VickersPItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    commonPaintCentroidText(painter);
}
