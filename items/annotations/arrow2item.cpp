/*
 * Draws a block arrow as an outline fitted into the rectangle between two corner points. The first
 * press creates that rectangle, dragging moves its second corner, and from then on the grips
 * resize or turn the arrow through updatePoint. Creation, resizing, the form menu and loading
 * regenerate the outline with formPath and hand it to a child path item, which does the painting.
 * The turn is a transform on that child, computed from its box, so resizing and loading reapply it
 * after the new outline is set.
 */
#include "arrow2item.h"

#include "framework/attributevalue.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QCursor>
#include <QDomElement>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

Arrow2Item::Arrow2Item(QGraphicsItem* parent, int id, void*)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(metaObject()->className()), id);

    m_shape = new QGraphicsPathItem(this);
    m_points << QPointF(0, 0) << QPointF(0, 0);
    const std::pair<int, int> grips[] = {{0, HoverEventItem::Rotation},   {1, HoverEventItem::Vertical},
                                         {2, HoverEventItem::Rotation},   {3, HoverEventItem::Horizontal},
                                         {4, HoverEventItem::Horizontal}, {5, HoverEventItem::Rotation},
                                         {6, HoverEventItem::Vertical},   {7, HoverEventItem::Rotation}};
    for (const auto& [place, kind] : grips)
        m_handgrips << new HoverEventItem(this, m_shape, place, kind);
    updateHandgrips();
}

Arrow2Item::~Arrow2Item()
{
    delete m_shape;
}

AbstractBaseItem* Arrow2Item::clone(int id)
{
    return cloneAs<Arrow2Item>(id);
}

QPainterPath Arrow2Item::formPath(QRectF r) const
{
    QPainterPath path;
    const double x = r.x();
    const double y = r.y();
    const double w = r.width();
    const double h = r.height();
    if (m_form == 0) {
        // For a 90 by 90 rectangle at the origin the tip is at (45, 0), the head ends at y = 30
        // and the shaft runs from there to y = 90 between x = 30 and x = 60.
        path.moveTo(x + w / 2, y);
        path.lineTo(x + w, y + h / 3);
        path.lineTo(x + 2 * w / 3, y + h / 3);
        path.lineTo(x + 2 * w / 3, y + h);
        path.lineTo(x + w / 3, y + h);
        path.lineTo(x + w / 3, y + h / 3);
        path.lineTo(x, y + h / 3);
        path.lineTo(x + w / 2, y);
    } else if (m_form == 1) {
        const double dd = std::sqrt(w * w + h * h);
        // An empty rectangle has no arrow to fit (and its diagonal would divide by zero).
        if (!(dd > 0) || !std::isfinite(dd))
            return path;
        // The double arrow is first laid out in a square whose side is the diagonal, then each
        // axis is scaled to the rectangle. With w = 30 and h = 40 the side is 50, the factors are
        // 0.6 and 0.8, and the upper tip (25, 0) lands at (15, 0).
        const QPointF pts[] = {{dd / 2, 0},          {dd, dd / 3},         {2 * dd / 3, dd / 3}, {2 * dd / 3, 2 * dd / 3},
                               {dd, 2 * dd / 3},     {dd / 2, dd},         {0, 2 * dd / 3},      {dd / 3, 2 * dd / 3},
                               {dd / 3, dd / 3},     {0, dd / 3},          {dd / 2, 0}};
        double minX = pts[0].x(), maxX = minX, minY = pts[0].y(), maxY = minY;
        for (const QPointF& p : pts) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        const double sx = w / (maxX - minX);
        const double sy = h / (maxY - minY);
        path.moveTo(x + sx * pts[0].x(), y + sy * pts[0].y());
        for (int i = 1; i < 11; ++i)
            path.lineTo(x + sx * pts[i].x(), y + sy * pts[i].y());
    }
    return path;
}

QRectF Arrow2Item::boundingRect() const
{
    // The detour through the scene takes in the child's turn, which its own boundingRect() leaves
    // out.
    return mapRectFromScene(m_shape->sceneBoundingRect());
}

QPainterPath Arrow2Item::shape() const
{
    return m_shape->mapToParent(m_shape->shape());
}

void Arrow2Item::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!isSelected() || m_currentRotation == 0)
        return;
    painter->save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    const QRectF r = m_shape->boundingRect();
    // Moving the centre to the origin and back makes the frame turn about its own middle instead
    // of the item's origin.
    painter->translate(r.center());
    painter->rotate(-m_rotation);
    painter->translate(-r.center());
    painter->drawRect(r);
    painter->restore();
}

void Arrow2Item::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_shape->setPen(pen);
}

