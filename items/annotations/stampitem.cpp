/*
 * Holds a scale bar's extent in two corner points and derives its label from them at each paint,
 * so no length is kept that could go stale. A press, a handgrip, the menu or a stored document
 * sets the points, and the frame is then brought into line with them. Dividing by the calibration
 * factor turns units into scene widths; multiplying turns them back.
 */
#include "stampitem.h"

#include "framework/attributevalue.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QAbstractGraphicsShapeItem>
#include <QDomElement>
#include <QFontMetrics>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>

#include <cmath>

StampItem::StampItem(QGraphicsItem* parent, int id, void*)
    : FramedItem(parent, id, staticMetaObject)
{
    // resizeByHandgrip answers to these two ids alone, so a further grip needs a case there too.
    addHandgrips({{3, HoverEventItem::Horizontal}, {4, HoverEventItem::Horizontal}});
    hideHandgrips();
}

StampItem::~StampItem() = default;

AbstractBaseItem* StampItem::clone(int id)
{
    return cloneAs<StampItem>(id);
}

bool StampItem::factorUsable() const
{
    // The comparison already fails for NaN; isfinite also shuts out infinity, which would shrink
    // the bar's width to 0.
    return m_calibrationFactor > 0 && std::isfinite(m_calibrationFactor);
}

void StampItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !factorUsable())
        return;
    const QPointF p = event->scenePos();
    // The bar starts ten units long: a factor of 0.5 gives a width of 20. A tiny factor such as
    // 1e-308 passes factorUsable but overflows here, hence the second test.
    const double width = 10.0 / m_calibrationFactor;
    if (!std::isfinite(width))
        return;
    m_points[0] = QPointF(p.x(), p.y() - 18);
    m_points[1] = QPointF(p.x() + width, p.y() + 18);
    frameFromPoints();
    m_creationStarted = true;
}

QString StampItem::label() const
{
    // Ends at x 5 and 25 with a factor of 0.5 and two decimals give 10.00, directly followed by
    // the unit name. The absolute value allows for ends in reverse order.
    const double length = std::abs(m_points.at(0).x() - m_points.at(1).x()) * m_calibrationFactor;
    return QString::number(length, 'f', m_decimals) + m_unitName;
}

void StampItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    turnPainter(painter, centroid());
    painter->setFont(m_font);
    const QString text = label();
    const QRectF frame = frameRect();
    const QFontMetrics metrics(m_font);
    painter->drawText(QRectF(m_points.at(0).x(), frame.y() + 15, frame.width(), metrics.tightBoundingRect(text).height() + 5),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

void StampItem::fillValueMenu(QMenu* menu)
{
    createMenuAction(menu, QIcon(), tr("Value?"), false, nullptr, 0);
}

void StampItem::applyValueChoice(int data)
{
    if (data != 0 || !factorUsable())
        return;
    double value = 0;
    if (!askOperatorDouble(tr("Value"), tr("Width"), frameRect().width() * m_calibrationFactor, 10.0, 1000.0,
                           &value))
        return;
    prepareGeometryChange();
    // Only the second end moves: 50 units at a factor of 0.5 put it 100 to the right of the first.
    m_points[1].setX(m_points.at(0).x() + value / m_calibrationFactor);
    frameFromPoints();
    update();
}

void StampItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    runOperatorMenu(event->screenPos(), this, &StampItem::fillValueMenu, &StampItem::applyValueChoice);
}

void StampItem::resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p)
{
    const int index = handgrip->getId();
    if (index != 3 && index != 4)
        return;
    const QRectF r = HoverEventItem::applyTranslation(handgrip, frameRect(), p, outline());
    // label() reads the points, not the frame, so they have to follow the resized rectangle.
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    resizeFrame(r, index);
}

void StampItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("defUnits"), QString::number(m_calibrationFactor, 'f', m_decimals));
    e.setAttribute(QStringLiteral("begin"), variantToString(QVariant(m_points.at(0))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(m_points.at(1))));
}

bool StampItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    // The stored ends are appended below; without clearing, indexes 0 and 1 would still name the
    // old points.
    m_points.clear();
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    m_points << attributeValue<QPointF>(e, QStringLiteral("begin"))
             << attributeValue<QPointF>(e, QStringLiteral("end"));
    prepareGeometryChange();
    frameFromPoints();
    placeAsStored(e);
    rotate(0);
    setLockstate(locked());
    return true;
}
