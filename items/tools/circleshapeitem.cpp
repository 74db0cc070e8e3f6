#include "circleshapeitem.h"

#include "abstractscene.h"
#include "commonparams.h"
#include "hovereventitem.h"
#include "simpletextitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double minRadius = 8.0;

} // namespace

CircleShapeItem::CircleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params)
    : AbstractBaseItem(parent, 1, nullptr)
{
    m_subType = ItemSubTypeTool;
    m_type = typeName;
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);

    m_outline = new QGraphicsEllipseItem(this);
    m_points << QPointF(0, 0) << QPointF(0, 0);
    for (int place : {0, 2, 5, 7})
        m_handgrips << new HoverEventItem(this, m_outline, place, HoverEventItem::Point);
    updateHandgrips();
    hideHandgrips();

    m_mesureIndex = ::getCommonParams(QString::fromLatin1(CommonParamsKey::CircleMesureIndex), 5).toInt();

    if (!params)
        return;
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_creationStarted = true;
    m_generated = true;
    if (record->sourceItem)
        copyCommonData(this, record->sourceItem);
    m_centroidPoint = record->point;
    m_radius1 = m_radius2 = record->radius1;
    updateGeometry(m_centroidPoint, m_radius1);
}

CircleShapeItem::~CircleShapeItem()
{
    delete m_outline;
}

void CircleShapeItem::updateGeometry(const QPointF& c, double r)
{
    prepareGeometryChange();
    m_radius1 = m_radius2 = r;
    m_centroidPoint = c;
    m_points[0] = c - QPointF(r, r);
    m_points[1] = c + QPointF(r, r);
    m_outline->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    HoverEventItem::syncHandgrips(m_outline->rect(), m_handgrips);
    computeMesures(nullptr);
}

QRectF CircleShapeItem::outlineRect() const
{
    return m_outline->rect();
}

QPointF CircleShapeItem::centroid() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void CircleShapeItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    prepareGeometryChange();
    m_outline->setPen(pen);
}

void CircleShapeItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setLockstate(lock);
}

bool CircleShapeItem::computeMesures(void*)
{
    setupCentroidHandgrip();
    const double r1 = m_radius1;
    const double r2 = m_radius2;
    if (r1 == 0.0)
        return false;
    const double f = m_calibrationFactor;
    constexpr double pi = std::numbers::pi;
    m_mesuresP[2] = 2 * r2;
    m_mesures[2] = 2 * r2 * f;
    m_mesuresP[5] = pi * r1 * r1;
    m_mesures[5] = pi * (r1 * f) * (r1 * f);
    m_mesuresP[6] = 2 * pi * r1;
    m_mesures[6] = 2 * pi * r1 * f;
    m_mesuresP[7] = r1;
    m_mesures[7] = r1 * f;
    m_mesuresP[8] = r2;
    m_mesures[8] = r2 * f;
    m_mesuresP[9] = 2 * r1;
    m_mesures[9] = 2 * r1 * f;
    m_centroidHandgrip->setPos(centroid());
    commonUpdateText();
    return true;
}

AbstractBaseItem::typModeEdition CircleShapeItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool CircleShapeItem::endEdition()
{
    const QPointF p0 = m_points.at(0);
    const QPointF p1 = m_points.at(1);
    return p1.x() - p0.x() > 0 && p1.y() - p0.y() > 0 && m_mesuresP[7] >= minRadius;
}

void CircleShapeItem::setTransformIndex(int index)
{
    m_transformIndex = index;
    if (index != 0)
        emit transformIndex(this, index, false);
}

QRectF CircleShapeItem::itemRectF(void* params)
{
    if (params)
        return m_outline->mapRectToScene(m_outline->rect());
    return m_outline->mapRectToParent(m_outline->rect());
}

void CircleShapeItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    const QRectF scene = m_outline->mapRectToScene(m_outline->rect());
    record.point = scene.center();
    record.rect = scene;
}

void CircleShapeItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void CircleShapeItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void CircleShapeItem::updatePoint(const QPointF& pos)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    const QRectF d = HoverEventItem::applyTranslation(h, m_outline->rect(), pos, m_outline);
    const int s = int(std::min(d.width(), d.height()));
    QRectF square;
    switch (h->getId()) {
    case 0:
        square = QRectF(d.x() + d.width(), d.y() + d.height(), -s, -s);
        break;
    case 2:
        square = QRectF(d.x(), d.y() + d.height(), s, -s);
        break;
    case 5:
        square = QRectF(d.x() + d.width(), d.y(), -s, s);
        break;
    case 7:
        square = QRectF(d.x(), d.y(), s, s);
        break;
    default:
        return;
    }
    square = square.normalized();
    // The square only gives the size: the circle keeps its centre.
    updateGeometry(m_centroidPoint, square.width() / 2);
    h->setTooltip(formatTextMesure(7));
    emit mesureChanged(this);
}

