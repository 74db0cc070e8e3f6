/*
 * Builds, edits, measures and stores a chain of points shown as a closed polygon or an open path.
 * The handgrips hold the current positions: refreshOutline copies their scene positions into
 * m_points, maps these to item coordinates, measures and then sets the outline. While the chain is
 * being laid, presses add points and moves preview the next one; endChain then switches mousePress
 * over to editing with the right button. Code that moves a point must therefore move its handgrip
 * before the outline is refreshed, or the old position comes back.
 */
#include "pointchainitem.h"

#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "variantcodec.h"

#include <QCoreApplication>
#include <QDomElement>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>

namespace {

// "none" of the conversion menu is looked up in the context of the tool that shows it.
[[maybe_unused]] const char* const noneTexts[] = {
    QT_TRANSLATE_NOOP("CurveItem", "none"),    QT_TRANSLATE_NOOP("PolygonItem", "none"),
    QT_TRANSLATE_NOOP("PolygonShapeItem", "none"), QT_TRANSLATE_NOOP("PolylineItem", "none"),
    QT_TRANSLATE_NOOP("VickersPItem", "none"),
};

} // namespace

// The meta-object is passed in because a virtual metaObject() call during base construction would
// not yet reach the tool's own class.
PointChainItem::PointChainItem(QGraphicsItem* parent, int id, Outline kind, const QMetaObject& type)
    : OutlineToolItem(parent, id, QString::fromLatin1(type.className()))
{
    if (kind == Outline::Polygon)
        m_outline = m_polygon = new QGraphicsPolygonItem(this);
    else
        m_outline = m_path = new QGraphicsPathItem(this);
    m_transformIndex = 0;
}

const _AUTOPOINTPARAMS* PointChainItem::startFromRecord(void* params)
{
    const _AUTOPOINTPARAMS* record = generatedFrom(params);
    copySourceMesures(record);
    return record;
}

void PointChainItem::copySourceMesures(const _AUTOPOINTPARAMS* record)
{
    AbstractBaseItem* source = record ? record->sourceItem : nullptr;
    if (!source)
        return;
    for (int i = 0; i < MesuresCount; ++i) {
        m_mesures[i] = source->accessmesure(unsigned(i));
        m_mesuresP[i] = source->accessmesureP(unsigned(i));
    }
}

void PointChainItem::addRecordPoints(const QList<QPointF>& points)
{
    // Inserting at the current size appends, which keeps the record's order.
    for (const QPointF& p : points)
        insertPoint(int(m_points.size()), p, m_points);
    refreshOutline();
    // refreshOutline has measured once already, but before the outline received the new polygon;
    // this call measures with the outline in place.
    computeMesures(nullptr);
}

void PointChainItem::startFromRecordPoints(void* params)
{
    const _AUTOPOINTPARAMS* record = startFromRecord(params);
    // Two points or fewer are not taken over, yet the item is already marked as generated by then.
    if (record && record->points.size() > 2)
        addRecordPoints(record->points);
}

OutlineToolItem::ChoiceMenu PointChainItem::conversionMenu() const
{
    // Entry 0 comes first and makes setTransformIndex emit nothing. The class name is that of the
    // actual tool, so each tool's texts are translated in its own context.
    return {metaObject()->className(), QList<Choice>{{"none", 0}} + conversions()};
}

QString PointChainItem::coordsText() const
{
    QString text;
    for (const QPointF& p : m_points)
        text += variantToString(QVariant(mapToScene(p))) + QLatin1Char(';');
    return text;
}

QList<QPointF> PointChainItem::pointsFromCoords(const QString& text)
{
    QList<QPointF> points;
    // coordsText ends every point with a semicolon, so the empty part after the last one has to be
    // skipped.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    points.reserve(parts.size());
    for (const QString& part : parts) {
        bool ok = false;
        points << stringToVariant(part, QMetaType::QPointF, &ok).toPointF();
    }
    return points;
}

QPolygonF PointChainItem::pointsPolygon()
{
    // Has to come first, so that both the polygon and the measures use the handgrips' latest
    // positions.
    pointsFromHandgrips();
    QPolygonF polygon;
    for (const QPointF& p : std::as_const(m_points))
        polygon << mapFromScene(p);
    computeMesures(nullptr);
    return polygon;
}

