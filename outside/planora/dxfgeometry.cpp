#include "dxfgeometry.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dxfgeometry {

namespace {
constexpr double pi = 3.14159265358979323846;

// Whether angle a lies in [t0, t1], turns apart.
bool within(double a, double t0, double t1)
{
    if (t1 - t0 >= 2 * pi)
        return true;
    double k = std::ceil((t0 - a) / (2 * pi));
    a += k * 2 * pi;
    return a <= t1;
}
} // namespace

QPointF conic::at(double t) const
{
    return c + u * std::cos(t) + v * std::sin(t);
}

void box::add(QPointF p)
{
    if (empty) {
        minX = maxX = p.x();
        minY = maxY = p.y();
        empty = false;
        return;
    }
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
}

void box::add(const conic &k)
{
    add(k.at(k.t0));
    add(k.at(k.t1));
    // x(t) = cx + ux cos t + vx sin t is extreme where tan t = vx / ux.
    const double tx = std::atan2(k.v.x(), k.u.x());
    const double ty = std::atan2(k.v.y(), k.u.y());
    for (double t : {tx, tx + pi, ty, ty + pi})
        if (within(t, k.t0, k.t1))
            add(k.at(t));
}

conic bulgeArc(QPointF a, QPointF b, double bulge)
{
    const double theta = 4 * std::atan(bulge); // signed included angle
    const QPointF d = b - a;
    const double half = std::hypot(d.x(), d.y()) / 2;
    const QPointF mid = (a + b) / 2;
    const QPointF left(-d.y() / (2 * half), d.x() / (2 * half));
    const double r = half / std::sin(std::fabs(theta) / 2);
    // Counter-clockwise arcs have their centre on the left of the chord when under a half turn.
    const double off = half / std::tan(theta / 2);
    conic k;
    k.c = mid + left * off;
    const double start = std::atan2(a.y() - k.c.y(), a.x() - k.c.x());
    k.u = QPointF(r, 0);
    if (theta >= 0) {
        k.v = QPointF(0, r);
        k.t0 = start;
        k.t1 = start + theta;
    } else {
        k.v = QPointF(0, -r); // mirrored, so t grows clockwise
        k.t0 = -start;
        k.t1 = -start - theta;
    }
    return k;
}

void addConic(QPainterPath &path, const conic &k, bool move)
{
    const QPointF start = k.at(k.t0);
    if (move)
        path.moveTo(start);
    else
        path.lineTo(start);
    const double span = k.t1 - k.t0;
    if (!(span > 0))
        return;
    const int pieces = std::max(1, int(std::ceil(span / (pi / 2) - 1e-9)));
    const double step = span / pieces;
    const double h = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double a = k.t0 + i * step;
        const double b = a + step;
        // On the unit circle, then through the affine map (u, v, c): Beziers map exactly.
        const QPointF p1(std::cos(a) - h * std::sin(a), std::sin(a) + h * std::cos(a));
        const QPointF p2(std::cos(b) + h * std::sin(b), std::sin(b) - h * std::cos(b));
        auto map = [&](QPointF p) { return k.c + k.u * p.x() + k.v * p.y(); };
        path.cubicTo(map(p1), map(p2), k.at(b));
    }
}

std::vector<QPointF> evaluateSpline(int degree, const std::vector<QPointF> &controls,
                                    std::vector<double> knots, std::vector<double> weights)
{
    const int n = int(controls.size());
    if (n == 0)
        return {};
    // Each point costs the square of the degree, and a file may give a degree near its number of
    // control points (hours of work for a few thousand): a higher degree is drawn as 25.
    constexpr int maxDegree = 25;
    const int p = std::clamp(degree, 1, std::clamp(n - 1, 1, maxDegree));
    if (n <= p)
        return controls;
    bool ok = int(knots.size()) == n + p + 1;
    for (std::size_t i = 1; ok && i < knots.size(); ++i)
        ok = knots[i] >= knots[i - 1];
    if (ok)
        ok = knots[n] > knots[p];
    if (!ok) {
        knots.assign(n + p + 1, 0.0);
        for (int i = 0; i < n + p + 1; ++i)
            knots[i] = std::clamp(i - p, 0, n - p);
    }
    if (int(weights.size()) != n || std::any_of(weights.begin(), weights.end(), [](double w) { return !(w > 0); }))
        weights.assign(n, 1.0);

    std::vector<QPointF> out;
    const int perSpan = 16;
    std::vector<double> wx(p + 1), wy(p + 1), ww(p + 1);
    for (int span = p; span < n; ++span) {
        if (knots[span + 1] <= knots[span])
            continue;
        const int from = out.empty() ? 0 : 1;
        for (int s = from; s <= perSpan; ++s) {
            const double t = knots[span] + (knots[span + 1] - knots[span]) * s / perSpan;
            // de Boor in homogeneous coordinates
            for (int j = 0; j <= p; ++j) {
                const int idx = span - p + j;
                ww[j] = weights[idx];
                wx[j] = controls[idx].x() * ww[j];
                wy[j] = controls[idx].y() * ww[j];
            }
            for (int r = 1; r <= p; ++r) {
                for (int j = p; j >= r; --j) {
                    const int idx = span - p + j;
                    const double den = knots[idx + p - r + 1] - knots[idx];
                    const double alpha = den > 0 ? (t - knots[idx]) / den : 0.0;
                    wx[j] = (1 - alpha) * wx[j - 1] + alpha * wx[j];
                    wy[j] = (1 - alpha) * wy[j - 1] + alpha * wy[j];
                    ww[j] = (1 - alpha) * ww[j - 1] + alpha * ww[j];
                }
            }
            out.emplace_back(wx[p] / ww[p], wy[p] / ww[p]);
        }
    }
    return out;
}

} // namespace dxfgeometry