bool CircleShapeItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("radius1"), exactNumberText(m_radius1));
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(m_outline->rect())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("centroid"), variantToString(QVariant(m_centroidPoint)));
    return true;
}

bool CircleShapeItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    bool ok = false;
    const QRectF rect = stringToVariant(e.attribute(QStringLiteral("rect")), QMetaType::QRectF, &ok).toRectF();
    m_points.clear();
    m_points << rect.topLeft() << QPointF(rect.x() + rect.width(), rect.y() + rect.height());
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    m_radius1 = e.attribute(QStringLiteral("radius1")).toDouble();
    // Both radii of these circles are always equal; the second radius feeds values 2 and 8.
    m_radius2 = m_radius1;
    m_centroidPoint = stringToVariant(e.attribute(QStringLiteral("centroid")), QMetaType::QPointF, &ok).toPointF();
    setPos(stringToVariant(e.attribute(QStringLiteral("pos")), QMetaType::QPointF, &ok).toPointF());
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    prepareGeometryChange();
    m_outline->setRect(rect);
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    rotate(0);
    // The stored flag alone would leave the handgrips draggable.
    setLockstate(locked());
    return true;
}

QRectF CircleShapeItem::boundingRect() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect());
}

QPainterPath CircleShapeItem::shape() const
{
    return mapFromItem(m_outline, m_outline->shape());
}

void CircleShapeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    commonPaintCentroidText(painter);
}

void CircleShapeItem::fillMeasureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Area"), m_mesureIndex == 5, nullptr, 5);
    createMenuAction(menu, none, tr("Perimeter"), m_mesureIndex == 6, nullptr, 6);
    createMenuAction(menu, none, tr("Radius"), m_mesureIndex == 7, nullptr, 7);
    createMenuAction(menu, none, tr("Distance"), m_mesureIndex == 9, nullptr, 9);
}

void CircleShapeItem::applyMeasureChoice(int data)
{
    if (data != 5 && data != 6 && data != 7 && data != 9)
        return;
    m_mesureIndex = data;
    ::setCommonParams(QString::fromLatin1(CommonParamsKey::CircleMesureIndex), data);
    commonUpdateText();
    emit mesureChangedEND(this);
}

void CircleShapeItem::fillTransformMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("none"), m_transformIndex == 0, nullptr, 0);
    createMenuAction(menu, none, tr("extract"), false, nullptr, ExtractChoice);
}

void CircleShapeItem::applyTransformChoice(int data)
{
    if (data == 0)
        setTransformIndex(0);
    else if (data == ExtractChoice)
        extract();
}

bool CircleShapeItem::extract()
{
    if (!m_linkScene)
        return false;
    const QRectF box = m_outline->mapRectToScene(m_outline->rect());
    const int c = int(m_radius1);
    // The box is taken in the picture's pixels, around the pixel that shows the disc's centre:
    // the underlay may be moved or turned in the scene.
    const QPoint centre = m_linkScene->sceneToUnderlayPixel(QPointF(int(box.x()) + c, int(box.y()) + c));
    const int x = centre.x() - c;
    const int y = centre.y() - c;
    const int w = int(box.width());
    const int h = int(box.height());

    // The copy is clipped to the underlay, so it starts at the clipped corner, not at (x, y).
    const QImage underlay = m_linkScene->getUnderlayImage();
    const QRect clip = QRect(x, y, w, h).intersected(underlay.rect());
    if (clip.isEmpty())
        return false;
    QImage copy = m_linkScene->copyFromUnderlayImage(x, y, w, h);
    if (copy.isNull() || copy.size() != clip.size())
        return false;
    if (copy.depth() != 32)
        copy = copy.convertToFormat(QImage::Format_ARGB32);

    const qint64 cx = qint64(x) + c - clip.x();
    const qint64 cy = qint64(y) + c - clip.y();
    const qint64 c2 = qint64(c) * c;
    for (int j = 0; j < copy.height(); ++j) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(j));
        for (int i = 0; i < copy.width(); ++i) {
            const qint64 di = i - cx;
            const qint64 dj = j - cy;
            if (di * di + dj * dj >= c2)
                line[i] = 0xFFFFFFFF;
        }
    }
    m_linkScene->copyToUnderlayImage(copy, QColor(Qt::white), clip.x(), clip.y(), copy.width(), copy.height());
    emit imageChanged(m_type, true);
    setTransformIndex(RemoveAfterExtract);
    return true;
}

void CircleShapeItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillTransformMenu(&menu);
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyTransformChoice(chosen->data().toInt());
}

void CircleShapeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    QMenu menu;
    fillMeasureMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyMeasureChoice(chosen->data().toInt());
}

void CircleShapeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}
