#include "hovereventitem.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

// One set per process; written once by the host before any handgrip exists.
struct HandgripSettings
{
    int size = 8;
    QColor outline;
    QColor lockedRing;
    QColor unlockedRing;
};

HandgripSettings& settings()
{
    static HandgripSettings s;
    return s;
}

// What every handgrip of a size looks like, made once and shared (paths and brushes are
// implicitly shared): a document of many items holds thousands of handgrips.
struct HandgripLook
{
    qreal size = -1;
    QPainterPath path;
    QBrush rotation;
    QBrush centroid;
    QBrush plain;
};

QBrush gradientBrush(qreal size, const QColor& inner, const QColor& outer)
{
    QRadialGradient gradient(QPointF(0, 0), size, QPointF(0, 0));
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    return QBrush(gradient);
}

const HandgripLook& look(qreal size)
{
    static HandgripLook shared;
    if (shared.size != size) {
        shared.size = size;
        shared.path = QPainterPath();
        shared.path.addRoundedRect(QRectF(-size / 2, -size / 2, size, size), 2, 2, Qt::AbsoluteSize);
        shared.rotation = gradientBrush(size, QColor(255, 50, 0, 255), QColor(255, 190, 0, 255));
        shared.centroid = gradientBrush(size, QColor(200, 255, 255, 255), QColor(255, 190, 0, 255));
        shared.plain = gradientBrush(size, QColor(200, 255, 255, 0), QColor(31, 197, 193, 0));
    }
    return shared;
}

// The outline's pen and the ring's first one, made once: copies share them, and a document of
// many items makes thousands of handgrips.
const QPen& outlinePen(const QColor& colour)
{
    static QPen pen;
    if (pen.color() != colour)
        pen = QPen(colour);
    return pen;
}

// A handgrip's text, until the host gives it the markers' font.
const QFont& defaultFont()
{
    static const QFont font(QStringLiteral("Courier"), 12, QFont::Normal, false);
    return font;
}

QPen ringPen(const QColor& colour, int width)
{
    QPen pen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

const QPen& firstRingPen()
{
    static const QPen pen = ringPen(Qt::green, 1);
    return pen;
}

// The ring's pen for a lock state and the text's pen for a colour, made once for the colours in
// use: copies share them, where each handgrip of a document used to make its own.
const QPen& lockRingPen(bool locked)
{
    const HandgripSettings& s = settings();
    static std::optional<QPen> pens[2];
    std::optional<QPen>& pen = pens[locked ? 1 : 0];
    const QColor& colour = locked ? s.lockedRing : s.unlockedRing;
    if (!pen || pen->color() != colour)
        pen = locked ? ringPen(colour, 4) : ringPen(colour, 1);
    return *pen;
}

const QPen& textPen(const QColor& colour)
{
    static std::optional<QPen> pen;
    if (!pen || pen->color() != colour)
        pen = QPen(colour);
    return *pen;
}

} // namespace

void HoverEventItemSetup(QList<double> sizes, QList<QColor> colours)
{
    HandgripSettings& s = settings();
    if (!sizes.isEmpty())
        s.size = static_cast<int>(sizes.at(0));
    if (colours.size() >= 3) {
        s.outline = colours.at(0);
        s.lockedRing = colours.at(1);
        s.unlockedRing = colours.at(2);
    }
}

HoverEventItem::HoverEventItem(QObject* parent, QGraphicsItem* parentItem, int id, int type)
    : QObject(parent), m_id(id), m_type(type)
{
    // Dressed before it joins its item: every pen, path and flag set on an item already in a
    // scene marks it and its parents for repainting, and a document builds thousands of these.
    const HandgripSettings& s = settings();
    const qreal size = s.size;
    const HandgripLook& shared = look(size);

    setAcceptHoverEvents(true);
    // The handle keeps its size on screen at every zoom.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);

    m_font = defaultFont();
    setPath(shared.path);
    setBrush(type == Rotation ? shared.rotation : type == Centroid ? shared.centroid : shared.plain);
    setPen(outlinePen(s.outline));

    // The ring shown under the pointer and the text beside it are made when first shown, the
    // cursor and paint cache when the handgrip first shows: most handgrips of a large document
    // stay hidden, and it holds thousands.
    m_size = s.size;
    m_ringPen = firstRingPen();
    m_textPen = outlinePen(s.outline);
    setParentItem(parentItem);
}

