#include "circles.h"
#include "angles.h"
#include "polygons.h"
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

// ---------------------------------------------------------------- ellipses

double ellipsePerimeter(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b) || a < 0 || b < 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (a < b)
        std::swap(a, b);
    if (b == 0)
        return 4 * a;
    // P = 2*pi * (a^2 - sum 2^(n-1) c_n^2) / AGM(a, b), c_0^2 = a^2 - b^2, c_(n+1) = (a_n - b_n)/2.
    // The means meet quadratically: six steps at b/a = 0.01.
    const double aSquared = a * a;
    double sum = (a * a - b * b) / 2;
    double weight = 0.5;
    for (int n = 0; n < 64 && a - b > a * 1e-16; ++n) {
        const double c = (a - b) / 2;
        const double nextB = std::sqrt(a * b);
        a = (a + b) / 2;
        b = nextB;
        weight *= 2;
        sum += weight * c * c;
    }
    return kTwoPi * (aSquared - sum) / a;
}

// ---------------------------------------------------------------- circles and tangents

QPointF circleCenter(QPointF a, QPointF b, QPointF c)
{
    const double ma = (b.y() - a.y()) / (b.x() - a.x());
    const double mb = (c.y() - b.y()) / (c.x() - b.x());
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
    ratio = std::clamp(ratio, -1.0, 1.0);
    const double theta = std::atan2(c.y() - p.y(), c.x() - p.x());
    const double alpha = std::asin(ratio);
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
    const double a = (r0 * r0 - r1 * r1 + d * d) / (2 * d);
    // The distance tests passed, so a negative square here is rounding; a square within rounding of
    // zero either way is two circles that touch, in one point.
    double h2 = r0 * r0 - a * a;
    if (std::fabs(h2) <= kTouchSlack * r0 * r0)
        h2 = 0;
    const double h = std::sqrt(std::max(0.0, h2));
    const double mx = x0 + a * dx / d;
    const double my = y0 + a * dy / d;
    const double rx = h * dy / d;
    const double ry = h * dx / d;
    const double ox = mx - rx, oy = my + ry, ox2 = mx + rx, oy2 = my - ry;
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
    if (x1 == x2 && y1 == y2)
        return inRange(p1, W, H) ? 1 : 2;
    p2 = QPointF(x2, y2);
    return inRange(p1, W, H) && inRange(p2, W, H) ? 3 : 4;
}

// ---------------------------------------------------------------- circles and arcs

QPointF arc_getPointAtAngle(double angle, double r, QPointF c)
{
    return c + QPointF(std::cos(angle) * r, std::sin(angle) * r);
}

QPointF arc_getStartPoint(double angle, double r, QPointF c)
{
    return arc_getPointAtAngle(angle, r, c);
}

QPointF arc_getEndPoint(double angle, double r, QPointF c)
{
    return arc_getPointAtAngle(angle, r, c);
}

namespace {

struct CircleTerms
{
    double D, Nx, Ny, M;
};

CircleTerms circleTerms(const QPointF &p1, const QPointF &p2, const QPointF &p3)
{
    const double x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y(), x3 = p3.x(), y3 = p3.y();
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    CircleTerms t;
    t.D = x1 * (y2 - y3) - y1 * (x2 - x3) + (x2 * y3 - x3 * y2);
    t.Nx = s1 * (y2 - y3) - y1 * (s2 - s3) + (y3 * s2 - y2 * s3);
    t.Ny = -((x2 - x3) * s1 - (s2 - s3) * x1 + (x3 * s2 - x2 * s3));
    t.M = s1 * (x2 * y3 - x3 * y2) - x1 * (y3 * s2 - y2 * s3) + y1 * (x3 * s2 - x2 * s3);
    return t;
}

// True when three points are too flat a triangle to have a meaningful circle. The radius is the
// longest side over twice the sine of the largest angle, and that sine is twice the area over the
// two shorter sides: it alone decides, whatever the direction of the sides (a vertical or
// horizontal side is as good as any). Coordinates that are not exact in binary move the area of
// collinear points by a few ulps of the coordinates times the sides; that much counts as 0.
bool tooFlat(const QPointF &a, const QPointF &b, const QPointF &c)
{
    const double ux = b.x() - a.x(), uy = b.y() - a.y();
    const double vx = c.x() - a.x(), vy = c.y() - a.y();
    const double cross = ux * vy - uy * vx; // twice the signed area
    double sides[3] = {std::hypot(ux, uy), std::hypot(vx, vy), std::hypot(c.x() - b.x(), c.y() - b.y())};
    std::sort(sides, sides + 3);
    const double extent = std::max({std::fabs(a.x()), std::fabs(a.y()), std::fabs(b.x()), std::fabs(b.y()),
                                    std::fabs(c.x()), std::fabs(c.y())});
    return !(std::fabs(cross) > kSingular * sides[0] * sides[1] + 8 * DBL_EPSILON * extent * sides[2]);
}

// Circle through three points; false, with nothing written, for a flat triangle.
bool circleThrough(const QPointF &a, const QPointF &b, const QPointF &c, double &cx, double &cy, double &r)
{
    if (tooFlat(a, b, c))
        return false;
    // Centre relative to the corner opposite the longest side, from the two shorter sides: far-out
    // coordinates do not cancel in squares, nor does a long side against a short one.
    const double ab = QLineF(a, b).length(), bc = QLineF(b, c).length(), ca = QLineF(c, a).length();
    QPointF o = a, p = b, q = c; // turned round, so the orientation stays
    if (ca > bc && ca >= ab) {
        o = b, p = c, q = a;
    } else if (ab > bc && ab > ca) {
        o = c, p = a, q = b;
    }
    const double ux = p.x() - o.x(), uy = p.y() - o.y();
    const double vx = q.x() - o.x(), vy = q.y() - o.y();
    const double cross = ux * vy - uy * vx;
    const double u2 = ux * ux + uy * uy, v2 = vx * vx + vy * vy;
    const double dx = (vy * u2 - uy * v2) / (2 * cross);
    const double dy = (ux * v2 - vx * u2) / (2 * cross);
    const double x = o.x() + dx, y = o.y() + dy, radius = std::hypot(dx, dy);
    if (!finite(x) || !finite(y) || !finite(radius))
        return false;
    cx = x;
    cy = y;
    r = radius;
    return true;
}

} // namespace

