/*
 * Plane geometry on plain coordinates: number helpers, angles, lines, rectangles, polygons,
 * circles, crossings and outlines. The crossings are layered: CalculIntersectionCercles adds a
 * count and a bounds check to circle_circle_intersection, both double-based line crossings go
 * through rotateToLine, and the rounded rectangle finds the edge hit first and then, near a
 * corner, the hit on that corner's circle. Failure is reported in two ways, so check which one
 * applies before reading an output: some functions leave outputs untouched, others clear them to
 * (0, 0) at the start. Apart from the std::rand sequence that the vRandom pair advances, no state
 * is kept between calls.
 */
#include "geometry1.h"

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

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Results of square roots and arc sines whose argument left its domain by rounding alone
// (a point computed on a circle, circles that touch) are taken at the domain's edge.
constexpr double kRoundingSlack = 1e-12;

// Relative size of a squared distance below which it is rounding noise of its own terms.
constexpr double kTouchSlack = 64 * DBL_EPSILON;

bool finite(double v)
{
    return std::isfinite(v);
}

bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// QLineF::setLength insists on finite lengths; a line that has none keeps its end point.
void setLengthSafely(QLineF &l, double len)
{
    if (std::isfinite(len) && std::isfinite(l.length()))
        l.setLength(len);
}

} // namespace

// ---------------------------------------------------------------- numbers

void computeScale(double &s, QRectF r1, QRectF r2)
{
    // Adds to the s passed in, so the caller must initialise it. Only the first differing
    // dimension counts, shrinking before growing and width before height. Width 100 to 50 adds 1 -
    // 2 = -1, and 50 to 100 adds +1, so a change and its reverse cancel.
    if (r2.width() < r1.width())
        s += 1 - r1.width() / r2.width();
    else if (r2.height() < r1.height())
        s += 1 - r1.height() / r2.height();
    else if (r2.width() > r1.width())
        s -= 1 - r2.width() / r1.width();
    else if (r2.height() > r1.height())
        s -= 1 - r2.height() / r1.height();
}

// The same formula as Vickers2 with its constants folded: 2 * sin(68 degrees) / 9.80665 is about
// 0.1891, rounded here to 0.189, so the two results differ slightly.
double Vickers1(double F, double d)
{
    return F / (d * d) * 0.189;
}

double Vickers2(double F, double d)
{
    // 68 degrees, the half angle of the indenter's faces
    return std::sin(1.1868238913561442) * (F + F) / (d * d * 9.80665);
}

// Rounds halves away from zero by keeping one extra digit, adding 5 to it and cutting it off. For
// x = 1.26 and n = 1, 126 + 5 = 131, then 13.1 is cut to 13 and gives 1.3; a negative x mirrors
// this.
double roundDecimals(const double &x, int n)
{
    const double b = std::pow(10.0, n + 1);
    const double t = x < 0 ? (b * x - 5) / 10 : (b * x + 5) / 10;
    return std::trunc(t) / std::pow(10.0, n);
}

bool isNaN(double x)
{
    return std::isnan(x);
}

// True for NaN as well as for both infinities; use isNaN to tell them apart.
bool isInf(double x)
{
    return !std::isfinite(x);
}

bool IsNumber(float x)
{
    if (std::isnan(x))
        return false;
    // Widened to double, a finite float can't reach DBL_MAX, so only the infinities fall outside
    // these bounds.
    const double v = x;
    return !(v > DBL_MAX || v < -DBL_MAX);
}

double vRelativeEuclideanDistance(const double &a, const double &b)
{
    // One zero would give 0.5 by the formula anyway; returning early also covers two zeros, which
    // would be 0 / 0. Otherwise the result runs from 0 for equal values to 0.5 for opposite signs,
    // and 1 against 3 gives 0.25.
    if (a == 0 || b == 0)
        return 0.5;
    return std::fabs(a - b) * 0.5 / (std::fabs(b) + std::fabs(a));
}

// ---------------------------------------------------------------- ellipses

double ellipsePerimeter(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b) || a < 0 || b < 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The sum below needs a >= b, so that a^2 - b^2 and the gap between the means don't start
    // negative.
    if (a < b)
        std::swap(a, b);
    // With b at 0 the geometric mean stays 0 and the two means never meet. The flat ellipse is its
    // major axis run there and back, 2a each way.
    if (b == 0)
        return 4 * a;
    // P = 2*pi * (a^2 - sum 2^(n-1) c_n^2) / AGM(a, b), c_0^2 = a^2 - b^2, c_(n+1) = (a_n - b_n)/2.
    // The means meet quadratically: six steps at b/a = 0.01.
    const double aSquared = a * a;
    double sum = (a * a - b * b) / 2;
    double weight = 0.5;
    // The relative limit is finer than the spacing of doubles, so the loop runs until the means
    // are equal or cross; the count of 64 bounds it whatever the rounding does. For a circle the
    // loop is skipped and the result is 2*pi*a.
    for (int n = 0; n < 64 && a - b > a * 1e-16; ++n) {
        const double c = (a - b) / 2;
        const double nextB = std::sqrt(a * b);
        a = (a + b) / 2;
        b = nextB;
        // Doubled before use, so the first pass weighs its term with 1, as the formula's 2^(n-1)
        // asks for n = 1.
        weight *= 2;
        sum += weight * c * c;
    }
    return kTwoPi * (aSquared - sum) / a;
}

