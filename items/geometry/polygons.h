#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>
#include <QtGlobal>

// Polygons and point lists: centroids, areas, convexity and distances.
// Conventions of the whole family in geometry.h.
namespace geo {

// Polygons
int polyCentroid(const double *x, const double *y, int n, double *cx, double *cy, double *area);
double PolygonArea(const double *x, const double *y, int n);
double PolygonArea(const QPointF *p, int n);
bool isConvex(const QPolygonF &poly);
void flipPoly(QPolygonF &poly, double h);

// Point lists and polygons
QVector<QPointF> GetReversePoints(const QVector<QPointF> &v);
int GetLengthContour(const QVector<QPointF> &a, const QVector<QPointF> &b);
QPolygonF MakePointsUnique(const QPolygonF &poly);
int polyCentroid2(QList<QPointF> pts, double *cx, double *cy, double *area);
qint64 Square(const QPolygonF &poly);
double PointListArea(QList<QPointF> pts, double scale);
QRectF PolygonToRectF(QList<QPolygonF> polys);
double distance_hausdorff(const QList<QPointF> &A, const QList<QPointF> &B);

} // namespace geo
