#include "ellipseequations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace geo {

namespace {

struct Conic
{
    double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;

    double value(double x, double y) const { return A * x * x + B * x * y + C * y * y + D * x + E * y + F; }
    double gx(double x, double y) const { return 2 * A * x + B * y + D; }
    double gy(double x, double y) const { return B * x + 2 * C * y + E; }

    // The same curve in coordinates whose origin is (ox, oy).
    Conic translated(double ox, double oy) const
    {
        Conic c = *this;
        c.D = 2 * A * ox + B * oy + D;
        c.E = B * ox + 2 * C * oy + E;
        c.F = value(ox, oy);
        return c;
    }

    bool isFinite() const
    {
        return std::isfinite(A) && std::isfinite(B) && std::isfinite(C) && std::isfinite(D) && std::isfinite(E)
               && std::isfinite(F);
    }
};

// One branch of a conic solved for y, in single precision as the search runs.
struct Branch
{
    float A, B, C, D, E, F;
    float s;

    Branch(const Conic &c, float sign)
        : A(float(c.A)), B(float(c.B)), C(float(c.C)), D(float(c.D)), E(float(c.E)), F(float(c.F)), s(sign)
    {
    }

    float y(float x) const
    {
        const float L = B * x + E;
        const float Q = A * x * x + D * x + F;
        const float G = L * L - 4 * C * Q;
        return (s * std::sqrt(G) - L) * 0.5f / C;
    }

    float dy(float x) const
    {
        const float L = B * x + E;
        const float Q = A * x * x + D * x + F;
        const float G = L * L - 4 * C * Q;
        const float Gp = 2 * L * B - (2 * A * x + D) * 4 * C;
        return (s * Gp / (2 * std::sqrt(G)) - B) * 0.5f / C;
    }
};

float conicDifference(float x, const Branch &b1, const Branch &b2)
{
    return b1.y(x) - b2.y(x);
}

// Nudges past a flat difference before the start counts as no root: two conics that coincide over
// a stretch have a derivative of zero all along it.
constexpr int kMaxNudges = 100;

// Newton iteration on the difference of two branches; nothing when the run ends nowhere.
std::optional<float> newtonConicRoot(float x0, const Branch &b1, const Branch &b2)
{
    float x = x0;
    for (int it = 0; it < 100; ++it) {
        float fp = b1.dy(x) - b2.dy(x);
        int nudges = 0;
        while (std::fabs(fp) < 1e-5f) {
            if (++nudges > kMaxNudges)
                return std::nullopt;
            // Far from the origin 1e-5 is below one unit of the last place.
            float nx = x + 1e-5f;
            if (nx == x)
                nx = std::nextafter(x, std::numeric_limits<float>::infinity());
            x = nx;
            fp = b1.dy(x) - b2.dy(x);
        }
        const float step = -conicDifference(x, b1, b2) / fp;
        if (!std::isfinite(step))
            return std::nullopt;
        x += step;
        if (std::fabs(step) <= 1e-7f)
            break;
    }
    if (!std::isfinite(x) || !std::isfinite(conicDifference(x, b1, b2)))
        return std::nullopt;
    return x;
}

// Distance-like tolerance for "lies on the curve": single-precision search, double-precision polish.
double onCurveTolerance(double scale)
{
    return 1e-7 * std::max(1.0, scale);
}

bool onCurve(const Conic &c, double x, double y, double tol)
{
    const double v = c.value(x, y);
    const double g = std::hypot(c.gx(x, y), c.gy(x, y));
    if (!std::isfinite(v) || !std::isfinite(g))
        return false;
    return std::fabs(v) <= tol * g;
}

// Newton on both equations at once, in double precision. Where the curves are tangent the system
// is singular; the point is then only brought onto the first curve.
std::optional<QPointF> polish(const Conic &c1, const Conic &c2, double x, double y, double scale)
{
    for (int it = 0; it < 60; ++it) {
        const double f1 = c1.value(x, y), f2 = c2.value(x, y);
        const double j00 = c1.gx(x, y), j01 = c1.gy(x, y);
        const double j10 = c2.gx(x, y), j11 = c2.gy(x, y);
        const double det = j00 * j11 - j01 * j10;
        const double n1 = std::hypot(j00, j01), n2 = std::hypot(j10, j11);
        if (!(std::fabs(det) > 1e-10 * n1 * n2)) {
            for (int k = 0; k < 8 && n1 > 0; ++k) {
                const double g0 = c1.gx(x, y), g1 = c1.gy(x, y);
                const double gg = g0 * g0 + g1 * g1;
                if (!(gg > 0))
                    break;
                const double v = c1.value(x, y);
                x -= v * g0 / gg;
                y -= v * g1 / gg;
            }
            break;
        }
        const double dx = (-f1 * j11 + f2 * j01) / det;
        const double dy = (-f2 * j00 + f1 * j10) / det;
        if (!std::isfinite(dx) || !std::isfinite(dy))
            return std::nullopt;
        x += dx;
        y += dy;
        if (std::hypot(dx, dy) <= 1e-15 * std::max(1.0, scale))
            break;
    }
    const double tol = onCurveTolerance(std::max({scale, std::fabs(x), std::fabs(y)}));
    if (!onCurve(c1, x, y, tol) || !onCurve(c2, x, y, tol))
        return std::nullopt;
    return QPointF(x, y);
}

bool proportional(const Conic &a, const Conic &b)
{
    const double u[6] = {a.A, a.B, a.C, a.D, a.E, a.F};
    const double v[6] = {b.A, b.B, b.C, b.D, b.E, b.F};
    int k = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::fabs(u[i]) > std::fabs(u[k]))
            k = i;
    }
    if (u[k] == 0 || v[k] == 0)
        return false;
    const double ratio = v[k] / u[k];
    double norm = 0;
    for (int i = 0; i < 6; ++i)
        norm = std::max(norm, std::fabs(v[i]));
    for (int i = 0; i < 6; ++i) {
        if (std::fabs(v[i] - ratio * u[i]) > 1e-12 * norm)
            return false;
    }
    return true;
}

