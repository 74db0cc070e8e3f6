#include "stampitem.h"

#include "hovereventitem.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

QPointF pointAttribute(const QDomElement& e, const QString& name)
{
    bool ok = false;
    return stringToVariant(e.attribute(name), QMetaType::QPointF, &ok).toPointF();
}

} // namespace

StampItem::StampItem(QGraphicsItem* parent, int id, void*)
    : AbstractBaseItem(parent, 1, nullptr)
{
    m_subType = ItemSubTypeAnnotation;
    m_type = QString::fromLatin1(metaObject()->className());
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);

    m_frame = new QGraphicsRectItem(this);
    m_points << QPointF(0, 0) << QPointF(0, 0);
    m_handgrips << new HoverEventItem(this, m_frame, 3, HoverEventItem::Horizontal)
                << new HoverEventItem(this, m_frame, 4, HoverEventItem::Horizontal);
    updateHandgrips();
    hideHandgrips();
}

StampItem::~StampItem()
{
    delete m_frame;
}

AbstractBaseItem* StampItem::clone(int id)
{
    auto* copy = new StampItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

bool StampItem::factorUsable() const
{
    return m_calibrationFactor > 0 && std::isfinite(m_calibrationFactor);
}

QRectF StampItem::frameRect() const
{
    return m_frame->rect();
}

QRectF StampItem::boundingRect() const
{
    return mapRectFromScene(m_frame->sceneBoundingRect());
}

QPainterPath StampItem::shape() const
{
    return m_frame->mapToParent(m_frame->shape());
}

QPointF StampItem::centroid() const
{
    return boundingRect().center();
}

void StampItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_frame->setPen(pen);
}

void StampItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !factorUsable())
        return;
    const QPointF p = event->scenePos();
    const double width = 10.0 / m_calibrationFactor;
    if (!std::isfinite(width))
        return;
    m_points[0] = QPointF(p.x(), p.y() - 18);
    m_points[1] = QPointF(p.x() + width, p.y() + 18);
    m_frame->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    HoverEventItem::syncHandgrips(m_frame->rect(), m_handgrips);
    m_creationStarted = true;
}

void StampItem::mouseMove(QGraphicsSceneMouseEvent*)
{
}

AbstractBaseItem::typModeEdition StampItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool StampItem::endEdition()
{
    const QRectF r = QRectF(m_points.at(0), m_points.at(1)).normalized();
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    return m_frame->rect().width() > 0 && m_frame->rect().height() > 0;
}

void StampItem::rotate(double angle)
{
    m_frame->setTransform(makeRotation(-(m_rotation + angle), m_frame->rect()));
    m_relativeRotation = angle;
}

void StampItem::initRotationReferencePoint(const QPointF& p)
{
    m_refRotationPoint = p;
}

void StampItem::validRotationReferencePoint(const QPointF&)
{
    m_rotation += m_relativeRotation;
}

QString StampItem::label() const
{
    const double length = std::abs(m_points.at(0).x() - m_points.at(1).x()) * m_calibrationFactor;
    return QString::number(length, 'f', m_decimals) + m_unitName;
}

void StampItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    const QPointF c = centroid();
    painter->translate(c);
    painter->rotate(-m_rotation);
    painter->translate(-c);
    painter->setFont(m_font);
    const QString text = label();
    const QRectF frame = m_frame->rect();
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
    if (!askOperatorDouble(tr("Value"), tr("Width"), m_frame->rect().width() * m_calibrationFactor, 10.0, 1000.0,
                           &value))
        return;
    prepareGeometryChange();
    m_points[1].setX(m_points.at(0).x() + value / m_calibrationFactor);
    m_frame->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    HoverEventItem::syncHandgrips(m_frame->rect(), m_handgrips);
    update();
}

void StampItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    fillValueMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyValueChoice(chosen->data().toInt());
}

void StampItem::updatePoint(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    prepareGeometryChange();
    const int index = handgrip->getId();
    if (index != 3 && index != 4)
        return;
    const QRectF old = m_frame->rect();
    const QRectF r = HoverEventItem::applyTranslation(handgrip, old, p, m_frame);
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    const auto corner = [index](const QRectF& rect) { return index == 3 ? rect.topRight() : rect.topLeft(); };
    const QPointF p1 = m_frame->mapToScene(corner(old));
    const QPointF p2 = m_frame->mapToScene(corner(r));
    const QPointF q1 = makeRotation(m_rotation, m_frame->mapToScene(old.center())).map(p1);
    const QPointF q2 = makeRotation(m_rotation, m_frame->mapToScene(r.center())).map(p2);
    m_frame->setRect(r);
    setPos(pos() + q2 - q1);
    rotate(0);
    HoverEventItem::syncHandgrips(m_frame->rect(), m_handgrips);
}

bool StampItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("defUnits"), QString::number(m_calibrationFactor, 'f', m_decimals));
    e.setAttribute(QStringLiteral("begin"), variantToString(QVariant(m_points.at(0))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(m_points.at(1))));
    return true;
}

bool StampItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    m_points.clear();
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    const QPointF position = pointAttribute(e, QStringLiteral("pos"));
    m_points << pointAttribute(e, QStringLiteral("begin")) << pointAttribute(e, QStringLiteral("end"));
    prepareGeometryChange();
    m_frame->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    HoverEventItem::syncHandgrips(m_frame->rect(), m_handgrips);
    setPos(position);
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    rotate(0);
    setLockstate(locked());
    return true;
}
