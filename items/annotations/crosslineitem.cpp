/*
 * Places a horizontal or vertical line across the scene by a single coordinate and draws its
 * optional ticks. The first press, the position entries of the menu and handgrip drags end in
 * setEnds, which stores the two points and then lays the child line and both handgrips on them.
 * Reading from XML sets the same three things itself. The child line paints itself, so paint adds
 * just the selection frame and the ticks.
 */
#include "crosslineitem.h"

#include "framework/abstractscene.h"
#include "framework/attributevalue.h"
#include "graduation.h"
#include "framework/hovereventitem.h"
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

CrossLineItem::CrossLineItem(QGraphicsItem* parent, int id, Qt::Orientation orientation, const QMetaObject& type)
    : AbstractBaseItem(parent, 1, nullptr)
    , m_orientation(orientation)
{
    // The concrete class passes its own meta-object because metaObject(), called from a base
    // constructor, would not yet give the derived class.
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(type.className()), id);

    m_line = new QGraphicsLineItem(this);
    m_markers = false;
    // Both points must exist from the start: setEnds and fromXml assign them by index.
    m_points << QPointF(0, 0) << QPointF(0, 0);
    // A horizontal line moves up and down, a vertical one sideways.
    const auto cursor = horizontal() ? HoverEventItem::Vertical : HoverEventItem::Horizontal;
    m_handgrips << new HoverEventItem(this, this, 0, cursor) << new HoverEventItem(this, this, 1, cursor);
    updateHandgrips();
    hideHandgrips();
}

CrossLineItem::~CrossLineItem()
{
    // A deleted child takes itself out of its parent's list, so the base destructor does not meet
    // it again.
    delete m_line;
}

QLineF CrossLineItem::line() const
{
    return m_line->line();
}

// The linked scene comes first, then the scene the item stands in; with neither, the rectangle is
// empty.
QRectF CrossLineItem::linkedSceneRect() const
{
    if (m_linkScene)
        return m_linkScene->sceneRect();
    return scene() ? scene()->sceneRect() : QRectF();
}

// The opposite preference to linkedSceneRect: the scene the item stands in comes first.
QRectF CrossLineItem::ownSceneRect() const
{
    return scene() ? scene()->sceneRect() : linkedSceneRect();
}

double CrossLineItem::position() const
{
    return horizontal() ? m_points.at(0).y() : m_points.at(0).x();
}

double CrossLineItem::across(const QRectF& r, Qt::Orientation orientation)
{
    return orientation == Qt::Horizontal ? r.height() : r.width();
}

// A horizontal line runs from x = 0 to the right edge of the scene, a vertical one from y = 0 over
// the scene's height.
void CrossLineItem::placeAt(double position)
{
    // In a scene from (0, 0) of 800 by 600, position 300 gives (0, 300) to (800, 300) when
    // horizontal and (300, 0) to (300, 600) when vertical.
    const QRectF r = linkedSceneRect();
    if (horizontal())
        setEnds(QPointF(0, position), QPointF(r.x() + r.width(), position));
    else
        setEnds(QPointF(position, 0), QPointF(position, r.height()));
}

void CrossLineItem::setEnds(const QPointF& start, const QPointF& end)
{
    // The bounding rectangle is the child line's, so the scene must be told before that line
    // changes. The position is reset before the mapping, which depends on it.
    prepareGeometryChange();
    m_points[0] = start;
    m_points[1] = end;
    setPos(0, 0);
    m_line->setLine(QLineF(mapFromScene(m_points.at(0)), mapFromScene(m_points.at(1))));
    m_handgrips.at(0)->setPos(mapFromScene(m_points.at(0)));
    m_handgrips.at(1)->setPos(mapFromScene(m_points.at(1)));
}

QPointF CrossLineItem::centroid() const
{
    return mapFromScene(m_line->sceneBoundingRect().center());
}

void CrossLineItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_line->setPen(pen);
}

void CrossLineItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    // The flag lets one press place the line. fromXml sets it too, so a line read from a document
    // is not moved by a press.
    if (m_creationStarted)
        return;
    const QPointF at = event->scenePos();
    // A constrained press ignores the pointer and centres the line: y = 300 in a scene 600 high.
    if (m_constrained)
        placeAt(across(ownSceneRect(), m_orientation) / 2);
    else
        placeAt(horizontal() ? at.y() : at.x());
    m_creationStarted = true;
}

void CrossLineItem::mouseMove(QGraphicsSceneMouseEvent*)
{
}

AbstractBaseItem::typModeEdition CrossLineItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

void CrossLineItem::followHandgrip(const QPointF& p)
{
    // sender() still names the handgrip here because the subclass slot calls this method directly.
    // Outside a signal it is null and the call is ignored.
    if (m_locked || !qobject_cast<HoverEventItem*>(sender()))
        return;
    if (horizontal()) {
        // The whole line follows, over the scene's current width.
        placeAt(p.y());
    } else {
        // Only the abscissa follows the drag; the ends keep their heights.
        setEnds(QPointF(p.x(), m_points.at(0).y()), QPointF(p.x(), m_points.at(1).y()));
    }
}

