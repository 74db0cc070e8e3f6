#pragma once

#include "pixelorglobal.h"

#include <QImage>
#include <QList>
#include <QPointF>

// Walks the 8-connected pixel line from `from` to `to` (clipped to the image) and reports where
// a pixel leaves the band of +/- tolerance around its predecessor. The plain variants compare
// green bytes, the TR variants an edge mask of the image (0 on strong edges, 255 elsewhere).
// Images are read as 32-bit pixels; other formats are converted to RGB32 first.

// First stop only; `stop` is written only when the result is true.
PIXELOR_EXPORT bool ColorStopPoint(QImage& image, QPointF& stop, QPointF from, QPointF to,
                                   int tolerance);
PIXELOR_EXPORT bool ColorStopPointTR(QImage& image, QPointF& stop, QPointF from, QPointF to,
                                     int tolerance);

// Every stop at least minGap pixels after the last one kept, appended to `stops`;
// true when at least one was appended.
PIXELOR_EXPORT bool ColorStopPoints(QImage& image, QList<QPointF>& stops, QPointF from,
                                    QPointF to, int tolerance, int minGap);
PIXELOR_EXPORT bool ColorStopPointsTR(QImage& image, QList<QPointF>& stops, QPointF from,
                                      QPointF to, int tolerance, int minGap);
