#pragma once

#include "splines/qtrans.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// Transforms of a point list, in place, point by point in list order.

// (x, h - y)
void pointlist_flip(QList<QPointF>& points, double h);
// (k x, k y)
void pointlist_resize(QList<QPointF>& points, double k);
// ((x + dx) k, (y + dy) k)
void pointlist_resize_offsetOUT(QList<QPointF>& points, double k, double dx, double dy);
// ((x - dx) k, (y - dy) k)
void pointlist_resize_offsetIN(QList<QPointF>& points, double k, double dx, double dy);
// Through the transform's matrix only; its kept scale, angle and mirror flag play no part.
void pointlist_map(QList<QPointF>& points, qtrans t);
// (sx x, sy y)
void pointlist_resizeXY(QList<QPointF>& points, double sx, double sy);
// Turned by a degrees about the origin, then y negated when mirror is set.
void pointlist_rotate(QList<QPointF>& points, double a, bool mirror);

// The smallest axis-parallel rectangle holding every point of every list; (0, 0, 0, 0) when there
// is no point at all.
QRectF pointlist_toRectF(QList<QList<QPointF>> lists);