void HoverEventItem::dress()
{
    if (m_dressed)
        return;
    m_dressed = true;
    // A gradient that shows is filled once and copied on every repaint, as live video repaints
    // each frame. A point's handle is its outline alone (its fill is clear) and is drawn as it
    // is: a pixmap and its cache record for each took some 2 kB, and Select All on a large
    // document shows tens of thousands of them.
    if (m_type == Rotation || m_type == Centroid)
        setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void HoverEventItem::takeCursor()
{
    if (hasCursor())
        return;
    switch (m_type) {
    case Point:
        setCursor(Qt::CrossCursor);
        break;
    case Horizontal:
        setCursor(Qt::SizeHorCursor);
        break;
    case Vertical:
        setCursor(Qt::SizeVerCursor);
        break;
    case Centroid:
        break;
    default:
        // A pixmap cursor without hot spot has it in the centre.
        setCursor(QCursor(QPixmap(QStringLiteral(":/cursor_rotate.png"))));
        break;
    }
}

QVariant HoverEventItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == QGraphicsItem::ItemVisibleHasChanged && value.toBool())
        dress();
    return QGraphicsPathItem::itemChange(change, value);
}

void HoverEventItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // A handgrip shown since it was made is dressed as it is first drawn; from its next repaint
    // it is drawn from the cache.
    dress();
    QGraphicsPathItem::paint(painter, option, widget);
}

HoverEventItem::~HoverEventItem()
{
    deleteChildItemsLastFirst(this);
}

void deleteChildItemsLastFirst(QGraphicsItem* item)
{
    // Read again after each deletion: a child may take a sibling with it.
    while (!item->childItems().isEmpty())
        delete item->childItems().constLast();
}

// The path stroked with the pen, which the path item works out again for each handgrip: the
// stroke of the rounded square was most of what placing a handgrip in a scene cost.
struct HoverEventItem::Outline
{
    QPainterPath path;
    QPen pen;
    QPainterPath shape;
    QRectF rect;
    bool shapeReady = false;
};

const HoverEventItem::Outline& HoverEventItem::outline() const
{
    // Handgrips live on the GUI thread; nearly all share the one path and pen of their look.
    static Outline shared;
    const QPainterPath currentPath = path();
    const QPen currentPen = pen();
    if (!shared.shapeReady || !(currentPath == shared.path) || !(currentPen == shared.pen)) {
        shared.shapeReady = false;
        shared.path = currentPath;
        shared.pen = currentPen;
        shared.shape = QGraphicsPathItem::shape();
        shared.shapeReady = true;
        // The path item's rectangle asks shape() again, which answers from here by now.
        shared.rect = QGraphicsPathItem::boundingRect();
    }
    return shared;
}

QRectF HoverEventItem::boundingRect() const
{
    return outline().rect;
}

QPainterPath HoverEventItem::shape() const
{
    return outline().shape;
}

void HoverEventItem::setTooltip(QString text, QPointF*)
{
    if (!m_text) {
        m_text = new QGraphicsSimpleTextItem;
        m_text->setFont(m_font);
        m_text->setPen(m_textPen);
        m_text->setParentItem(ring());
    }
    m_text->setText(QLatin1Char(' ') + text);
}

void HoverEventItem::setLockstate(const bool& lock)
{
    m_locked = lock;
    m_ringPen = lockRingPen(lock);
    if (m_ring)
        m_ring->setPen(m_ringPen);
}

QGraphicsEllipseItem* HoverEventItem::ring()
{
    if (m_ring)
        return m_ring;
    const qreal size = m_size;
    const int half = m_size / 2;
    m_ring = new QGraphicsEllipseItem(QRectF(-size / 2 - half, -size / 2 - half, size + 2 * half, size + 2 * half));
    m_ring->setPen(m_ringPen);
    m_ring->hide();
    // Below what the handgrip carries already (the centroid's label), as when it came first.
    const QList<QGraphicsItem*> carried = childItems();
    m_ring->setParentItem(this);
    if (!carried.isEmpty())
        m_ring->stackBefore(carried.constFirst());
    return m_ring;
}

