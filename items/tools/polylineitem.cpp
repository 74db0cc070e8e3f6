#include "polylineitem.h"

#include "contourmeasures.h"
#include "geometry.h"
#include "hovereventitem.h"
#include "simpletextitem.h"

#include <QCursor>
#include <QDomElement>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>

PolylineItem::PolylineItem(QGraphicsItem* parent, int id, void* params)
    : PointChainItem(parent, id)
{
    setIdentity(id);
    m_mesureIndex = 6;
    m_outline = new QGraphicsPathItem(this);
    m_transformIndex = 0;
    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    copySourceMesures(record);
    if (record->points.size() > 2) {
        for (const QPointF& p : record->points)
            insertPoint(int(m_points.size()), p, m_points);
        m_outline->setPath(rebuild());
        computeMesures(nullptr);
    }
}

PolylineItem::~PolylineItem()
{
    delete m_outline;
}

AbstractBaseItem* PolylineItem::clone(int id)
{
    auto* copy = new PolylineItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

QList<PointChainItem::Conversion> PolylineItem::conversions() const
{
    return {{QT_TRANSLATE_NOOP("PolylineItem", "toBestLine"), 1024},
            {QT_TRANSLATE_NOOP("PolylineItem", "toRect"), 32},
            {QT_TRANSLATE_NOOP("PolylineItem", "toCurve"), 512}};
}

void PolylineItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

QPointF PolylineItem::centroid() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void PolylineItem::setPen(const QPen& pen)
{
    prepareGeometryChange();
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

QPainterPath PolylineItem::path() const
{
    return m_outline->path();
}

QPainterPath PolylineItem::rebuild()
{
    pointsFromHandgrips();
    QPainterPath path;
    if (!m_points.isEmpty()) {
        path.moveTo(mapFromScene(m_points.first()));
        for (qsizetype i = 1; i < m_points.size(); ++i)
            path.lineTo(mapFromScene(m_points.at(i)));
    }
    computeMesures(nullptr);
    return path;
}

void PolylineItem::mousePress(QGraphicsSceneMouseEvent* event)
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
        m_outline->setPath(rebuild());
        return;
    }
    if (button != Qt::RightButton)
        return;
    int index = -1;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        if (isPointSelected(p, m_points, index, 5.0)) {
            deletePoint(index, m_points);
            m_outline->setPath(rebuild());
        }
        return;
    }
    if (!isPointSelected(p, m_points, index, 10.0) && createPointIfNeeded(p, m_points, false))
        m_outline->setPath(rebuild());
}

void PolylineItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    prepareGeometryChange();
    QPainterPath path = rebuild();
    const QPointF mouse = mapFromScene(event->scenePos());
    if (m_points.isEmpty())
        path.moveTo(mouse);
    else
        path.lineTo(mouse);
    m_outline->setPath(path);
}

AbstractBaseItem::typModeEdition PolylineItem::mouseRelease(QGraphicsSceneMouseEvent* event)
{
    return releaseChain(event);
}

bool PolylineItem::endEdition()
{
    m_creationStarted = true;
    prepareGeometryChange();
    m_outline->setPath(rebuild());
    return m_points.size() >= 2;
}

bool PolylineItem::computeMesures(void* params)
{
    // Two points are already a length worth a row and a label.
    if (m_points.size() < 2)
        return false;
    setupCentroidHandgrip();
    m_mesuresP[6] = toArcLength(m_points, false, 1.0);
    m_mesures[6] = calibrateValue(m_mesuresP[6]);
    if (params || !m_centroidHandgrip)
        return true;
    m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

QRectF PolylineItem::itemRectF(void*)
{
    return m_outline->boundingRect();
}

void PolylineItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    const QRectF bounds = m_outline->boundingRect();
    record.point = mapToScene(bounds.center());
    record.rect = mapRectToScene(bounds);
    if (code == 1024) {
        QPointF a;
        QPointF b;
        if (geo::CalculerDroiteNPts(m_points, a, b, m_sceneWidth)) {
            a = mapToScene(a);
            b = mapToScene(b);
            record.rect = QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
            record.points << a << b;
        }
    } else if (code == 512) {
        record.points << m_points;
    }
}

void PolylineItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void PolylineItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void PolylineItem::updatePoint(const QPointF& p)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    followDraggedHandgrip(h, p);
    m_outline->setPath(rebuild());
    h->setTooltip(formatTextMesure(6));
    emit mesureChanged(this);
}

bool PolylineItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("coords"), coordsText());
    return true;
}

bool PolylineItem::fromXml(const QDomElement& e)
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
    m_outline->setPath(rebuild());
    setLockstate(locked());
    return true;
}

QRectF PolylineItem::boundingRect() const
{
    return m_outline->boundingRect();
}

QPainterPath PolylineItem::shape() const
{
    return m_outline->shape();
}

void PolylineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    commonPaintCentroidText(painter);
}
