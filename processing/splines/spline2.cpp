/*
 * Fits a natural or periodic cubic through ordered points, evaluates it and draws it as short
 * lines. setPoints() picks the builder by type; either one solves a linear system for the second
 * derivatives s at the points and turns them into the coefficients m_a, m_b, m_c that value()
 * reads. While solving, those same arrays serve as scratch for the matrix. draw() takes its
 * heights from value(), so it depends on a successful setPoints().
 */
#include "spline2.h"

#include <QLineF>
#include <QPainter>

#include <climits>
#include <cmath>

Spline2::Spline2(const QPolygonF& points, SplineType type) : m_type(type)
{
    setPoints(points);
}

void Spline2::reset()
{
    m_a.clear();
    m_b.clear();
    m_c.clear();
    m_points.clear();
}

bool Spline2::setPoints(const QPolygonF& points)
{
    const qsizetype size = points.size();
    // The periodic system needs three intervals at least.
    if (size <= 2 || (m_type == Periodic && size < 4)) {
        reset();
        return false;
    }
    m_points = points;
    // One entry per interval, so one fewer than the points.
    m_a.fill(0, size - 1);
    m_b.fill(0, size - 1);
    m_c.fill(0, size - 1);
    // The type is consulted only here and in the size test above; changing it later leaves the
    // current coefficients alone until points are set again.
    const bool ok = m_type == Periodic ? buildPeriodicSpline(points) : buildNaturalSpline(points);
    if (!ok)
        reset();
    return ok;
}

namespace {

// The width of each interval between consecutive points; one that is empty or runs backwards
// counts as `fallback`, so that the systems below never divide by zero.
QVector<double> intervals(const QPolygonF& points, double fallback)
{
    QVector<double> h(points.size() - 1, 0.0);
    for (qsizetype i = 0; i < h.size(); ++i) {
        // With x = 0, 2, 2 and a fallback of 1 the widths are 2 and 1.
        h[i] = points[i + 1].x() - points[i].x();
        if (h[i] <= 0)
            h[i] = fallback;
    }
    return h;
}

} // namespace

bool Spline2::buildNaturalSpline(const QPolygonF& points)
{
    const int size = int(points.size());
    const QPointF* p = points.constData();
    double* a = m_a.data();
    double* b = m_b.data();
    double* c = m_c.data();
    const QVector<double> h = intervals(points, 1);
    QVector<double> d(size - 1, 0.0), s(size, 0.0);

    double dy1 = (p[1].y() - p[0].y()) / h[0];
    for (int i = 1; i < size - 1; ++i) {
        b[i] = c[i] = h[i];
        a[i] = 2 * (h[i - 1] + h[i]);
        const double dy2 = (p[i + 1].y() - p[i].y()) / h[i];
        // The right-hand side carries the opposite sign; the back substitution below negates its
        // results to make up for it. For (0, 0), (1, 1), (2, 0), d[1] = 12 and a[1] = 4, so s[1] =
        // -3.
        d[i] = 6 * (dy1 - dy2);
        dy1 = dy2;
    }
    // Elimination: c turns into the row multipliers and a into the pivots, while b keeps the upper
    // band for the way back.
    for (int i = 1; i < size - 2; ++i) {
        c[i] /= a[i];
        a[i + 1] -= b[i] * c[i];
    }
    s[1] = d[1];
    for (int i = 2; i < size - 1; ++i)
        s[i] = d[i] - c[i - 1] * s[i - 1];
    s[size - 2] = -s[size - 2] / a[size - 2];
    for (int i = size - 3; i > 0; --i)
        s[i] = -(s[i] + b[i] * s[i + 1]) / a[i];
    // Zero second derivative at both ends is what makes the spline natural.
    s[size - 1] = s[0] = 0;

    for (int i = 0; i < size - 1; ++i) {
        // The matrix is spent by now, so a, b and c can be overwritten; only s, h and the points
        // are read. In the example the first interval gets -0.5, 0 and 1.5.
        a[i] = (s[i + 1] - s[i]) / (6 * h[i]);
        b[i] = 0.5 * s[i];
        c[i] = (p[i + 1].y() - p[i].y()) / h[i] - (s[i + 1] + 2 * s[i]) * h[i] / 6;
    }
    return true;
}

