/*
 * Builds arrow heads, rays and axes clipped to a rectangle, integer rectangles that are fitted or
 * moved, polygon measures, circles through or fitted to points, and arcs flattened to point lists.
 * The functions keep no state between calls and hand results back by value or through references
 * and pointers. BuildAxis relies on BuildRay, which relies on LineIntersectRect; the circle
 * through three points comes from circleThrough, which first asks tooFlat; addArc, addSector and
 * addCircle end in spirale. Doubles that become 32-bit rectangle coordinates pass through
 * truncToInt, because a plain cast of an out-of-range value is undefined.
 */
#include "geometry2.h"
#include "geometry1.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace geo {

namespace {

constexpr double kPi = 3.141592653589793;

// Relative size below which a determinant or a spread is taken as rounding noise.
constexpr double kSingular = 1e-12;

bool finite(double v)
{
    return std::isfinite(v);
}

// Truncation toward zero into a 32-bit int; out-of-range values saturate, a NaN gives 0.
qint32 truncToInt(double v)
{
    // Must come before the range tests: each comparison with a NaN is false, so it would otherwise
    // fall through to the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    // Beyond the int range the cast is undefined too, hence the limits: 3e9 gives 2147483647,
    // while -2.7 takes the cast and gives -2.
    if (v >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(v);
}

// QLineF::setLength insists on finite lengths; a line that has none keeps its end point.
void setLengthSafely(QLineF &l, double len)
{
    if (std::isfinite(len) && std::isfinite(l.length()))
        l.setLength(len);
}

// A triangle with its tip at p3 and two corners 10 units away, 18 degrees either side of theta.
// Theta is in radians and measured from straight up on the screen: with theta 0 the corners lie
// about (3.1, -9.5) and (-3.1, -9.5) from the tip. The points are then rounded to whole units.
QPolygon arrowPolygon(QPointF p3, double theta)
{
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
    // A horizontal direction divides by 0 and gives an infinity, whose atan is a clean quarter
    // turn, so just the 0 / 0 case needs the test above.
    return std::atan(dx / dy);
}

// The direction of an arrow head pointing along (dx, dy).
double arrowTheta(double dx, double dy)
{
    double theta = kPi - arrowAtan(dx, dy);
    // atan covers half a turn and cannot tell (dx, dy) from (-dx, -dy); the sign of dy settles it.
    // Pointing down, (0, 5), gives 2 pi and puts the corners above the tip; pointing up, (0, -5),
    // gives pi and puts them below.
    if (dy >= 0)
        theta += kPi;
    return theta;
}

} // namespace

// ---------------------------------------------------------------- angles and arrow heads

double GetAngle(double a, double b)
{
    // The result lies between pi / 2 and 3 pi / 2. Unlike arrowAtan, two zeros are not caught here
    // and give NaN.
    return kPi - std::atan(a / b);
}

// The direction is taken from p2 to p1 and then turned by half a turn, so the two corners end up
// on the p1 side of p3. p1 and p2 give the direction alone; the position comes from p3.
QPolygon computeTail(QPointF p1, QPointF p2, QPointF p3)
{
    return arrowPolygon(p3, arrowTheta(p1.x() - p2.x(), p1.y() - p2.y()) + kPi);
}

// The corners trail behind the tip, towards p1. For p1 (0, 0) and p2 = p3 = (10, 0), theta is 3 pi
// / 2 and the rounded polygon is (10, 0), (0, -3), (0, 3).
QPolygon computeHead(QPointF p1, QPointF p2, QPointF p3)
{
    return arrowPolygon(p3, arrowTheta(p2.x() - p1.x(), p2.y() - p1.y()));
}

void createArrowPoints(const QPointF &tip, double angle, double length, QPointF &left, QPointF &right)
{
    // Dividing by the cosine of the half opening makes length the distance from the tip to the
    // base measured along the arrow, not along its slanted sides. The angle is in radians and, as
    // y grows downwards, turns clockwise on the screen, against the sense of QLineF angles.
    const double a = length / std::cos(0.165);
    left = tip - a * QPointF(std::cos(angle + 0.165), std::sin(angle + 0.165));
    right = tip - a * QPointF(std::cos(angle - 0.165), std::sin(angle - 0.165));
}

// ---------------------------------------------------------------- lines, rays and axes

QPointF LineIntersectRect(const QRectF &r, const QLineF &line)
{
    const double L = r.x(), T = r.y(), R = L + r.width(), B = T + r.height();
    const QLineF edges[4] = {QLineF(L, T, L, B), QLineF(L, T, R, T), QLineF(L, B, R, B), QLineF(R, T, R, B)};
    QPointF result(0, 0);
    for (const QLineF &e : edges) {
        // Edges are tried in the order left, top, bottom, right, and the crossing must lie within
        // both the line and the edge. A line that cuts the border twice therefore yields the first
        // in that order, not the one nearest its start.
        if (line.intersects(e, &result) == QLineF::BoundedIntersection)
            break;
    }
    return result;
}

QLineF BuildLine(const QPointF &p, const double &length, const double &angle)
{
    // A non-finite angle leaves the line aimed at the origin, and a non-finite length leaves it as
    // long as the distance from p to the origin.
    QLineF l(p, QPointF(0, 0));
    if (finite(angle))
        l.setAngle(angle);
    setLengthSafely(l, length);
    return l;
}

// Where the ray from p at the given angle, in QLineF degrees, leaves the rectangle. For a p
// outside r the rectangle is first grown, so the point found may lie beyond r: with r 100 x 100 at
// the origin, p (150, 50) and angle 0, the area becomes 200 x 100 and the result is (200, 50).
QPointF BuildRay(const QPointF &p, const double &angle, const QRectF &r)
{
    // Written as negated comparisons so that a NaN size is turned away along with empty and
    // negative ones.
    if (!(r.width() > 0) || !(r.height() > 0))
        return QPointF(0, 0);
    QRectF area = r;
    // A rectangle of the same size centred on p joins r, which puts p inside the area.
    // LineIntersectRect needs that to find an exit from a ray starting at p.
    if (!r.contains(p))
        area = r.united(QRectF(p.x() - r.width() / 2, p.y() - r.height() / 2, r.width(), r.height()));
    // A unit start rather than the line to the origin, which has no direction when p is the origin.
    QLineF l(p, p + QPointF(1, 0));
    if (finite(angle))
        l.setAngle(angle);
    // No two points of the area are farther apart than its diagonal, so a ray of this length
    // starting inside is sure to reach the border.
    const double diag = std::sqrt(area.width() * area.width() + area.height() * area.height());
    setLengthSafely(l, diag);
    return LineIntersectRect(area, l);
}

// Both ends come from BuildRay with the same p and r, hence from the same grown area. The line
// runs from the opposite side through p towards angle.
QLineF BuildAxis(const QPointF &p, const double &angle, const QRectF &r)
{
    return QLineF(BuildRay(p, angle + 180, r), BuildRay(p, angle, r));
}

// p2 lends its direction from p1 and nothing else; the axis passes through p1 and is cut at the
// border, not at p2.
QLineF BuildAxis(const QPointF &p1, const QPointF &p2, const QRectF &r)
{
    return BuildAxis(p1, QLineF(p1, p2).angle(), r);
}

// Both normals start at the first point of the line. For a line going right by 10, na goes up on
// the screen by 10 and nb goes down. A length of 0 or less keeps the length of the line itself.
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

// ---------------------------------------------------------------- rectangles and sizes

double KeepProportions(qint32 w, qint32 h, qint32 &pw, qint32 &ph)
{
    // The side that overshoots more, relative to its limit, sets the scale, so the other one fits
    // as well. For w = h = 100 and a size of 200 x 50, 2 > 0.5 gives s = 0.5 and the size becomes
    // 100 x 25. Dividing as doubles turns a zero size into an infinity or NaN, which truncToInt
    // then absorbs. The size is enlarged too when it is smaller than the limits.
    const double s = double(pw) / w > double(ph) / h ? double(w) / pw : double(h) / ph;
    pw = truncToInt(pw * s + 0.5);
    ph = truncToInt(ph * s + 0.5);
    return s;
}

// Shifts r so that it stays within b, one axis at a time, keeping its size where it fits. A range
// 90..130 in 0..100 has span 40, so its start drops to 60 and the result is 60..100.
QRect LimitDragRect(const QRect *r, const QRect *b)
{
    auto axis = [](int r1, int r2, int b1, int b2, int &o1, int &o2) {
        const qint64 S = qint64(r2) - r1;
        const qint64 SB = qint64(b2) - b1;
        // A span that reaches that of b takes the whole of b. Past this test S < SB, so raising
        // the start to b1 below cannot push the end past b2. The 64-bit sums keep extreme
        // coordinates from overflowing.
        if (S >= SB) {
            o1 = b1;
            o2 = b2;
            return;
        }
        qint64 x1 = std::min<qint64>(r1, b2 - S);
        if (x1 <= b1)
            x1 = b1;
        o1 = int(x1);
        o2 = int(x1 + S);
    };
    int x1, x2, y1, y2;
    axis(r->left(), r->right(), b->left(), b->right(), x1, x2);
    axis(r->top(), r->bottom(), b->top(), b->bottom(), y1, y2);
    QRect out;
    out.setCoords(x1, y1, x2, y2);
    return out;
}

void PositionRectInRect(QRect *outer, QRect *inner, double fx, double fy)
{
    const double W = double(inner->right()) - inner->left();
    const double H = double(inner->bottom()) - inner->top();
    const qint32 x1 = truncToInt(outer->left() + (double(outer->right()) - outer->left() - W) * fx);
    const qint32 y1 = truncToInt(outer->top() + (double(outer->bottom()) - outer->top() - H) * fy);
    inner->setCoords(x1, y1, truncToInt(x1 + W), truncToInt(y1 + H));
}

QPoint FixGridPoint(QPoint &p, qint32 grid, qint32 ox, qint32 oy)
{
    // Below 2 there is nothing to snap to; this also keeps a grid of 0 away from the divisions
    // below.
    if (grid < 2)
        return QPoint(int(qint64(p.x()) - ox), int(qint64(p.y()) - oy));
    const qint64 half = grid / 2;
    // Adding half a cell before the integer division picks the nearest grid line, and the offset
    // is taken off after that. With grid 10 and ox 3, an x of 24 gives 29 / 10 = 2, so 20, then
    // 17.
    const qint64 x = ((qint64(p.x()) + half) / grid) * grid - ox;
    const qint64 y = ((qint64(p.y()) + half) / grid) * grid - oy;
    return QPoint(int(x), int(y));
}

// A square anchored at a, whose side is the longer extent of r and which opens towards b. With r
// spanning 30 x 10, a (0, 0) and b (30, 10), it spans 0..30 both ways. A coordinate of b equal to
// that of a counts as left or up.
QRect ConstrainedRect(QRect *r, QPoint a, QPoint b)
{
    const double side = std::max(std::fabs(double(r->right()) - r->left()), std::fabs(double(r->top()) - r->bottom()));
    const qint32 nx = truncToInt(b.x() > a.x() ? a.x() + side : a.x() - side);
    const qint32 ny = truncToInt(b.y() > a.y() ? a.y() + side : a.y() - side);
    QRect out;
    out.setCoords(std::min(a.x(), nx), std::min(a.y(), ny), std::max(a.x(), nx), std::max(a.y(), ny));
    return out;
}

// The smaller offset is stretched to the size of the larger and keeps its sign, 0 counting as
// positive: from (0, 0), the point (10, -4) becomes (10, -10). The offsets are computed as float,
// so they carry about seven digits.
QPointF constraint_square(const QPointF &p0, const QPointF &p1)
{
    float dx = float(p1.x() - p0.x());
    float dy = float(p1.y() - p0.y());
    if (std::fabs(dx) > std::fabs(dy))
        dy = dy >= 0 ? std::fabs(dx) : -std::fabs(dx);
    else
        dx = dx >= 0 ? std::fabs(dy) : -std::fabs(dy);
    return QPointF(p0.x() + dx, p0.y() + dy);
}

QPointF pointConstrainedInRect(QPointF p, QRectF r)
{
    double x = p.x() > r.x() + r.width() ? r.x() + r.width() : p.x();
    // The lower bound is applied last, so the left edge wins if the width is negative, and a NaN
    // coordinate ends there as well.
    x = x > r.x() ? x : r.x();
    double y = p.y() > r.y() + r.height() ? r.y() + r.height() : p.y();
    y = y > r.y() ? y : r.y();
    return QPointF(x, y);
}

QPoint pointConstrainedInRect(QPoint p, QRect r)
{
    // QRect::right() is left + width - 1, so the 1 added back allows a point on the far edge, as
    // the QRectF overload does: a width of 10 from 0 permits x = 10. In 64 bits the addition
    // cannot overflow.
    const qint64 x = std::max<qint64>(r.left(), std::min<qint64>(p.x(), qint64(r.right()) + 1));
    const qint64 y = std::max<qint64>(r.top(), std::min<qint64>(p.y(), qint64(r.bottom()) + 1));
    return QPoint(int(x), int(y));
}

// 0 inside or on the border; outside, the distance to the nearest of the four corners. For a 10 x
// 10 rectangle at the origin and the point (5, -3) that is hypot(5, 3), about 5.83.
double distanceBetweenPointandRect(const QRectF &r, const QPointF &p)
{
    if (r.contains(p))
        return 0;
    const QPointF corners[4] = {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()),
                                QPointF(r.x(), r.y() + r.height()),
                                QPointF(r.x() + r.width(), r.y() + r.height())};
    double best = std::numeric_limits<double>::infinity();
    for (const QPointF &c : corners)
        best = std::min(best, std::hypot(p.x() - c.x(), p.y() - c.y()));
    return best;
}

