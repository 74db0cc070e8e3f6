#pragma once

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QtGlobal>

// Points and lines: distances, intersections, rays, axes and the outlines of thick lines and arcs.
// Conventions of the whole family in geometry.h.
namespace geo {

// Points and lines
QPointF rotatedPoint(QPointF p, QPointF c, double deg);
double SideLength(double x1, double y1, double x2, double y2);
bool isPointOnLine(QPointF p, QPointF a, QPointF b);
double distance(QPointF a, QPointF b, QPointF p);
bool parallel(QPointF a, QPointF b, QPointF c, QPointF d);
bool nearlyParallel(QPointF a, QPointF b, QPointF c, QPointF d);
QPointF symmetric(QPointF p, QPointF a, QPointF b);
QPointF GetCenter(QPointF a, QPointF b);
QPointF GetBeyond(QPointF a, QPointF b, QPointF c);
QPointF round(QPointF p, int n);

// Intersections of lines and rectangles
bool lineIntersection(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                      double *x, double *y);
bool lineSegmentIntersection(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                             double dy, double *x, double *y);
qint32 CalculIntersectionDroites(QPointF a, QPointF b, QPointF c, QPointF d, QPointF &out, qint32 W, qint32 H);
bool CalculProjectionPoint(QPointF p, QPointF a, QPointF b, QPointF &f);
bool circleLineIntersectPoint(double r, QPointF a, QPointF b, QPointF c, QPointF &out);
int rectangleLineIntersectPoint(QRectF r, QPointF p, QPointF &out);
bool roundedRectLineIntersectionPoint(double rad, QRectF r, QPointF p, QPointF &out);

// Outlines of thick lines and arcs
QPolygonF lineToPolygon(const QLineF &l, const double &w);
QPolygonF lineToPolygon(const QPointF &p1, const QPointF &p2, const double &w1, const double &w2);
QPolygonF arcToPolygon(const QLineF &l, double span, double w);

// Lines, rays and axes
QPointF LineIntersectRect(const QRectF &r, const QLineF &line);
QLineF BuildLine(const QPointF &p, const double &length, const double &angle);
QPointF BuildRay(const QPointF &p, const double &angle, const QRectF &r);
QLineF BuildAxis(const QPointF &p, const double &angle, const QRectF &r);
QLineF BuildAxis(const QPointF &p1, const QPointF &p2, const QRectF &r);
void QLineFNormalVectors(QLineF line, QLineF &na, QLineF &nb, int length);

} // namespace geo
