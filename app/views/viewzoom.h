#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWheelEvent>

// The zoom that the main view and the second view share. Each step returns the scene point the
// view centres on afterwards, which the view keeps as its centre.
namespace ViewZoom {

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

// The whole scene rectangle in the view, its proportions kept; the view has a scene.
inline QPointF fitWholeScene(QGraphicsView *view)
{
    const QRectF r = view->scene()->sceneRect();
    view->fitInView(r, Qt::KeepAspectRatio);
    view->centerOn(r.center());
    return r.center();
}

// Scale 1 over the middle of the scene rectangle; the view has a scene.
inline QPointF resetToOne(QGraphicsView *view)
{
    view->setTransform(QTransform());
    const QPointF centre = view->scene()->sceneRect().center();
    view->centerOn(centre);
    return centre;
}

// The scene point at the middle of the viewport.
inline QPointF viewportCentre(const QGraphicsView *view)
{
    const QRect r = view->viewport()->rect();
    return view->mapToScene(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2));
}

} // namespace ViewZoom
