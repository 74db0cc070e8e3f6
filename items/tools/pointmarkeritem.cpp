/*
 * Keeps one position as the centre of a small ellipse, taken from a record, the mouse or stored
 * XML. m_point is set first, then setPoint moves the ellipse, from which centroid and the bounds
 * are derived. Once m_creationStarted is set, a press no longer moves the point. Values are not
 * computed here: they are copied from a source item or read, and the centroid handgrip shows the
 * selected one.
 */
#include "pointmarkeritem.h"

#include "framework/hovereventitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

PointMarkerItem::PointMarkerItem(const QString& typeName, bool redFromRecord, QGraphicsItem* parent, int id,
                                 void* params)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeTool, typeName, id);
    m_outline = new QGraphicsEllipseItem(this);
    m_mesureIndex = Mesure::Centroid;

    // Without a record the ellipse keeps an empty rectangle until setPoint is first called.
    if (const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params)) {
        m_creationStarted = true;
        m_generated = true;
        if (redFromRecord)
            m_outline->setBrush(QBrush(QColor(255, 0, 0, 255)));
        m_point = record->point;
        if (AbstractBaseItem* source = record->sourceItem) {
            copyCommonData(this, source);
            for (int i = 0; i < MesuresCount; ++i) {
                m_mesures[i] = source->accessmesure(unsigned(i));
                m_mesuresP[i] = source->accessmesureP(unsigned(i));
            }
            m_mesureIndex = source->mesureIndex();
        }
        setPoint(m_point);
    }
    hideHandgrips();
    setupCentroidHandgrip();
}

PointMarkerItem::~PointMarkerItem()
{
    // The deleted child leaves its parent's list, so the base destructor does not delete it a
    // second time.
    delete m_outline;
}

QPointF PointMarkerItem::centroid() const
{
    // Through the scene and back, so the answer is in item coordinates, as the handgrip's setPos
    // needs it.
    return mapRectFromScene(m_outline->sceneBoundingRect()).center();
}

void PointMarkerItem::setPen(const QPen& pen)
{
    AbstractBaseItem::setPen(pen);
    m_outline->setPen(pen);
}

void PointMarkerItem::setPoint(const QPointF& p)
{
    // boundingRect follows the ellipse, so the scene must be told before it changes. A point at
    // (100, 50) with the 18 by 18 marker gives a rectangle starting at (91, 41).
    prepareGeometryChange();
    m_outline->setRect(p.x() - m_markerWidth / 2, p.y() - m_markerHeight / 2, m_markerWidth, m_markerHeight);
}

QRectF PointMarkerItem::markerRect() const
{
    return m_outline->rect();
}

QBrush PointMarkerItem::markerBrush() const
{
    return m_outline->brush();
}

void PointMarkerItem::showValueAsHoverText()
{
    if (m_centroidHandgrip && m_textUsage)
        m_centroidHandgrip->setTooltip(formatTextMesure(m_mesureIndex));
}

bool PointMarkerItem::computeMesures(void*)
{
    if (m_centroidHandgrip)
        m_centroidHandgrip->setPos(centroid());
    showValueAsHoverText();
    return true;
}

void PointMarkerItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    if (!event)
        return;
    m_point = event->scenePos();
    setPoint(m_point);
}

void PointMarkerItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted || !event)
        return;
    m_point = event->scenePos();
    setPoint(m_point);
    m_creationStarted = true;
}

AbstractBaseItem::typModeEdition PointMarkerItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return modeEdition();
}

bool PointMarkerItem::endEdition()
{
    if (!m_centroidHandgrip)
        return true;
    // The unique connection keeps repeated calls from connecting the slot twice.
    connect(m_centroidHandgrip, &HoverEventItem::initPos, this, &PointMarkerItem::selectfromPoint,
            Qt::UniqueConnection);
    m_centroidHandgrip->setPos(centroid());
    showValueAsHoverText();
    return true;
}

void PointMarkerItem::selectfromPoint(const QPointF&)
{
    setSelected(true);
}

void PointMarkerItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    // Moving the item changes pos() and not m_point, so both are added: (100, 50) moved by (5, 0)
    // is stored as (105, 50).
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(m_point + pos())));
}

bool PointMarkerItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    commonMesuresReadXML(e);
    bool ok = false;
    m_point = stringToVariant(e.attribute(QStringLiteral("pos")), QMetaType::QPointF, &ok).toPointF();
    setPoint(m_point);
    // Goes through setPen because m_pen alone would not reach the ellipse.
    setPen(m_pen);
    restoreBrushAfterRead();
    setFont(m_font);
    // The stored flag alone would leave the handgrips draggable.
    setLockstate(locked());
    return true;
}

QRectF PointMarkerItem::boundingRect() const
{
    return m_outline->boundingRect();
}

void PointMarkerItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The ellipse is a child item and paints itself; only the selection frame is drawn here.
    if (!isSelected())
        return;
    painter->save();
    QPen frame(QBrush(Qt::black), 1, Qt::DotLine);
    frame.setCosmetic(true);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_outline->boundingRect());
    painter->restore();
}