bool compute_circle(QPointF *p1, QPointF *p2, QPointF *p3, double *cx, double *cy, double *r)
{
    return circleThrough(*p1, *p2, *p3, *cx, *cy, *r);
}

int in_circle(QPointF *p1, QPointF *p2, QPointF *p3, QPointF *p4, bool exact)
{
    if (!exact) {
        double cx, cy, r;
        if (!compute_circle(p1, p2, p3, &cx, &cy, &r))
            return 0; // no circle: undecided
        const double d = std::hypot(p4->x() - cx, p4->y() - cy);
        const double eps = 9.5367431640625e-7;
        if (d < r - eps)
            return 1;
        if (d > r + eps)
            return -1;
        return 0;
    }
    const CircleTerms t = circleTerms(*p1, *p2, *p3);
    const double s4 = p4->x() * p4->x() + p4->y() * p4->y();
    const double V = t.D * s4 - t.Nx * p4->x() - t.Ny * p4->y() - t.M;
    if (V < 0)
        return 1;
    if (V > 0)
        return -1;
    return 0;
}

bool CalculCercle3Pts(const QPointF &a, const QPointF &b, const QPointF &c, QPointF &centre, double &r)
{
    double x, y, radius;
    if (!circleThrough(a, b, c, x, y, radius))
        return false;
    centre = QPointF(x, y);
    r = radius;
    return true;
}

bool ArcFrom3Points(QPointF p1, QPointF p2, QPointF p3, QRectF &rect, QPointF &centre, double &radius,
                    double &start, double &span)
{
    // On one line the law of sines gives an infinite radius and the bisectors never meet.
    if (tooFlat(p1, p2, p3))
        return false;
    const double theta = QLineF(p1, p3).angleTo(QLineF(p2, p1));
    const double rad = std::fabs(QLineF(p2, p3).length() / (2 * std::sin(theta * kPi / 180)));

    QLineF bis23(QLineF(p2, p3).center(), p3);
    bis23.setAngle(QLineF(p2, p3).normalVector().angle());
    QLineF bis21(QLineF(p2, p1).center(), p1);
    bis21.setAngle(QLineF(p2, p1).normalVector().angle());
    QPointF c;
    if (bis23.intersects(bis21, &c) == QLineF::NoIntersection)
        return false;
    if (!finite(rad) || !finite(c.x()) || !finite(c.y()))
        return false;

    double st = QLineF(c, p1).angle();
    double sp = QLineF(c, p1).angleTo(QLineF(c, p3));
    const double a12 = QLineF(c, p1).angleTo(QLineF(c, p2));
    const double a23 = QLineF(c, p2).angleTo(QLineF(c, p3));
    if (std::fabs(a12) > std::fabs(sp) || std::fabs(a23) > std::fabs(sp)) {
        st = QLineF(c, p3).angle();
        sp = 360 - sp;
    }
    centre = c;
    radius = rad;
    rect = QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad);
    start = st;
    span = sp;
    return true;
}