// ---------------------------------------------------------------- angles

double correctAngle(double x)
{
    // Adding or subtracting a turn leaves an infinity unchanged, so the loops below would not end.
    if (!finite(x))
        return std::nan("");
    // Far outside one turn, reduce first so the loops below stay short.
    if (std::fabs(x) > 64 * kTwoPi)
        x = std::fmod(x, kTwoPi);
    // The result lies in 0..2*pi with both ends possible: an input of exactly 2*pi stays as it is,
    // and -pi/2 becomes 3*pi/2.
    while (x > kTwoPi)
        x -= kTwoPi;
    while (x < 0)
        x += kTwoPi;
    return x;
}

// Degrees. An input in 0..360 stays in that range: 270 gives 90, while 180 gives 360 rather than
// 0.
double oppositeAngle(double x)
{
    return x > 180 ? x - 180 : x + 180;
}

double medianAngle(const QRectF &r)
{
    // Slope of the diagonal in degrees, negated because y grows downwards: a square gives -45.
    return std::atan(r.height() / r.width()) * -180 / kPi;
}

// Direction from a to b in degrees, above -180 and up to 180, growing clockwise on screen.
// Coinciding points give -90. AngleVecteur measures the same direction on a 0 to 360 scale.
double angle(QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (dx == 0)
        return dy > 0 ? 90 : -90;
    double t = std::atan(dy / dx) * 0.5 / kPi * 360;
    // The arc tangent can't tell opposite directions apart, so a leftward vector is turned by half
    // a turn. For (-1, 1) it gives -45, then -225, and the next step brings that to 135.
    if (dx < 0)
        t -= 180;
    if (t < -180)
        t += 360;
    // A vector pointing exactly left arrives here as -180 and becomes 180, so that direction has a
    // single value.
    if (t <= -180)
        t += 360;
    if (t > 180)
        t -= 360;
    return t;
}

// Direction from a to b in degrees on a 0 to 360 scale, clockwise on screen. The axis directions
// return exact values first, which also keeps the division away from zero; coinciding points give
// 90.
double AngleVecteur(const QPointF &a, const QPointF &b)
{
    if (a.x() == b.x())
        return a.y() > b.y() ? 270 : 90;
    if (a.y() == b.y())
        return a.x() > b.x() ? 180 : 0;
    const double e = std::atan((b.y() - a.y()) / (b.x() - a.x())) * 57.29577951308232;
    // To the right of a, an upward vector has a negative arc tangent and gets a full turn: (1, -1)
    // gives -45 + 360 = 315.
    if (b.x() > a.x())
        return b.y() > a.y() ? e : e + 360;
    return e + 180;
}

// Turns b about a to the nearest multiple of 45 degrees and keeps its distance; b = (10, 1) seen
// from the origin lands at about (10.05, 0).
QPointF constraint_angle(const QPointF &a, const QPointF &b)
{
    const double r = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double q = std::atan2(b.y() - a.y(), b.x() - a.x()) / 0.7853981633974483;
    double k;
    if (q >= 0) {
        k = std::trunc(q + 0.5);
    } else {
        // Truncation goes toward zero, so a negative q is first shifted by a whole number to make
        // the remainder positive. For q = -1.7, t = -2 and trunc(0.8) = 0, so k = -2.
        const double t = std::trunc(q - 1);
        k = t + std::trunc(q - t + 0.5);
    }
    return QPointF(a.x() + r * std::cos(k * kPi / 4), a.y() + r * std::sin(k * kPi / 4));
}

// ---------------------------------------------------------------- points and lines

QPointF rotatedPoint(QPointF p, QPointF c, double deg)
{
    // The minus sign makes positive degrees turn counter-clockwise on screen: (1, 0) turned by 90
    // about the origin goes to (0, -1).
    const double t = deg * -0.017453292500000002;
    const float s = float(std::sin(t));
    const float k = float(std::cos(t));
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    // Only the offset from c is cut to single precision; c is added in double, so the error grows
    // with the distance from c, not with the position in the scene.
    const float x = float(k * dx - s * dy);
    const float y = float(k * dy + s * dx);
    return QPointF(x + c.x(), y + c.y());
}

double SideLength(double x1, double y1, double x2, double y2)
{
    const double dy = std::fabs(y1 - y2);
    const double dx = std::fabs(x1 - x2);
    return std::sqrt(dy * dy + dx * dx);
}

bool isPointOnLine(QPointF p, QPointF a, QPointF b)
{
    const double pa = std::trunc(QLineF(p, a).length());
    const double ab = std::trunc(QLineF(a, b).length());
    const double bp = std::trunc(QLineF(b, p).length());
    return pa == ab + bp;
}

// Signed offset of p from the line, measured along y at p.x and not perpendicular to the line; for
// a vertical line it is measured along x. Swapping a and b flips the sign. With a = (0, 0), b =
// (10, 10) and p = (5, 8) the result is 3, and -3 with the ends swapped.
double distance(QPointF a, QPointF b, QPointF p)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (dx != 0) {
        const double m = dy / dx;
        const double v = a.y() - a.x() * m + m * p.x() - p.y();
        return dx > 0 ? -v : v;
    }
    return dy > 0 ? a.x() - p.x() : p.x() - a.x();
}