void Arrow2Item::rebuild()
{
    // boundingRect() is derived from the child, so the scene must be told before the child's path
    // changes.
    prepareGeometryChange();
    m_shape->setPath(formPath(QRectF(m_points.at(0), m_points.at(1)).normalized()));
    HoverEventItem::syncHandgrips(m_shape->path().boundingRect(), m_handgrips);
}

void Arrow2Item::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    m_creationStarted = true;
    const QPointF p = event->scenePos();
    // A plain click already gives a 176 by 176 arrow: a press at (100, 100) spans (12, 12) to
    // (188, 188).
    m_points[0] = p - QPointF(88, 88);
    m_points[1] = p + QPointF(88, 88);
    rebuild();
}

void Arrow2Item::mouseMove(QGraphicsSceneMouseEvent* event)
{
    m_points[1] = event->scenePos();
    rebuild();
}

AbstractBaseItem::typModeEdition Arrow2Item::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool Arrow2Item::endEdition()
{
    // Dragging above or left of the first corner still draws an arrow, since rebuild() normalizes
    // the rectangle, but such a pair of points gives false here, as does one with no width or
    // height.
    return m_points.at(1).x() > m_points.at(0).x() && m_points.at(1).y() > m_points.at(0).y();
}

void Arrow2Item::rotate(double angle)
{
    // The angle comes on top of m_rotation, which stays as it is: with 30 stored and 15 passed,
    // makeRotation gets -45. Passing 0 reapplies the stored turn to the current box.
    m_shape->setTransform(makeRotation(-(m_rotation + angle), m_shape->boundingRect()));
    m_relativeRotation = angle;
}

void Arrow2Item::updatePoint(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    const QRectF r0 = QRectF(m_points.at(0), m_points.at(1)).normalized();
    prepareGeometryChange();
    if (handgrip->getType() == HoverEventItem::Rotation) {
        turnByHandgrip(handgrip, p, m_shape);
        return;
    }
    const QRectF r1 = HoverEventItem::applyTranslation(handgrip, r0, p, m_shape);
    m_points[0] = r1.topLeft();
    m_points[1] = QPointF(r1.x() + r1.width(), r1.y() + r1.height());
    // The shift is worked out while the child still has its old outline and transform. After that
    // the path can be replaced, the item moved and the turn recomputed for the new box.
    const QPointF shift = keptCornerShift(m_shape, r0, r1, handgrip->getId());
    m_shape->setPath(formPath(QRectF(m_points.at(0), m_points.at(1)).normalized()));
    setPos(pos() + shift);
    rotate(0);
    HoverEventItem::syncHandgrips(m_shape->path().boundingRect(), m_handgrips);
}

void Arrow2Item::fillFormMenu(QMenu* menu)
{
    createMenuAction(menu, QIcon(), tr("arrow"), m_form == 0, nullptr, 0);
    createMenuAction(menu, QIcon(), tr("dblarrow"), m_form == 1, nullptr, 1);
}

void Arrow2Item::applyFormChoice(int data)
{
    m_form = data;
    prepareGeometryChange();
    // Both forms reach all four sides of the rectangle, so the points and the grips can stay where
    // they are.
    m_shape->setPath(formPath(QRectF(m_points.at(0), m_points.at(1)).normalized()));
}

void Arrow2Item::edit()
{
    if (m_previewed)
        return;
    runOperatorMenu(QCursor::pos(), this, &Arrow2Item::fillFormMenu, &Arrow2Item::applyFormChoice);
}

void Arrow2Item::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
    edit();
}

void Arrow2Item::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

void Arrow2Item::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    // The outline itself is not stored: fromXml rebuilds it from the two corners and the form.
    e.setAttribute(QStringLiteral("begin"), variantToString(QVariant(m_points.at(0))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(m_points.at(1))));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("form"), variantToString(QVariant(m_form)));
}

bool Arrow2Item::fromXml(const QDomElement& e)
{
    // Marks the arrow as placed, so that a later mousePress does not replace the loaded corners.
    m_creationStarted = true;
    commonReadXML(e);
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    m_points[0] = attributeValue<QPointF>(e, QStringLiteral("begin"));
    m_points[1] = attributeValue<QPointF>(e, QStringLiteral("end"));
    m_form = e.attribute(QStringLiteral("form")).toInt();
    placeAsStored(e);
    prepareGeometryChange();
    m_shape->setPath(formPath(QRectF(m_points.at(0), m_points.at(1)).normalized()));
    rotate(0);
    HoverEventItem::syncHandgrips(m_shape->path().boundingRect(), m_handgrips);
    setLockstate(locked());
    return true;
}
