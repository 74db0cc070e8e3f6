#pragma once

#include "pixelorglobal.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

// What the image library's comparisons of a library picture with the scene's picture share, free
// of the scene: the pictures made readable for the analyses and the analyses' results read back.
namespace picturecomparison {

// The comparison analyses read 8, 24 or 32-bit pixels; Qt loads grey PNGs as Grayscale8 and
// 16-bit ones as RGBA64.
PIXELOR_EXPORT QImage comparable(const QImage &image);

// The outline of object i of an object list and its point list, or empty past the data.
PIXELOR_EXPORT QList<QPointF> objectPoints(const QList<QPointF> &objects, const QList<QPointF> &points,
                                          qsizetype i);

// The areas "AREA<i>" of the values, one per object (0 where missing).
PIXELOR_EXPORT QList<double> areas(const QList<QPointF> &objects, const QMap<QString, double> &values);

} // namespace picturecomparison