// Exact comparison without tolerance. When both lines rise, dx / dy is compared, which lets two
// verticals match as 0 == 0; otherwise at least one line is horizontal and dy / dx is used, with a
// vertical partner refused first.
bool parallel(QPointF a, QPointF b, QPointF c, QPointF d)
{
    const double dy1 = b.y() - a.y();
    const double dx1 = b.x() - a.x();
    const double dx2 = d.x() - c.x();
    const double dy2 = d.y() - c.y();
    if (dy1 != 0 && dy2 != 0)
        return dx1 / dy1 == dx2 / dy2;
    if (dx1 == 0 || dx2 == 0)
        return false;
    return dy1 / dx1 == dy2 / dx2;
}

// Same choice of ratio as parallel, with a tolerance on the ratio itself and not on an angle: 10 /
// 100 against 10.4 / 100 differ by 0.004 and pass.
bool nearlyParallel(QPointF a, QPointF b, QPointF c, QPointF d)
{
    const double dy1 = b.y() - a.y();
    const double dx1 = b.x() - a.x();
    const double dx2 = d.x() - c.x();
    const double dy2 = d.y() - c.y();
    double v;
    if (dy1 != 0 && dy2 != 0) {
        v = dx2 / dy2 - dx1 / dy1;
    } else {
        if (dx1 == 0 || dx2 == 0)
            return false;
        v = dy2 / dx2 - dy1 / dx1;
    }
    return v >= -0.005 && v <= 0.005;
}

QPointF symmetric(QPointF p, QPointF a, QPointF b)
{
    // The two axis-parallel cases come first because the general form divides by m and needs a
    // finite m.
    if (b.x() == a.x())
        return QPointF(2 * a.x() - p.x(), p.y());
    if (b.y() == a.y())
        return QPointF(p.x(), 2 * a.y() - p.y());
    const double m = (b.y() - a.y()) / (b.x() - a.x());
    const double q = a.y() - a.x() * m;
    // e is the x of the foot of the perpendicular from p, and the result is twice the foot minus
    // p. For p = (2, 0) and the line y = x, e = 2 / 2 = 1 and the image is (0, 2).
    const double e = (p.x() / m + p.y() - q) / (1 / m + m);
    return QPointF(2 * e - p.x(), 2 * (q + e * m) - p.y());
}

