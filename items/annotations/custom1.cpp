/*
 * Draws a half-circle protractor from a centre and a radius. A click and the side handgrips both
 * go through setHalfCircle, which turns the two values into the frame's corner points; paint then
 * takes its geometry back from the ellipse that serves as the frame's outline. Reading from XML
 * works the other way and recovers centre and radius from the stored frame.
 */
#include "custom1.h"

#include "framework/hovereventitem.h"

#include <QDomElement>
#include <QFontMetrics>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

class Custom1::Internals
{
public:
    virtual ~Internals() = default;

    QGraphicsEllipseItem* halfCircle = nullptr;
    double span = 180.0;
    double start = 0.0;
};

Custom1::Custom1(QGraphicsItem* parent, int id, void*)
    : FramedItem(parent, id, staticMetaObject, Outline::Ellipse)
{
    d = new Internals;
    d->halfCircle = qgraphicsitem_cast<QGraphicsEllipseItem*>(outline());
    d->halfCircle->setStartAngle(0);
    // Qt counts these angles in sixteenths of a degree: 2880 / 16 = 180.
    d->halfCircle->setSpanAngle(2880);
    // The radius a click uses, giving a frame 320 wide.
    m_radius1 = 160.0;
    addHandgrips({{0, HoverEventItem::Rotation},
                  {2, HoverEventItem::Rotation},
                  {3, HoverEventItem::Horizontal},
                  {4, HoverEventItem::Horizontal}});
    hideHandgrips();
}

// The half circle is the frame's outline: the frame deletes it.
Custom1::~Custom1()
{
    delete d;
}

AbstractBaseItem* Custom1::clone(int id)
{
    return cloneAs<Custom1>(id);
}

QGraphicsEllipseItem* Custom1::halfCircle() const
{
    return d->halfCircle;
}

void Custom1::setHalfCircle(const QPointF& centre, double r)
{
    prepareGeometryChange();
    m_centroidPoint = centre;
    // The frame is the full circle's square: centre (200, 200) and radius 160 give corners (40,
    // 40) and (360, 360).
    m_points[0] = centre - QPointF(r, r);
    m_points[1] = centre + QPointF(r, r);
    frameFromPoints();
}

void Custom1::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    m_creationStarted = true;
    setHalfCircle(event->scenePos(), m_radius1);
}

bool Custom1::endEdition()
{
    const QRectF r = normalisePoints();
    return r.width() > 0 && r.height() > 0;
}

void Custom1::resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p)
{
    // Just the new width counts: 400 gives a radius of 200. The centre stays, so the opposite side
    // moves as well.
    const QRectF r1 = HoverEventItem::applyTranslation(handgrip, d->halfCircle->rect(), p, d->halfCircle);
    m_radius1 = r1.width() / 2;
    setHalfCircle(m_centroidPoint, m_radius1);
}

void Custom1::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    const QRectF rect = d->halfCircle->rect();
    const QPointF c = rect.center();
    const double r = rect.width() / 2;
    turnPainter(painter, c);
    painter->setPen(d->halfCircle->pen());

    const QFont f1 = m_font;
    QFont f2 = f1;
    // A font sized in pixels reports a point size of -1; the inner numbers then keep the full
    // size. Otherwise 12 points become 8.
    if (f1.pointSizeF() > 0)
        f2.setPointSizeF(f1.pointSizeF() / 1.5);
    const QFontMetrics m1(f1);
    const QFontMetrics m2(f2);
    painter->setFont(f1);

    const double inner = r / 2;
    painter->drawArc(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), int(d->start * 16),
                     int(d->span * 16));

    const auto at = [c](double rho, double theta) {
        // The sine is subtracted because y grows downwards: 90 degrees lies above the centre.
        return QPointF(c.x() + rho * std::cos(theta), c.y() - rho * std::sin(theta));
    };
    const auto centredText = [painter](const QPointF& p, const QString& text, const QFontMetrics& metrics) {
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        painter->drawText(QRectF(p.x() - w / 2.0, p.y() - h / 2.0, w, h), Qt::AlignTop, text);
    };
    // Runs from 1 to 179, so the two ends of the half circle get neither tick nor number.
    for (int m = 1; m < d->span; ++m) {
        const double theta = (m + d->start) * std::numbers::pi / 180.0;
        const double len = m % 10 == 0 ? 15 : (m % 5 == 0 ? 10 : 5);
        if (m % 90 == 0)
            painter->drawLine(c, at(15, theta));
        painter->drawLine(at(r, theta), at(r - len, theta));
        painter->drawLine(at(inner, theta), at(inner + len, theta));
        if (m % 10 == 0) {
            // At m = 30 the outer row shows 30 and the inner one 150, each 22.5 away from its arc.
            centredText(at(r - 1.5 * len, theta), QString::number(m), m1);
            painter->setFont(f2);
            centredText(at(inner + 1.5 * len, theta), QString::number(int(d->span - m)), m2);
            painter->setFont(f1);
        }
    }
    painter->restore();
}

void Custom1::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    writeFrame(e);
}

bool Custom1::fromXml(const QDomElement& e)
{
    const QRectF r = readFrame(e);
    placeFrame(r.normalized());
    // Later resizing works around this centre, so it has to be restored with the radius.
    m_centroidPoint = r.center();
    m_radius1 = frameRect().width() / 2;
    setLockstate(locked());
    return true;
}
