#include "polygonitem.h"

#include "commonparams.h"
#include "contourmeasures.h"
#include "geometry.h"
#include "hovereventitem.h"
#include "simpletextitem.h"

#include <QCursor>
#include <QDomElement>
#include <QGraphicsPolygonItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>

PolygonItem::PolygonItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id)
{
    setIdentity(id);
    m_outline = new QGraphicsPolygonItem(this);
    m_transformIndex = 0;
    m_mesureIndex = ::getCommonParams(QString::fromLatin1(CommonParamsKey::PolygonMesureIndex), 5).toInt();
    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    copySourceMesures(record);
    if (record->points.size() > 2) {
        for (const QPointF& p : record->points)
            insertPoint(int(m_points.size()), p, m_points);
        m_outline->setPolygon(rebuild());
        computeMesures(nullptr);
    }
}

PolygonItem::~PolygonItem()
{
    delete m_outline;
}

AbstractBaseItem* PolygonItem::clone(int id)
{
    auto* copy = new PolygonItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

QList<PointChainItem::Conversion> PolygonItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("PolygonItem", "toCircle"), 8},
            {QT_TRANSLATE_NOOP("PolygonItem", "toRect"), 32},
            {QT_TRANSLATE_NOOP("PolygonItem", "toCurve"), 512}};
}

void PolygonItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

void PolygonItem::fillMeasureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Area"), m_mesureIndex == 5, nullptr, 5);
    createMenuAction(menu, none, tr("Perimeter"), m_mesureIndex == 6, nullptr, 6);
}

void PolygonItem::applyMeasureChoice(int data)
{
    if (data != 5 && data != 6)
        return;
    m_mesureIndex = data;
    ::setCommonParams(QString::fromLatin1(CommonParamsKey::PolygonMesureIndex), data);
    commonUpdateText();
    emit mesureChangedEND(this);
}

// Not while the polygon is drawn: where the window system opens context menus on the press, the
// menu would take the right release that closes the polygon.
void PolygonItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed || !m_creationStarted || !event)
        return;
    QMenu menu;
    fillMeasureMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyMeasureChoice(chosen->data().toInt());
}

QPointF PolygonItem::centroid() const
{
    return m_centroidPoint;
}

void PolygonItem::setPen(const QPen& pen)
{
    prepareGeometryChange();
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

QPolygonF PolygonItem::polygon() const
{
    return m_outline->polygon();
}

QPolygonF PolygonItem::rebuild()
{
    pointsFromHandgrips();
    QPolygonF polygon;
    for (const QPointF& p : std::as_const(m_points))
        polygon << mapFromScene(p);
    computeMesures(nullptr);
    return polygon;
}

void PolygonItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    const QPointF p = mapFromScene(event->scenePos());
    const Qt::MouseButton button = event->button();
    prepareGeometryChange();
    if (!m_creationStarted) {
        if (button == Qt::RightButton)
            return;
        insertPoint(int(m_points.size()), p, m_points);
        m_outline->setPolygon(rebuild());
        return;
    }
    if (button != Qt::RightButton)
        return;
    int index = -1;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        if (isPointSelected(p, m_points, index, 5.0)) {
            deletePoint(index, m_points);
            m_outline->setPolygon(rebuild());
        }
        return;
    }
    if (!isPointSelected(p, m_points, index, 10.0) && createPointIfNeeded(p, m_points, true))
        m_outline->setPolygon(rebuild());
}

void PolygonItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    prepareGeometryChange();
    QPolygonF polygon = rebuild();
    polygon << mapFromScene(event->scenePos());
    m_outline->setPolygon(polygon);
}

AbstractBaseItem::typModeEdition PolygonItem::mouseRelease(QGraphicsSceneMouseEvent* event)
{
    return releaseChain(event);
}

bool PolygonItem::endEdition()
{
    m_creationStarted = true;
    prepareGeometryChange();
    m_outline->setPolygon(rebuild());
    return m_points.size() >= 3;
}

bool PolygonItem::computeMesures(void* params)
{
    const qsizetype n = m_points.size();
    if (n < 3)
        return false;
    setupCentroidHandgrip();
    double cx = 0;
    double cy = 0;
    double area = 0;
    geo::polyCentroid2(m_points, &cx, &cy, &area);
    if (area < 0 && m_handgrips.size() == n) {
        // Counter-clockwise on screen: the points are taken in the other direction.
        for (qsizetype j = 0; j < n; ++j)
            m_points[j] = m_handgrips.at(n - 1 - j)->scenePos();
        cx = cy = area = 0;
        geo::polyCentroid2(m_points, &cx, &cy, &area);
    }
    m_mesuresP[5] = area;
    m_mesuresP[6] = toArcLength(m_points, true, 1.0);
    m_centroidPoint = QPointF(cx, cy);
    m_mesures[5] = geo::PointListArea(m_points, m_calibrationFactor);
    m_mesures[6] = calibrateValue(m_mesuresP[6]);
    if (params || !m_centroidHandgrip)
        return true;
    m_centroidHandgrip->setPos(mapFromScene(m_centroidPoint));
    commonUpdateText();
    return true;
}

QRectF PolygonItem::itemRectF(void*)
{
    return m_outline->boundingRect();
}

void PolygonItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    const QRectF bounds = m_outline->boundingRect();
    record.point = mapToScene(bounds.center());
    record.rect = mapRectToScene(bounds);
    if (code == 512)
        record.points << m_points;
}

void PolygonItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void PolygonItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void PolygonItem::updatePoint(const QPointF& p)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    followDraggedHandgrip(h, p);
    m_outline->setPolygon(rebuild());
    h->setTooltip(formatTextMesure(6));
    emit mesureChanged(this);
}

bool PolygonItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("coords"), coordsText());
    return true;
}

bool PolygonItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    setPos(0, 0);
    readCoordsWithHandgrips(e);
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    prepareGeometryChange();
    m_outline->setPolygon(rebuild());
    setLockstate(locked());
    return true;
}

QRectF PolygonItem::boundingRect() const
{
    return m_outline->boundingRect();
}

QPainterPath PolygonItem::shape() const
{
    return m_outline->shape();
}

void PolygonItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    commonPaintCentroidText(painter);
}