QPointF GetCenter(QPointF a, QPointF b)
{
    return QPointF((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
}

// Mirrors the midpoint of a and c through b: with a = (0, 0), c = (4, 0) and b = (2, 3) the
// midpoint (2, 0) goes to (2, 6).
QPointF GetBeyond(QPointF a, QPointF b, QPointF c)
{
    const QPointF m = GetCenter(a, c);
    return m + 2 * (b - m);
}

QPointF round(QPointF p, int n)
{
    // A step of 1 or less yields the origin whatever p is, which also keeps n = 0 out of the
    // division below.
    if (n <= 1)
        return QPointF(0, 0);
    const int h = n / 2;
    // Half a step away from zero, then snapped to the multiple of n below it in magnitude.
    auto snap = [n, h](double v) {
        // For n = 5, h is 2: 7 becomes 9 and snaps to 5, 8 becomes 10 and stays 10, and -8 gives
        // -10.
        const double shifted = v > 0 ? v + h : v - h;
        return std::trunc(shifted / n) * n;
    };
    return QPointF(snap(p.x()), snap(p.y()));
}

// ---------------------------------------------------------------- rectangles

QRectF lineToInnerRect(const QLineF &l, const double &d)
{
    // d is the diagonal of the square, so a diagonal of 10 gives sides of about 7.07. Of the line
    // only the midpoint matters.
    const double s = std::sqrt(d * d * 0.5);
    const QPointF m = l.center();
    return QRectF(m.x() - s / 2, m.y() - s / 2, s, s);
}

QRectF rotatedRect(const QRectF &r, int deg)
{
    const QPointF c = r.center();
    // QTransform turns about the origin, so the centre is moved there first and put back at the
    // end.
    const QPolygonF poly = QPolygonF(r).translated(-c);
    QTransform t;
    t.rotate(deg, Qt::ZAxis);
    return t.map(poly).boundingRect().translated(c);
}

// Box around r turned by deg about its centre. It turns the other way round from rotatedRect, but
// a rectangle is symmetric about its centre, so the box is the same for deg and -deg.
QRectF GetBoundingRect(QRectF r, double deg)
{
    const double a = deg * 0.017453292519943295;
    const double co = std::cos(a);
    const double si = std::sin(a);
    const QPointF c = r.center();
    const QPointF corners[4] = {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()),
                                QPointF(r.x(), r.y() + r.height()),
                                QPointF(r.x() + r.width(), r.y() + r.height())};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double dx = corners[i].x() - c.x();
        const double dy = corners[i].y() - c.y();
        const double x = co * dx + si * dy;
        const double y = co * dy - si * dx;
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return QRectF(c.x() + minX, c.y() + minY, maxX - minX, maxY - minY);
}

bool IsContained(QRectF outer, QRectF inner, double deg, double &dx, double &dy)
{
    // inner is a copy, so from here on the turned box takes its place without touching the
    // caller's rectangle.
    inner = GetBoundingRect(inner, deg);
    dx = 0;
    dy = 0;
    if (outer.contains(inner))
        return true;
    // dx and dy are the shift that brings inner back inside, the left and top edges taking
    // precedence when both sides stick out. With outer at 0..100 and inner at 90..110, dx is -10.
    // The return value stays false even though a shift is offered.
    if (outer.left() - inner.left() > 0)
        dx = outer.left() - inner.left();
    else if (inner.right() > outer.right())
        dx = outer.right() - inner.right();
    if (outer.top() - inner.top() > 0)
        dy = outer.top() - inner.top();
    else if (inner.bottom() > outer.bottom())
        dy = outer.bottom() - inner.bottom();
    return false;
}

// Spans from a to a point one unit beside b, perpendicular to the line; the length of -1 picks the
// side opposite to Qt's normal. For a = (0, 0) and b = (10, 0) that point is (10, -1), so the
// height is -1: the rectangle isn't normalised.
QRectF rectGenerate(QPointF a, QPointF b)
{
    QLineF n = QLineF(b, a).normalVector();
    setLengthSafely(n, -1);
    const QPointF e = n.p2();
    return QRectF(a.x(), a.y(), e.x() - a.x(), e.y() - a.y());
}

// ---------------------------------------------------------------- random numbers and hashes

double vRandom(double a, double b)
{
    // The remainder runs from 0 to 32766, so both ends can be reached and the values lie on 32767
    // evenly spaced steps. The order of a and b doesn't matter.
    return (std::rand() % 32767) * std::fabs(b - a) / 32766 + std::min(a, b);
}

int vRandom(int a, int b)
{
    // Widened so that b = a - 1 and the full int range neither divide by zero nor overflow.
    const long long span = static_cast<long long>(b) - a + 1;
    if (span == 0)
        return a;
    // For a <= b both ends are included: 1 and 6 give a span of 6, remainders 0..5 and results
    // 1..6.
    return static_cast<int>(a + std::rand() % span);
}

quint32 vHash(const double &x)
{
    unsigned char bytes[sizeof(double)];
    std::memcpy(bytes, &x, sizeof bytes);
    quint32 sum = 0;
    for (unsigned char c : bytes)
        sum += c;
    quint32 lo = 0, hi = 0;
    std::memcpy(&lo, bytes, 4);
    std::memcpy(&hi, bytes + 4, 4);
    return sum + lo + hi;
}

// Only the sum of the coordinates counts, so (1, 2) and (2, 1) share a hash, and equality must
// still be tested on the points.
quint32 vHash(const QPointF &p)
{
    return vHash(p.x() + p.y());
}

quint32 vHash(const QPoint &p)
{
    // Added in 64 bits so that large coordinates don't overflow. The sum is exact as a double, so
    // a QPoint hashes like the QPointF with the same coordinates.
    return vHash(static_cast<double>(static_cast<qint64>(p.x()) + p.y()));
}

// ---------------------------------------------------------------- polygons

int polyCentroid(const double *x, const double *y, int n, double *cx, double *cy, double *area)
{
    // Returns 1 with no output written, 2 for zero area with only the area written, and 0 when all
    // three are set.
    if (n < 3)
        return 1;
    double s = 0, sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        // Pairing each vertex with the previous one includes the closing edge, so the first point
        // need not be repeated at the end. For (0, 0), (6, 0), (0, 3), s is 18, the area 9 and the
        // centroid (108 / 54, 54 / 54) = (2, 1). The area is signed by the winding; in the
        // centroid the sign cancels.
        const int j = i == 0 ? n - 1 : i - 1;
        const double h = x[j] * y[i] - x[i] * y[j];
        s += h;
        sx += (x[i] + x[j]) * h;
        sy += (y[i] + y[j]) * h;
    }
    *area = s / 2;
    if (s == 0)
        return 2;
    *cx = sx / (3 * s);
    *cy = sy / (3 * s);
    return 0;
}

// Signed by the winding, with the opposite sign to the area from polyCentroid: (0, 0), (6, 0), (0,
// 3) gives -9 here. The QPointF overload drops the sign.
double PolygonArea(const double *x, const double *y, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const int j = i == 0 ? n - 1 : i - 1;
        s += (x[j] + x[i]) * (y[j] - y[i]);
    }
    return s / 2;
}

double PolygonArea(const QPointF *p, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const int k = (i + 1) % n;
        s += p[i].x() * p[k].y() - p[i].y() * p[k].x();
    }
    return std::fabs(s / 2);
}

// Each corner must turn clockwise on screen by at most 170 degrees. angleTo measures
// counter-clockwise, so a square listed clockwise gives 270 and passes as 90. The same square
// listed the other way fails, as do a straight corner and a repeated closing point, which give 0.
bool isConvex(const QPolygonF &poly)
{
    const int n = poly.size();
    if (n < 3)
        return false;
    for (int i = 1; i <= n; ++i) {
        const int v = i % n;
        const double t = QLineF(poly[i - 1], poly[v]).angleTo(QLineF(poly[v], poly[(i + 1) % n]));
        if (360 - t > 170)
            return false;
    }
    return true;
}

void flipPoly(QPolygonF &poly, double h)
{
    if (poly.size() <= 2)
        return;
    // Mirroring y reverses the winding, which changes the answer of isConvex and the sign of the
    // signed area.
    for (QPointF &p : poly)
        p.setY(h - p.y());
}

