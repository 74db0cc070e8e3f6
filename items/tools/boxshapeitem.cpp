#include "boxshapeitem.h"

#include "geometry2.h"
#include "hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>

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
    : AbstractBaseItem(parent, 1, nullptr)
{
    m_subType = ItemSubTypeTool;
    m_type = typeName;
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);

    if (kind == Outline::Ellipse)
        m_outline = m_ellipse = new QGraphicsEllipseItem(this);
    else
        m_outline = m_rect = new QGraphicsRectItem(this);
    m_points << QPointF(0, 0) << QPointF(0, 0);
    for (const Grip& g : grips)
        m_handgrips << new HoverEventItem(this, m_outline, g.id, g.type);
    updateHandgrips();
    hideHandgrips();
}

BoxShapeItem::~BoxShapeItem()
{
    delete m_outline;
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

void BoxShapeItem::reshape(const QRectF& rect)
{
    setOutlineRect(rect);
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    computeMesures(nullptr);
}

QPointF BoxShapeItem::centroid() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void BoxShapeItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    prepareGeometryChange();
    m_outline->setPen(pen);
}

void BoxShapeItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setLockstate(lock);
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

AbstractBaseItem::typModeEdition BoxShapeItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool BoxShapeItem::acceptBox(QList<QPointF>& points)
{
    if (points.size() < 2)
        return false;
    const QRectF box = QRectF(points.at(0), points.at(1)).normalized();
    points[0] = box.topLeft();
    points[1] = box.bottomRight();
    return box.width() > 0 && box.height() > 0;
}

bool BoxShapeItem::endEdition()
{
    return acceptBox(m_points);
}

void BoxShapeItem::setTransformIndex(int index)
{
    m_transformIndex = index;
    if (index != 0)
        emit transformIndex(this, index, false);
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

void BoxShapeItem::pressPoint(const QPointF&)
{
    emit mesureChangedSTART(this);
}

void BoxShapeItem::releasePoint(const QPointF&)
{
    emit mesureChangedEND(this);
}

void BoxShapeItem::rotate(double angle)
{
    m_outline->setTransform(rotationAbout(-m_rotation - angle, outlineRect()));
    m_relativeRotation = angle;
}

QRectF BoxShapeItem::keepOpposite(int gripId, const QRectF& before, QRectF after)
{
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
    grip->setTooltip(formatTextMesure(5));
}

void BoxShapeItem::updatePoint(const QPointF& to)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    if (h->getType() == HoverEventItem::Rotation) {
        const QPointF centre = m_outline->sceneBoundingRect().center();
        m_currentRotation = HoverEventItem::applyRotation(h, to, centre, m_refRotationPoint);
        rotate(m_currentRotation);
        if (m_centroidHandgrip)
            m_centroidHandgrip->setPos(centroid());
        return;
    }

    const QRectF old = outlineRect();
    const QRectF box = keepOpposite(h->getId(), old, HoverEventItem::applyTranslation(h, old, to, m_outline));
    m_points[0] = box.topLeft();
    m_points[1] = box.bottomRight();

    // The corner that stays where it is on the screen.
    const auto anchor = [id = h->getId()](const QRectF& r) {
        switch (id) {
        case 1: return r.bottomLeft();
        case 3: return r.topRight();
        default: return r.topLeft();
        }
    };
    const QPointF a = m_outline->mapToScene(anchor(old));
    const QPointF b = m_outline->mapToScene(anchor(box));
    const QPointF ca = m_outline->mapToScene(old.center());
    const QPointF cb = m_outline->mapToScene(box.center());
    const QPointF a2 = makeRotation(m_rotation, ca).map(a);
    const QPointF b2 = makeRotation(m_rotation, cb).map(b);

    setOutlineRect(box);
    setPos(pos() + b2 - a2);
    rotate(0);
    HoverEventItem::syncHandgrips(box, m_handgrips);
    computeMesures(nullptr);
    showDragText(h);
    emit mesureChanged(this);
}

bool BoxShapeItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("rotation"), exactNumberText(m_rotation));
    e.setAttribute(QStringLiteral("rect"), variantToString(QVariant(outlineRect())));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    return true;
}

bool BoxShapeItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    bool ok = false;
    const QRectF rect = stringToVariant(e.attribute(QStringLiteral("rect")), QMetaType::QRectF, &ok).toRectF();
    m_points.clear();
    m_points << rect.topLeft() << QPointF(rect.x() + rect.width(), rect.y() + rect.height());
    m_rotation = e.attribute(QStringLiteral("rotation")).toDouble();
    setPos(stringToVariant(e.attribute(QStringLiteral("pos")), QMetaType::QPointF, &ok).toPointF());
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    setOutlineRect(rect);
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    rotate(0);
    setLockstate(locked());
    return true;
}

QRectF BoxShapeItem::boundingRect() const
{
    return mapRectFromScene(m_outline->sceneBoundingRect());
}

QPainterPath BoxShapeItem::shape() const
{
    return mapFromItem(m_outline, m_outline->shape());
}

void BoxShapeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    commonPaintCentroidText(painter);
}