bool Spline2::buildPeriodicSpline(const QPolygonF& points)
{
    const int size = int(points.size());
    const QPointF* p = points.constData();
    double* a = m_a.data();
    double* b = m_b.data();
    double* c = m_c.data();
    const QVector<double> h = intervals(points, 0.1);
    QVector<double> d(size - 1, 0.0), s(size, 0.0);
    const int m = size - 2;

    // The interval before the first point is the last one, m, since the curve wraps around. The
    // slope takes p[0] as the end of that interval, hence the need for equal first and last y.
    double hp = h[m];
    double dy1 = (p[0].y() - p[m].y()) / hp;
    for (int i = 0; i <= m; ++i) {
        b[i] = c[i] = h[i];
        a[i] = 2 * (hp + h[i]);
        const double dy2 = (p[i + 1].y() - p[i].y()) / h[i];
        d[i] = 6 * (dy1 - dy2);
        dy1 = dy2;
        hp = h[i];
    }

    // Cholesky factors of the cyclic system: diagonal a, upper band b, last column c.
    a[0] = std::sqrt(a[0]);
    c[0] = h[m] / a[0];
    double sum = 0;
    for (int i = 0; i < m - 1; ++i) {
        b[i] /= a[i];
        if (i > 0)
            c[i] = -c[i - 1] * b[i - 1] / a[i];
        a[i + 1] = std::sqrt(a[i + 1] - b[i] * b[i]);
        sum += c[i] * c[i];
    }
    // In this row the band and the last column meet, so one entry holds both. Reading c[m - 2]
    // needs m >= 2, which is the four points setPoints() demands.
    b[m - 1] = (b[m - 1] - c[m - 2] * b[m - 2]) / a[m - 1];
    // The last diagonal factor loses the band's square and every last-column square.
    a[m] = std::sqrt(a[m] - b[m - 1] * b[m - 1] - sum);

    // Forward pass with the transposed factor; total gathers what the last column adds to the
    // final row.
    s[0] = d[0] / a[0];
    double total = 0;
    for (int i = 1; i < m; ++i) {
        s[i] = (d[i] - b[i - 1] * s[i - 1]) / a[i];
        total += c[i - 1] * s[i - 1];
    }
    s[m] = (d[m] - b[m - 1] * s[m - 1] - total) / a[m];

    // Backward pass, with the sign of d undone. s[m] comes first because the last column ties
    // every earlier unknown to it.
    s[m] = -s[m] / a[m];
    s[m - 1] = -(s[m - 1] + b[m - 1] * s[m]) / a[m - 1];
    for (int i = m - 2; i >= 0; --i)
        s[i] = -(s[i] + b[i] * s[i + 1] + c[i] * s[m]) / a[i];
    // The closing point is the first one again and shares its second derivative.
    s[size - 1] = s[0];

    for (int i = 0; i < size - 1; ++i) {
        a[i] = (s[i + 1] - s[i]) / (6 * h[i]);
        b[i] = 0.5 * s[i];
        c[i] = (p[i + 1].y() - p[i].y()) / h[i] - (s[i + 1] + 2 * s[i]) * h[i] / 6;
    }
    return true;
}

double Spline2::value(double x) const
{
    if (m_a.isEmpty())
        return 0;
    // Index of the last interval, not of the last point.
    const int last = int(m_points.size()) - 2;
    int i = 0;
    if (x <= m_points[0].x())
        i = 0;
    else if (x >= m_points[last].x())
        i = last;
    else {
        int lo = 0, hi = last;
        // Keeps x(lo) <= x < x(hi). For points at 0, 1, 2, 3 and x = 1.5, lo moves from 0 to 1 and
        // hi stays at 2, so interval 1 is used with t = 0.5.
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (x < m_points[mid].x())
                hi = mid;
            else
                lo = mid;
        }
        i = lo;
    }
    const double t = x - m_points[i].x();
    return ((m_a[i] * t + m_b[i]) * t + m_c[i]) * t + m_points[i].y();
}

namespace {

// Floor and truncation of such a value are ints too.
bool fitsInt(double v)
{
    // NaN fails both comparisons and is refused too.
    return v >= double(INT_MIN) && v <= double(INT_MAX);
}

} // namespace

void Spline2::draw(QPainter& painter) const
{
    if (m_points.isEmpty())
        return;
    QPointF previous = m_points.first();
    for (qsizetype k = 1; k < m_points.size(); ++k) {
        const QPointF next = m_points[k];
        // Whole x positions between the points; pairs that leave the int range draw nothing.
        if (fitsInt(previous.x() + 1) && fitsInt(next.x())) {
            QPointF start = previous;
            const int to = int(std::floor(next.x()));
            // From 0.5 to 3.2 this visits 1, 2 and 3; from 0.2 to 0.8 it visits nothing. The
            // 64-bit counter can step past INT_MAX, so the loop ends even when `to` is that value.
            for (qint64 x = qint64(previous.x() + 1); x <= to; ++x) {
                const double v = value(double(x));
                // A height beyond int falls back to the previous one, so the line runs on level.
                const double y = fitsInt(v) ? double(int(v))
                                            : fitsInt(start.y()) ? double(int(start.y())) : 0.0;
                const QLineF line(start, QPointF(double(x), y));
                painter.drawLines(&line, 1);
                start = line.p2();
            }
        }
        previous = next;
    }
}
