#pragma once

#include <QImage>
#include <QMutex>
#include <QRect>

class QPainter;

// The surface a drawing field draws on: a size, a scale and an offset, and the painter lent to
// it for one paint. It holds no pixels; callers paint through their own painter.
class drawingImage
{
public:
    drawingImage(int w, int h, int offsetX, int offsetY, double scale, QImage::Format format);
    // A resized surface that keeps the old one's scale, offset and painter.
    drawingImage(int w, int h, drawingImage *old, QImage::Format format);
    drawingImage(const drawingImage &) = delete;
    drawingImage &operator=(const drawingImage &) = delete;

    QRect rect() const { return QRect(0, 0, m_width, m_height); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QImage::Format format() const { return m_format; }

    // Device pixels per drawing unit, and where drawing origin (0, 0) lands; y grows upwards.
    void setScale(double scale, int offsetX, int offsetY);
    double scale() const { return m_scale; }
    int offsetX() const { return m_offsetX; }
    int offsetY() const { return m_offsetY; }

    void setPainter(QPainter *painter) { m_painter = painter; }
    void resetPainter() { m_painter = nullptr; }
    QPainter *painter() const { return m_painter; }
    QMutex &mutex() { return m_mutex; }

private:
    int m_width = 0;
    int m_height = 0;
    QImage::Format m_format = QImage::Format_ARGB32;
    double m_scale = 1.0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    QPainter *m_painter = nullptr;
    QMutex m_mutex;
};
