/*
 * Declares a view that keeps two scene points: the centre it returns to after a resize, and the
 * last point it was sent to follow. The attach mode, the video flag and the lock only decide about
 * following; zooming does not depend on them.
 */
#pragma once

#include <QGraphicsView>
#include <QPointF>
#include <QRectF>

// The second view's graphics view: its own zoom, written into the scene as the second-view scale
// that item labels read, and following the main view's clicks and, in Click&Move, its moves.
class customgraphicsview : public QGraphicsView
{
    Q_OBJECT

public:
    // The order matters: the view compares modes with >, so each one includes what the one before
    // it follows, and the numbers double as combo box indexes.
    enum AttachMode { AttachNone = 0, AttachClick = 1, AttachClickAndMove = 2 };

    explicit customgraphicsview(QWidget* parent = nullptr);

    void setAttachMode(int mode) { m_attachMode = mode; }
    int getAttachMode() const { return m_attachMode; }
    void setCenter(QPointF position);
    QPointF getCenter() const { return m_centerPoint; }
    QPointF getFollowPoint() const { return m_followPoint; }

    bool isVideoRunning() const { return m_videoRunning; }
    void setVideoRunning(bool running) { m_videoRunning = running; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

    // The vertical factor stands for both, since the view scales x and y by the same amount.
    double currentScale() const { return transform().m22(); }

public slots:
    void setScrollBars();
    void resetScale();
    void fitScale();
    void zoomPlus();
    void zoomMinus();
    void zoom(double factor);
    // The multiplier is ignored: rect becomes the scene rectangle as it is and is returned.
    QRectF updateSceneRect(QRectF rect, double multiplier = 1.0);
    void MouseClick(QPointF pos);
    void MouseMove(QPointF pos);

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void scaleBy(double factor);
    void publishScale();

    QPointF m_centerPoint;
    QPointF m_followPoint;
    int m_attachMode = AttachClick;
    bool m_videoRunning = false;
    bool m_locked = false;
};
