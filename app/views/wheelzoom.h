#pragma once

#include <QGraphicsView>
#include <QWheelEvent>

// The wheel zoom that the main view and the second view share.
namespace WheelZoom {

constexpr double kZoomStep = 1.1;
constexpr double kZoomOutStep = 0.9090909090909091; // 1 / 1.1

// Scales the view one step about the mouse through scaleBy and returns the scene point to
// centre on. Mapped without rounding to whole pixels, which would walk the picture a pixel or
// two away from the mouse on every notch.
template <typename ScaleBy>
QPointF zoomAboutMouse(const QGraphicsView *view, const QWheelEvent *event, ScaleBy scaleBy)
{
    const QPointF mouse = event->position();
    const QPointF centre(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
    const QPointF a = view->viewportTransform().inverted().map(mouse);
    const QPointF c = view->viewportTransform().inverted().map(centre);
    scaleBy(event->angleDelta().y() > 0 ? kZoomStep : kZoomOutStep);
    const QPointF b = view->viewportTransform().inverted().map(mouse);
    return c + (a - b);
}

} // namespace WheelZoom