qint32 CalculIntersectionDroiteCercle(QPointF p1, QPointF p2, QPointF c, double r, QPointF &i1, QPointF &i2,
                                      qint32 w, qint32 h)
{
    if (p1.x() == p2.x() && p1.y() == p2.y())
        return -1;
    i1 = QPointF(0, 0);
    i2 = QPointF(0, 0);
    const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
    const double A = dx * dx + dy * dy;
    const double B = 2 * ((p1.y() - c.y()) * dy + (p1.x() - c.x()) * dx);
    const double C = c.x() * c.x() + c.y() * c.y() + p1.x() * p1.x() + p1.y() * p1.y()
                     - 2 * (c.y() * p1.y() + c.x() * p1.x()) - r * r;
    double disc = B * B - 4 * A * C;
    // A tangent line can miss or cut by rounding alone: a discriminant within the rounding of its
    // terms is 0.
    if (std::fabs(disc) <= 64 * DBL_EPSILON * (B * B + std::fabs(4 * A * C)))
        disc = 0;
    if (!(disc >= 0))
        return 0;
    // The code tells how many points there are, never their coordinates: a crossing may well lie
    // at (0, 0). A tangent gives one point, and i2 stays (0, 0).
    auto inside = [w, h](const QPointF &p) { return p.x() >= 0 && p.x() <= w && p.y() >= 0 && p.y() <= h; };
    auto finitePoint = [](const QPointF &p) { return finite(p.x()) && finite(p.y()); };
    if (disc == 0) {
        const double t = -B / (2 * A);
        const QPointF q(p1.x() + t * dx, p1.y() + t * dy);
        if (!finitePoint(q))
            return 0;
        i1 = q;
        return inside(i1) ? 1 : 2;
    }
    const double sq = std::sqrt(disc);
    const double t1 = (sq - B) / (2 * A);
    const double t2 = (-B - sq) / (2 * A);
    const QPointF q1(p1.x() + t1 * dx, p1.y() + t1 * dy), q2(p1.x() + t2 * dx, p1.y() + t2 * dy);
    if (!finitePoint(q1) || !finitePoint(q2))
        return 0;
    i1 = q1;
    i2 = q2;
    return inside(i1) && inside(i2) ? 3 : 4;
}

bool circle_circle_tangents(double x1, double y1, double r1, double x2, double y2, double r2,
                            QList<QPointF> &out)
{
    const double d2 = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    if ((r1 - r2) * (r1 - r2) >= d2)
        return false;
    const double d = std::sqrt(d2);
    const double vx = (x2 - x1) / d, vy = (y2 - y1) / d;
    QList<QPointF> found;
    for (int sign1 = 1; sign1 >= -1; sign1 -= 2) {
        const double c = (r1 - sign1 * r2) / d;
        if (c * c > 1)
            continue;
        const double h = std::sqrt(std::max(0.0, 1 - c * c));
        for (int sign2 = 1; sign2 >= -1; sign2 -= 2) {
            const double nx = vx * c - sign2 * h * vy;
            const double ny = vy * c + sign2 * h * vx;
            found << QPointF(x1 + r1 * nx, y1 + r1 * ny) << QPointF(x2 + sign1 * r2 * nx, y2 + sign1 * r2 * ny);
        }
    }
    for (const QPointF &p : found) {
        if (!finite(p.x()) || !finite(p.y()))
            return false;
    }
    out += found;
    return true;
}

QVector<QPointF> GetPoints(QPointF centre, QPointF start, double span, int n, bool reverse)
{
    if (n <= 0)
        n = 1;
    if (!finite(span))
        return QVector<QPointF>{start};
    const qint32 q = truncToInt(span) / n;
    double step = span / q;
    if (step < 4)
        step = 4;
    // An absurd span (thousands of turns) would otherwise fill memory with points.
    if (span / step > 1e6)
        step = span / 1e6;
    QVector<QPointF> out;
    const QLineF base(centre, start);
    auto at = [&base](double a) {
        QLineF l = base;
        l.setAngle(base.angle() + a);
        return l.p2();
    };
    double a = 0;
    do {
        out << at(a);
        a += step;
        if (a > span)
            out << at(span);
    } while (a <= span);
    if (reverse)
        return GetReversePoints(out);
    return out;
}

void spirale(QList<QPointF> &out, QPointF centre, QPointF start, QPointF end, double step)
{
    out << start;
    double as = angle(centre, start);
    double ae = angle(centre, end);
    const double rs = QLineF(start, centre).length();
    const double re = QLineF(end, centre).length();
    if (as >= ae)
        ae += 360;
    // A step that is not positive, or so small that the turn would need millions of points,
    // leaves start and end alone.
    if (step > 0 && (ae - as) / step < 1e6) {
        for (long k = 1;; ++k) {
            const double D = as + k * step;
            if (!(D < ae))
                break;
            const double rho = (D - as) * (re - rs) / (ae - as) + rs;
            const double rad = D * kPi / 180;
            out << QPointF(centre.x() + std::round(std::cos(rad) * rho),
                           centre.y() + std::round(std::sin(rad) * rho));
        }
    }
    out << end;
}