void PointChainItem::setOutlinePolygon(const QPolygonF& polygon)
{
    if (m_polygon) {
        m_polygon->setPolygon(polygon);
        return;
    }
    // Point by point, as a path skips a repeated or non-finite point.
    QPainterPath path;
    // An empty polygon has no first point and ends up as an empty path, which clears the outline.
    // The path is not closed, unlike the polygon item's outline.
    if (!polygon.isEmpty()) {
        path.moveTo(polygon.first());
        for (qsizetype i = 1; i < polygon.size(); ++i)
            path.lineTo(polygon.at(i));
    }
    m_path->setPath(path);
}

void PointChainItem::refreshOutline()
{
    setOutlinePolygon(pointsPolygon());
}

bool PointChainItem::endChain(qsizetype minimum)
{
    // Despite its name, the flag is false while points are being laid. It is set here even if the
    // chain turns out shorter than minimum and false is returned.
    m_creationStarted = true;
    prepareGeometryChange();
    refreshOutline();
    return m_points.size() >= minimum;
}

QPointF PointChainItem::clockwiseCentroid(double* area)
{
    const qsizetype n = m_points.size();
    double cx = 0;
    double cy = 0;
    *area = 0;
    geo::polyCentroid2(m_points, &cx, &cy, area);
    // A negative area means the opposite winding. The points are then refilled from the handgrips
    // backwards, so with four points m_points[0] comes from handgrip 3, and the centroid is
    // computed again. Point and handgrip indexes disagree from here until pointsFromHandgrips next
    // runs.
    if (*area < 0 && m_handgrips.size() == n) {
        for (qsizetype j = 0; j < n; ++j)
            m_points[j] = m_handgrips.at(n - 1 - j)->scenePos();
        cx = cy = *area = 0;
        geo::polyCentroid2(m_points, &cx, &cy, area);
    }
    return QPointF(cx, cy);
}

void PointChainItem::recordBounds(_AUTOPOINTPARAMS& record) const
{
    const QRectF bounds = m_outline->boundingRect();
    record.point = mapToScene(bounds.center());
    record.rect = mapRectToScene(bounds);
}

void PointChainItem::recordBestLine(_AUTOPOINTPARAMS& record) const
{
    QPointF a;
    QPointF b;
    if (!geo::CalculerDroiteNPts(m_points, a, b, m_sceneWidth))
        return;
    a = mapToScene(a);
    b = mapToScene(b);
    // The rectangle carries the line as a start and a signed offset: from (10, 40) to (30, 10) it
    // is x 10, y 40, width 20, height -30. Normalizing it would lose the direction. If no line is
    // found, the record stays unchanged.
    record.rect = QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
    record.points << a << b;
}

void PointChainItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    const QPointF p = mapFromScene(event->scenePos());
    const Qt::MouseButton button = event->button();
    prepareGeometryChange();
    if (!m_creationStarted) {
        // The right button adds no point here, since its release is what ends the chain in
        // mouseRelease.
        if (button == Qt::RightButton)
            return;
        insertPoint(int(m_points.size()), p, m_points);
        refreshOutline();
        return;
    }
    if (button != Qt::RightButton)
        return;
    int index = -1;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        if (isPointSelected(p, m_points, index, 5.0)) {
            deletePoint(index, m_points);
            refreshOutline();
        }
        return;
    }
    // A click on an existing point adds nothing, which keeps points from piling up.
    if (!isPointSelected(p, m_points, index, 10.0) && createPointIfNeeded(p, m_points, m_polygon != nullptr))
        refreshOutline();
}

void PointChainItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    prepareGeometryChange();
    QPolygonF polygon = pointsPolygon();
    // The cursor joins only this copy, not m_points. With three points laid, four are drawn but
    // three are measured, and the next refresh drops the preview.
    polygon << mapFromScene(event->scenePos());
    setOutlinePolygon(polygon);
}

