#pragma once

#include <QLineF>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Lines, arrow heads, rectangles, point lists, circles, arcs and least-squares fits.
// Same conventions as geometry1.h; qint32 stands for the 32-bit integers stored files and callers use.
namespace geo {

// Angles and arrow heads
double GetAngle(double a, double b);
QPolygon computeTail(QPointF p1, QPointF p2, QPointF p3);
QPolygon computeHead(QPointF p1, QPointF p2, QPointF p3);
void createArrowPoints(const QPointF &tip, double angle, double length, QPointF &left, QPointF &right);

// Lines, rays and axes
QPointF LineIntersectRect(const QRectF &r, const QLineF &line);
QLineF BuildLine(const QPointF &p, const double &length, const double &angle);
QPointF BuildRay(const QPointF &p, const double &angle, const QRectF &r);
QLineF BuildAxis(const QPointF &p, const double &angle, const QRectF &r);
QLineF BuildAxis(const QPointF &p1, const QPointF &p2, const QRectF &r);
void QLineFNormalVectors(QLineF line, QLineF &na, QLineF &nb, int length);

// Rectangles, sizes and constrained points
double KeepProportions(qint32 w, qint32 h, qint32 &pw, qint32 &ph);
QRect LimitDragRect(const QRect *r, const QRect *b);
void PositionRectInRect(QRect *outer, QRect *inner, double fx, double fy);
QPoint FixGridPoint(QPoint &p, qint32 grid, qint32 ox, qint32 oy);
QRect ConstrainedRect(QRect *r, QPoint a, QPoint b);
QPointF constraint_square(const QPointF &p0, const QPointF &p1);
QPointF pointConstrainedInRect(QPointF p, QRectF r);
QPoint pointConstrainedInRect(QPoint p, QRect r);
double distanceBetweenPointandRect(const QRectF &r, const QPointF &p);
double scaleToFit(double aw, double ah, double cw, double ch, double rotation);
double GetBestReduceRect(QRect *src, QRect *b, QRect *out);
double getWidthByHeight(double a, double b, double c);
double getHeightByWidth(double a, double b, double c);

// Point lists and polygons
QVector<QPointF> GetReversePoints(const QVector<QPointF> &v);
int GetLengthContour(const QVector<QPointF> &a, const QVector<QPointF> &b);
QPolygonF MakePointsUnique(const QPolygonF &poly);
int polyCentroid2(QList<QPointF> pts, double *cx, double *cy, double *area);
qint64 Square(const QPolygonF &poly);
double PointListArea(QList<QPointF> pts, double scale);
QRectF PolygonToRectF(QList<QPolygonF> polys);
double distance_hausdorff(const QList<QPointF> &A, const QList<QPointF> &B);

// Text
QString Double2Str(double x);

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
