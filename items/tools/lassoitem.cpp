/*
 * Collects a hand-drawn polyline and, once two lassos are alive, runs a watershed on the scene's
 * underlay picture with the stored outlines as seeds. Presses add points, and a right-button
 * release appends them to the shared state and may start segment. That state carries the mode, the
 * outlines and the count of living lassos from one instance to the next. The objects and contours
 * found stay in members until fixupForTransform hands them to a conversion.
 */
#include "lassoitem.h"

#include "framework/abstractscene.h"
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "framework/lassostate.h"
#include "detections/segmentation.h"

#include <QCursor>
#include <QGraphicsPathItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

LassoItem::LassoItem(QGraphicsItem* parent, int id, void*)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeTool, QString::fromLatin1(metaObject()->className()), id);
    m_outline = new QGraphicsPathItem(this);
    m_transformIndex = 0;
    m_mesureIndex = Mesure::Centroid;
    m_opacity = getCommonParams(QString::fromLatin1(CommonParamsKey::LassoOpacity), 0.5).toDouble();
    // Paired with the decrement in the destructor; mouseRelease and the context menu decide by
    // this count.
    ++lassoSharedState().liveCount;
}

LassoItem::~LassoItem()
{
    // The child takes itself off its parent when destroyed, so QGraphicsItem does not delete it a
    // second time.
    delete m_outline;
    LassoSharedState& state = lassoSharedState();
    // The last lasso ends the series: the next one starts afresh.
    if (state.liveCount-- <= 1) {
        state.pointLists.clear();
        state.liveCount = 0;
    }
}

AbstractBaseItem* LassoItem::clone(int)
{
    // A lasso cannot be duplicated, and callers have to allow for null.
    return nullptr;
}

QPointF LassoItem::centroid() const
{
    // The centre of the outline's bounding rectangle, which for an uneven outline is not its
    // centre of gravity.
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void LassoItem::setPen(const QPen& pen)
{
    prepareGeometryChange();
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
    // Thinner seeds would not separate the regions.
    m_markerWidth = pen.width() > 3 ? pen.width() : 3;
}

void LassoItem::setLockstate(const bool& lock)
{
    AbstractBaseItem::setLockstate(lock);
    for (HoverEventItem* grip : std::as_const(m_handgrips))
        grip->setLockstate(lock);
}

// Also writes m_points: a point that has a handgrip takes the grip's scene position first, so a
// moved grip wins over the stored value. The smaller of the two counts limits this, since points
// may exist without grips. The path is left open.
QPainterPath LassoItem::createLassoPath()
{
    const qsizetype n = std::min(m_points.size(), m_handgrips.size());
    for (qsizetype i = 0; i < n; ++i)
        m_points[i] = m_handgrips.at(i)->scenePos();
    QPainterPath path;
    if (m_points.isEmpty())
        return path;
    path.moveTo(mapFromScene(m_points.first()));
    for (qsizetype i = 1; i < m_points.size(); ++i)
        path.lineTo(mapFromScene(m_points.at(i)));
    return path;
}

void LassoItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (!event || m_creationStarted)
        return;
    prepareGeometryChange();
    insertPoint(int(m_points.size()), mapFromScene(event->scenePos()), m_points);
    m_outline->setPath(createLassoPath());
}

void LassoItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    prepareGeometryChange();
    QPainterPath path = createLassoPath();
    const QPointF mouse = mapFromScene(event->scenePos());
    if (path.isEmpty())
        path.moveTo(mouse);
    else
        path.lineTo(mouse);
    m_outline->setPath(path);
}

AbstractBaseItem::typModeEdition LassoItem::mouseRelease(QGraphicsSceneMouseEvent* event)
{
    if (!event || event->button() != Qt::RightButton)
        return NeedsMoreInput;
    LassoSharedState& state = lassoSharedState();
    // Stored before segment runs, because segment takes its seeds, this outline included, from the
    // shared list.
    state.pointLists.append(m_points);
    if (state.liveCount >= 2)
        segment();
    return modeEdition();
}

