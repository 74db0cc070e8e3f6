/*
 * Shows a scene at a scale of its own and follows points sent from another view. Buttons and wheel
 * change the transform first and publish the scale after, because publishScale() reads it back
 * from the transform. Fitting, resetting, the wheel and setCenter() also store the centre point,
 * which a resize centres on again. Followed points are kept apart from it.
 */
#include "customgraphicsview.h"

#include "framework/abstractscene.h"
#include "scene/scenehost.h"
#include "views/viewzoom.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

using ViewZoom::kZoomStep;
using ViewZoom::kZoomOutStep;

customgraphicsview::customgraphicsview(QWidget* parent)
    : QGraphicsView(parent)
{
    setMouseTracking(true);
    setContentsMargins(1, 1, 1, 1);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // The view has no scene yet, so hostOfScene() is called with null here and must still return
    // an object to ask.
    setScrollBars();
    centerOn(m_centerPoint);
}

void customgraphicsview::setScrollBars()
{
    const Qt::ScrollBarPolicy policy =
        hostOfScene(scene())->scrollBarOption() != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void customgraphicsview::setCenter(QPointF position)
{
    m_centerPoint = position;
    centerOn(m_centerPoint);
}

// Items size their labels in this view from the scene's second-view scale.
void customgraphicsview::publishScale()
{
    // Without an AbstractScene the cast gives null and the scale is not published.
    if (auto* s = qobject_cast<AbstractScene*>(scene()))
        s->setSecondViewScale(currentScale());
}

void customgraphicsview::scaleBy(double factor)
{
    scale(factor, factor);
    publishScale();
}

void customgraphicsview::zoom(double factor)
{
    scaleBy(factor);
}

void customgraphicsview::zoomPlus()
{
    scaleBy(kZoomStep);
}

void customgraphicsview::zoomMinus()
{
    scaleBy(kZoomOutStep);
}

void customgraphicsview::fitScale()
{
    if (!scene())
        return;
    m_centerPoint = ViewZoom::fitWholeScene(this);
    publishScale();
}

void customgraphicsview::resetScale()
{
    if (!scene())
        return;
    m_centerPoint = ViewZoom::resetToOne(this);
    publishScale();
}

QRectF customgraphicsview::updateSceneRect(QRectF rect, double multiplier)
{
    Q_UNUSED(multiplier)
    setSceneRect(rect);
    return rect;
}

// The point is stored in every attach mode. Unlike a move, a click centres the view even when it
// is locked over running video.
void customgraphicsview::MouseClick(QPointF pos)
{
    m_followPoint = pos;
    if (m_attachMode > AttachNone)
        centerOn(m_followPoint);
}

void customgraphicsview::MouseMove(QPointF pos)
{
    m_followPoint = pos;
    // The lock holds the view still over live video only.
    if (m_attachMode > AttachClick && !(m_videoRunning && m_locked))
        centerOn(m_followPoint);
}

bool customgraphicsview::event(QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
        viewport()->setCursor(Qt::CrossCursor);
    return QGraphicsView::event(event);
}

void customgraphicsview::mouseMoveEvent(QMouseEvent* event)
{
    // A hand drag scrolls without setCenter(), so the centre is read back from the viewport on
    // each move, before the base class handles this one.
    m_centerPoint = ViewZoom::viewportCentre(this);
    QGraphicsView::mouseMoveEvent(event);
}

// Zooms about the mouse and never scrolls.
void customgraphicsview::wheelEvent(QWheelEvent* event)
{
    // Sideways-only events come from touchpads and tilt wheels: no zoom.
    if (event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    // If scaling keeps the centre c, a mouse 100 scene units right of it at scale 1 is 90.9 units
    // away after a step of 1.1. The returned point, c + 9.1, brings the same scene point back
    // under the mouse.
    m_centerPoint = ViewZoom::zoomAboutMouse(this, event, [this](double f) { scaleBy(f); });
    centerOn(m_centerPoint);
    event->accept();
}

// Keeps the picture's size relative to the window height; the labels keep the scale they had.
void customgraphicsview::resizeEvent(QResizeEvent* event)
{
    const int oldHeight = event->oldSize().height();
    // The first resize has no valid old size: its height is -1 and nothing is scaled. Growing from
    // 400 to 600 pixels scales by 1.5; a new height of 0 is skipped, as it would leave a transform
    // that cannot be inverted.
    if (oldHeight > 0) {
        const double r = double(event->size().height()) / oldHeight;
        if (r > 0)
            scale(r, r);
    }
    centerOn(m_centerPoint);
    QGraphicsView::resizeEvent(event);
}

void customgraphicsview::paintEvent(QPaintEvent* event)
{
    QGraphicsView::paintEvent(event);
}

void customgraphicsview::keyPressEvent(QKeyEvent* event)
{
    QGraphicsView::keyPressEvent(event);
}

void customgraphicsview::keyReleaseEvent(QKeyEvent* event)
{
    QGraphicsView::keyReleaseEvent(event);
}

void customgraphicsview::contextMenuEvent(QContextMenuEvent* event)
{
    QGraphicsView::contextMenuEvent(event);
}