// Multi-start search over [xFrom, xTo] on each of the four branch pairs, in coordinates centred on
// the search so that single precision keeps its digits far from the origin.
// c1 and c2 are given in coordinates whose origin is (ox, oy); xFrom, xTo and the points found are
// in the caller's coordinates.
QList<QPointF> searchLocal(double xFrom, double xTo, const Conic &c1, const Conic &c2, double ox, double oy)
{
    QList<QPointF> found;
    if (!std::isfinite(xFrom) || !std::isfinite(xTo) || !c1.isFinite() || !c2.isFinite())
        return found;
    // One curve given twice has no crossings of its own, only common points everywhere.
    if (proportional(c1, c2))
        return found;

    const double scale = std::max(std::fabs(xTo - xFrom), 1.0);
    // Where the curves touch, the crossing is only known to about the square root of the
    // on-curve tolerance along them; points that close are one crossing.
    const double mergeTol = 1e-4 * scale;

    const float from = float(xFrom - ox);
    const float delta = float((xTo - xFrom) / 999);
    const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto &sg : signs) {
        const Branch b1(c1, sg[0]), b2(c2, sg[1]);
        std::vector<float> accepted;
        float x0 = from;
        for (int i = 0; i < 1000 && found.size() < 4; ++i, x0 += delta) {
            float x = x0;
            if (const auto root = newtonConicRoot(x0, b1, b2))
                x = *root;
            // Either end of a start: the root it ran to, or the start itself.
            const bool seen = std::any_of(accepted.begin(), accepted.end(), [x](float a) {
                return std::fabs(double(a) - double(x)) < double(0.001f);
            });
            if (seen)
                continue;
            const float y = b1.y(x);
            if (!std::isfinite(y))
                continue;
            const auto p = polish(c1, c2, x, y, scale);
            if (!p)
                continue;
            accepted.push_back(x);
            const QPointF q(p->x() + ox, p->y() + oy);
            const bool dup = std::any_of(found.begin(), found.end(), [&](const QPointF &f) {
                return std::hypot(f.x() - q.x(), f.y() - q.y()) <= mergeTol;
            });
            if (!dup)
                found << q;
        }
    }
    return found;
}

QList<QPointF> searchCrossings(double xFrom, double xTo, const Conic &k1, const Conic &k2)
{
    const double ox = (xFrom + xTo) / 2;
    double oy = 0;
    const double det = 4 * k1.A * k1.C - k1.B * k1.B;
    if (det != 0) {
        const double cy = (k1.B * k1.D - 2 * k1.A * k1.E) / det;
        if (std::isfinite(cy))
            oy = cy;
    }
    return searchLocal(xFrom, xTo, k1.translated(ox, oy), k2.translated(ox, oy), ox, oy);
}

// The ellipse inscribed in r; false when r has no area.
bool ellipseConic(QRectF r, Conic &c)
{
    r = r.normalized();
    if (!(r.width() > 0) || !(r.height() > 0) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return false;
    const double cx = r.x() + r.width() / 2, cy = r.y() + r.height() / 2;
    const double rx = r.width() / 2, ry = r.height() / 2;
    c.A = 1 / (rx * rx);
    c.B = 0;
    c.C = 1 / (ry * ry);
    c.D = -2 * cx / (rx * rx);
    c.E = -2 * cy / (ry * ry);
    c.F = cx * cx / (rx * rx) + cy * cy / (ry * ry) - 1;
    return true;
}

} // namespace

