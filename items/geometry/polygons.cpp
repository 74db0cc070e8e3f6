/*
 * Measures polygons and point lists, mostly by summing a cross product over each edge and halving
 * the total (the shoelace formula). Vertices are joined cyclically, so a polygon need not repeat
 * its first point. Some functions keep the sign, which tells the winding, while others return the
 * absolute area. The two centroid functions report through a status code and output pointers. The
 * Hausdorff measure at the end runs one directed helper both ways and combines the results.
 */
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

// ---------------------------------------------------------------- polygons

int polyCentroid(const double *x, const double *y, int n, double *cx, double *cy, double *area)
{
    // Returns 1 for too few points and leaves all outputs untouched. Code 2 means zero area: area
    // is then written, but cx and cy are not.
    if (n < 3)
        return 1;
    double s = 0, sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        const int j = i == 0 ? n - 1 : i - 1;
        // The signed cross product of one edge weights that edge's share of the centroid. The
        // later division by 3 * s cancels the sign, so the winding does not move the centroid.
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

double PolygonArea(const double *x, const double *y, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const int j = i == 0 ? n - 1 : i - 1;
        // This trapezoid form has the opposite sign to polyCentroid: the square (0,0), (1,0),
        // (1,1), (0,1) gives -1 here and +1 there.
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

bool isConvex(const QPolygonF &poly)
{
    const int n = poly.size();
    if (n < 3)
        return false;
    for (int i = 1; i <= n; ++i) {
        const int v = i % n;
        // angleTo counts counter-clockwise, so 360 - t is the clockwise turn on screen and must
        // not exceed 170 degrees. A square listed clockwise turns 90 at each corner and passes;
        // listed the other way it turns 270 and fails. Straight runs and repeated points give t =
        // 0 and fail too, so a closing duplicate of the first point must be removed beforehand.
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
    for (QPointF &p : poly)
        p.setY(h - p.y());
}

// ---------------------------------------------------------------- point lists and polygons

QVector<QPointF> GetReversePoints(const QVector<QPointF> &v)
{
    QVector<QPointF> out(v.rbegin(), v.rend());
    return out;
}

int GetLengthContour(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    // Joining the lists first also counts the gap from the end of a to the start of b. The path
    // stays open: (0,0), (3,0) followed by (3,4) gives 7.
    QVector<QPointF> all = a;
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
        // The first occurrence is kept, so the order survives and a closing point equal to the
        // start is dropped.
        if (!out.contains(p))
            out << p;
    }
    return out;
}

int polyCentroid2(QList<QPointF> pts, double *cx, double *cy, double *area)
{
    const int n = pts.size();
    // Same formula, status codes and untouched outputs as the array version.
    if (n < 3)
        return 1;
    double s = 0, sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF &prev = pts[i == 0 ? n - 1 : i - 1];
        const QPointF &cur = pts[i];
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
    // The fraction is dropped, so an area of 7.5 gives 7.
    const double v = std::floor(std::fabs(s / 2));
    // Written as a negated test so that NaN lands here as well; casting NaN or a value beyond 63
    // bits would be undefined.
    if (!(v < 9.2e18))
        return std::isnan(v) ? 0 : std::numeric_limits<qint64>::max();
    return static_cast<qint64>(v);
}

double PointListArea(QList<QPointF> pts, double scale)
{
    const int n = pts.size();
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF &a = pts[i];
        const QPointF &b = pts[(i + 1) % n];
        // Both coordinates are scaled, so the area grows with the square of scale: a unit square
        // at scale 2 gives 4.
        s += (a.x() * scale) * (b.y() * scale) - (b.x() * scale) * (a.y() * scale);
    }
    return std::fabs(s) / 2;
}

QRectF PolygonToRectF(QList<QPolygonF> polys)
{
    // The first polygon supplies the starting extremes, so it must have a point; otherwise the
    // result is the zero rectangle.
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
        // Fractions are cut before squaring, so points less than one unit apart on both axes count
        // as coinciding.
        const double t = std::trunc(v);
        if (std::isnan(t))
            return qint64(0);
        return qint64(std::clamp(t, -2147483647.0, 2147483647.0));
    };
    qint64 sum = 0;
    for (const QPointF &a : A) {
        // The start value also caps each point's share: one point against an empty list ends as a
        // distance of 1000.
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

double distance_hausdorff(const QList<QPointF> &A, const QList<QPointF> &B)
{
    // The directed sums differ, so the larger one counts. For {(0,0)} and {(0,0), (3,4)} they are
    // 0 and 25, which gives 5.
    const qint64 h = std::max(directedHausdorffSum(A, B), directedHausdorffSum(B, A));
    return std::sqrt(double(h));
}

} // namespace geo