void LassoItem::segment()
{
    m_creationStarted = true;
    // Emptied first, so that a failed run leaves no results of an earlier one for
    // fixupForTransform to hand out.
    m_objectList.clear();
    m_contourPoints.clear();
    m_colors.clear();
    m_objects.clear();
    AbstractScene* scene = LinkScene();
    QImage underlay = scene ? scene->getUnderlayImage() : QImage();
    // A deep copy, because the two images part ways: the underlay may go back to the scene, while
    // m_image is sent out with LASSO_IMAGEABS.
    m_image = underlay.copy();
    LassoSharedState& state = lassoSharedState();
    QMap<QString, double> values;
    int regions = 0;
    const bool segmentationOnly = state.mode == 1;
    if (!WaterShed(underlay, m_image, state.pointLists, m_objectList, m_contourPoints, m_colors, m_objects, values,
                   regions, m_markerWidth, m_opacity, false, segmentationOnly)) {
        // After a failure the outlines are dropped, so the next lasso does not inherit the seeds
        // that led to it.
        state.pointLists.clear();
        emit itemChanged(this, QStringLiteral("LASSO_NONE"), nullptr);
        return;
    }
    // This branch leaves the stored outlines in place, so further lassos add their seeds to the
    // ones already there.
    if (segmentationOnly) {
        if (scene)
            scene->setUnderlayImage(&underlay, QPointF(0, 0));
        // The pointers sent lead to members of this lasso, so a receiver must not keep them beyond
        // its life.
        emit itemChanged(this, QStringLiteral("LASSO_COLORS"), &m_colors);
        emit itemChanged(this, QStringLiteral("LASSO_IMAGEABS"), &m_image);
        return;
    }
    if (m_objectList.isEmpty()) {
        state.pointLists.clear();
        emit itemChanged(this, QStringLiteral("LASSO_NONE"), nullptr);
        return;
    }
    // The first seed stays for the next lasso.
    state.pointLists = state.pointLists.mid(0, 1);
    // A value missing from the map counts as 0.
    setMesureP(Mesure::Area, values.value(QStringLiteral("AREA0"), 0.0));
    setMesureP(Mesure::Perimeter, values.value(QStringLiteral("ARCLEN0"), 0.0));
    emit itemChanged(this, QStringLiteral("LASSO_FORM"), nullptr);
}

bool LassoItem::endEdition()
{
    m_creationStarted = true;
    prepareGeometryChange();
    m_outline->setPath(createLassoPath());
    // A single point encloses nothing and has no line, so at least two are required.
    return m_points.size() > 1;
}

// A lasso adds nothing to the document, and fromXml accepts an element without reading it.
void LassoItem::toXml(AttributeWriter) const
{
}

bool LassoItem::fromXml(const QDomElement&)
{
    return true;
}

QRectF LassoItem::boundingRect() const
{
    return m_outline->boundingRect();
}

QPainterPath LassoItem::shape() const
{
    return m_outline->shape();
}

QRectF LassoItem::itemRectF(void*)
{
    return m_outline->boundingRect();
}

void LassoItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    // Both lists are empty until a segmentation has found something; the conversion code makes no
    // difference.
    record.firstPoints = m_objectList;
    record.points = m_contourPoints;
}

void LassoItem::fillModeMenu(QMenu* menu)
{
    QAction* direct = menu->addAction(tr("Direct Mode"));
    direct->setCheckable(true);
    // The data are the mode numbers that applyModeChoice takes.
    direct->setData(0);
    QAction* only = menu->addAction(tr("Segmentation Only"));
    only->setCheckable(true);
    only->setData(1);
}

void LassoItem::applyModeChoice(int data)
{
    // Numbers other than 1 fall back to direct mode.
    lassoSharedState().mode = data == 1 ? 1 : 0;
}

void LassoItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // Where the context menu comes with the press, the right button that ends the outline must
    // not open the menu: its release would go to the menu and the outline never end.
    if (!m_creationStarted) {
        if (event)
            event->ignore();
        return;
    }
    // The mode is shared, and its menu is offered just while a single lasso is alive.
    if (lassoSharedState().liveCount == 1) {
        QMenu menu;
        fillModeMenu(&menu);
        if (QAction* chosen = menu.exec(event ? event->screenPos() : QCursor::pos()))
            applyModeChoice(chosen->data().toInt());
    }
    // Read after the menu has closed, so a mode chosen a moment ago already counts. Without
    // objects there is nothing to convert.
    if (lassoSharedState().mode == 0 && !m_objectList.isEmpty())
        emit transformIndex(this, 16388, true);
    if (event)
        event->accept();
}
