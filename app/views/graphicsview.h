#pragma once

#include "views/viewzoom.h"

#include <QGraphicsView>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

class PanWidget;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QToolButton;

// The view on the measurement scene: zoom in steps of 1.1, the mouse position in the status bar,
// one dropped file handed to the main window, the virtual workshop's enlarged scene rectangle and
// a pan pop-up over a thumbnail of the underlay.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr double kZoomStep = ViewZoom::kZoomStep;
    static constexpr double kZoomOutStep = ViewZoom::kZoomOutStep;
    // Size of the pan pop-up's thumbnail.
    static constexpr int kPanWidth = 220;
    static constexpr int kPanHeight = 160;

    explicit GraphicsView(QWidget* parent = nullptr);

    // The vertical scale factor of the transform.
    double currentScale() const { return transform().m22(); }

    bool scrollBarsHidden() const { return m_scrollBarsHidden; }
    void setScrollBarsHidden(bool hidden) { m_scrollBarsHidden = hidden; }
    bool workshopMode() const { return m_workshopMode; }
    void setWorkshopMode(bool on) { m_workshopMode = on; }
    PanWidget* panWidget() const { return m_panWidget; }
    QToolButton* cornerButton() const { return m_cornerButton; }

    // "X:10 Y:20.25": six significant digits, as the status bar shows it.
    static QString mousePositionText(const QPointF& pos);
    // The visible part of the underlay in image pixels, from the scroll values, the viewport's
    // largest size and the scale; quotients in single precision, truncated.
    static QRect panRegion(double scale, int hScroll, int vScroll, const QSize& viewport);

signals:
    void mouseMoved(QPointF pos);
    void viewMouseClick(QPointF pos);
    void viewMouseMoved(QPointF pos);
    void scaleChanged(qreal scale);
    // The mouse position as the status bar shows it.
    void mousePositionShown(const QString& text);
    // A document, DXF overlay or picture dropped on the view, to be opened by its suffix.
    void fileDropped(const QString& path);

protected slots:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void panning();

public slots:
    void panning(QPoint pos);
    void resetScale();
    void fitScale();
    void zoomPlus();
    void zoomMinus();
    void setScrollBars();
    void zoom(double factor);
    QRectF updateSceneRect(QRectF rect, double multiplier = 1.0);
    void PanSelectionMoved(QRect gotopos, bool released);
    void setCenter(QPointF position);
    QPointF getCenter();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void scaleBy(double factor);
    bool openPan();

    bool m_scrollBarsHidden = false;
    bool m_workshopMode = false;
    PanWidget* m_panWidget = nullptr;
    QPointF m_centerPoint;
    QToolButton* m_cornerButton = nullptr;
};
