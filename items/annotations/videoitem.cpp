/*
 * Shows an enlarged part of the linked scene's underlay inside a square window. Two points in item
 * coordinates hold the window; drawing it, dragging a corner or loading a document changes them
 * and then moves the handgrips along. At each paint, sourceRect picks the middle part of what lies
 * under the window, and that part is scaled up to fill it. Nothing of the underlay is drawn until
 * m_active is set, by the first mouse move or by loading.
 */
#include "videoitem.h"

#include "framework/abstractscene.h"
#include "framework/attributevalue.h"
#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

VideoItem::VideoItem(QGraphicsItem* parent, int id, void*)
    : AbstractBaseItem(parent, 1, nullptr)
{
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(metaObject()->className()), id);

    for (int index : {0, 2, 5, 7})
        m_handgrips << new HoverEventItem(this, this, index, HoverEventItem::Point);
    updateHandgrips();

    // window() reads both points without checking the list, so two must exist from construction
    // on.
    m_points << QPointF(0, 0) << QPointF(0, 0);
}

VideoItem::~VideoItem() = default;

AbstractBaseItem* VideoItem::clone(int id)
{
    return cloneAs<VideoItem>(id);
}

QRectF VideoItem::window() const
{
    // The second point may lie on any side of the first while drawing; readers get an ordered
    // rectangle either way.
    return QRectF(m_points.at(0), m_points.at(1)).normalized();
}

QRectF VideoItem::boundingRect() const
{
    return window().adjusted(-1, -1, 1, 1);
}

void VideoItem::setWindow(const QRectF& r)
{
    prepareGeometryChange();
    const QRectF n = r.normalized();
    m_points[0] = n.topLeft();
    m_points[1] = n.bottomRight();
    HoverEventItem::syncHandgrips(n, m_handgrips);
}

void VideoItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    prepareGeometryChange();
    // Both points start at the press, which makes the window empty. A click without a drag leaves
    // it so, and endEdition then returns false.
    m_points[0] = event->scenePos();
    m_points[1] = event->scenePos();
    m_creationStarted = true;
}

void VideoItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    m_active = true;
    prepareGeometryChange();
    // The first point stays fixed while the second is held to a square. Scene positions are stored
    // as item coordinates, which agree only while the item has not been moved.
    m_points[1] = geo::constraint_square(m_points.at(0), event->scenePos());
    HoverEventItem::syncHandgrips(window(), m_handgrips);
}

AbstractBaseItem::typModeEdition VideoItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return FinishedBackToSelect;
}

bool VideoItem::endEdition()
{
    const QRectF r = window();
    // Puts the points in order, top left first, whichever way the window was drawn.
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    return r.width() > 0 && r.height() > 0;
}

void VideoItem::updatePoint(const QPointF& p)
{
    // The dragged grip is known only through sender(), so this works as a slot of a grip's signal;
    // a direct call finds no sender and does nothing.
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    const QRectF r = HoverEventItem::applyTranslation(handgrip, window(), p, this);
    // The shorter side, cut to a whole number, becomes the side of the square. Dragging grip 0 to
    // give a rectangle from (10, 10) to (130.7, 105.4) yields a side of 95 and a square starting
    // at (35.7, 10.4), with the bottom right corner unmoved.
    const double s = std::trunc(std::min(r.width(), r.height()));
    // The corner opposite the dragged one stays.
    QRectF square;
    switch (handgrip->getId()) {
    case 0: square = QRectF(r.right() - s, r.bottom() - s, s, s); break;
    case 2: square = QRectF(r.left(), r.bottom() - s, s, s); break;
    case 5: square = QRectF(r.right() - s, r.top(), s, s); break;
    case 7: square = QRectF(r.left(), r.top(), s, s); break;
    default: return;
    }
    setWindow(square);
}

