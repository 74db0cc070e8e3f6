/*
 * Measures directions between points, snaps them to eighths of a turn and builds arrow heads.
 * Units differ: correctAngle, GetAngle and the arrow code work in radians, while the other angle
 * functions give degrees. For computeHead and computeTail, arrowTheta turns a vector into a
 * rotation and arrowPolygon places the triangle at p3. No state is kept between calls.
 */
#include "angles.h"
#include "geometrysupport.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace geo {

namespace {

QPolygon arrowPolygon(QPointF p3, double theta)
{
    // Half the opening, 18 degrees. Theta runs from the tip back to the barbs: with p3 at (0, 0)
    // and theta 0 they round to (3, -10) and (-3, -10).
    const double a = 0.3141592653589793;
    QPolygon poly;
    poly << p3.toPoint()
         << (p3 + QPointF(10 * std::sin(theta + a), -10 * std::cos(theta + a))).toPoint()
         << (p3 + QPointF(10 * std::sin(theta - a), -10 * std::cos(theta - a))).toPoint();
    return poly;
}

// atan of dx / dy, where two equal points (0 / 0) give a direction of 0 instead of NaN.
double arrowAtan(double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan(dx / dy);
}

// The direction of an arrow head pointing along (dx, dy).
double arrowTheta(double dx, double dy)
{
    double theta = kPi - arrowAtan(dx, dy);
    // atan cannot tell opposite vectors apart, so this half gets another half turn: (0, 10) gives
    // 2 pi, (0, -10) gives pi.
    if (dy >= 0)
        theta += kPi;
    return theta;
}

} // namespace

// ---------------------------------------------------------------- angles

double correctAngle(double x)
{
    // Infinity would keep the loops below running forever. Finite input ends in 0 to 2 pi, both
    // ends included.
    if (!finite(x))
        return std::nan("");
    // Far outside one turn, reduce first so the loops below stay short.
    if (std::fabs(x) > 64 * kTwoPi)
        x = std::fmod(x, kTwoPi);
    while (x > kTwoPi)
        x -= kTwoPi;
    while (x < 0)
        x += kTwoPi;
    return x;
}

double oppositeAngle(double x)
{
    return x > 180 ? x - 180 : x + 180;
}

double medianAngle(const QRectF &r)
{
    return std::atan(r.height() / r.width()) * -180 / kPi;
}

double angle(QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // No slope exists here; equal points fall into the -90 case. Other results lie above -180 and
    // up to 180: (-1, 1) gives -45 - 180 = -225, then 135.
    if (dx == 0)
        return dy > 0 ? 90 : -90;
    double t = std::atan(dy / dx) * 0.5 / kPi * 360;
    if (dx < 0)
        t -= 180;
    if (t < -180)
        t += 360;
    if (t <= -180)
        t += 360;
    if (t > 180)
        t -= 360;
    return t;
}

double AngleVecteur(const QPointF &a, const QPointF &b)
{
    // Equal points give 90 here, where angle() gives -90. Results run from 0 to 360, so the vector
    // (1, -1) gives 315.
    if (a.x() == b.x())
        return a.y() > b.y() ? 270 : 90;
    if (a.y() == b.y())
        return a.x() > b.x() ? 180 : 0;
    const double e = std::atan((b.y() - a.y()) / (b.x() - a.x())) * 57.29577951308232;
    if (b.x() > a.x())
        return b.y() > a.y() ? e : e + 360;
    return e + 180;
}

QPointF constraint_angle(const QPointF &a, const QPointF &b)
{
    const double r = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double q = std::atan2(b.y() - a.y(), b.x() - a.x()) / 0.7853981633974483;
    double k;
    if (q >= 0) {
        k = std::trunc(q + 0.5);
    } else {
        // trunc rounds towards zero, so a negative q is first measured from a lower whole number:
        // -1.6 gives t = -2, then k = -2. The distance r from a is kept.
        const double t = std::trunc(q - 1);
        k = t + std::trunc(q - t + 0.5);
    }
    return QPointF(a.x() + r * std::cos(k * kPi / 4), a.y() + r * std::sin(k * kPi / 4));
}

// ---------------------------------------------------------------- angles and arrow heads

double GetAngle(double a, double b)
{
    // Lacks arrowTheta's half-turn step, so (1, 1) and (-1, -1) both give 3 pi / 4.
    return kPi - std::atan(a / b);
}

QPolygon computeTail(QPointF p1, QPointF p2, QPointF p3)
{
    // The swapped difference and the added half turn cancel out, so for distinct points the head
    // points from p1 to p2.
    return arrowPolygon(p3, arrowTheta(p1.x() - p2.x(), p1.y() - p2.y()) + kPi);
}

QPolygon computeHead(QPointF p1, QPointF p2, QPointF p3)
{
    return arrowPolygon(p3, arrowTheta(p2.x() - p1.x(), p2.y() - p1.y()));
}

void createArrowPoints(const QPointF &tip, double angle, double length, QPointF &left, QPointF &right)
{
    // Dividing by the cosine makes length the depth along the axis, not the barb's own length: tip
    // (0, 0), angle 0 and length 10 put both barbs at x = -10, y about -1.67 and 1.67.
    const double a = length / std::cos(0.165);
    left = tip - a * QPointF(std::cos(angle + 0.165), std::sin(angle + 0.165));
    right = tip - a * QPointF(std::cos(angle - 0.165), std::sin(angle - 0.165));
}

} // namespace geo
