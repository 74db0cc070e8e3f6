/*
 * Draws, resizes, turns and stores a box-shaped outline held in a child ellipse or rectangle item.
 * A creation drag writes two corners to m_points, and reshape passes the normalised box on to the
 * outline, the handgrips and the subclass's computeMesures. A later handgrip drag enters through
 * updatePoint, which either turns the outline or gives it a new box. During a drag the points, the
 * child's rectangle and the handgrips describe the same box, so a change to one has to reach the
 * others.
 */
#include "boxshapeitem.h"

#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>

// Qt applies the last call to a point first: the centre goes to the origin, the turn happens
// there, and the first translate brings it back. The centre of rect therefore stays put at any
// angle.
QTransform rotationAbout(double angle, const QRectF& rect)
{
    const QPointF c = rect.center();
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(angle, Qt::ZAxis);
    t.translate(-c.x(), -c.y());
    return t;
}

QList<QPointF> rotationHandgripPositions(const QList<HoverEventItem*>& handgrips)
{
    QList<QPointF> corners;
    for (const HoverEventItem* h : handgrips)
        if (h && h->getType() == HoverEventItem::Rotation)
            corners << h->scenePos();
    return corners;
}

BoxShapeItem::BoxShapeItem(const QString& typeName, Outline kind, const QList<Grip>& grips, QGraphicsItem* parent,
                           int id)
    : OutlineToolItem(parent, id, typeName)
{
    // Just one of m_ellipse and m_rect is set, and outlineRect and setOutlineRect choose by
    // m_ellipse. m_outline points to the same child for what both kinds share, such as the
    // transform.
    if (kind == Outline::Ellipse)
        m_outline = m_ellipse = new QGraphicsEllipseItem(this);
    else
        m_outline = m_rect = new QGraphicsRectItem(this);
    addOutlineHandgrips(grips);
    hideHandgrips();
}

QRectF BoxShapeItem::outlineRect() const
{
    return m_ellipse ? m_ellipse->rect() : m_rect->rect();
}

QTransform BoxShapeItem::outlineTransform() const
{
    return m_outline->transform();
}

void BoxShapeItem::setOutlineRect(const QRectF& rect)
{
    prepareGeometryChange();
    if (m_ellipse)
        m_ellipse->setRect(rect);
    else
        m_rect->setRect(rect);
}

const _AUTOPOINTPARAMS* BoxShapeItem::startFromRecord(void* params)
{
    const _AUTOPOINTPARAMS* record = generatedFrom(params);
    if (!record)
        return nullptr;
    if (record->sourceItem) {
        copyCommonData(this, record->sourceItem);
        m_points = record->sourceItem->mline();
    }
    // mousePress and mouseMove write to indexes 0 and 1 without a size check, so a shorter list is
    // filled up here.
    while (m_points.size() < 2)
        m_points << QPointF();
    return record;
}

void BoxShapeItem::reshape(const QRectF& rect)
{
    setOutlineRect(rect);
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    computeMesures(nullptr);
}

bool BoxShapeItem::boxSize(double& w, double& h)
{
    const QRectF rect = outlineRect();
    w = rect.width();
    h = rect.height();
    if (w == 0.0 || h == 0.0)
        return false;
    setupCentroidHandgrip();
    return true;
}

void BoxShapeItem::storeRectangleSides(double w, double h)
{
    // The factor scales lengths, so an area takes it twice: 10 by 4 px with a factor of 0.5 gives
    // 40 px and a calibrated 5 * 2 = 10.
    const double f = m_calibrationFactor;
    m_mesuresP[Mesure::Area] = w * h;
    m_mesures[Mesure::Area] = (f * w) * (f * h);
    m_mesuresP[Mesure::Box::Width] = w;
    m_mesures[Mesure::Box::Width] = f * w;
    m_mesuresP[Mesure::Box::Height] = h;
    m_mesures[Mesure::Box::Height] = f * h;
}

void BoxShapeItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    // Both corners start on the press, so a click without a move is a box of no size.
    m_points[0] = m_points[1] = event->scenePos();
    m_creationStarted = true;
}

void BoxShapeItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    const QPointF p = event->scenePos();
    m_points[1] = m_constrained ? geo::constraint_square(m_points.at(0), p) : p;
    reshape(QRectF(m_points.at(0), m_points.at(1)).normalized());
}

bool BoxShapeItem::acceptBox(QList<QPointF>& points)
{
    if (points.size() < 2)
        return false;
    // Points (50,40) and (10,90) become (10,40) and (50,90); they are put in order even when the
    // box is then refused.
    const QRectF box = QRectF(points.at(0), points.at(1)).normalized();
    points[0] = box.topLeft();
    points[1] = box.bottomRight();
    return box.width() > 0 && box.height() > 0;
}

bool BoxShapeItem::endEdition()
{
    return acceptBox(m_points);
}

QRectF BoxShapeItem::itemRectF(void* params)
{
    const QRectF rect = outlineRect();
    return params ? mapRectToScene(rect) : rect;
}

QList<QPointF> BoxShapeItem::getRotPoints()
{
    return rotationHandgripPositions(m_handgrips);
}

void BoxShapeItem::rotate(double angle)
{
    // The transform is set whole, not added to the last one: m_rotation 30 and angle 15 give a
    // turn of -45. rotate(0) thus puts the settled turn back about the centre of the current
    // rectangle.
    m_outline->setTransform(rotationAbout(-m_rotation - angle, outlineRect()));
    m_relativeRotation = angle;
}

QRectF BoxShapeItem::keepOpposite(int gripId, const QRectF& before, QRectF after)
{
    // For a box from x 10 to 50, dragging the left side (grip 3) to 60 leaves a width of -10, so
    // the left side goes to 49. Grips 4 and 6 set the size instead, which moves the right or
    // bottom side.
    switch (gripId) {
    case 1:
        if (after.height() < 1)
            after.setTop(before.bottom() - 1);
        break;
    case 3:
        if (after.width() < 1)
            after.setLeft(before.right() - 1);
        break;
    case 4:
        if (after.width() < 1)
            after.setWidth(1);
        break;
    case 6:
        if (after.height() < 1)
            after.setHeight(1);
        break;
    default:
        break;
    }
    return after;
}

void BoxShapeItem::showDragText(HoverEventItem* grip)
{
    grip->setTooltip(formatTextMesure(Mesure::Area));
}

void BoxShapeItem::updatePoint(const QPointF& to)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    if (h->getType() == HoverEventItem::Rotation) {
        turnByHandgrip(h, to, m_outline);
        if (m_centroidHandgrip)
            m_centroidHandgrip->setPos(centroid());
        return;
    }

    const QRectF old = outlineRect();
    const QRectF box = keepOpposite(h->getId(), old, HoverEventItem::applyTranslation(h, old, to, m_outline));
    m_points[0] = box.topLeft();
    m_points[1] = box.bottomRight();

    // The corner that the drag does not move stays where it is on the screen.
    const QPointF shift = keptCornerShift(m_outline, old, box, h->getId());
    setOutlineRect(box);
    setPos(pos() + shift);
    // The transform still turns about the old box's centre, so it is rebuilt once the new
    // rectangle is set.
    rotate(0);
    HoverEventItem::syncHandgrips(box, m_handgrips);
    computeMesures(nullptr);
    showDragText(h);
    emit mesureChanged(this);
}

void BoxShapeItem::toXml(AttributeWriter e) const
{
    writeBoxXml(e, outlineRect(), false);
}

bool BoxShapeItem::fromXml(const QDomElement& e)
{
    const QRectF rect = readBoxXml(e, false);
    setOutlineRect(rect);
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    rotate(0);
    setLockstate(locked());
    return true;
}
