#pragma once

#include "pixelorglobal.h"

#include <QImage>
#include <QMutex>
#include <QWidget>

// Double buffer of a filter's live preview: a worker draws into the back image, flips, and hands
// the front image on. Painting shows the front image scaled by the zoom factor.
class PIXELOR_EXPORT processingRenderer : public QWidget
{
    Q_OBJECT
public:
    // The fifth argument is accepted for the callers' sake and not used.
    processingRenderer(QWidget* parent, int X, int Y, QImage::Format format, int = 0);
    ~processingRenderer() override;

    QImage* backImage() const { return m_images[m_index ? 1 : 0]; }
    QImage* frontImage() const { return m_images[m_index ? 0 : 1]; }
    // The back image becomes the front one.
    void flip() { m_index = !m_index; }
    float zoomFactor() const { return m_zoom; }

public slots:
    void setZoomFactor(float factor);
    // Keeps the images when the size is unchanged, whatever the format.
    void ResizeQImage(int X, int Y, QImage::Format format = QImage::Format_Indexed8);

signals:
    void zoomFactorChanged(float factor);

protected:
    QSize sizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QMutex m_lock;
    QImage* m_images[2] = {};
    float m_zoom = 1.0f;
    bool m_index = false;
};

// The library's 256 greys, all zero until the first renderer is made.
const QList<QRgb>& processingGreyTable();
