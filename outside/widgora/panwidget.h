#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

// A pop-up showing a picture as a thumbnail with the visible region drawn over it.
// Dragging the region reports its new place in picture pixels; the caller scrolls.
class PanWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PanWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Popup);

    // The picture is scaled to fit width x height, keeping its aspect ratio; the widget
    // takes the thumbnail's size. A null picture leaves an empty box of that size.
    void setImage(const QImage* image, int width, int height);
    // Visible region in picture pixels.
    void setRegionSelection(const QRect& region);
    QRect regionSelection() const { return m_region; }

    // Takes the keyboard focus and lets a button already held (the one that opened the
    // pop-up) drag the region from the first move, without a press inside the pop-up.
    void setMouseFocus();
    // Shows the pop-up with its top-left corner at globalPos, kept on the screen.
    void popup(const QPoint& globalPos);

    QSize imageSize() const { return m_imageSize; }
    // Where the thumbnail lies in widget coordinates; empty without a picture.
    QRect thumbnailRect() const;

signals:
    // Region moved to its new top-left corner (size unchanged); released is true once
    // the operator lets the mouse button go.
    void signalSelectionMoved(const QRect& region, bool released);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool hasPicture() const { return !m_thumbnail.isNull(); }
    QPointF toImage(const QPointF& widgetPos) const;
    QRectF toWidget(const QRect& imageRect) const;
    QPoint clampedTopLeft(const QPoint& topLeft) const;
    void beginDrag(const QPointF& widgetPos);
    bool moveTo(const QPoint& topLeft);

    QImage m_thumbnail;
    QSize m_imageSize;
    QSize m_box;
    QRect m_region;
    bool m_dragging = false;
    bool m_followHeldButton = false;
    QPointF m_dragStart;       // picture pixels
    QPoint m_regionAtDragStart;
};
