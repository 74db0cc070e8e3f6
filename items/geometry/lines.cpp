/*
 * Computes with points and lines: rotates, mirrors and snaps points, crosses lines with lines,
 * circles and rectangles, and flattens thick strokes into polygons. The functions keep no state
 * between calls, so their order is free. Both crossing functions that take plain coordinates turn
 * the second line into the frame of the first, where the crossing is read off the x axis. The
 * rounded rectangle test refines the plain rectangle test with the circle test, and an axis is two
 * opposite rays ended by LineIntersectRect. QLineF angles run counterclockwise while y grows
 * downward, hence the sign changes before sines and cosines.
 */
#include "lines.h"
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

// ---------------------------------------------------------------- points and lines

QPointF rotatedPoint(QPointF p, QPointF c, double deg)
{
    // Degrees to radians with the sign flipped, so a positive angle turns counterclockwise on a
    // y-down screen: (1, 0) about the origin by 90 gives about (0, -1).
    const double t = deg * -0.017453292500000002;
    const float s = float(std::sin(t));
    const float k = float(std::cos(t));
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    // The offset from c is rounded to single precision and c is added in double, so the rounding
    // error grows with the distance from c, not with the size of the coordinates.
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

// Holds when the way from a to p is as long as a to b plus b to p, that is, when b lies between a
// and p. Lengths are cut to whole units first, which gives the test its tolerance. With a = (0, 0)
// and b = (10, 0), p = (15, 0) passes as 15 = 10 + 5, while (5, 0) fails as 5 is not 15.
bool isPointOnLine(QPointF p, QPointF a, QPointF b)
{
    const double pa = std::trunc(QLineF(p, a).length());
    const double ab = std::trunc(QLineF(a, b).length());
    const double bp = std::trunc(QLineF(b, p).length());
    return pa == ab + bp;
}

// Signed offset of p from the line a-b, measured along y and not perpendicular to the line; only a
// vertical line is measured along x. For (0, 0)-(10, 10) and p = (4, 7) the result is 3. Swapping
// a and b flips the sign.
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

// Compares dx/dy exactly when neither line is horizontal, so two vertical lines match as 0 = 0.
// Otherwise it compares dy/dx, after turning away a vertical line or a pair of equal points, which
// would divide by zero.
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
    // The tolerance is a difference of slopes, not an angle. For lines close to vertical, where
    // dx/dy is compared, 0.005 is about 0.29 degrees.
    return v >= -0.005 && v <= 0.005;
}

QPointF symmetric(QPointF p, QPointF a, QPointF b)
{
    // Vertical and horizontal lines are mirrored directly because the general formula divides by
    // b.x - a.x and by m. Equal points a and b also end here and act as a vertical line through a.
    if (b.x() == a.x())
        return QPointF(2 * a.x() - p.x(), p.y());
    if (b.y() == a.y())
        return QPointF(p.x(), 2 * a.y() - p.y());
    const double m = (b.y() - a.y()) / (b.x() - a.x());
    const double q = a.y() - a.x() * m;
    // x of the foot of the perpendicular from p; the mirror image lies as far beyond it. For the
    // line y = x and p = (4, 0), e is 2 and the result is (0, 4).
    const double e = (p.x() / m + p.y() - q) / (1 / m + m);
    return QPointF(2 * e - p.x(), 2 * (q + e * m) - p.y());
}

