/*
 * Shows a reduced copy of a picture, shades what lies outside the selected region and turns mouse
 * drags into new region positions in picture pixels. setImage fixes the thumbnail size, from which
 * toImage and toWidget take their scales; both divide by sizes that are zero without a picture, so
 * the event handlers test hasPicture first. Press and move events go through beginDrag and moveTo,
 * which reports each change with released false; the release handler sends the closing report.
 */
#include "panwidget.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBackground(64, 64, 64);
const QColor kShade(0, 0, 0, 110);
const QColor kOutline(255, 220, 0);

} // namespace

PanWidget::PanWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setFixedSize(1, 1);
}

void PanWidget::setImage(const QImage* image, int width, int height)
{
    // At least one pixel each way keeps the bounds of the clamps below in order.
    m_box = QSize(std::max(1, width), std::max(1, height));
    m_thumbnail = QImage();
    m_imageSize = QSize();
    // A drag start is kept in the old picture's pixels, so it can't carry over.
    m_dragging = false;

    if (image && !image->isNull()) {
        m_imageSize = image->size();
        // The smaller ratio fits both ways: 4000 x 1000 in a 200 x 100 box gives 0.05, so 200 x
        // 50.
        const double f = std::min(double(m_box.width()) / m_imageSize.width(),
                                  double(m_box.height()) / m_imageSize.height());
        // Very long, thin pictures still get a visible strip.
        const int tw = std::clamp(int(std::lround(m_imageSize.width() * f)), 1, m_box.width());
        const int th = std::clamp(int(std::lround(m_imageSize.height() * f)), 1, m_box.height());
        m_thumbnail = image->scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    setFixedSize(hasPicture() ? m_thumbnail.size() : m_box);
    update();
}

void PanWidget::setRegionSelection(const QRect& region)
{
    // Stored unclamped and without a signal, so a receiver of signalSelectionMoved can call this
    // without starting a loop.
    m_region = region;
    update();
}

void PanWidget::setMouseFocus()
{
    m_followHeldButton = true;
    setFocus(Qt::PopupFocusReason);
}

void PanWidget::popup(const QPoint& globalPos)
{
    // Shown first, so that a window frame, where the platform adds one, is known.
    show();
    QScreen* s = QGuiApplication::screenAt(globalPos);
    if (!s)
        s = screen();
    QPoint p = globalPos;
    if (s) {
        const QRect avail = s->availableGeometry();
        const QSize outer = frameGeometry().size();
        // QRect::right() is left + width - 1, hence the + 1: with pixels 0 to 1919 and a 200 wide
        // pop-up, maxX is 1720. The outer max keeps the clamp valid when the pop-up is wider than
        // the screen.
        const int maxX = std::max(avail.left(), avail.right() - outer.width() + 1);
        const int maxY = std::max(avail.top(), avail.bottom() - outer.height() + 1);
        p.setX(std::clamp(p.x(), avail.left(), maxX));
        p.setY(std::clamp(p.y(), avail.top(), maxY));
    }
    move(p);
    raise();
}

QRect PanWidget::thumbnailRect() const
{
    if (!hasPicture())
        return {};
    const QSize t = m_thumbnail.size();
    return QRect(QPoint((width() - t.width()) / 2, (height() - t.height()) / 2), t);
}

// The thumbnail is stretched to a whole number of pixels, so each axis has its own scale.
QPointF PanWidget::toImage(const QPointF& widgetPos) const
{
    const QRect t = thumbnailRect();
    const QPointF p = widgetPos - t.topLeft();
    // With 4000 picture pixels shown on 200, widget x 50 becomes 1000.
    return {p.x() * m_imageSize.width() / t.width(), p.y() * m_imageSize.height() / t.height()};
}

QRectF PanWidget::toWidget(const QRect& imageRect) const
{
    const QRect t = thumbnailRect();
    const double sx = double(t.width()) / m_imageSize.width();
    const double sy = double(t.height()) / m_imageSize.height();
    return {t.left() + imageRect.x() * sx, t.top() + imageRect.y() * sy,
            imageRect.width() * sx, imageRect.height() * sy};
}

// A region larger than the picture stays at the picture's origin.
QPoint PanWidget::clampedTopLeft(const QPoint& topLeft) const
{
    // A 1000 wide region in a 4000 wide picture may start anywhere from 0 to 3000.
    const int maxX = std::max(0, m_imageSize.width() - std::max(0, m_region.width()));
    const int maxY = std::max(0, m_imageSize.height() - std::max(0, m_region.height()));
    return {std::clamp(topLeft.x(), 0, maxX), std::clamp(topLeft.y(), 0, maxY)};
}

void PanWidget::beginDrag(const QPointF& widgetPos)
{
    m_dragging = true;
    // Every move is measured from this point and the region's corner at this moment, so rounding
    // errors don't add up during a drag.
    m_dragStart = toImage(widgetPos);
    m_regionAtDragStart = m_region.topLeft();
    setCursor(Qt::ClosedHandCursor);
}

bool PanWidget::moveTo(const QPoint& topLeft)
{
    const QPoint p = clampedTopLeft(topLeft);
    // Pushing on against the picture's edge ends here, with no repaint or signal.
    if (p == m_region.topLeft())
        return false;
    m_region.moveTopLeft(p);
    update();
    emit signalSelectionMoved(m_region, false);
    return true;
}

void PanWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (!hasPicture())
        return;

    const QRect t = thumbnailRect();
    painter.drawImage(t, m_thumbnail);
    if (m_region.width() <= 0 || m_region.height() <= 0)
        return;

    const QRect r = toWidget(m_region).toRect().intersected(t);
    QPainterPath outside;
    outside.addRect(t);
    QPainterPath inside;
    inside.addRect(r);
    // When r is empty, because the region is off the picture or rounds to nothing, the whole
    // thumbnail is shaded and gets no outline.
    painter.fillPath(outside.subtracted(inside), kShade);
    if (r.isEmpty())
        return;
    painter.setPen(QPen(kOutline, 1));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws one pixel past the rectangle's right and bottom, so it is shrunk to
    // stay inside r.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

void PanWidget::mousePressEvent(QMouseEvent* event)
{
    // A press outside a pop-up closes it.
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A second button pressed during a drag must not reset its starting point.
    if (!hasPicture() || m_dragging)
        return;

    // A press beside the region brings the region's centre under the pointer first.
    if (!toWidget(m_region).contains(event->position())) {
        const QPointF c = toImage(event->position());
        // For a 100 wide region, a press at picture x 500 puts the left edge at 450; near a border
        // moveTo's clamp wins over centring.
        moveTo(QPoint(int(std::lround(c.x())) - m_region.width() / 2,
                      int(std::lround(c.y())) - m_region.height() / 2));
    }
    // Comes after the jump, as it records the region's corner.
    beginDrag(event->position());
}

void PanWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!hasPicture())
        return;
    if (!m_dragging) {
        if (m_followHeldButton && event->buttons() != Qt::NoButton)
            beginDrag(event->position());
        return;
    }
    const QPointF d = toImage(event->position()) - m_dragStart;
    moveTo(m_regionAtDragStart + QPoint(int(std::lround(d.x())), int(std::lround(d.y()))));
}

void PanWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // While another button is still down the drag goes on.
    if (event->buttons() != Qt::NoButton)
        return;
    m_dragging = false;
    m_followHeldButton = false;
    setCursor(Qt::OpenHandCursor);
    // Copied, as the signal passes a reference that must outlive m_region. The report is sent even
    // if nothing was dragged.
    const QRect region = m_region;
    // The receiver may delete this widget: nothing after the emit.
    emit signalSelectionMoved(region, true);
}