double scaleToFit(double aw, double ah, double cw, double ch, double rotation)
{
    const double a = std::fabs(rotation);
    // A quarter turn exchanges the sides of the content; any other rotation is fitted with its
    // upright size. Content of 50 x 200 turned by 90 counts as 200 x 50 and fits an area of 200 x
    // 100 at scale 1.
    if (a == 90 || a == 270)
        std::swap(cw, ch);
    const double s = cw / ch > aw / ah ? aw / cw : ah / ch;
    if (!(s >= 0.05))
        return s > 5.0 ? 5.0 : 0.05; // NaN too ends in the range
    return std::min(s, 5.0);
}

double GetBestReduceRect(QRect *src, QRect *b, QRect *out)
{
    const double sw = double(src->right()) - src->left();
    const double sh = double(src->bottom()) - src->top();
    const double bw = double(b->right()) - b->left();
    const double bh = double(b->bottom()) - b->top();
    // This function never enlarges: a src that fits is copied with its own position. Otherwise the
    // scaled result is placed at the top left of b and the position of src is dropped.
    if (sw <= bw && sh <= bh) {
        *out = *src;
        return 1.0;
    }
    // The tighter axis decides: extents of 200 x 100 against 100 x 100 give 0.5, so 100 x 50.
    // Extents here are right - left, one less than QRect::width().
    const double s = sw / bw > sh / bh ? bw / sw : bh / sh;
    out->setCoords(b->left(), b->top(), truncToInt(b->left() + double(truncToInt(sw * s + 0.5))),
                   truncToInt(b->top() + double(truncToInt(sh * s + 0.5))));
    return s;
}