// ---------------------------------------------------------------- circles and tangents

QPointF circleCenter(QPointF a, QPointF b, QPointF c)
{
    const double ma = (b.y() - a.y()) / (b.x() - a.x());
    const double mb = (c.y() - b.y()) / (c.x() - b.x());
    // ma is a divisor below and equal slopes mean the points are in line, so both are ruled out
    // here; mb may be 0. For (0, 0), (1, 1), (2, 0) the slopes are 1 and -1, and the centre comes
    // out as (1, 0).
    if (finite(ma) && finite(mb) && ma != 0 && mb != ma) {
        const double x = ((a.y() - c.y()) * ma * mb + (a.x() + b.x()) * mb - (c.x() + b.x()) * ma)
                         / ((mb - ma) * 2);
        const double y = (a.y() + b.y()) * 0.5 - (x - (a.x() + b.x()) * 0.5) / ma;
        if (finite(x) && finite(y))
            return QPointF(x, y);
    }
    // A vertical or horizontal chord: the slope form divides by zero, the determinant form does not.
    const double sa = a.x() * a.x() + a.y() * a.y();
    const double sb = b.x() * b.x() + b.y() * b.y();
    const double sc = c.x() * c.x() + c.y() * c.y();
    const double d = 2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    // Points in line give (0, 0), which callers can't tell from a circle centred on the origin.
    if (d == 0)
        return QPointF(0, 0);
    const double x = (sa * (b.y() - c.y()) + sb * (c.y() - a.y()) + sc * (a.y() - b.y())) / d;
    const double y = (sa * (c.x() - b.x()) + sb * (a.x() - c.x()) + sc * (b.x() - a.x())) / d;
    if (!finite(x) || !finite(y))
        return QPointF(0, 0);
    return QPointF(x, y);
}

bool point_circle_tangent(QPointF c, double r, QPointF p, QPointF &t1, QPointF &t2)
{
    const double d = std::hypot(c.x() - p.x(), c.y() - p.y());
    if (!(d > 0))
        return false;
    double ratio = r / d;
    if (!finite(ratio) || std::fabs(ratio) > 1 + kRoundingSlack)
        return false; // the point lies inside the circle: no tangent
    // A point on the circle can give a ratio just above 1, for which asin is NaN. At 1 both
    // tangent points fall together on p.
    ratio = std::clamp(ratio, -1.0, 1.0);
    const double theta = std::atan2(c.y() - p.y(), c.x() - p.x());
    const double alpha = std::asin(ratio);
    // theta points from p to the centre and alpha is half the angle between the tangents. With r =
    // 3 about the origin and p = (5, 0), sin(alpha) = 0.6 and the points are (1.8, 2.4) and (1.8,
    // -2.4).
    const QPointF a(c.x() + r * std::sin(theta - alpha), c.y() - r * std::cos(theta - alpha));
    const QPointF b(c.x() - r * std::sin(theta + alpha), c.y() + r * std::cos(theta + alpha));
    if (!finitePoint(a) || !finitePoint(b))
        return false;
    t1 = a;
    t2 = b;
    return true;
}

bool circle_circle_intersection(double x0, double y0, double r0, double x1, double y1, double r1,
                                double *xi, double *yi, double *xi2, double *yi2)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double d = std::hypot(dx, dy);
    if (d > r0 + r1 || d < std::fabs(r0 - r1))
        return false;
    // Same centre: identical circles share every point, concentric ones none.
    if (!(d > 0))
        return false;
    // a is the distance from the first centre to the common chord and h is half that chord. Radii
    // 5 and 5 with centres (0, 0) and (6, 0) give a = 3 and h = 4, so the points are (3, 4) and
    // (3, -4).
    const double a = (r0 * r0 - r1 * r1 + d * d) / (2 * d);
    // The distance tests passed, so a negative square here is rounding; a square within rounding of
    // zero either way is two circles that touch, in one point.
    double h2 = r0 * r0 - a * a;
    // Without this, the square root would blow up a rounding error of 1e-16 to 1e-8 of the radius
    // and split one touching point in two.
    if (std::fabs(h2) <= kTouchSlack * r0 * r0)
        h2 = 0;
    const double h = std::sqrt(std::max(0.0, h2));
    const double mx = x0 + a * dx / d;
    const double my = y0 + a * dy / d;
    const double rx = h * dy / d;
    const double ry = h * dx / d;
    const double ox = mx - rx, oy = my + ry, ox2 = mx + rx, oy2 = my - ry;
    // All four values are checked before the first is stored, so a failure leaves the caller's
    // variables as they were.
    if (!finite(ox) || !finite(oy) || !finite(ox2) || !finite(oy2))
        return false;
    *xi = ox;
    *yi = oy;
    *xi2 = ox2;
    *yi2 = oy2;
    return true;
}

namespace {

bool inRange(const QPointF &p, qint32 W, qint32 H)
{
    return !(p.x() < 0 || p.y() < 0 || p.x() > W || p.y() > H);
}

} // namespace

