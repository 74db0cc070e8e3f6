#include "abstractbaseitem.h"

#include "commonparams.h"

#include "hovereventitem.h"
#include "simpletextitem.h"

#include <QAction>
#include <QActionGroup>
#include <QDomDocument>
#include <QDomElement>
#include <QIcon>
#include <QMenu>

#include <atomic>

namespace {

// Identities only have to tell live items apart within one run; a counter never
// repeats before 2^32 creations, unlike anything derived from addresses.
std::atomic<quint32> guidCounter{0};

quint32 nextGuid()
{
    quint32 guid = ++guidCounter;
    while (guid == 0) // 0 means "no identity yet"
        guid = ++guidCounter;
    return guid;
}

} // namespace

AbstractBaseItem::AbstractBaseItem(QGraphicsItem* parent, int, void*)
    : QGraphicsObject(parent)
{
    m_label = new SimpleTextItem(this);
    m_label->setDefaultTextColor(Qt::red);
    m_penCentroidText = QPen(QBrush(Qt::red), 1, Qt::DotLine);
    m_penCentroidText.setCosmetic(true);
}

// Handgrips and the label are child items and go with the item.
AbstractBaseItem::~AbstractBaseItem() = default;

void AbstractBaseItem::copyCommonData(AbstractBaseItem* to, AbstractBaseItem* from)
{
    if (!to || !from)
        return;
    to->m_unitName = from->m_unitName;
    to->m_unitName2 = from->m_unitName2;
    to->m_screenDpi = from->m_screenDpi;
    to->m_calibrationFactor = from->m_calibrationFactor;
    to->m_unit = from->m_unit;
    to->m_decimals = from->m_decimals;
    to->m_circleRadius = from->m_circleRadius;
    to->m_pixelsPerMM = from->m_pixelsPerMM;
    to->m_sceneWidth = from->m_sceneWidth;
    to->m_sceneHeight = from->m_sceneHeight;
}

void AbstractBaseItem::copyDataTo(AbstractBaseItem* target)
{
    if (!target)
        return;
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("dummy"));
    doc.appendChild(e);
    toXml(e);
    target->fromXml(e);
}

qint32 AbstractBaseItem::isBuilder()
{
    return 0;
}

const QString& AbstractBaseItem::getType() const
{
    return m_type;
}

const quint32& AbstractBaseItem::getSubType() const
{
    return m_subType;
}

const QString& AbstractBaseItem::getGUIDname() const
{
    return m_guidName;
}

const quint32& AbstractBaseItem::getGUID() const
{
    return m_guid;
}

void AbstractBaseItem::setGUIDname(const QString& name)
{
    m_guidName = name;
}

void AbstractBaseItem::setGUID(const quint32& guid)
{
    m_guid = guid;
}

QString AbstractBaseItem::getSimpleHELP()
{
    return tr("no help");
}

void AbstractBaseItem::edit()
{
}

void AbstractBaseItem::subEdit()
{
}

QPointF AbstractBaseItem::centroid() const
{
    return childrenBoundingRect().center();
}

void AbstractBaseItem::setForcePainting()
{
}

void AbstractBaseItem::setPenCentroidText(const QPen& pen)
{
    m_penCentroidText = pen;
}

void AbstractBaseItem::setPen(const QPen& pen)
{
    m_pen = pen;
    if (m_label)
        m_label->setDefaultTextColor(m_pen.color());
}

void AbstractBaseItem::setBrush(const QBrush& brush)
{
    m_brush = brush;
}

void AbstractBaseItem::setFont(const QFont& font)
{
    m_font = font;
    if (m_label) {
        m_label->setFont(m_font);
        m_label->setDefaultTextColor(m_pen.color());
    }
}

void AbstractBaseItem::transmitFont(const QFont& font)
{
    m_font2 = font;
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setFont(font, m_pen.color());
    if (m_centroidHandgrip)
        m_centroidHandgrip->setFont(font, m_pen.color());
}

void AbstractBaseItem::transmitFontColor(const QColor& colour)
{
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->setFontColor(colour);
    if (m_centroidHandgrip)
        m_centroidHandgrip->setFontColor(colour);
}

void AbstractBaseItem::setPreviewstate(const bool& preview)
{
    m_previewed = preview;
}

void AbstractBaseItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    lockunlockHandgrips(lock);
}

void AbstractBaseItem::setConstrainstate(const bool& constrain)
{
    m_constrained = constrain;
}

void AbstractBaseItem::setTextUsage(const bool& use)
{
    m_textUsage = use;
}

void AbstractBaseItem::setSpecificparameters(QString, void*)
{
}

QLineF AbstractBaseItem::qlinef(int) const
{
    return QLineF();
}

qint32 AbstractBaseItem::mesuresSupport()
{
    return 0;
}

double AbstractBaseItem::accessmesure(unsigned int i)
{
    return i < MesuresCount ? m_mesures[i] : 0.0;
}

double AbstractBaseItem::accessmesureP(unsigned int i)
{
    return i < MesuresCount ? m_mesuresP[i] : 0.0;
}

bool AbstractBaseItem::computeMesures(AbstractBaseItem*, AbstractBaseItem*, AbstractBaseItem*, void*)
{
    return false;
}

bool AbstractBaseItem::computeMesures(QList<AbstractBaseItem*>, void*)
{
    return false;
}

bool AbstractBaseItem::computeMesures(void*)
{
    return false;
}

bool AbstractBaseItem::endEdition()
{
    return true;
}

void AbstractBaseItem::setTransformIndex(int index)
{
    m_transformIndex = index;
}