double getWidthByHeight(double a, double b, double c)
{
    // The rule of three, b * c / a: for a = 200, b = 100 and c = 50 it gives 25. getHeightByWidth
    // uses the same formula.
    return b / (a / c);
}

double getHeightByWidth(double a, double b, double c)
{
    return b / (a / c);
}

// ---------------------------------------------------------------- point lists and polygons

QVector<QPointF> GetReversePoints(const QVector<QPointF> &v)
{
    QVector<QPointF> out(v.rbegin(), v.rend());
    return out;
}

int GetLengthContour(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    QVector<QPointF> all = a;
    // Joining the lists makes the gap from the last point of a to the first of b count too. With a
    // (0, 0), (3, 4) and b (3, 10) the length is 5 + 6 = 11. The contour is not closed back to its
    // start.
    all += b;
    double sum = 0;
    for (int i = 1; i < all.size(); ++i)
        sum += QLineF(all[i - 1], all[i]).length();
    return truncToInt(std::floor(sum));
}

QPolygonF MakePointsUnique(const QPolygonF &poly)
{
    QPolygonF out;
    for (const QPointF &p : poly) {
        // Keeps the first of equal points and the order of the rest, so the repeated end point of
        // a closed polygon goes as well. The comparison is that of QPointF, and searching the
        // result makes the cost grow with the square of the count.
        if (!out.contains(p))
            out << p;
    }
    return out;
}

