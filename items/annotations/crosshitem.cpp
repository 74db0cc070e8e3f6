#include "crosshitem.h"

#include "abstractscene.h"
#include "graduation.h"
#include "hovereventitem.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsLineItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

QPointF pointAttribute(const QDomElement& e, const QString& name)
{
    bool ok = false;
    return stringToVariant(e.attribute(name), QMetaType::QPointF, &ok).toPointF();
}

} // namespace

CrossHItem::CrossHItem(QGraphicsItem* parent, int id, void*)
    : AbstractBaseItem(parent, 1, nullptr)
{
    m_subType = ItemSubTypeAnnotation;
    m_type = QString::fromLatin1(metaObject()->className());
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);

    m_line = new QGraphicsLineItem(this);
    m_markers = false;
    m_points << QPointF(0, 0) << QPointF(0, 0);
    m_handgrips << new HoverEventItem(this, this, 0, HoverEventItem::Vertical)
                << new HoverEventItem(this, this, 1, HoverEventItem::Vertical);
    updateHandgrips();
    hideHandgrips();
}

CrossHItem::~CrossHItem()
{
    delete m_line;
}

AbstractBaseItem* CrossHItem::clone(int id)
{
    auto* copy = new CrossHItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

QLineF CrossHItem::line() const
{
    return m_line->line();
}

QRectF CrossHItem::linkedSceneRect() const
{
    if (m_linkScene)
        return m_linkScene->sceneRect();
    return scene() ? scene()->sceneRect() : QRectF();
}

QRectF CrossHItem::ownSceneRect() const
{
    return scene() ? scene()->sceneRect() : linkedSceneRect();
}

void CrossHItem::placeAt(double y)
{
    const QRectF r = linkedSceneRect();
    prepareGeometryChange();
    m_points[0] = QPointF(0, y);
    m_points[1] = QPointF(r.x() + r.width(), y);
    setPos(0, 0);
    m_line->setLine(QLineF(mapFromScene(m_points.at(0)), mapFromScene(m_points.at(1))));
    m_handgrips.at(0)->setPos(mapFromScene(m_points.at(0)));
    m_handgrips.at(1)->setPos(mapFromScene(m_points.at(1)));
}

QPointF CrossHItem::centroid() const
{
    return mapFromScene(m_line->sceneBoundingRect().center());
}

void CrossHItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_line->setPen(pen);
}

void CrossHItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setLockstate(lock);
}

void CrossHItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    if (m_constrained)
        placeAt(ownSceneRect().height() / 2);
    else
        placeAt(event->scenePos().y());
    m_creationStarted = true;
}

void CrossHItem::mouseMove(QGraphicsSceneMouseEvent*)
{
}

AbstractBaseItem::typModeEdition CrossHItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

void CrossHItem::selectfromPoint(QPointF)
{
    setSelected(true);
}

void CrossHItem::updatePoint(const QPointF& p)
{
    if (m_locked || !qobject_cast<HoverEventItem*>(sender()))
        return;
    placeAt(p.y());
}

QRectF CrossHItem::boundingRect() const
{
    return m_line->boundingRect();
}

QPainterPath CrossHItem::shape() const
{
    return m_line->mapToParent(m_line->shape());
}

void CrossHItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (isSelected()) {
        painter->save();
        QPen frame(Qt::black, 4 * m_pen.widthF(), Qt::DotLine);
        frame.setCosmetic(true);
        painter->setPen(frame);
        painter->drawRect(boundingRect());
        painter->restore();
    }
    if (!m_markers)
        return;
    const double length = std::trunc(m_line->line().length());
    // Only the stretch the device shows is walked.
    double from = 0;
    double to = length;
    if (const QPaintDevice* device = painter->device(); device && device->width() > 0 && device->height() > 0) {
        const QRectF shown =
            painter->worldTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        from = shown.left();
        to = shown.right();
    }
    const Graduation g = planGraduation(m_calibrationFactor, length, from, to, painterScale(painter));
    if (g.isEmpty() || !(length > g.step))
        return;
    painter->save();
    painter->setPen(m_pen);
    const double y0 = m_points.at(0).y();
    for (qint64 i = 0; i < g.count; ++i) {
        const qint64 k = g.rankAt(i);
        const double s = g.offsetAt(i);
        const double tick = (s != 0 && k % 10 == 0) ? 15 : (k % 5 != 0 ? 5 : 10);
        painter->drawLine(QPointF(s, y0), QPointF(s, y0 + tick));
    }
    painter->restore();
}

void CrossHItem::fillPositionMenu(QMenu* menu)
{
    createMenuAction(menu, QIcon(), tr("Auto Center"), false, nullptr, AutoCenter);
    createMenuAction(menu, QIcon(), tr("Calib Position"), false, nullptr, CalibPosition);
    createMenuAction(menu, QIcon(), tr("Pixel Position"), false, nullptr, PixelPosition);
    menu->addSeparator();
    createMenuAction(menu, QIcon(), tr("Markers"), m_markers, nullptr, Markers);
}

void CrossHItem::applyPositionChoice(int data)
{
    const QRectF r = linkedSceneRect();
    const double h = r.height();
    const double f = m_calibrationFactor;
    double value = 0;
    switch (data) {
    case AutoCenter:
        placeAt(h / 2);
        break;
    case CalibPosition:
        // The factor divides the answer: no sound position without a positive one.
        if (!(f > 0) || !std::isfinite(f))
            return;
        if (!askOperatorDouble(tr("Value"), tr("Position"), m_points.at(0).y() * f, 1 * f, (h - 1) * f, &value))
            return;
        placeAt(value / f);
        break;
    case PixelPosition:
        if (!askOperatorDouble(tr("Value"), tr("Position"), m_points.at(0).y(), 1.0, h - 1, &value))
            return;
        placeAt(value);
        break;
    case Markers:
        m_markers = !m_markers;
        break;
    default:
        return;
    }
    update();
}

void CrossHItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    QMenu menu;
    fillPositionMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyPositionChoice(chosen->data().toInt());
}

bool CrossHItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(mapToScene(m_points.at(0)))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(mapToScene(m_points.at(1)))));
    e.setAttribute(QStringLiteral("defUnits"), QString::number(m_calibrationFactor, 'f', m_decimals));
    e.setAttribute(QStringLiteral("markers"), m_markers ? QStringLiteral("1") : QStringLiteral("0"));
    return true;
}

bool CrossHItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    setPos(0, 0);
    m_points[0] = pointAttribute(e, QStringLiteral("start"));
    m_points[1] = pointAttribute(e, QStringLiteral("end"));
    m_markers = e.attribute(QStringLiteral("markers")).toInt() != 0;
    setPen(m_pen);
    setBrush(QBrush());
    prepareGeometryChange();
    m_line->setLine(QLineF(m_points.at(0), m_points.at(1)));
    m_handgrips.at(0)->setPos(m_points.at(0));
    m_handgrips.at(1)->setPos(m_points.at(1));
    setLockstate(locked());
    return true;
}