QRectF VideoItem::sourceRect(const QPointF& o) const
{
    const QRectF r = window();
    // Adding the item's position turns window coordinates into scene coordinates; subtracting the
    // underlay's offset then gives pixels of the pixmap. A window at x 20, moved by 100 over an
    // underlay at 10, starts at pixel 110 before the border is added.
    const QPointF p = pos();
    // The border left out on every side; the vertical one too is taken from the width, the
    // window being a square. Factor 2 would leave nothing between the borders: there the border
    // stops where the enlargement reaches 4, one more step up from factor 3's.
    const int m = std::min(int(r.width() / m_factor), int(r.width() * 3 / 8));
    // A larger factor enlarges less: in a window 200 wide, factor 3 leaves out 66 on each side and
    // enlarges the remaining 68 almost three times, while factor 4 leaves out 50 and enlarges 100
    // twice.
    return QRectF(r.x() + p.x() - o.x() + m, r.y() + p.y() - o.y() + m, r.width() - 2 * m, r.height() - 2 * m);
}

void VideoItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = window();
    if (scene() && r.width() > 0 && r.height() > 0 && m_active && m_linkScene) {
        // The image shares the underlay pixmap's pixels; a 32-bit one is scaled from the source
        // rectangle where it lies, without copying it out first.
        const QImage underlay = m_linkScene->getUnderlayPixmap().toImage();
        // Near the underlay's edge the source rectangle can reach past the pixmap; the pointer
        // arithmetic below relies on this clipping.
        const QRect part = sourceRect(m_linkScene->getUnderlayOffset())
                               .intersected(QRectF(QPointF(0, 0), QSizeF(underlay.size())))
                               .toRect();
        if (!underlay.isNull() && part.width() > 0 && part.height() > 0) {
            // A part at (10, 20) begins 40 bytes into row 20, at four bytes a pixel. The
            // underlay's own row length is passed on so that the following rows line up. This
            // image does not own its pixels, so the underlay must stay alive until the drawing is
            // done.
            const QImage source = underlay.depth() == 32
                                      ? QImage(underlay.constScanLine(part.y()) + 4 * qsizetype(part.x()),
                                               part.width(), part.height(), underlay.bytesPerLine(),
                                               underlay.format())
                                      : underlay.copy(part);
            const QImage enlarged
                = source.scaled(r.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter->drawImage(r, enlarged, QRectF(enlarged.rect()));
        }
    }
    if (isSelected()) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        // A cosmetic pen keeps the frame one pixel wide at any zoom.
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(boundingRect());
    }
}

void VideoItem::fillFactorMenu(QMenu* menu)
{
    // Each entry carries its factor as data, which applyFactorChoice stores as it is.
    for (int f = MinFactor; f <= MaxFactor; ++f)
        createMenuAction(menu, QIcon(), QStringLiteral("f%1").arg(f), f == m_factor, nullptr, f);
}

void VideoItem::applyFactorChoice(int data)
{
    // sourceRect divides by the factor, so a value outside the menu's range is dropped and the
    // current one stays.
    if (data < MinFactor || data > MaxFactor)
        return;
    m_factor = data;
    update();
}

void VideoItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    runOperatorMenu(event->screenPos(), this, &VideoItem::fillFactorMenu, &VideoItem::applyFactorChoice);
}

void VideoItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    m_factor = DefaultFactor;
    update();
}

void VideoItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(m_points.at(0))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(m_points.at(1))));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("magnifyingFactor"), QString::number(m_factor));
}

bool VideoItem::fromXml(const QDomElement& e)
{
    // A loaded window counts as placed, so a later press does not restart it.
    m_creationStarted = true;
    commonReadXML(e);
    prepareGeometryChange();
    m_points[0] = attributeValue<QPointF>(e, QStringLiteral("start"));
    m_points[1] = attributeValue<QPointF>(e, QStringLiteral("end"));
    setPos(attributeValue<QPointF>(e, QStringLiteral("pos")));
    // The grips are placed from window(), so both points have to be read first.
    HoverEventItem::syncHandgrips(window(), m_handgrips);
    // Missing or out of the menu's range (0 would divide by zero): the default.
    bool ok = false;
    const int factor = e.attribute(QStringLiteral("magnifyingFactor")).toInt(&ok);
    m_factor = ok && factor >= MinFactor && factor <= MaxFactor ? factor : DefaultFactor;
    // No drag follows loading, and without this flag paint would leave the window empty.
    m_active = true;
    setLockstate(locked());
    return true;
}