void HoverEventItem::setFont(const QFont& font, const QColor& colour)
{
    m_font = font;
    m_textPen = textPen(colour);
    if (m_text) {
        m_text->setFont(font);
        m_text->setPen(m_textPen);
    }
}

void HoverEventItem::setFontColor(const QColor& colour)
{
    m_textPen = textPen(colour);
    if (m_text)
        m_text->setPen(m_textPen);
}

double HoverEventItem::distanceToPoint(const QPointF& p)
{
    return std::sqrt(p.x() * p.x() + p.y() * p.y());
}

double HoverEventItem::angleForPos(const QPointF& pos, const QPointF& centre)
{
    const double dx = pos.x() - centre.x();
    const double dy = pos.y() - centre.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // No direction from the centre itself.
    if (length == 0.0)
        return 0.0;
    const double a = std::acos(std::clamp(dx / length, -1.0, 1.0));
    return dy > 0 ? 2 * std::numbers::pi - a : a;
}

double HoverEventItem::applyRotation(const HoverEventItem* h, const QPointF& pos, const QPointF& centre,
                                     const QPointF& start)
{
    if (!h || h->getType() != Rotation)
        return 0.0;
    const double toDegrees = 180.0 / std::numbers::pi;
    return angleForPos(pos, centre) * toDegrees - angleForPos(start, centre) * toDegrees;
}

QRectF HoverEventItem::applyTranslation(const HoverEventItem* h, const QRectF& rect, const QPointF& scenePos,
                                        const QGraphicsItem* item)
{
    QRectF r = rect;
    if (!h || h->getType() == Rotation)
        return r;
    const QPointF p = item ? item->mapFromScene(scenePos) : scenePos;
    // Not normalized: a drag past the opposite side gives a negative extent.
    switch (h->getId()) {
    case 0:
        r.setTopLeft(p);
        break;
    case 1:
        r.setTop(p.y());
        break;
    case 2:
        r.setTopRight(p);
        break;
    case 3:
        r.setLeft(p.x());
        break;
    case 4:
        r.setWidth(p.x() - r.left());
        break;
    case 5:
        r.setLeft(p.x());
        r.setHeight(p.y() - r.top());
        break;
    case 6:
        r.setHeight(p.y() - r.top());
        break;
    case 7:
        r.setWidth(p.x() - r.left());
        r.setHeight(p.y() - r.top());
        break;
    default:
        break;
    }
    return r;
}

void HoverEventItem::syncHandgrips(const QRectF& rect, const QList<HoverEventItem*>& handgrips)
{
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    for (HoverEventItem* grip : handgrips) {
        if (!grip || grip->lockstate())
            continue;
        switch (grip->getId()) {
        case 0: grip->setPos(x, y); break;
        case 1: grip->setPos(x + w / 2, y); break;
        case 2: grip->setPos(x + w, y); break;
        case 3: grip->setPos(x, y + h / 2); break;
        case 4: grip->setPos(x + w, y + h / 2); break;
        case 5: grip->setPos(x, y + h); break;
        case 6: grip->setPos(x + w / 2, y + h); break;
        case 7: grip->setPos(x + w, y + h); break;
        case 8: grip->setPos(x + w / 2, y + h / 2); break;
        default: break;
        }
    }
}

void HoverEventItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    dress();
    takeCursor();
    ring()->show();
}

void HoverEventItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (m_ring)
        m_ring->hide();
}

void HoverEventItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_locked && event->button() == Qt::LeftButton) {
        m_pressed = true;
        emit initPos(event->scenePos());
        return;
    }
    QGraphicsPathItem::mousePressEvent(event);
}

void HoverEventItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_locked && m_pressed) {
        emit moved(event->scenePos());
        return;
    }
    QGraphicsPathItem::mouseMoveEvent(event);
}

void HoverEventItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_locked && event->button() == Qt::LeftButton) {
        m_pressed = false;
        emit releasePos(event->scenePos());
        if (QGraphicsItem* owner = parentItem())
            owner->setFocus(Qt::OtherFocusReason);
        return;
    }
    QGraphicsPathItem::mouseReleaseEvent(event);
}

void HoverEventItem::checkVisibility()
{
    setVisible(opacity() != 0.0);
}