// Returns 0 on success, 1 for fewer than three points with nothing written, and 2 for a zero area,
// where area is written but cx and cy are not. The area is signed: positive when the points run
// clockwise on the screen.
int polyCentroid2(QList<QPointF> pts, double *cx, double *cy, double *area)
{
    const int n = pts.size();
    if (n < 3)
        return 1;
    double s = 0, sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF &prev = pts[i == 0 ? n - 1 : i - 1];
        const QPointF &cur = pts[i];
        // Twice the signed area of the triangle formed with the origin. For the square (0, 0), (2,
        // 0), (2, 2), (0, 2) these add up to s = 8 and sx = 24, so the area is 4 and cx is 24 / 24
        // = 1.
        const double c = prev.x() * cur.y() - cur.x() * prev.y();
        s += c;
        sx += (prev.x() + cur.x()) * c;
        sy += (prev.y() + cur.y()) * c;
    }
    *area = s / 2;
    if (s == 0)
        return 2;
    *cx = sx / (3 * s);
    *cy = sy / (3 * s);
    return 0;
}

qint64 Square(const QPolygonF &poly)
{
    const int n = poly.size();
    if (n < 3)
        return 0;
    double s = 0;
    for (int j = 0; j < n; ++j)
        s += poly[j].x() * (poly[(j + n - 1) % n].y() - poly[(j + 1) % n].y());
    const double v = std::floor(std::fabs(s / 2));
    // The bound sits just under the 64-bit limit, so the cast below is defined. Negating the test
    // brings NaN here as well; it gives 0, and an infinite area saturates.
    if (!(v < 9.2e18))
        return std::isnan(v) ? 0 : std::numeric_limits<qint64>::max();
    return static_cast<qint64>(v);
}

