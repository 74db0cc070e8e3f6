/*
 * Gives measures their child shapes, stored points, text and XML form. A subclass computes from
 * its source items and calls setLine or setSegment, with raw pixel values kept in m_mesuresP. A
 * refresh then fills m_mesures from them, so calibrating again starts from the raw values and does
 * not build up. Scene points are converted through the item's position, so setPos has to come
 * before setLine.
 */
#include "mesureitem.h"

#include "framework/attributevalue.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QPainter>

MesureItem::MesureItem(const char* type, Child children, int points, int mesureIndex, bool withCentroid,
                       QGraphicsItem* parent, int id)
    : AbstractBaseItem(parent, id, nullptr)
{
    setIdentity(ItemSubTypeMesure, QString::fromLatin1(type), id);

    if (children == Child::Ellipse) {
        // The children get this item as parent, which makes Qt draw, move and delete them along
        // with it.
        m_ellipse = new QGraphicsEllipseItem(this);
    } else {
        m_lines << new QGraphicsLineItem(this);
        if (children == Child::TwoLines)
            m_lines << new QGraphicsLineItem(this);
    }
    m_mesureIndex = mesureIndex;
    m_radius1 = 0;
    // The list is filled up front because later code assigns m_points[0] and onward by index,
    // which needs the entries to exist.
    for (int i = 0; i < points; ++i)
        m_points << QPointF(0, 0);
    if (withCentroid)
        setupCentroidHandgrip();
    hideHandgrips();
}

MesureItem::~MesureItem() = default;

QGraphicsItem* MesureItem::firstChild() const
{
    if (m_ellipse)
        return m_ellipse;
    return m_lines.isEmpty() ? nullptr : m_lines.first();
}

QPointF MesureItem::centroid() const
{
    const QGraphicsItem* child = firstChild();
    if (!child)
        return QPointF();
    // The child's scene box is mapped back, so the result is in this item's coordinates; for a
    // line child its centre is the middle of the line.
    return mapRectFromScene(child->sceneBoundingRect()).center();
}

void MesureItem::setPen(const QPen& pen)
{
    // The pen's width is part of the child's bounding rectangle, which this item reports as its
    // own, so the scene is told before it changes.
    prepareGeometryChange();
    m_pen = pen;
    if (!m_lines.isEmpty())
        m_lines.first()->setPen(pen);
    else if (m_ellipse)
        m_ellipse->setPen(pen);
}

QPen MesureItem::childPen() const
{
    if (!m_lines.isEmpty())
        return m_lines.first()->pen();
    return m_ellipse ? m_ellipse->pen() : QPen();
}

void MesureItem::mouseMove(QGraphicsSceneMouseEvent*)
{
}

void MesureItem::mousePress(QGraphicsSceneMouseEvent*)
{
}

AbstractBaseItem::typModeEdition MesureItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    m_constrained = false;
    return FinishedBackToSelect;
}

bool MesureItem::endEdition()
{
    const QPointF d = m_points.value(1) - m_points.value(0);
    // Distance is counted as |dx| + |dy|: an offset of (1,2) gives 3 and is kept, (1,1) gives 2
    // and is refused. Missing points read as (0,0).
    return d.manhattanLength() >= 3;
}

bool MesureItem::computeMesures(QList<AbstractBaseItem*> items, void* params)
{
    if (items.size() < 2)
        return false;
    // The virtual call lands in the subclass's three-item overload, with no third item.
    return computeMesures(items.at(0), items.at(1), nullptr, params);
}

QRectF MesureItem::itemRectF(void*)
{
    if (m_ellipse)
        return m_ellipse->rect();
    const QGraphicsItem* child = firstChild();
    return child ? child->boundingRect() : QRectF(0, 0, 0, 0);
}

QRectF MesureItem::boundingRect() const
{
    const QGraphicsItem* child = firstChild();
    return child ? child->boundingRect() : QRectF();
}

void MesureItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (isSelected()) {
        painter->save();
        QPen frame(QColor(Qt::black), 1, Qt::DotLine);
        // A cosmetic pen keeps the frame one pixel wide at any zoom.
        frame.setCosmetic(true);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect());
        painter->restore();
    }
    commonPaintCentroidText(painter);
}

void MesureItem::setLine(int i, const QPointF& a, const QPointF& b)
{
    // An index without a line child is ignored, which also covers items drawn as an ellipse.
    if (i < 0 || i >= m_lines.size())
        return;
    prepareGeometryChange();
    m_lines.at(i)->setLine(QLineF(mapFromScene(a), mapFromScene(b)));
}

QLineF MesureItem::childLine(int i) const
{
    return i >= 0 && i < m_lines.size() ? m_lines.at(i)->line() : QLineF();
}

void MesureItem::setSegment(int i, const QPointF& a, const QPointF& b)
{
    // No range check here: segment 1 writes points 2 and 3, so the item must have been constructed
    // with at least four points.
    m_points[2 * i] = a;
    m_points[2 * i + 1] = b;
    setLine(i, a, b);
    // Segment i's length and direction go to the i-th distance and angle.
    m_mesuresP[Mesure::Distance1 + i] = QLineF(a, b).length();
    // Read back from the child, so setLine has to run first; the length above comes from the scene
    // points instead.
    m_mesuresP[Mesure::Angle1 + i] = childLine(i).angle();
}

void MesureItem::placeCentroidHandgrip()
{
    if (m_centroidHandgrip)
        m_centroidHandgrip->setPos(centroid());
}

void MesureItem::setLabel(const QString& text)
{
    // Without a label, or with text switched off, nothing is changed, not even the label's
    // visibility.
    if (!m_label || !m_textUsage)
        return;
    m_label->setPlainText(text);
    m_label->setVisible(true);
}

void MesureItem::refreshDistances()
{
    m_mesures[Mesure::Distance1] = calibrateValue(m_mesuresP[Mesure::Distance1]);
    m_mesures[Mesure::Distance2] = calibrateValue(m_mesuresP[Mesure::Distance2]);
    m_mesures[Mesure::Angle1] = m_mesuresP[Mesure::Angle1];
    m_mesures[Mesure::Angle2] = m_mesuresP[Mesure::Angle2];
    placeCentroidHandgrip();
    setLabel(formatTextMesure(Mesure::Distance1));
}

QPointF MesureItem::positionOf(AbstractBaseItem* item)
{
    return item->mapToScene(item->centroid());
}

QList<QPointF> MesureItem::scenePoints(AbstractBaseItem* item)
{
    // The loop changes this local list, so the item's own points stay in its coordinates.
    QList<QPointF> points = item->mline();
    for (QPointF& p : points)
        p = item->mapToScene(p);
    return points;
}

bool MesureItem::isCircle(const AbstractBaseItem* item)
{
    return item->getType() == QLatin1String("CircleItem") || item->getType() == QLatin1String("CirclePItem");
}

QPointF MesureItem::circleCentre(AbstractBaseItem* item)
{
    return item->mapToScene(item->centroidPoint());
}

void MesureItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    // value() gives (0,0) for a missing point, so a short list still writes both attributes.
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(mapToScene(m_points.value(0)))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(mapToScene(m_points.value(1)))));
}

bool MesureItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    // Reset after the common attributes are read and before setLine, so that the stored scene
    // points are converted from the origin.
    setPos(0, 0);
    m_points[0] = attributeValue<QPointF>(e, QStringLiteral("start"));
    m_points[1] = attributeValue<QPointF>(e, QStringLiteral("end"));
    // The child line keeps a pen of its own, so the member's pen has to be passed on to show.
    setPen(m_pen);
    setBrush(QBrush());
    setFont(m_font);
    setLine(0, m_points.at(0), m_points.at(1));
    // The stored flag alone would leave the handgrips draggable.
    setLockstate(locked());
    return true;
}
