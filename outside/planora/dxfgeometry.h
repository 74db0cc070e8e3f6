#pragma once

#include <QPointF>

#include <vector>

class QPainterPath;

// Geometry shared by the reader and the drawing field. A conic is c + u cos t + v sin t for
// t0 <= t <= t1 (radians): circles, arcs, ellipses and bulge segments alike.
namespace dxfgeometry {

struct conic {
    QPointF c, u, v;
    double t0 = 0, t1 = 0;
    QPointF at(double t) const;
};

struct box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;
    void add(QPointF p);
    void add(const conic &k); // exact extremes, not an approximation by curves
};

// The arc that a polyline segment with `bulge` (tan of a quarter of the included angle,
// positive counter-clockwise) draws from a to b.
conic bulgeArc(QPointF a, QPointF b, double bulge);

// Appends the conic to the path as cubic Beziers (a quarter turn at most each), with a lineTo
// to its start unless `move` asks for a moveTo.
void addConic(QPainterPath &path, const conic &k, bool move);

// Points along a NURBS curve; a clamped uniform knot vector stands in for a missing or
// inconsistent one, unit weights for missing ones.
std::vector<QPointF> evaluateSpline(int degree, const std::vector<QPointF> &controls,
                                    std::vector<double> knots, std::vector<double> weights);

} // namespace dxfgeometry