// The scale multiplies both coordinates, so the area grows with its square: an area of 4 at scale
// 3 gives 36. Fewer than three points need no test, since their terms cancel to 0.
double PointListArea(QList<QPointF> pts, double scale)
{
    const int n = pts.size();
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF &a = pts[i];
        const QPointF &b = pts[(i + 1) % n];
        s += (a.x() * scale) * (b.y() * scale) - (b.x() * scale) * (a.y() * scale);
    }
    return std::fabs(s) / 2;
}

QRectF PolygonToRectF(QList<QPolygonF> polys)
{
    // The first point of the first polygon seeds the four extremes, so that polygon must not be
    // empty; an empty one later in the list is merely passed over.
    if (polys.isEmpty() || polys.first().isEmpty())
        return QRectF(0, 0, 0, 0);
    double minx = polys.first().first().x(), maxx = minx;
    double miny = polys.first().first().y(), maxy = miny;
    for (const QPolygonF &poly : polys) {
        for (const QPointF &p : poly) {
            minx = std::min(minx, p.x());
            maxx = std::max(maxx, p.x());
            miny = std::min(miny, p.y());
            maxy = std::max(maxy, p.y());
        }
    }
    return QRectF(minx, miny, maxx - minx, maxy - miny);
}

namespace {

// Sum over A of the smallest squared whole-unit distance to B (each minimum starts at 10^6).
qint64 directedHausdorffSum(const QList<QPointF> &A, const QList<QPointF> &B)
{
    // Differences saturate at 31 bits so that two squares still add up inside 63 bits.
    auto diff = [](double v) {
        const double t = std::trunc(v);
        if (std::isnan(t))
            return qint64(0);
        return qint64(std::clamp(t, -2147483647.0, 2147483647.0));
    };
    qint64 sum = 0;
    for (const QPointF &a : A) {
        // The start value doubles as a cap: a point farther than 1000 units from B counts as if it
        // were 1000 away, and with an empty B each point of A adds 10^6.
        qint64 best = 1000000;
        for (const QPointF &b : B) {
            const qint64 dx = diff(a.x() - b.x());
            const qint64 dy = diff(a.y() - b.y());
            const qint64 d = dx * dx + dy * dy;
            if (d < best)
                best = d;
            if (d == 0)
                break;
        }
        sum += best;
    }
    return sum;
}

} // namespace