QPointF GetCenter(QPointF a, QPointF b)
{
    return QPointF((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5);
}

// Reflects the midpoint of a and c through b. Used as the control point of a quadratic curve from
// a to c, the result makes the curve pass through b at its middle: (0, 0), (5, 3), (10, 0) give
// (5, 6).
QPointF GetBeyond(QPointF a, QPointF b, QPointF c)
{
    const QPointF m = GetCenter(a, c);
    return m + 2 * (b - m);
}

QPointF round(QPointF p, int n)
{
    // A step of 1 or less yields the origin, not the unchanged point.
    if (n <= 1)
        return QPointF(0, 0);
    const int h = n / 2;
    // Half a step away from zero, then snapped to the multiple of n below it in magnitude.
    auto snap = [n, h](double v) {
        // With n = 10, 14 becomes 19 and snaps to 10, 15 becomes 20 and stays there, and -15 goes
        // to -20.
        const double shifted = v > 0 ? v + h : v - h;
        return std::trunc(shifted / n) * n;
    };
    return QPointF(snap(p.x()), snap(p.y()));
}

// ---------------------------------------------------------------- intersections of lines

namespace {

struct Rotated
{
    // co and si are the cosine and sine of the direction a-b, kept so that a distance along that
    // line can be turned back into the original coordinates.
    double co, si, length;
    QPointF c, d;
};

// c and d in the frame where a is the origin and a-b runs along +x.
Rotated rotateToLine(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    Rotated r;
    // a and b must differ, otherwise the divisions below are 0/0; both callers return before this
    // for equal points.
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
    // Written as a negated comparison so that a NaN counts as parallel and the caller gives up.
    return !(rise > kRoundingSlack * len);
}

} // namespace

// Crosses the two lines as unbounded ones. On false, *x and *y are left untouched.
bool lineIntersection(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                      double *x, double *y)
{
    if ((ax == bx && ay == by) || (cx == dx && cy == dy))
        return false;
    const Rotated r = rotateToLine(ax, ay, bx, by, cx, cy, dx, dy);
    if (r.c.y() == r.d.y() || nearlyFlat(r))
        return false;
    // Distance from a along a-b at which the second line has y = 0 in the turned frame. With c =
    // (4, -2) and d = (8, 2) there, s = 8 + (4 - 8) * 2 / 4 = 6.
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
    // Segments that share an end point are reported as not crossing, so neighbouring sides of an
    // outline don't count as hits.
    if ((ax == cx && ay == cy) || (bx == cx && by == cy))
        return false;
    if ((ax == dx && ay == dy) || (bx == dx && by == dy))
        return false;
    const Rotated r = rotateToLine(ax, ay, bx, by, cx, cy, dx, dy);
    // c and d must lie on opposite sides of a-b, with zero counted as the positive side. An end
    // point lying exactly on the line is therefore a crossing only if the other end is on the
    // negative side, and two segments meeting there from opposite sides give one hit, not two.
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

// Crosses two unbounded lines. Returns -1 for unusable input (a line without length, or the same
// two points twice), 0 for parallel lines or a crossing that isn't finite, 1 for a crossing inside
// 0..W x 0..H, borders included, and 2 for one outside. out is (0, 0) unless the result is 1 or 2.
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
        // The cross product is the sine of the angle between the lines times both lengths, so the
        // limit applies to the angle whatever the scale. The negation also sends a NaN to the
        // parallel case.
        if (!(std::fabs(cross) > kRoundingSlack * std::hypot(dx1, dy1) * std::hypot(dx2, dy2)))
            return 0;
    }
    // The 0 for a vertical line is only a placeholder; the branches below that handle one take x
    // from its points and don't read its slope or intercept.
    const double m1 = v1 ? 0 : (a.y() - b.y()) / (a.x() - b.x());
    const double m2 = v2 ? 0 : (c.y() - d.y()) / (c.x() - d.x());
    const double b1 = a.y() - m1 * a.x();
    const double b2 = c.y() - m2 * c.x();
    if (!v1 && !v2 && m1 == m2)
        return 0;
    const bool h1 = !v1 && a.y() == b.y();
    const bool h2 = !v2 && c.y() == d.y();
    double x, y;
    // Horizontal and vertical lines hand over their own coordinate unchanged, so the crossing lies
    // exactly on them rather than being off by rounding.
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

// Foot of the perpendicular from p on the unbounded line a-b; the return value is always true.
bool CalculProjectionPoint(QPointF p, QPointF a, QPointF b, QPointF &f)
{
    f = QPointF(0, 0);
    // A slope of 1e9 stands in for a vertical line, so the foot is very close but not exact: a =
    // (5, 0), b = (5, 10), p = (8, 3) give x of about 5.000000003. Equal a and b are treated as
    // vertical too.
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
    // Position of the foot of the perpendicular from c as a fraction of a-b: 0 at a, 1 at b.
    const double t = ((c.x() - a.x()) * dx + (c.y() - a.y()) * dy) / g;
    const QPointF f(a.x() + t * dx, a.y() + t * dy);
    const double h = QLineF(f, c).length();
    if (h == r) {
        out = f;
        return t >= 0 && t <= 1;
    }
    if (r > h) {
        // Only the later crossing in the direction from a to b is considered, so the order of a
        // and b matters. With r = 5, c = (0, 0), a = (0, 3) and b = (10, 3), t is 0, the half
        // chord is 4 and u = 0.4 gives (4, 3).
        const double u = t + std::sqrt(r * r - h * h) / std::sqrt(g);
        if (u >= 0 && u <= 1) {
            out = QPointF(a.x() + u * dx, a.y() + u * dy);
            return true;
        }
    }
    return false;
}

// Returns the side crossed on the way from the centre to p: 1 top, 2 right, 3 bottom, 4 left, or 0
// when the segment reaches none. Use out only with a nonzero result, since QLineF::intersects also
// writes crossings that lie beyond the segments.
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
    // The side number selects which two corners can matter; a hit within rad of one of them
    // belongs to its arc instead of the straight side. For a 100 x 60 rectangle at the origin with
    // rad 10, a hit at (100, 57.5) selects the corner centre (90, 50).
    const int k = rectangleLineIntersectPoint(r, p, out);
    if (k == 0)
        return false;
    const double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    bool corner = false;
    QPointF cc;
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
    // Starting from the rectangle's centre makes the later crossing the outer one, on the rounded
    // corner; out is replaced by it.
    return circleLineIntersectPoint(rad, r.center(), p, cc, out);
}

