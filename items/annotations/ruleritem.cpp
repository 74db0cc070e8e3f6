#include "ruleritem.h"

#include "graduation.h"
#include "hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>

class RulerItem::Internals
{
public:
    virtual ~Internals() = default;

    QGraphicsRectItem* frame = nullptr;
    qint32 labelUnit = 1;
};

namespace {

QVariant codecAttribute(const QDomElement& e, const QString& name, QMetaType::Type type)
{
    bool ok = false;
    return stringToVariant(e.attribute(name), type, &ok);
}

} // namespace

RulerItem::RulerItem(QGraphicsItem* parent, int id, void*)
    : AbstractBaseItem(parent, 1, nullptr)
{
    m_subType = ItemSubTypeAnnotation;
    m_type = QString::fromLatin1(metaObject()->className());
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);

    d = new Internals;
    d->frame = new QGraphicsRectItem(this);
    m_points << QPointF(0, 0) << QPointF(0, 0);
    const std::pair<int, int> grips[] = {{0, HoverEventItem::Rotation},   {1, HoverEventItem::Vertical},
                                         {2, HoverEventItem::Rotation},   {3, HoverEventItem::Horizontal},
                                         {4, HoverEventItem::Horizontal}, {5, HoverEventItem::Rotation},
                                         {6, HoverEventItem::Vertical},   {7, HoverEventItem::Rotation}};
    for (const auto& [place, kind] : grips)
        m_handgrips << new HoverEventItem(this, d->frame, place, kind);
    updateHandgrips();
    hideHandgrips();
}

RulerItem::~RulerItem()
{
    delete d->frame;
    delete d;
}

AbstractBaseItem* RulerItem::clone(int id)
{
    auto* copy = new RulerItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

QRectF RulerItem::frameRect() const
{
    return d->frame->rect();
}

QGraphicsRectItem* RulerItem::frame() const
{
    return d->frame;
}

qint32 RulerItem::labelUnit() const
{
    return d->labelUnit;
}

QRectF RulerItem::boundingRect() const
{
    return mapRectFromScene(d->frame->sceneBoundingRect());
}

QPainterPath RulerItem::shape() const
{
    return d->frame->mapToParent(d->frame->shape());
}

QPointF RulerItem::centroid() const
{
    return boundingRect().center();
}

void RulerItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    d->frame->setPen(pen);
}

void RulerItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    const QPointF p = event->scenePos();
    m_points[0] = QPointF(p.x(), p.y() - 18);
    m_points[1] = QPointF(p.x() + 200, p.y() + 18);
    d->frame->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    HoverEventItem::syncHandgrips(d->frame->rect(), m_handgrips);
    m_creationStarted = true;
}

void RulerItem::mouseMove(QGraphicsSceneMouseEvent*)
{
}

AbstractBaseItem::typModeEdition RulerItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool RulerItem::endEdition()
{
    const QRectF r = QRectF(m_points.at(0), m_points.at(1)).normalized();
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    return d->frame->rect().width() > 0 && d->frame->rect().height() > 0;
}

void RulerItem::rotate(double angle)
{
    d->frame->setTransform(makeRotation(-(m_rotation + angle), d->frame->rect()));
    m_relativeRotation = angle;
}

void RulerItem::initRotationReferencePoint(const QPointF& p)
{
    m_refRotationPoint = p;
}

void RulerItem::validRotationReferencePoint(const QPointF&)
{
    m_rotation += m_relativeRotation;
}

void RulerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    const QPointF c = centroid();
    painter->translate(c);
    painter->rotate(-m_rotation);
    painter->translate(-c);
    painter->setFont(m_font);
    const QFontMetrics metrics(m_font);

    const QRectF frame = d->frame->rect();
    const Graduation g = planGraduation(m_calibrationFactor, frame.width(), 0, frame.width(), painterScale(painter));
    if (!g.isEmpty() && g.step < frame.width()) {
        const QPointF p0 = m_points.at(0);
        for (qint64 i = 0; i < g.count; ++i) {
            const qint64 n = g.unitAt(i);
            const qint64 rank = g.rankAt(i);
            const double x = p0.x() + g.offsetAt(i);
            if (rank != 0 && rank % 10 == 0) {
                painter->drawLine(QPointF(x, p0.y()), QPointF(x, p0.y() + 15));
                const QString number = QString::number(n / d->labelUnit);
                const int w = metrics.horizontalAdvance(number);
                if (frame.x() + frame.width() > x + w / 2.0)
                    painter->drawText(QRectF(x - w / 2.0, frame.y() + 20, w, metrics.tightBoundingRect(number).height() + 5),
                                      Qt::AlignVCenter, number);
            } else if (rank % 5 == 0) {
                painter->drawLine(QPointF(x, p0.y()), QPointF(x, p0.y() + 10));
            } else {
                painter->drawLine(QPointF(x, p0.y()), QPointF(x, p0.y() + 5));
            }
        }
    }
    painter->restore();
}

void RulerItem::fillLabelMenu(QMenu* menu)
{
    createMenuAction(menu, QIcon(), tr("x1"), d->labelUnit == 10, nullptr, 10);
    createMenuAction(menu, QIcon(), tr("x10"), d->labelUnit == 1, nullptr, 1);
}

void RulerItem::applyLabelChoice(int data)
{
    if (data != 1 && data != 10)
        return;
    d->labelUnit = data;
    update();
}

void RulerItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMenu menu;
    fillLabelMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyLabelChoice(chosen->data().toInt());
}

void RulerItem::updatePoint(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    prepareGeometryChange();
    if (handgrip->getType() == HoverEventItem::Rotation) {
        const double angle =
            HoverEventItem::applyRotation(handgrip, p, d->frame->sceneBoundingRect().center(), m_refRotationPoint);
        m_currentRotation = angle;
        rotate(angle);
        return;
    }
    const QRectF old = d->frame->rect();
    const QRectF r = HoverEventItem::applyTranslation(handgrip, old, p, d->frame);
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    const auto corner = [&](const QRectF& rect) {
        switch (handgrip->getId()) {
        case 1:
            return rect.bottomLeft();
        case 3:
            return rect.topRight();
        default:
            return rect.topLeft();
        }
    };
    const QPointF p1 = d->frame->mapToScene(corner(old));
    const QPointF p2 = d->frame->mapToScene(corner(r));
    const QPointF q1 = makeRotation(m_rotation, d->frame->mapToScene(old.center())).map(p1);
    const QPointF q2 = makeRotation(m_rotation, d->frame->mapToScene(r.center())).map(p2);
    d->frame->setRect(r);
    setPos(pos() + q2 - q1);
    rotate(0);
    HoverEventItem::syncHandgrips(d->frame->rect(), m_handgrips);
}

bool RulerItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(d->frame->rect())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    return true;
}

bool RulerItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    m_points.clear();
    const QRectF r = codecAttribute(e, QStringLiteral("rect"), QMetaType::QRectF).toRectF();
    m_points << r.topLeft() << r.bottomRight();
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    setPos(codecAttribute(e, QStringLiteral("pos"), QMetaType::QPointF).toPointF());
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    prepareGeometryChange();
    d->frame->setRect(r);
    HoverEventItem::syncHandgrips(d->frame->rect(), m_handgrips);
    rotate(0);
    setLockstate(locked());
    return true;
}
