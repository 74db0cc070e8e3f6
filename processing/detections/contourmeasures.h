#pragma once

#include "pixelorglobal.h"

#include <QList>
#include <QPointF>

// Measures of a polygon given as points. Every measure is made on the pixel grid: each
// coordinate is truncated toward zero to a 32-bit integer (after multiplying by the scale when
// the scale is not 1). An empty list measures 0 and simplifies to nothing.

// Appends the Douglas-Peucker reduction of the polygon to result (not emptied first). The scale
// is not read: the reduction is always made on the unscaled grid.
PIXELOR_EXPORT void toApproximatePoly(QList<QPointF> points, QList<QPointF>& result, double epsilon,
                                      bool closed, double scale);
// Area in square pixels of the scaled grid, never negative.
PIXELOR_EXPORT double toArea(QList<QPointF> points, double scale);
// Length of the polyline, the last point joined to the first when closed, in double precision.
PIXELOR_EXPORT double toArcLength(QList<QPointF> points, bool closed, double scale);