// ---------------------------------------------------------------- outlines

QPolygonF lineToPolygon(const QLineF &l, const double &w)
{
    return lineToPolygon(l.p1(), l.p2(), w, w);
}

// Outline of a stroke from p1 to p2 that tapers from w1 to w2 and has a half circle at each end.
QPolygonF lineToPolygon(const QPointF &p1, const QPointF &p2, const double &w1, const double &w2)
{
    const double ang = QLineF(p1, p2).angle();
    // Direction of the normal in y-down coordinates. A line running right has ang 0 and phi 90, so
    // o1 and o2 point straight down and the outline starts above p1.
    const double phi = (90 - ang) * kPi / 180;
    const double h1 = w1 / 2, h2 = w2 / 2;
    const QPointF o1(std::cos(phi) * h1, std::sin(phi) * h1);
    const QPointF o2(std::cos(phi) * h2, std::sin(phi) * h2);
    QPainterPath path;
    path.moveTo(p1 - o1);
    path.lineTo(p2 - o2);
    // The arc starts where the previous line ended, at ang + 90, and sweeps clockwise round the
    // tip to p2 + o2. A changed sign on either would make arcTo add a connecting line across the
    // stroke.
    path.arcTo(QRectF(p2.x() - h2, p2.y() - h2, w2, w2), ang + 90, -180);
    path.lineTo(p1 + o1);
    path.arcTo(QRectF(p1.x() - h1, p1.y() - h1, w1, w1), -(90 - ang), -180);
    path.closeSubpath();
    return path.toFillPolygon(QTransform());
}

