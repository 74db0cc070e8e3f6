/*
 * Draws a ruler whose ticks planGraduation lays out from the calibration factor, the frame's width
 * and the painter's scale. The frame is the base's outline, reached through a cached pointer, and
 * the two corner points are set along with it on creation and resizing. Ticks are worked out anew
 * at each paint, so a changed frame or calibration needs no other update here. The label unit
 * picked in the menu changes the printed numbers only, not the ticks.
 */
#include "ruleritem.h"

#include "graduation.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"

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
    // Divisor of the printed numbers, either 1 or 10; it must not become 0, because paint divides
    // by it.
    qint32 labelUnit = 1;
};

RulerItem::RulerItem(QGraphicsItem* parent, int id, void*)
    : FramedItem(parent, id, staticMetaObject)
{
    d = new Internals;
    // The cast gives null for an outline that is not a plain rectangle item, and paint and
    // resizing use the pointer without a test.
    d->frame = qgraphicsitem_cast<QGraphicsRectItem*>(outline());
    addHandgrips({{0, HoverEventItem::Rotation},
                  {1, HoverEventItem::Vertical},
                  {2, HoverEventItem::Rotation},
                  {3, HoverEventItem::Horizontal},
                  {4, HoverEventItem::Horizontal},
                  {5, HoverEventItem::Rotation},
                  {6, HoverEventItem::Vertical},
                  {7, HoverEventItem::Rotation}});
    hideHandgrips();
}

// The frame is the outline: the base deletes it.
RulerItem::~RulerItem()
{
    delete d;
}

AbstractBaseItem* RulerItem::clone(int id)
{
    return cloneAs<RulerItem>(id);
}

QGraphicsRectItem* RulerItem::frame() const
{
    return d->frame;
}

qint32 RulerItem::labelUnit() const
{
    return d->labelUnit;
}

void RulerItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    const QPointF p = event->scenePos();
    // The press alone gives a ruler of 200 x 36 that starts at the cursor, with 18 above it and 18
    // below.
    m_points[0] = QPointF(p.x(), p.y() - 18);
    m_points[1] = QPointF(p.x() + 200, p.y() + 18);
    frameFromPoints();
    m_creationStarted = true;
}

void RulerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The font and whatever turnPainter changes must not reach what is painted next, hence the
    // restore at the end.
    painter->save();
    turnPainter(painter, centroid());
    painter->setFont(m_font);
    const QFontMetrics metrics(m_font);

    const QRectF frame = d->frame->rect();
    const Graduation g = planGraduation(m_calibrationFactor, frame.width(), 0, frame.width(), painterScale(painter));
    // A step as wide as the frame leaves no room for a second tick, so none is drawn.
    if (!g.isEmpty() && g.step < frame.width()) {
        const QPointF p0 = m_points.at(0);
        for (qint64 i = 0; i < g.count; ++i) {
            const qint64 n = g.unitAt(i);
            const qint64 rank = g.rankAt(i);
            const double x = p0.x() + g.offsetAt(i);
            // Ranks 10, 20 and so on get a tick of 15 and a number, ranks 0, 5 and 15 a tick of
            // 10, the others 5. Rank 0 is kept out of this branch so that the ruler's start
            // carries no number.
            if (rank != 0 && rank % 10 == 0) {
                painter->drawLine(QPointF(x, p0.y()), QPointF(x, p0.y() + 15));
                // With a label unit of 10, the tick at unit 120 reads 12.
                const QString number = QString::number(n / d->labelUnit);
                const int w = metrics.horizontalAdvance(number);
                // A number that would reach the right edge is left out while its tick stays: in a
                // frame from 0 to 200, a number 20 wide is drawn at x = 189 but not at x = 190.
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
    // The data is the divisor and not the factor in the text, so x1 carries 10 and x10 carries 1.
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
    runOperatorMenu(event->screenPos(), this, &RulerItem::fillLabelMenu, &RulerItem::applyLabelChoice);
}

void RulerItem::resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p)
{
    const QRectF r = HoverEventItem::applyTranslation(handgrip, d->frame->rect(), p, d->frame);
    // paint starts the ticks at the first point, so the points have to follow the frame or the
    // ticks would leave its edge.
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    resizeFrame(r, handgrip->getId());
}

void RulerItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    writeFrame(e);
}

bool RulerItem::fromXml(const QDomElement& e)
{
    placeFrame(readFrame(e));
    setLockstate(locked());
    return true;
}