qint32 CalculIntersectionCercles(QPointF c1, double r1, QPointF c2, double r2, QPointF &p1, QPointF &p2,
                                 qint32 W, qint32 H)
{
    p1 = QPointF(0, 0);
    p2 = QPointF(0, 0);
    const double d = std::hypot(c2.x() - c1.x(), c2.y() - c1.y());
    if (d > r1 + r2 || d < std::fabs(r1 - r2))
        return 0;
    double x1, y1, x2, y2;
    if (!circle_circle_intersection(c1.x(), c1.y(), r1, c2.x(), c2.y(), r2, &x1, &y1, &x2, &y2))
        return 0;
    // The code tells how many points there are, never their coordinates: a crossing may well lie
    // at (0, 0). Circles that touch give one point, and p2 stays (0, 0).
    p1 = QPointF(x1, y1);
    // Exact comparison is enough: for touching circles h is set to exactly 0, so both points come
    // from the same sums.
    if (x1 == x2 && y1 == y2)
        return inRange(p1, W, H) ? 1 : 2;
    p2 = QPointF(x2, y2);
    return inRange(p1, W, H) && inRange(p2, W, H) ? 3 : 4;
}

// ---------------------------------------------------------------- intersections of lines

namespace {

// co and si are the cosine and sine of the direction a-b, kept so that a position along the line
// can be turned back into scene coordinates.
struct Rotated
{
    double co, si, length;
    QPointF c, d;
};

// c and d in the frame where a is the origin and a-b runs along +x.
Rotated rotateToLine(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    Rotated r;
    // The length is a divisor, so a and b must differ; both callers refuse equal points
    // beforehand.
    r.length = std::hypot(bx - ax, by - ay);
    r.co = (bx - ax) / r.length;
    r.si = (by - ay) / r.length;
    auto turn = [&](double px, double py) {
        const double tx = px - ax, ty = py - ay;
        return QPointF(r.co * tx + r.si * ty, r.co * ty - r.si * tx);
    };
    r.c = turn(cx, cy);
    r.d = turn(dx, dy);
    return r;
}

// Parallel within rounding: the second line's rise across the first is a vanishing part of its length.
bool nearlyFlat(const Rotated &r)
{
    const double rise = std::fabs(r.d.y() - r.c.y());
    const double len = std::hypot(r.d.x() - r.c.x(), r.d.y() - r.c.y());
    // Negated so that a NaN or a zero-length second line also counts as flat.
    return !(rise > kRoundingSlack * len);
}

} // namespace

bool lineIntersection(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                      double *x, double *y)
{
    if ((ax == bx && ay == by) || (cx == dx && cy == dy))
        return false;
    const Rotated r = rotateToLine(ax, ay, bx, by, cx, cy, dx, dy);
    if (r.c.y() == r.d.y() || nearlyFlat(r))
        return false;
    // s is where c-d crosses the x axis of the turned frame, that is, the distance from a along
    // a-b. With a = (0, 0), b = (10, 0), c = (2, -1) and d = (4, 1), s = 4 - 2 * 1 / 2 = 3. Both
    // lines are endless here, so s may be negative or beyond b.
    const double s = r.d.x() + (r.c.x() - r.d.x()) * r.d.y() / (r.d.y() - r.c.y());
    const double ox = ax + s * r.co;
    const double oy = ay + s * r.si;
    if (!finite(ox) || !finite(oy))
        return false;
    *x = ox;
    *y = oy;
    return true;
}

bool lineSegmentIntersection(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                             double dy, double *x, double *y)
{
    if ((ax == bx && ay == by) || (cx == dx && cy == dy))
        return false;
    // Segments that share an end point, such as neighbours in an outline, don't count as crossing.
    if ((ax == cx && ay == cy) || (bx == cx && by == cy))
        return false;
    if ((ax == dx && ay == dy) || (bx == dx && by == dy))
        return false;
    const Rotated r = rotateToLine(ax, ay, bx, by, cx, cy, dx, dy);
    // An end exactly on the line counts with the positive side. A polyline that crosses a-b at one
    // of its own vertices is therefore counted once, not twice.
    if ((r.c.y() < 0 && r.d.y() < 0) || (r.c.y() >= 0 && r.d.y() >= 0))
        return false;
    if (nearlyFlat(r))
        return false;
    const double s = r.d.x() + (r.c.x() - r.d.x()) * r.d.y() / (r.d.y() - r.c.y());
    if (s < 0 || s > r.length)
        return false;
    const double ox = ax + s * r.co;
    const double oy = ay + s * r.si;
    if (!finite(ox) || !finite(oy))
        return false;
    *x = ox;
    *y = oy;
    return true;
}