// Outline of a band of width w along a circle: l.p1 is the centre, l.p2 the middle of the band's
// start, and a positive span runs clockwise on screen.
QPolygonF arcToPolygon(const QLineF &l, double span, double w)
{
    const QPointF c = l.p1();
    const double R = l.length();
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
    // Keeps asin within its domain when the band is wider than the circle's diameter.
    s = std::clamp(s, -1.0, 1.0);
    const double capSpan = 2 * std::asin(s) * 180 / kPi;
    QPainterPath path;
    const double h = w / 2;
    // The round caps would meet, so a closed ring is drawn instead. With R = 10 and w = 10, s is
    // 0.5 and capSpan 60 degrees, so this starts beyond a span of 300.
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
    // Half turn of the caps, opposite in sign to span so that each bulges away from the band. The
    // path runs along the inner edge, round the end cap, back along the outer edge and round the
    // start cap.
    const double e = -span > 0 ? -180 : 180;
    const double a0Rad = a0 * kPi / 180;
    path.moveTo(c.x() + (R - h) * std::cos(a0Rad), c.y() + (R - h) * std::sin(a0Rad));
    // arcTo counts angles counterclockwise, so the clockwise a0 and span are negated here.
    path.arcTo(inner, -a0, -span);
    path.arcTo(endCap, -(a0 + span) + 180, e);
    path.arcTo(outer, -(a0 + span), span);
    path.arcTo(startCap, -a0, e);
    path.closeSubpath();
    return path.toFillPolygon(QTransform());
}

// ---------------------------------------------------------------- lines, rays and axes

QPointF LineIntersectRect(const QRectF &r, const QLineF &line)
{
    const double L = r.x(), T = r.y(), R = L + r.width(), B = T + r.height();
    const QLineF edges[4] = {QLineF(L, T, L, B), QLineF(L, T, R, T), QLineF(L, B, R, B), QLineF(R, T, R, B)};
    QPointF result(0, 0);
    for (const QLineF &e : edges) {
        if (line.intersects(e, &result) == QLineF::BoundedIntersection)
            break;
    }
    return result;
}

// The origin is only a provisional end point. A non-finite angle keeps the direction towards it,
// and a non-finite length keeps the distance.
QLineF BuildLine(const QPointF &p, const double &length, const double &angle)
{
    QLineF l(p, QPointF(0, 0));
    if (finite(angle))
        l.setAngle(angle);
    setLengthSafely(l, length);
    return l;
}

QPointF BuildRay(const QPointF &p, const double &angle, const QRectF &r)
{
    if (!(r.width() > 0) || !(r.height() > 0))
        return QPointF(0, 0);
    QRectF area = r;
    // For p outside r, the area grows by a rectangle of the same size centred on p, so that the
    // ray starts inside. The result then lies on the border of this area, not necessarily on r: r
    // = (0, 0, 100, 50) and p = (200, 25) give an area 250 wide.
    if (!r.contains(p))
        area = r.united(QRectF(p.x() - r.width() / 2, p.y() - r.height() / 2, r.width(), r.height()));
    // A unit start rather than the line to the origin, which has no direction when p is the origin.
    QLineF l(p, p + QPointF(1, 0));
    if (finite(angle))
        l.setAngle(angle);
    // No two points of the area are further apart than its diagonal, so a ray of this length from
    // inside reaches a side.
    const double diag = std::sqrt(area.width() * area.width() + area.height() * area.height());
    setLengthSafely(l, diag);
    return LineIntersectRect(area, l);
}

QLineF BuildAxis(const QPointF &p, const double &angle, const QRectF &r)
{
    // The opposite ray comes first so that the axis runs in the direction of angle.
    return QLineF(BuildRay(p, angle + 180, r), BuildRay(p, angle, r));
}

QLineF BuildAxis(const QPointF &p1, const QPointF &p2, const QRectF &r)
{
    return BuildAxis(p1, QLineF(p1, p2).angle(), r);
}

// Both normals start at line.p1. For a line running right, na points up and nb down on screen; a
// length of 0 or less leaves them as long as the line itself.
void QLineFNormalVectors(QLineF line, QLineF &na, QLineF &nb, int length)
{
    const double dx = line.x2() - line.x1();
    const double dy = line.y2() - line.y1();
    na = QLineF(line.p1(), line.p1() + QPointF(dy, -dx));
    nb = QLineF(line.p1(), line.p1() + QPointF(-dy, dx));
    if (length > 0) {
        setLengthSafely(na, length);
        setLengthSafely(nb, length);
    }
}

} // namespace geo