AbstractBaseItem::typModeEdition PointChainItem::mouseRelease(QGraphicsSceneMouseEvent* event)
{
    if (!event || event->button() != Qt::RightButton)
        return NeedsMoreInput;
    hideHandgrips();
    return modeEdition();
}

QRectF PointChainItem::itemRectF(void*)
{
    return m_outline->boundingRect();
}

void PointChainItem::dragPoint(const QPointF& p, bool showLength)
{
    // sender() is set only while a slot runs in answer to a signal, so a direct call ends here
    // without effect.
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    followDraggedHandgrip(h, p);
    refreshOutline();
    // Read after refreshOutline, which has just measured the chain again.
    if (showLength)
        h->setTooltip(formatTextMesure(Mesure::Perimeter));
    emit mesureChanged(this);
}

void PointChainItem::pointsFromHandgrips()
{
    const qsizetype n = std::min(m_points.size(), m_handgrips.size());
    for (qsizetype i = 0; i < n; ++i)
        m_points[i] = m_handgrips.at(i)->scenePos();
}

void PointChainItem::placeHandgripsOnPoints()
{
    // Handgrips move along with the item, so callers must have saved their scene positions in
    // m_points first. With the item at (100, 0), a handgrip at scene (150, 20) would slip to (50,
    // 20); setting it from its point brings it back.
    setPos(0, 0);
    const qsizetype n = std::min(m_points.size(), m_handgrips.size());
    for (qsizetype i = 0; i < n; ++i)
        m_handgrips.at(i)->setPos(mapFromScene(m_points.at(i)));
}

void PointChainItem::followDraggedHandgrip(HoverEventItem* dragged, const QPointF& pos)
{
    pointsFromHandgrips();
    const int id = dragged->getId();
    // Set after pointsFromHandgrips, which would otherwise overwrite the dragged position. The id
    // serves as the point's index, and one out of range moves no point.
    if (id >= 0 && id < m_points.size())
        m_points[id] = pos;
    placeHandgripsOnPoints();
}

void PointChainItem::readCoords(const QDomElement& e)
{
    readCoordsWithHandgrips(e);
}

void PointChainItem::readCoordsWithHandgrips(const QDomElement& e)
{
    m_points.clear();
    for (HoverEventItem* h : std::as_const(m_handgrips)) {
        // deleteLater waits for the event loop, so the old handgrip is hidden at once to keep it
        // from showing beside the new ones.
        h->hide();
        h->deleteLater();
    }
    m_handgrips.clear();
    const QList<QPointF> points = pointsFromCoords(e.attribute(QStringLiteral("coords")));
    for (const QPointF& p : points) {
        m_points << p;
        // The list size before appending is the new point's index, which followDraggedHandgrip
        // relies on to find the point.
        auto* h = new HoverEventItem(this, this, int(m_handgrips.size()), HoverEventItem::Point);
        m_handgrips << h;
        h->hide();
        connect(h, &HoverEventItem::moved, this, &PointChainItem::updatePoint);
        connect(h, &HoverEventItem::initPos, this, &PointChainItem::pressPoint);
        connect(h, &HoverEventItem::releasePos, this, &PointChainItem::releasePoint);
        h->setPos(p);
    }
}

void PointChainItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("coords"), coordsText());
}

bool PointChainItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    // The stored coordinates are scene positions, and readCoords places handgrips with them
    // directly, so the item's origin must be at the scene's origin first.
    setPos(0, 0);
    readCoords(e);
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    prepareGeometryChange();
    refreshOutline();
    // Comes after readCoords because the handgrips made there do not have the lock state yet.
    setLockstate(locked());
    return true;
}

QRectF PointChainItem::boundingRect() const
{
    return m_outline->boundingRect();
}

QPainterPath PointChainItem::shape() const
{
    return m_outline->shape();
}

void PointChainItem::paintSelectionFrame(QPainter* painter, const std::function<void()>& draw)
{
    painter->save();
    QPen dotted(QBrush(Qt::black), 1, Qt::DotLine);
    // A cosmetic pen stays one pixel wide at any zoom.
    dotted.setCosmetic(true);
    painter->setPen(dotted);
    painter->setBrush(Qt::NoBrush);
    draw();
    painter->restore();
}