// Returns -1 for a line of one point or the same pair given twice, 0 for no crossing, 1 for a
// crossing inside 0..W x 0..H with the edges included, and 2 for one outside. out stays (0, 0) for
// -1 and 0.
qint32 CalculIntersectionDroites(QPointF a, QPointF b, QPointF c, QPointF d, QPointF &out, qint32 W, qint32 H)
{
    out = QPointF(0, 0);
    if (a == b || c == d || (a == c && b == d))
        return -1;
    const bool v1 = a.x() == b.x();
    const bool v2 = c.x() == d.x();
    if (v1 && v2)
        return 0;
    // Parallel within rounding: slopes of parallel lines taken through different points can
    // differ in their last bit and would put the crossing at an absurd distance.
    {
        const double dx1 = b.x() - a.x(), dy1 = b.y() - a.y();
        const double dx2 = d.x() - c.x(), dy2 = d.y() - c.y();
        const double cross = dx1 * dy2 - dy1 * dx2;
        if (!(std::fabs(cross) > kRoundingSlack * std::hypot(dx1, dy1) * std::hypot(dx2, dy2)))
            return 0;
    }
    // The 0 for a vertical line is only a filler; the branches below must not use that line's
    // slope or intercept, which is why v1 and v2 are tested again there.
    const double m1 = v1 ? 0 : (a.y() - b.y()) / (a.x() - b.x());
    const double m2 = v2 ? 0 : (c.y() - d.y()) / (c.x() - d.x());
    const double b1 = a.y() - m1 * a.x();
    const double b2 = c.y() - m2 * c.x();
    if (!v1 && !v2 && m1 == m2)
        return 0;
    const bool h1 = !v1 && a.y() == b.y();
    const bool h2 = !v2 && c.y() == d.y();
    double x, y;
    // Where a line is horizontal or vertical, its own coordinate is copied instead of computed, so
    // the crossing lies on it exactly. Only two oblique lines reach the last branch: y = x and y =
    // 10 - x give x = 10 / 2 = 5.
    if (h1 && !v2 && !h2) {
        x = (b2 - b1) / (m1 - m2);
        y = a.y();
    } else if (h2 && !v1) {
        x = (b2 - b1) / (m1 - m2);
        y = c.y();
    } else if (v1 && !h2) {
        x = a.x();
        y = m2 * a.x() + b2;
    } else if (v2 && !h1) {
        x = c.x();
        y = m1 * c.x() + b1;
    } else if (v1 && h2) {
        x = a.x();
        y = c.y();
    } else if (v2 && h1) {
        x = c.x();
        y = a.y();
    } else {
        x = (b2 - b1) / (m1 - m2);
        y = m1 * x + b1;
    }
    if (!finite(x) || !finite(y))
        return 0;
    out = QPointF(x, y);
    return (x < 0 || y < 0 || x > W || y > H) ? 2 : 1;
}

bool CalculProjectionPoint(QPointF p, QPointF a, QPointF b, QPointF &f)
{
    f = QPointF(0, 0);
    // Slopes of 1e9 and -1e9 stand in for vertical ones, so the foot on an axis-parallel line is a
    // close approximation in one coordinate. For p = (4, 0) on y = x, m = 1, n = -1 and q = 4 give
    // (2, 2). Equal points a and b are treated as a vertical line.
    const double m = a.x() == b.x() ? 1e9 : (b.y() - a.y()) / (b.x() - a.x());
    const double n = m == 0 ? -1e9 : -1 / m;
    const double q = p.y() - n * p.x();
    const double fx = m == n ? 1e9 : (q - (a.y() - a.x() * m)) / (m - n);
    const double fy = m != 0 ? n * fx + q : a.y() - a.x() * m;
    f = QPointF(fx, fy);
    return true;
}

bool circleLineIntersectPoint(double r, QPointF a, QPointF b, QPointF c, QPointF &out)
{
    out = QPointF(0, 0);
    if (a.x() == b.x() && a.y() == b.y())
        return false;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double g = dx * dx + dy * dy;
    // t is the position of the foot of the perpendicular from c, 0 at a and 1 at b.
    const double t = ((c.x() - a.x()) * dx + (c.y() - a.y()) * dy) / g;
    const QPointF f(a.x() + t * dx, a.y() + t * dy);
    const double h = QLineF(f, c).length();
    if (h == r) {
        out = f;
        return t >= 0 && t <= 1;
    }
    if (r > h) {
        // Only the crossing further toward b is considered. With r = 5, a = (0, 0), b = (10, 0)
        // and c = (3, 4), t is 0.3 and u is 0.3 + 3 / 10 = 0.6, giving (6, 0).
        const double u = t + std::sqrt(r * r - h * h) / std::sqrt(g);
        if (u >= 0 && u <= 1) {
            out = QPointF(a.x() + u * dx, a.y() + u * dy);
            return true;
        }
    }
    return false;
}

// Returns the edge hit by the segment from the centre to p: 1 top, 2 right, 3 bottom, 4 left, 0
// when p lies inside. A hit on a corner goes to the first edge in that order. Read out only for a
// non-zero result, since Qt also fills it for crossings beyond the segments.
int rectangleLineIntersectPoint(QRectF r, QPointF p, QPointF &out)
{
    const QLineF ray(r.center(), p);
    const QLineF edges[4] = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                             QLineF(r.bottomLeft(), r.bottomRight()), QLineF(r.topLeft(), r.bottomLeft())};
    for (int i = 0; i < 4; ++i) {
        if (edges[i].intersects(ray, &out) == QLineF::BoundedIntersection)
            return i + 1;
    }
    return 0;
}

