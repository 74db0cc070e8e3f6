/*
 * Moves, scales, flips and turns point lists in place, and measures their bounds. The simple
 * transforms compute each point directly; pointlist_resizeXY and pointlist_rotate build a qtrans
 * and pass it through pointlist_map. An empty list is left as it is.
 */
#include "pointlisttransforms.h"

#include <algorithm>

void pointlist_flip(QList<QPointF>& points, double h)
{
    for (QPointF& p : points)
        p = QPointF(p.x(), h - p.y());
}

void pointlist_resize(QList<QPointF>& points, double k)
{
    for (QPointF& p : points)
        p = QPointF(k * p.x(), k * p.y());
}

void pointlist_resize_offsetOUT(QList<QPointF>& points, double k, double dx, double dy)
{
    for (QPointF& p : points)
        p = QPointF((p.x() + dx) * k, (p.y() + dy) * k);
}

// Undoes pointlist_resize_offsetOUT when given 1/k and offsets times k: with k 2 and dx 3, x 1
// becomes 8, and (8 - 6) * 0.5 is 1 again.
void pointlist_resize_offsetIN(QList<QPointF>& points, double k, double dx, double dy)
{
    for (QPointF& p : points)
        p = QPointF((p.x() - dx) * k, (p.y() - dy) * k);
}

void pointlist_map(QList<QPointF>& points, qtrans t)
{
    const QTransform& m = t.matrix();
    for (QPointF& p : points)
        p = QPointF(m.m11() * p.x() + m.m21() * p.y() + m.dx(), m.m12() * p.x() + m.m22() * p.y() + m.dy());
}

void pointlist_resizeXY(QList<QPointF>& points, double sx, double sy)
{
    qtrans t;
    t.scale(sx, sy);
    pointlist_map(points, t);
}

void pointlist_rotate(QList<QPointF>& points, double a, bool mirror)
{
    // The step added last acts on the points first, so the mirror is set before the turn; swapped,
    // mirrored points would turn the other way.
    qtrans t;
    if (mirror)
        t.toggleMirror_x();
    t.rotate(a);
    pointlist_map(points, t);
}

QRectF pointlist_toRectF(QList<QList<QPointF>> lists)
{
    // The extremes start at the first point there is: an inner list may be empty, the first too.
    bool found = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const QList<QPointF>& list : std::as_const(lists)) {
        for (const QPointF& p : list) {
            if (!found) {
                minX = maxX = p.x();
                minY = maxY = p.y();
                found = true;
                continue;
            }
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}