namespace {

// One point every 5 degrees: fine enough to draw, coarse enough to stay short.
constexpr double kSpiralStep = 5.0;

} // namespace

QList<QPointF> addArc(QPointF centre, QPointF start, QPointF end)
{
    const double rs = QLineF(start, centre).length();
    const double re = QLineF(end, centre).length();
    const QPointF e = re > 0 ? centre + (end - centre) * (rs / re) : end;
    QList<QPointF> out;
    spirale(out, centre, start, e, kSpiralStep);
    return out;
}

QList<QPointF> addSector(QPointF centre, QPointF start, QPointF end)
{
    QList<QPointF> out = addArc(centre, start, end);
    out << centre << centre;
    return out;
}

QList<QPointF> addCircle(QPoint c, int r)
{
    const QPointF s(c.x() + r, c.y());
    QList<QPointF> out;
    spirale(out, c, s, s, kSpiralStep);
    return out;
}

void circle2polygon(int count, QList<QPointF> &out, QPointF centre, double radius)
{
    if (count <= 0)
        return;
    // Angles in tenths of a degree, half a step off the x axis.
    const int step = 3600 / count;
    const int first = 1800 / count;
    for (int i = 0; i < count; ++i) {
        const float a = float((first + i * step) / 10.0 * kPi / 180);
        const float x = float(centre.x()) + float(radius) * std::cos(a);
        const float y = float(centre.y()) + float(radius) * std::sin(a);
        out << QPointF(x, y);
    }
}

bool CalculerCercleNPts(QList<QPointF> pts, QPointF &centre, double &r)
{
    const int n = pts.size();
    if (n < 3)
        return false;
    const double inv = 1.0 / n;
    double xm = 0, ym = 0;
    for (const QPointF &p : pts) {
        xm += p.x() * inv;
        ym += p.y() * inv;
    }
    double Suu = 0, Svv = 0, Suv = 0, Su = 0, Sv = 0;
    for (const QPointF &p : pts) {
        const double u = p.x() - xm, v = p.y() - ym;
        Suu += u * u * inv;
        Svv += v * v * inv;
        Suv += u * v * inv;
        Su += (u * u + v * v) * u * inv;
        Sv += (u * u + v * v) * v * inv;
    }
    // Points on one line make the system singular, but rounding leaves a tiny determinant instead
    // of 0: a mean that is not exact in binary scatters a straight run by an ulp across its line.
    // So the cloud is judged by its shape: the spread across its main axis (the smaller eigenvalue
    // of the covariance, det / largest) against the spread along it.
    const double det = Suu * Svv - Suv * Suv;
    const double largest = 0.5 * (Suu + Svv) + std::hypot(0.5 * (Suu - Svv), Suv);
    if (!(det > kSingular * largest * largest))
        return false;
    const double D = 2 * det;
    const double uc = (Su * Svv - Sv * Suv) / D;
    const double vc = (Sv * Suu - Su * Suv) / D;
    const double cx = uc + xm, cy = vc + ym;
    const double radius = std::sqrt(uc * uc + vc * vc + Suu + Svv);
    if (!finite(cx) || !finite(cy) || !finite(radius))
        return false;
    centre = QPointF(cx, cy);
    r = radius;
    return true;
}

bool CalculerDroiteNPts(QList<QPointF> pts, QPointF &p1, QPointF &p2, qint32 xEnd)
{
    const int n = pts.size();
    if (n < 2)
        return false;
    double xm = 0, ym = 0, xmax = 0;
    for (const QPointF &p : pts) {
        xm += p.x();
        ym += p.y();
        xmax = std::max(xmax, std::fabs(p.x()));
    }
    xm /= n;
    ym /= n;
    double sxy = 0, sxx = 0;
    for (const QPointF &p : pts) {
        sxy += (xm - p.x()) * (ym - p.y());
        sxx += (xm - p.x()) * (xm - p.x());
    }
    // A vertical run has no slope; the mean of equal x can differ from them by rounding.
    if (!(std::sqrt(sxx / n) > kSingular * xmax) || !(sxx > 0))
        return false;
    const double a = sxy / sxx;
    const double b = ym - a * xm;
    const QPointF q1(0, b), q2(xEnd, a * xEnd + b);
    if (!finite(q1.y()) || !finite(q2.y()))
        return false;
    p1 = q1;
    p2 = q2;
    return true;
}

} // namespace geo
