#include "pointchainitem.h"

#include "hovereventitem.h"
#include "variantcodec.h"

#include <QAction>
#include <QCursor>
#include <QDomElement>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

namespace {

// "none" of the conversion menu is looked up in the context of the tool that shows it.
[[maybe_unused]] const char* const noneTexts[] = {
    QT_TRANSLATE_NOOP("CurveItem", "none"),    QT_TRANSLATE_NOOP("PolygonItem", "none"),
    QT_TRANSLATE_NOOP("PolygonShapeItem", "none"), QT_TRANSLATE_NOOP("PolylineItem", "none"),
    QT_TRANSLATE_NOOP("VickersPItem", "none"),
};

} // namespace

PointChainItem::PointChainItem(QGraphicsItem* parent, int)
    : AbstractBaseItem(parent, 1, nullptr)
{
}

void PointChainItem::setIdentity(int id)
{
    m_subType = ItemSubTypeTool;
    m_type = QString::fromLatin1(metaObject()->className());
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);
}

void PointChainItem::copySourceMesures(const _AUTOPOINTPARAMS* record)
{
    AbstractBaseItem* source = record ? record->sourceItem : nullptr;
    if (!source)
        return;
    for (int i = 0; i < MesuresCount; ++i) {
        m_mesures[i] = source->accessmesure(unsigned(i));
        m_mesuresP[i] = source->accessmesureP(unsigned(i));
    }
}

void PointChainItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setLockstate(lock);
}

void PointChainItem::setTransformIndex(int index)
{
    m_transformIndex = index;
    if (index != 0)
        emit transformIndex(this, index, removeAfterTransform());
}

void PointChainItem::fillTransformMenu(QMenu* menu)
{
    const QIcon none;
    const char* context = metaObject()->className();
    createMenuAction(menu, none, QCoreApplication::translate(context, "none"), m_transformIndex == 0, nullptr, 0);
    for (const Conversion& c : conversions())
        createMenuAction(menu, none, QCoreApplication::translate(context, c.text), m_transformIndex == c.index,
                         nullptr, c.index);
}

void PointChainItem::applyTransformChoice(int data)
{
    if (data == 0) {
        setTransformIndex(0);
        return;
    }
    for (const Conversion& c : conversions())
        if (c.index == data)
            setTransformIndex(data);
}

void PointChainItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

QString PointChainItem::coordsText() const
{
    QString text;
    for (const QPointF& p : m_points)
        text += variantToString(QVariant(mapToScene(p))) + QLatin1Char(';');
    return text;
}

QList<QPointF> PointChainItem::pointsFromCoords(const QString& text)
{
    QList<QPointF> points;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    points.reserve(parts.size());
    for (const QString& part : parts) {
        bool ok = false;
        points << stringToVariant(part, QMetaType::QPointF, &ok).toPointF();
    }
    return points;
}

AbstractBaseItem::typModeEdition PointChainItem::releaseChain(QGraphicsSceneMouseEvent* event)
{
    if (!event || event->button() != Qt::RightButton)
        return 2;
    hideHandgrips();
    return modeEdition();
}

void PointChainItem::pointsFromHandgrips()
{
    const qsizetype n = std::min(m_points.size(), m_handgrips.size());
    for (qsizetype i = 0; i < n; ++i)
        m_points[i] = m_handgrips.at(i)->scenePos();
}

void PointChainItem::followDraggedHandgrip(HoverEventItem* dragged, const QPointF& pos)
{
    pointsFromHandgrips();
    const int id = dragged->getId();
    if (id >= 0 && id < m_points.size())
        m_points[id] = pos;
    setPos(0, 0);
    const qsizetype n = std::min(m_points.size(), m_handgrips.size());
    for (qsizetype i = 0; i < n; ++i)
        m_handgrips.at(i)->setPos(mapFromScene(m_points.at(i)));
}

void PointChainItem::readCoordsWithHandgrips(const QDomElement& e)
{
    m_points.clear();
    for (HoverEventItem* h : std::as_const(m_handgrips)) {
        h->hide();
        h->deleteLater();
    }
    m_handgrips.clear();
    const QList<QPointF> points = pointsFromCoords(e.attribute(QStringLiteral("coords")));
    for (const QPointF& p : points) {
        m_points << p;
        auto* h = new HoverEventItem(this, this, int(m_handgrips.size()), HoverEventItem::Point);
        m_handgrips << h;
        h->hide();
        connect(h, &HoverEventItem::moved, this, &PointChainItem::updatePoint);
        connect(h, &HoverEventItem::initPos, this, &PointChainItem::pressPoint);
        connect(h, &HoverEventItem::releasePos, this, &PointChainItem::releasePoint);
        h->setPos(p);
    }
}