// The root of the larger of the two directed sums, which makes the result the same whichever list
// comes first. For A {(0, 0)} and B {(0, 0), (3, 4)} the sums are 0 and 25, so the result is 5.
double distance_hausdorff(const QList<QPointF> &A, const QList<QPointF> &B)
{
    const qint64 h = std::max(directedHausdorffSum(A, B), directedHausdorffSum(B, A));
    return std::sqrt(double(h));
}

// ---------------------------------------------------------------- text

QString Double2Str(double x)
{
    // %g would switch to an exponent for magnitudes below 0.0001, so these are printed in fixed
    // notation and stripped of trailing zeros: 0.00005 comes out as written. What vanishes within
    // 16 decimals is left with its integer digit 0.
    if (x != 0 && std::fabs(x) <= 0.0001) {
        QString s = QString::asprintf("%.16f", x);
        while (s.size() > 1 && s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.size() > 1 && s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s;
    }
    return QString::asprintf("%.16g", x);
}

// ---------------------------------------------------------------- circles and arcs

QPointF arc_getPointAtAngle(double angle, double r, QPointF c)
{
    // The angle is in radians and, as y grows downwards, increases clockwise on the screen, unlike
    // QLineF angles.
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

// Coefficients of the circle D (x² + y²) - Nx x - Ny y - M = 0 through three points. D is twice
// the signed area of the triangle, so its sign follows the order of the points. (0, 0), (1, 0),
// (0, 1) give D = Nx = Ny = 1 and M = 0, a circle centred on (0.5, 0.5).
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
    // Two equal points make both sides of the comparison vanish or nearly so, and count as flat.
    // The negation makes NaN coordinates flat too.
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
    // The centre is equally far from o, p and q, which gives two linear equations solved here by
    // Cramer's rule. For (0, 0), (4, 0), (0, 3), o is the first point and cross is 12, so (dx, dy)
    // is (2, 1.5) and the radius 2.5.
    const double dx = (vy * u2 - uy * v2) / (2 * cross);
    const double dy = (ux * v2 - vx * u2) / (2 * cross);
    const double x = o.x() + dx, y = o.y() + dy, radius = std::hypot(dx, dy);
    // Squares of huge coordinates can overflow; the check precedes the writes so that a failure
    // leaves the outputs as they were.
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

// 1 means inside, -1 outside and 0 on the circle or undecided. Without exact, the distance to the
// centre is compared with an absolute tolerance in scene units; with exact, the sign of a
// polynomial decides, with no tolerance and no test for flat triangles.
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
    // Puts p4 into the circle equation of circleTerms. For (0, 0), (1, 0), (0, 1) and p4 (0.5,
    // 0.5), V is 0.5 - 1 = -0.5, hence inside. That reading holds while t.D is positive, the
    // points running clockwise on the screen; the reverse order flips the sign.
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
    // Law of sines: the side facing p1 over twice the sine of the angle at p1. The absolute value
    // is needed because angleTo can exceed 180 degrees, where the sine is negative.
    const double theta = QLineF(p1, p3).angleTo(QLineF(p2, p1));
    const double rad = std::fabs(QLineF(p2, p3).length() / (2 * std::sin(theta * kPi / 180)));

    QLineF bis23(QLineF(p2, p3).center(), p3);
    bis23.setAngle(QLineF(p2, p3).normalVector().angle());
    QLineF bis21(QLineF(p2, p1).center(), p1);
    bis21.setAngle(QLineF(p2, p1).normalVector().angle());
    QPointF c;
    // The two bisectors are short lines that usually meet beyond their ends, so an unbounded
    // crossing is as good as a bounded one.
    if (bis23.intersects(bis21, &c) == QLineF::NoIntersection)
        return false;
    if (!finite(rad) || !finite(c.x()) || !finite(c.y()))
        return false;

    double st = QLineF(c, p1).angle();
    double sp = QLineF(c, p1).angleTo(QLineF(c, p3));
    const double a12 = QLineF(c, p1).angleTo(QLineF(c, p2));
    const double a23 = QLineF(c, p2).angleTo(QLineF(c, p3));
    // The arc must pass through p2. If the counter-clockwise way from p1 to p3 misses it, the arc
    // starts at p3 and takes the rest of the circle. With p1 at 0, p3 at 90 and p2 at 180 degrees,
    // a12 = 180 exceeds 90, so the arc starts at 90 and spans 270.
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

// Treats p1 and p2 as an endless line. Returns -1 if they are equal, with i1 and i2 untouched; 0
// for no point; 1 or 2 for a tangent point inside or outside 0..w x 0..h; 3 for two points both
// inside; 4 for two points otherwise.
qint32 CalculIntersectionDroiteCercle(QPointF p1, QPointF p2, QPointF c, double r, QPointF &i1, QPointF &i2,
                                      qint32 w, qint32 h)
{
    if (p1.x() == p2.x() && p1.y() == p2.y())
        return -1;
    i1 = QPointF(0, 0);
    i2 = QPointF(0, 0);
    const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
    const double A = dx * dx + dy * dy;
    // B and C are the coefficients left after putting p1 + t * (dx, dy) into the circle equation.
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
    // A is positive, so t1 exceeds t2 and i1 lies farther along from p1 to p2. The line (0, 0),
    // (1, 0) with centre (5, 0) and r 2 gives t1 = 7 and t2 = 3.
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
    // Circles inside one another, touching from inside or coinciding are turned away. This also
    // covers equal centres, so d below is not 0.
    if ((r1 - r2) * (r1 - r2) >= d2)
        return false;
    const double d = std::sqrt(d2);
    const double vx = (x2 - x1) / d, vy = (y2 - y1) / d;
    QList<QPointF> found;
    for (int sign1 = 1; sign1 >= -1; sign1 -= 2) {
        // c is the cosine between the line of centres and the normal of a tangent. sign1 = 1 gives
        // the two outer tangents, -1 the two crossing ones, which overlapping circles lack as c
        // then exceeds 1. For radii 2 and 3 with centres 10 apart, crossing tangents have c = 0.5.
        // Points go out in pairs, first circle then second.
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
    // Points are collected apart and checked first, so out is extended by a complete set or not at
    // all.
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
    // n acts as a wanted step in degrees, and the step is adjusted to divide the span: 90 with n =
    // 10 gives q = 9 and a step of 10. A span below n makes q 0 and the step infinite, which
    // leaves just the two ends.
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
        // The step that overshoots adds the end itself. With a span of 90 and the least step of 4,
        // the angles run 0, 4 up to 88 and then 90.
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
    // The turn runs towards increasing angles, so an end direction at or before the start moves on
    // by a turn: from 90 to 0 sweeps 270 degrees, and equal directions give a full circle.
    if (as >= ae)
        ae += 360;
    // A step that is not positive, or so small that the turn would need millions of points,
    // leaves start and end alone.
    if (step > 0 && (ae - as) / step < 1e6) {
        for (long k = 1;; ++k) {
            // Computed from k instead of adding step repeatedly, so rounding errors do not pile up
            // along the turn.
            const double D = as + k * step;
            if (!(D < ae))
                break;
            // The radius changes evenly with the angle: from 10 to 20 it is 15 halfway. Offsets
            // from the centre are rounded to whole units below, whereas start and end are stored
            // as given.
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
    // Moves end along its ray to the distance of start, so spirale keeps a constant radius. An end
    // on the centre has no direction and stays, and the path then winds into the centre.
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
    // Equal start and end make spirale go a full turn, so the list begins and ends with the same
    // point.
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
        // Means of products of the centred coordinates. Working from the mean point removes the
        // linear terms from the fit and keeps far-out coordinates from swamping it.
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
    // Solves the two normal equations of the least-squares circle, giving the centre relative to
    // the mean. For (1, 0), (-1, 0), (0, 1), (0, -1), Suu and Svv are 0.5 and the rest 0, so the
    // centre is the origin and the radius 1.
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

// Fits y = a x + b by least squares of the vertical offsets and returns its points at x = 0 and x
// = xEnd. (0, 1) and (2, 5) give a = 2 and b = 1, so xEnd = 10 yields (0, 1) and (10, 21). Fewer
// than two points or a vertical run return false with p1 and p2 untouched.
bool CalculerDroiteNPts(QList<QPointF> pts, QPointF &p1, QPointF &p2, qint32 xEnd)
{
    const int n = pts.size();
    if (n < 2)
        return false;
    double xm = 0, ym = 0, xmax = 0;
    for (const QPointF &p : pts) {
        xm += p.x();
        ym += p.y();
        // The largest |x| sets the scale for the vertical test below, since rounding errors of the
        // mean grow with the coordinates.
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
