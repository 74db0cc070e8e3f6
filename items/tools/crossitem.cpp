/*
 * Builds a cross from the box between two points and measures its two bars. A press places a box
 * of fixed size, and moves and side drags change the points; rebuild then makes the path, during
 * which createPath stores the four bar ends and computeMesures reads them. Corner drags only turn
 * the outline and leave the points alone. The points hold the unturned box, which is also what
 * gets stored.
 */
#include "crossitem.h"

#include "boxshapeitem.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>

namespace {

// Half the side of the cross a click places.
constexpr double halfSide = 88.0;

} // namespace

CrossItem::CrossItem(QGraphicsItem* parent, int id, void*)
    : OutlineToolItem(parent, id, QStringLiteral("CrossItem"))
{
    m_mesureIndex = Mesure::Distance1;

    d = new Internals;
    m_outline = d->outline = new QGraphicsPathItem(this);
    // Corners turn the cross, the sides stretch a bar.
    addOutlineHandgrips({{0, 3}, {1, 2}, {2, 3}, {3, 1}, {4, 1}, {5, 3}, {6, 2}, {7, 3}});
}

// The outline goes with the base.
CrossItem::~CrossItem()
{
    delete d;
}

void CrossItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    prepareGeometryChange();
    QPen bars(pen);
    // In floating point: a width read from a file may be the largest integer.
    bars.setWidthF(pen.widthF() * 2);
    d->outline->setPen(bars);
    d->outline->setBrush(QBrush(pen.color(), Qt::NoBrush));
}

QPainterPath CrossItem::createPath(QRectF rect)
{
    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    // The ends are set before computeMesures runs, as it measures them and not the path. A 100 by
    // 60 box at the origin gives (50,0), (0,30), (100,30) and (50,60), so the vertical bar is 60
    // and the horizontal one 100.
    d->top = QPointF(x + w / 2, y);
    d->left = QPointF(x, y + h / 2);
    d->right = QPointF(x + w, y + h / 2);
    d->bottom = QPointF(x + w / 2, y + h);
    const QPointF centre(x + w / 2, y + h / 2);
    QPainterPath path;
    path.moveTo(centre);
    path.lineTo(d->top);
    path.lineTo(d->bottom);
    path.moveTo(centre);
    path.lineTo(d->left);
    path.lineTo(d->right);
    computeMesures(nullptr);
    // Sent before rebuild installs the returned path: a directly connected receiver finds the new
    // values but still the old outline.
    emit mesureChangedSTART(this);
    return path;
}

void CrossItem::rebuild()
{
    prepareGeometryChange();
    // The points may be in any order during a drag, so the box is normalised here and m_points
    // stays as drawn.
    d->outline->setPath(createPath(QRectF(m_points.at(0), m_points.at(1)).normalized()));
    HoverEventItem::syncHandgrips(d->outline->path().boundingRect(), m_handgrips);
}

void CrossItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    m_creationStarted = true;
    const QPointF p = event->scenePos();
    // A click at (200,150) gives the box (112,62) to (288,238), large enough for endEdition to
    // accept without any move.
    m_points[0] = p - QPointF(halfSide, halfSide);
    m_points[1] = p + QPointF(halfSide, halfSide);
    rebuild();
    computeMesures(nullptr);
}

void CrossItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    // Only the second corner follows the pointer; the first stays 88 px left of and above the
    // press, not at the press itself.
    m_points[1] = event->scenePos();
    rebuild();
    computeMesures(nullptr);
}

bool CrossItem::endEdition()
{
    return BoxShapeItem::acceptBox(m_points);
}

bool CrossItem::computeMesures(void* params)
{
    const double v = QLineF(d->top, d->bottom).length();
    const double h = QLineF(d->left, d->right).length();
    const double f = m_calibrationFactor;
    m_mesuresP[Mesure::Distance1] = v;
    m_mesuresP[Mesure::Distance2] = h;
    m_mesures[Mesure::Distance1] = f * v;
    m_mesures[Mesure::Distance2] = f * h;
    m_mesuresP[Mesure::Radius1] = v / 2;
    m_mesuresP[Mesure::Radius2] = h / 2;
    m_mesures[Mesure::Radius1] = f * v / 2;
    m_mesures[Mesure::Radius2] = f * h / 2;
    m_mesuresP[Mesure::Custom] = m_mesuresP[Mesure::HalfDistance1] = v / 2;
    setupCentroidHandgrip();
    m_centroidHandgrip->setPos(centroid());
    if (m_textUsage) {
        m_label->setPlainText(formatTextMesure(Mesure::Distance1));
        m_label->setVisible(true);
        // params must be null or a HoverEventItem, because the cast is unchecked. The label shows
        // the vertical bar and the dragged handgrip's tooltip the horizontal one.
        if (params)
            static_cast<HoverEventItem*>(params)->setTooltip(formatTextMesure(Mesure::Distance2));
    }
    return true;
}

void CrossItem::updatePoint(const QPointF& p)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    const QRectF old = QRectF(m_points.at(0), m_points.at(1)).normalized();
    prepareGeometryChange();
    // A turn changes neither bar's length, so nothing is rebuilt or measured.
    if (h->getType() == HoverEventItem::Rotation) {
        turnByHandgrip(h, p, d->outline);
        return;
    }
    const QRectF box = HoverEventItem::applyTranslation(h, old, p, d->outline);
    m_points[0] = box.topLeft();
    m_points[1] = box.bottomRight();
    rebuild();
    // rebuild has already measured, but without a handgrip; this call passes h so that its tooltip
    // gets the new text.
    computeMesures(h);
}

void CrossItem::rotate(double angle)
{
    // Replaces the whole transform, so repeated calls during a drag do not add up.
    d->outline->setTransform(rotationAbout(-m_rotation - angle, d->outline->path().boundingRect()));
    m_relativeRotation = angle;
}

void CrossItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    // The bars are drawn twice as wide as the item's pen; the item's width is stored (Qt keeps
    // a bar width it cannot hold at its old value).
    e.setAttribute(QStringLiteral("width"), variantToString(QVariant(m_pen.width())));
    e.setAttribute(QStringLiteral("rect"),
                   variantToString(QVariant(QRectF(m_points.at(0), m_points.at(1)).normalized())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
}

bool CrossItem::fromXml(const QDomElement& e)
{
    readStoredBox(e);
    placeAsStored(e);
    // Has to come before rotate(0), which takes the turning centre from the path built here.
    rebuild();
    rotate(0);
    // Building the bars measures them in this item's calibration, which a read item does not have
    // yet: the stored values stand until the reader measures again.
    commonMesuresReadXML(e);
    setLockstate(locked());
    return true;
}
