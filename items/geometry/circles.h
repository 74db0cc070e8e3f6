#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QVector>
#include <QtGlobal>

// Circles, ellipses and arcs: centres, tangents, intersections, point lists and fits.
// Conventions of the whole family in geometry.h.
namespace geo {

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

// Circles, arcs and fits
QPointF arc_getPointAtAngle(double angle, double r, QPointF c);
QPointF arc_getStartPoint(double angle, double r, QPointF c);
QPointF arc_getEndPoint(double angle, double r, QPointF c);
// The circle through three points: false, with every output untouched, when they lie on one line
// (within rounding) or coincide. Any other triangle has its circle, whatever its sides' directions.
bool compute_circle(QPointF *p1, QPointF *p2, QPointF *p3, double *cx, double *cy, double *r);
int in_circle(QPointF *p1, QPointF *p2, QPointF *p3, QPointF *p4, bool exact);
bool CalculCercle3Pts(const QPointF &a, const QPointF &b, const QPointF &c, QPointF &centre, double &r);
// False, with every output untouched, when the three points lie on one line.
bool ArcFrom3Points(QPointF p1, QPointF p2, QPointF p3, QRectF &rect, QPointF &centre, double &radius,
                    double &start, double &span);
// 0 no crossing, 1 or 2 a tangent point inside or outside 0..w x 0..h, 3 or 4 two crossings both
// inside or not; -1 when p1 = p2. Unused outputs hold (0, 0), which is also a genuine crossing.
qint32 CalculIntersectionDroiteCercle(QPointF p1, QPointF p2, QPointF c, double r, QPointF &i1, QPointF &i2,
                                      qint32 w, qint32 h);
bool circle_circle_tangents(double x1, double y1, double r1, double x2, double y2, double r2,
                            QList<QPointF> &out);
QVector<QPointF> GetPoints(QPointF centre, QPointF start, double span, int n, bool reverse);
void spirale(QList<QPointF> &out, QPointF centre, QPointF start, QPointF end, double step);
QList<QPointF> addArc(QPointF centre, QPointF start, QPointF end);
QList<QPointF> addSector(QPointF centre, QPointF start, QPointF end);
QList<QPointF> addCircle(QPoint c, int r);
void circle2polygon(int count, QList<QPointF> &out, QPointF centre, double radius);
// False, with both outputs untouched, for fewer than three points or a cloud that is a line: one
// whose spread across its main axis is negligible beside its spread along it.
bool CalculerCercleNPts(QList<QPointF> pts, QPointF &centre, double &r);
bool CalculerDroiteNPts(QList<QPointF> pts, QPointF &p1, QPointF &p2, qint32 xEnd);

} // namespace geo