QAction* AbstractBaseItem::createMenuAction(QMenu* menu, const QIcon& icon, const QString& text, bool on,
                                            QActionGroup* group, const QVariant& data)
{
    QAction* action = menu->addAction(icon, text);
    action->setCheckable(true);
    action->setChecked(on);
    if (group)
        group->addAction(action);
    action->setData(data);
    return action;
}

QRectF AbstractBaseItem::boundingRect() const
{
    return childrenBoundingRect();
}

void AbstractBaseItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void AbstractBaseItem::forceSelection()
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsMovable, !m_locked);
    setFocus();
    setSelected(true);
}

void AbstractBaseItem::forceSelectionNoMove()
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsMovable, false);
    setFocus();
    setSelected(true);
}

QRectF AbstractBaseItem::itemRectF(void*)
{
    return boundingRect();
}

void AbstractBaseItem::fixupForTransform(_AUTOPOINTPARAMS&, int, void*)
{
}

void AbstractBaseItem::fixupForSceneChange(const QRectF&, void*)
{
}

void AbstractBaseItem::videoStarted(void*, cameraInfos*)
{
}

void AbstractBaseItem::videoStopped(void*)
{
}

void AbstractBaseItem::pressPoint(const QPointF&)
{
}

void AbstractBaseItem::releasePoint(const QPointF&)
{
}

void AbstractBaseItem::updatePoint(const QPointF&)
{
}

void AbstractBaseItem::initRotationReferencePoint(const QPointF& p)
{
    m_refRotationPoint = p;
}

void AbstractBaseItem::validRotationReferencePoint(const QPointF&)
{
    m_rotation += m_relativeRotation;
}

void AbstractBaseItem::rotate(double)
{
}

QTransform AbstractBaseItem::makeRotation(double angle, const QPointF& centre)
{
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angle, Qt::ZAxis);
    t.translate(-centre.x(), -centre.y());
    return t;
}

QTransform AbstractBaseItem::makeRotation(double angle, const QRectF& rect)
{
    return makeRotation(angle, rect.center());
}

QPainterPath AbstractBaseItem::createPath(QRectF)
{
    return QPainterPath();
}

void AbstractBaseItem::commonPaintCentroidText(QPainter*)
{
}

void AbstractBaseItem::commonUpdateText()
{
}

void AbstractBaseItem::commonWriteXML(QDomElement&) const
{
}

void AbstractBaseItem::commonReadXML(const QDomElement&)
{
}

void AbstractBaseItem::commonPostReadXML()
{
}

void AbstractBaseItem::commonMesuresWriteXML(QDomElement&) const
{
}

void AbstractBaseItem::commonMesuresReadXML(const QDomElement&)
{
}

void AbstractBaseItem::setupCentroidHandgrip()
{
    if (m_centroidHandgrip)
        return;
    m_centroidHandgrip = new HoverEventItem(this, this, 0, HoverEventItem::Centroid);
    if (!m_label)
        m_label = new SimpleTextItem(this);
    // Under the centroid handgrip the label ignores the view's zoom, as the handgrip does.
    m_label->setParentItem(m_centroidHandgrip);
    m_label->setFont(m_font);
}

void AbstractBaseItem::showHandgripCentroid()
{
    if (m_centroidHandgrip)
        m_centroidHandgrip->show();
}

void AbstractBaseItem::hideHandgripCentroid()
{
    if (m_centroidHandgrip)
        m_centroidHandgrip->hide();
}

void AbstractBaseItem::showHandgrips()
{
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->show();
}

void AbstractBaseItem::hideHandgrips()
{
    for (HoverEventItem* h : std::as_const(m_handgrips))
        h->hide();
}

void AbstractBaseItem::updateHandgrips()
{
    for (HoverEventItem* h : std::as_const(m_handgrips)) {
        connect(h, &HoverEventItem::moved, this, &AbstractBaseItem::updatePoint);
        if (h->getType() == HoverEventItem::Rotation) {
            connect(h, &HoverEventItem::initPos, this, &AbstractBaseItem::initRotationReferencePoint);
            connect(h, &HoverEventItem::releasePos, this, &AbstractBaseItem::validRotationReferencePoint);
        } else {
            connect(h, &HoverEventItem::initPos, this, &AbstractBaseItem::pressPoint);
            connect(h, &HoverEventItem::releasePos, this, &AbstractBaseItem::releasePoint);
        }
    }
    hideHandgrips();
}

void AbstractBaseItem::lockunlockHandgrips(bool lock)
{
    // A locked handgrip ignores its own drag handling; being movable it is then dragged
    // by the standard item handling alone, without changing the item.
    for (HoverEventItem* h : std::as_const(m_handgrips)) {
        h->setLockstate(lock);
        h->setFlag(QGraphicsItem::ItemIsMovable, lock);
    }
}

void AbstractBaseItem::computeGUID(const QString&, int)
{
    m_guid = nextGuid();
}

QVariant AbstractBaseItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == QGraphicsItem::ItemSelectedHasChanged) {
        if (value.toBool())
            showHandgrips();
        else
            hideHandgrips();
    }
    return QGraphicsObject::itemChange(change, value);
}

void AbstractBaseItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
}

void AbstractBaseItem::keyPressEvent(QKeyEvent*)
{
}

void AbstractBaseItem::keyReleaseEvent(QKeyEvent*)
{
}

void AbstractBaseItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
}

void AbstractBaseItem::wheelEvent(QGraphicsSceneWheelEvent*)
{
}

QVariant AbstractBaseItem::getCommonParams(const QString &key, const QVariant &fallback) const
{
    return ::getCommonParams(key, fallback);
}

void AbstractBaseItem::setCommonParams(QString key, QVariant &value)
{
    ::setCommonParams(key, value);
}