void GetEllipseFormula(const QRectF &r, float &cx, float &cy, float &rx, float &ry, float &A, float &B, float &C,
                       float &D, float &E, float &F)
{
    cx = float(r.x() + r.width() / 2);
    cy = float(r.y() + r.height() / 2);
    rx = float(r.width() / 2);
    ry = float(r.height() / 2);
    A = 1 / (rx * rx);
    B = 0;
    C = 1 / (ry * ry);
    D = -2 * cx / (rx * rx);
    E = -2 * cy / (ry * ry);
    F = cx * cx / (rx * rx) + cy * cy / (ry * ry) - 1;
}

QList<QPointF> FindPointsOfIntersection(float xFrom, float xTo, float A1, float B1, float C1, float D1, float E1,
                                        float F1, float A2, float B2, float C2, float D2, float E2, float F2)
{
    const Conic c1{A1, B1, C1, D1, E1, F1};
    const Conic c2{A2, B2, C2, D2, E2, F2};
    return searchCrossings(xFrom, xTo, c1, c2);
}

bool ellipseIntersection(QRectF r1, QRectF r2, QList<QPointF> &out)
{
    // The rectangles' own values in double precision, taken about a point near the curves:
    // single-precision coefficients far from the origin move the curves by thousandths of a unit.
    const QRectF n1 = r1.normalized(), n2 = r2.normalized();
    const double xFrom = std::max(n1.x(), n2.x());
    const double xTo = std::min(n1.x() + n1.width(), n2.x() + n2.width());
    const double ox = (xFrom + xTo) / 2, oy = n1.center().y();
    Conic c1, c2;
    if (ellipseConic(n1.translated(-ox, -oy), c1) && ellipseConic(n2.translated(-ox, -oy), c2))
        out += searchLocal(xFrom, xTo, c1, c2, ox, oy);
    return !out.isEmpty();
}

bool ellipseLineIntersection(QRectF r, QPointF p1, QPointF p2, QList<QPointF> &out, bool segmentOnly)
{
    if (r.width() == 0 || r.height() == 0 || (p1.x() == p2.x() && p1.y() == p2.y()))
        return false;
    r = r.normalized();
    const float cx = float(r.x() + r.width() / 2), cy = float(r.y() + r.height() / 2);
    const float rx = float(r.width() / 2), ry = float(r.height() / 2);
    const float x1 = float(p1.x()) - cx, y1 = float(p1.y()) - cy;
    const float dx = float(p2.x()) - cx - x1, dy = float(p2.y()) - cy - y1;
    const float a = dy * dy / (ry * ry) + dx * dx / (rx * rx);
    const float b = 2 * dy * y1 / (ry * ry) + 2 * dx * x1 / (rx * rx);
    const float k = y1 * y1 / (ry * ry) + x1 * x1 / (rx * rx) - 1;
    float disc = b * b - 4 * a * k;
    // A tangent line can miss or cut by rounding alone.
    if (std::fabs(disc) <= 8 * FLT_EPSILON * (b * b + std::fabs(4 * a * k)))
        disc = 0;
    float ts[2];
    int n = 0;
    if (disc == 0) {
        ts[n++] = -0.5f * b / a;
    } else if (disc > 0) {
        const float sq = std::sqrt(disc);
        ts[n++] = (sq - b) * 0.5f / a;
        ts[n++] = (-b - sq) * 0.5f / a;
    }
    for (int i = 0; i < n; ++i) {
        const float t = ts[i];
        if (!std::isfinite(t))
            continue;
        if (!segmentOnly || (t >= 0 && t <= 1))
            out << QPointF(float(x1 + t * dx + cx), float(y1 + t * dy + cy));
    }
    return true;
}

QList<QPointF> GetPointsFromEquation(float xFrom, float xTo, float A, float B, float C, float D, float E, float F)
{
    QList<QPointF> out;
    if (!std::isfinite(xFrom) || !std::isfinite(xTo) || !(xTo >= xFrom))
        return out;
    // Counted steps: adding 1 to a large float would stop moving it. The list stays bounded.
    const double span = double(xTo) - double(xFrom);
    const long steps = long(std::min(span, 1e6));
    auto branch = [&](double x, double s) {
        const double L = B * x + E;
        const double Q = A * x * x + D * x + F;
        return (s * std::sqrt(L * L - 4 * double(C) * Q) - L) * 0.5 / C;
    };
    for (long i = 0; i <= steps; ++i) {
        const double x = double(xFrom) + i;
        const double y = branch(x, 1);
        if (std::isfinite(y))
            out << QPointF(x, y);
    }
    for (long i = 0; i <= steps; ++i) {
        const double x = double(xFrom) + (steps - i);
        const double y = branch(x, -1);
        if (std::isfinite(y))
            out << QPointF(x, y);
    }
    return out;
}

} // namespace geo
