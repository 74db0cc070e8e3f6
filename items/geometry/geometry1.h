#pragma once

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QtGlobal>

// Plane geometry on scene coordinates (y grows downwards). Angles are degrees where QLineF is
// involved and radians otherwise, unless stated. Widths written as qint32 are 32-bit on purpose:
// stored values and callers expect that width.
namespace geo {

// Numbers
void computeScale(double &s, QRectF r1, QRectF r2);
double Vickers1(double F, double d);
double Vickers2(double F, double d);
double roundDecimals(const double &x, int n);
bool isNaN(double x);
bool isInf(double x);
bool IsNumber(float x);
double vRelativeEuclideanDistance(const double &a, const double &b);

// Angles
double correctAngle(double x);
double oppositeAngle(double x);
double medianAngle(const QRectF &r);
double angle(QPointF a, QPointF b);
double AngleVecteur(const QPointF &a, const QPointF &b);
QPointF constraint_angle(const QPointF &a, const QPointF &b);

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

// Rectangles
QRectF lineToInnerRect(const QLineF &l, const double &d);
QRectF rotatedRect(const QRectF &r, int deg);
QRectF GetBoundingRect(QRectF r, double deg);
bool IsContained(QRectF outer, QRectF inner, double deg, double &dx, double &dy);
QRectF rectGenerate(QPointF a, QPointF b);

// Random numbers and hashes
double vRandom(double a, double b);
int vRandom(int a, int b);
quint32 vHash(const double &x);
quint32 vHash(const QPointF &p);
quint32 vHash(const QPoint &p);

// Polygons
int polyCentroid(const double *x, const double *y, int n, double *cx, double *cy, double *area);
double PolygonArea(const double *x, const double *y, int n);
double PolygonArea(const QPointF *p, int n);
bool isConvex(const QPolygonF &poly);
void flipPoly(QPolygonF &poly, double h);

// Ellipses
// Perimeter of the ellipse with semi-axes a and b (either order), exact to rounding: the complete
// elliptic integral of the second kind by the arithmetic-geometric mean. Negative or non-finite
// semi-axes give NaN.
double ellipsePerimeter(double a, double b);

// Circles and tangents
QPointF circleCenter(QPointF a, QPointF b, QPointF c);
bool point_circle_tangent(QPointF c, double r, QPointF p, QPointF &t1, QPointF &t2);
bool circle_circle_intersection(double x0, double y0, double r0, double x1, double y1, double r1,
                                double *xi, double *yi, double *xi2, double *yi2);
// 0 no common point, 1 or 2 circles touching inside or outside 0..W x 0..H, 3 or 4 two crossings
// both inside or not. Unused outputs hold (0, 0), which is also a genuine crossing.
qint32 CalculIntersectionCercles(QPointF c1, double r1, QPointF c2, double r2, QPointF &p1, QPointF &p2,
                                 qint32 W, qint32 H);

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

} // namespace geo
