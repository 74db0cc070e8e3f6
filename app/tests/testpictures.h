#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QSize>

// Pictures the tests put under the scene: a ground, plain or a gradient, and dark discs on it.

// A disc by its centre and radius.
struct Disc
{
    QPointF centre;
    double radius = 0;
};

// A picture filled with a linear gradient from one colour at `from` to another at `to`.
inline QImage gradientPicture(QSize size, QPointF from, QPointF to, const QColor& first, const QColor& last)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient ramp(from, to);
    ramp.setColorAt(0, first);
    ramp.setColorAt(1, last);
    p.fillRect(image.rect(), ramp);
    return image;
}

// Discs of one colour, without an outline, painted on the picture.
inline void paintDiscs(QImage& image, const QColor& colour, const QList<Disc>& discs)
{
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const Disc& disc : discs)
        p.drawEllipse(disc.centre, disc.radius, disc.radius);
}