QRectF CrossLineItem::boundingRect() const
{
    return m_line->boundingRect();
}

QPainterPath CrossLineItem::shape() const
{
    // Hit tests follow the line's own outline, not the whole bounding rectangle.
    return m_line->mapToParent(m_line->shape());
}

void CrossLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (isSelected()) {
        painter->save();
        QPen frame(Qt::black, 4 * m_pen.widthF(), Qt::DotLine);
        // A cosmetic pen keeps its width in device pixels, so zooming does not thicken the frame.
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
        // The device's rectangle is mapped back to item coordinates. A vertical line counts
        // offsets from its first point: with that point at y = 50 and the view starting at y =
        // 250, the walk starts at 200.
        const QRectF shown =
            painter->worldTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        from = horizontal() ? shown.left() : shown.top() - m_points.at(0).y();
        to = horizontal() ? shown.right() : shown.bottom() - m_points.at(0).y();
    }
    const Graduation g = planGraduation(m_calibrationFactor, length, from, to, painterScale(painter));
    // A line no longer than one step gets no ticks.
    if (g.isEmpty() || !(length > g.step))
        return;
    painter->save();
    painter->setPen(m_pen);
    // Ticks hang below a horizontal line from x = 0, and stand to the right of a vertical one
    // from its first point.
    const QPointF p0 = m_points.at(0);
    for (qint64 i = 0; i < g.count; ++i) {
        const qint64 k = g.rankAt(i);
        const double s = g.offsetAt(i);
        // Rank 20 gives a tick of 15, rank 15 one of 10 and rank 7 one of 5. The tick at offset 0
        // is kept out of the first case and gets 10.
        const double tick = (s != 0 && k % 10 == 0) ? 15 : (k % 5 != 0 ? 5 : 10);
        if (horizontal())
            painter->drawLine(QPointF(s, p0.y()), QPointF(s, p0.y() + tick));
        else
            painter->drawLine(QPointF(p0.x(), p0.y() + s), QPointF(p0.x() + tick, p0.y() + s));
    }
    painter->restore();
}

// Each entry carries the MenuChoice value that applyPositionChoice switches on.
void CrossLineItem::fillPositionMenu(QMenu* menu)
{
    createMenuAction(menu, QIcon(), tr("Auto Center"), false, nullptr, AutoCenter);
    createMenuAction(menu, QIcon(), tr("Calib Position"), false, nullptr, CalibPosition);
    createMenuAction(menu, QIcon(), tr("Pixel Position"), false, nullptr, PixelPosition);
    menu->addSeparator();
    createMenuAction(menu, QIcon(), tr("Markers"), m_markers, nullptr, Markers);
}

void CrossLineItem::applyPositionChoice(int data)
{
    const QRectF r = linkedSceneRect();
    const double h = across(r, m_orientation);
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
        // The operator sees and answers in calibrated units. With a factor of 0.5 and a height of
        // 600, position 300 is offered as 150 within 0.5 to 299.5, and an answer of 100 places the
        // line at 200.
        if (!askOperatorDouble(tr("Value"), tr("Position"), position() * f, 1 * f, (h - 1) * f, &value))
            return;
        placeAt(value / f);
        break;
    case PixelPosition:
        // The bounds keep the line at least one pixel inside the scene's extent.
        if (!askOperatorDouble(tr("Value"), tr("Position"), position(), 1.0, h - 1, &value))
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

void CrossLineItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    runOperatorMenu(event->screenPos(), this, &CrossLineItem::fillPositionMenu,
                    &CrossLineItem::applyPositionChoice);
}

void CrossLineItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(mapToScene(m_points.at(0)))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(mapToScene(m_points.at(1)))));
    e.setAttribute(QStringLiteral("defUnits"), QString::number(m_calibrationFactor, 'f', m_decimals));
    e.setAttribute(QStringLiteral("markers"), m_markers ? QStringLiteral("1") : QStringLiteral("0"));
}

bool CrossLineItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    // With the item at (0, 0), the stored scene coordinates can be used below as item coordinates
    // without mapping.
    setPos(0, 0);
    m_points[0] = attributeValue<QPointF>(e, QStringLiteral("start"));
    m_points[1] = attributeValue<QPointF>(e, QStringLiteral("end"));
    m_markers = e.attribute(QStringLiteral("markers")).toInt() != 0;
    // Hands the pen held after the common read to the child line as well, which does the drawing.
    setPen(m_pen);
    setBrush(QBrush());
    prepareGeometryChange();
    m_line->setLine(QLineF(m_points.at(0), m_points.at(1)));
    m_handgrips.at(0)->setPos(m_points.at(0));
    m_handgrips.at(1)->setPos(m_points.at(1));
    // Applied last, once the handgrips stand at their final places.
    setLockstate(locked());
    return true;
}