bool roundedRectLineIntersectionPoint(double rad, QRectF r, QPointF p, QPointF &out)
{
    const int k = rectangleLineIntersectPoint(r, p, out);
    if (k == 0)
        return false;
    const double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    bool corner = false;
    QPointF cc;
    // The edge number and the position along it select the corner. With rad = 10, a hit on the top
    // edge 4 units from the left lies in the rounded part, whose circle is centred 10 units in
    // from both edges.
    switch (k) {
    case 1:
        if (out.x() <= left + rad) {
            cc = QPointF(left + rad, top + rad);
            corner = true;
        } else if (out.x() >= right - rad) {
            cc = QPointF(right - rad, top + rad);
            corner = true;
        }
        break;
    case 2:
        if (out.y() <= top + rad) {
            cc = QPointF(right - rad, top + rad);
            corner = true;
        } else if (out.y() >= bottom - rad) {
            cc = QPointF(right - rad, bottom - rad);
            corner = true;
        }
        break;
    case 3:
        if (out.x() <= left + rad) {
            cc = QPointF(left + rad, bottom - rad);
            corner = true;
        } else if (out.x() >= right - rad) {
            cc = QPointF(right - rad, bottom - rad);
            corner = true;
        }
        break;
    default:
        if (out.y() <= top + rad) {
            cc = QPointF(left + rad, top + rad);
            corner = true;
        } else if (out.y() >= bottom - rad) {
            cc = QPointF(left + rad, bottom - rad);
            corner = true;
        }
        break;
    }
    if (!corner)
        return true;
    // Seen from the centre, the segment leaves the rounded outline at the further crossing, the
    // one circleLineIntersectPoint reports. That call clears out first, so a miss doesn't keep the
    // hit on the square edge.
    return circleLineIntersectPoint(rad, r.center(), p, cc, out);
}

// ---------------------------------------------------------------- outlines

QPolygonF lineToPolygon(const QLineF &l, const double &w)
{
    return lineToPolygon(l.p1(), l.p2(), w, w);
}

QPolygonF lineToPolygon(const QPointF &p1, const QPointF &p2, const double &w1, const double &w2)
{
    const double ang = QLineF(p1, p2).angle();
    // Direction of the normal to the line. Subtracting the offsets gives the side that a rightward
    // line has above it on screen, adding them the side below.
    const double phi = (90 - ang) * kPi / 180;
    const double h1 = w1 / 2, h2 = w2 / 2;
    const QPointF o1(std::cos(phi) * h1, std::sin(phi) * h1);
    const QPointF o2(std::cos(phi) * h2, std::sin(phi) * h2);
    QPainterPath path;
    path.moveTo(p1 - o1);
    path.lineTo(p2 - o2);
    // Each half circle has to start where the preceding line ended, since arcTo joins any gap with
    // a straight line. For a rightward line it runs from 90 degrees, the top, clockwise to the
    // bottom.
    path.arcTo(QRectF(p2.x() - h2, p2.y() - h2, w2, w2), ang + 90, -180);
    path.lineTo(p1 + o1);
    path.arcTo(QRectF(p1.x() - h1, p1.y() - h1, w1, w1), -(90 - ang), -180);
    path.closeSubpath();
    return path.toFillPolygon(QTransform());
}

QPolygonF arcToPolygon(const QLineF &l, double span, double w)
{
    const QPointF c = l.p1();
    const double R = l.length();
    // l runs from the centre to the start of the arc. Qt counts angles counter-clockwise, while a0
    // and span count clockwise on screen, hence the minus signs in the arcTo calls.
    double a0 = -l.angle();
    if (a0 <= -180)
        a0 += 360;
    else if (a0 > 180)
        a0 -= 360;
    // Half the angle that a cap of width w covers on the circle; a band wider than the circle's
    // diameter covers the whole disc.
    double s = R > 0 ? w / (2 * R) : (w > 0 ? 1.0 : 0.0);
    if (!finite(s))
        s = 1.0;
    s = std::clamp(s, -1.0, 1.0);
    const double capSpan = 2 * std::asin(s) * 180 / kPi;
    QPainterPath path;
    const double h = w / 2;
    // The round caps reach past both ends, so the band closes on itself before a full turn. For R
    // = 100 and w = 20 the caps cover about 11.5 degrees, and a span above about 348.5 is drawn as
    // a full ring.
    if (std::fabs(span) > 360 - capSpan) {
        path.addEllipse(c, R + h, R + h);
        if (R - h > 0)
            path.addEllipse(c, R - h, R - h);
        return path.toFillPolygon(QTransform());
    }
    const QRectF inner(c.x() - (R - h), c.y() - (R - h), 2 * (R - h), 2 * (R - h));
    const QRectF outer(c.x() - (R + h), c.y() - (R + h), 2 * (R + h), 2 * (R + h));
    const QRectF startCap(l.p2().x() - h, l.p2().y() - h, w, w);
    const double endRad = (a0 + span) * kPi / 180;
    const QPointF endCentre(c.x() + R * std::cos(endRad), c.y() + R * std::sin(endRad));
    const QRectF endCap(endCentre.x() - h, endCentre.y() - h, w, w);
    // The cap turns against the direction of the inner arc, so that it bulges beyond the end of
    // the band instead of cutting into it.
    const double e = -span > 0 ? -180 : 180;
    const double a0Rad = a0 * kPi / 180;
    path.moveTo(c.x() + (R - h) * std::cos(a0Rad), c.y() + (R - h) * std::sin(a0Rad));
    // The outline runs along the inner arc, round the end cap, back along the outer arc and round
    // the start cap. Each piece starts where the previous one ends, so order and signs must change
    // together.
    path.arcTo(inner, -a0, -span);
    path.arcTo(endCap, -(a0 + span) + 180, e);
    path.arcTo(outer, -(a0 + span), span);
    path.arcTo(startCap, -a0, e);
    path.closeSubpath();
    return path.toFillPolygon(QTransform());
}

} // namespace geo
