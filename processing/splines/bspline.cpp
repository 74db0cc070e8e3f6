/*
 * Evaluates a planar B-spline from stored control points and turns it into arrays of samples. The
 * setters change points, degree or sizes and mark the cached arrays stale; the calc methods
 * rebuild them on demand, first the interval samples at even parameter steps, then from those an
 * approximation indexed by rounded x or y. One approximation array serves both axes and holds the
 * one asked for last. Curve evaluation goes through knots() and pointAt(). The index getters only
 * read what the arrays hold at that moment, so a calc call has to come first.
 */
#include "bspline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <optional>

namespace {

int clampPrecision(int precision)
{
    return std::clamp(precision, 1, 100);
}

// Intervals per resolution step; never 0, since the interval array is indexed.
int intervalLengthFor(int precision, int resolution)
{
    // The integer division drops part hundreds: precision 10 and resolution 250 give 10 * 2 = 20.
    // A resolution below 100 gives 0, raised to 1. With precision at most 100 the product fits an
    // int.
    return std::max(1, precision * (resolution / 100));
}

// Halves away from zero; a coordinate that is not a number has no index.
std::optional<qint64> roundCoordinate(double v)
{
    if (std::isnan(v))
        return std::nullopt;
    // The clamp keeps the conversion defined for infinite or huge values and leaves room for the
    // differences taken in approximation().
    return qint64(std::round(std::clamp(v, -1e15, 1e15)));
}

// Float to int truncated toward zero, saturated; not a number gives 0.
int truncated(float v)
{
    // The negated comparison also catches a value that is not a number, which then compares false
    // with 0 and gives 0.
    if (!(v > float(INT_MIN)))
        return v < 0 ? INT_MIN : 0;
    return v < float(INT_MAX) ? int(v) : INT_MAX;
}

} // namespace

BSpline::BSpline(int ctrlPtsNum, int approxResolution, int polynomDegree, int approxPrecision,
                 bool repeatEnds)
{
    setBSplineAttr(ctrlPtsNum, approxResolution, polynomDegree, approxPrecision, repeatEnds);
}

// Rebuilds the point store for a new count, degree or end mode. With repeated ends the store holds
// degree - 2 copies of the first point, the caller's points, then two copies of the last: 5 points
// at degree 4 take 9 slots, with the caller's in slots 2 to 6.
bool BSpline::layout(int ctrlPtsNum, int polynomDegree, bool repeatEnds)
{
    // The limit on the count keeps count plus degree within int, and degree 2 with repeated ends
    // keeps the lead from going negative.
    if (polynomDegree < 1 || polynomDegree > ctrlPtsNum || ctrlPtsNum > INT_MAX / 2
        || (repeatEnds && polynomDegree < 2))
        return false;
    const int lead = repeatEnds ? polynomDegree - 2 : 0;
    const int stored = repeatEnds ? ctrlPtsNum + polynomDegree : ctrlPtsNum;
    // Filled aside and swapped in later, so a failed allocation leaves the spline as it was.
    std::vector<QVector3D> store;
    try {
        store.assign(size_t(stored), QVector3D(0, 0, 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Points common to both counts survive, moved to the new lead; added ones start at (0, 0, 0).
    const int kept = std::min(m_numExternCtrlPts, ctrlPtsNum);
    for (int i = 0; i < kept; ++i)
        store[size_t(lead + i)] = m_ctrlPts[size_t(m_leadSlots + i)];
    m_ctrlPts.swap(store);
    m_numExternCtrlPts = ctrlPtsNum;
    m_polynomDegree = polynomDegree;
    m_repeatEnds = repeatEnds;
    m_leadSlots = lead;
    // Must follow the assignments above, since it finds the end points through the new lead and
    // count.
    if (repeatEnds)
        addCtrlPts();
    markStale();
    return true;
}

bool BSpline::setBSplineAttr(int ctrlPtsNum, int approxResolution, int polynomDegree,
                             int approxPrecision, bool repeatEnds)
{
    // A refused layout returns before precision and resolution are touched.
    if (!layout(ctrlPtsNum, polynomDegree, repeatEnds))
        return false;
    setApproxPrecision(approxPrecision);
    setApproxResolution(approxResolution);
    return true;
}

bool BSpline::setPolynomDegree(int t)
{
    if (t < 1 || t > m_numExternCtrlPts || (m_repeatEnds && t < 2))
        return false;
    // With repeated ends the number of leading copies follows the degree.
    if (m_repeatEnds && t != m_polynomDegree)
        return layout(m_numExternCtrlPts, t, true);
    m_polynomDegree = t;
    markStale();
    return true;
}

bool BSpline::setCtrlPoint(const QVector3D& point, int index)
{
    if (index < 0 || index >= m_numExternCtrlPts)
        return false;
    m_ctrlPts[size_t(m_leadSlots + index)] = point;
    // The copies at the ends have to follow their originals, or the curve would still be drawn to
    // the old end point.
    if (m_repeatEnds && (index == 0 || index == m_numExternCtrlPts - 1))
        addCtrlPts();
    markStale();
    return true;
}

QVector3D BSpline::getCtrlPoint(int index) const
{
    if (index < 0 || index >= m_numExternCtrlPts)
        return QVector3D();
    return m_ctrlPts[size_t(m_leadSlots + index)];
}

void BSpline::addCtrlPts()
{
    const QVector3D first = m_ctrlPts[size_t(m_leadSlots)];
    const QVector3D last = m_ctrlPts[size_t(m_leadSlots + m_numExternCtrlPts - 1)];
    for (int i = 0; i < m_leadSlots; ++i)
        m_ctrlPts[size_t(i)] = first;
    m_ctrlPts[m_ctrlPts.size() - 1] = last;
    m_ctrlPts[m_ctrlPts.size() - 2] = last;
}

void BSpline::markStale()
{
    m_intervalValid = false;
    m_approxValid = false;
}

void BSpline::setApproxPrecision(int precision)
{
    precision = clampPrecision(precision);
    if (precision == m_precision)
        return;
    // The interval length depends on the precision, so the array is resized here and reads (0, 0)
    // until the next calc call.
    m_precision = precision;
    markStale();
    m_intervalLength = intervalLengthFor(m_precision, m_resolution);
    m_interval.assign(size_t(m_intervalLength), QPointF());
}

void BSpline::setApproxResolution(int resolution)
{
    resolution = std::max(0, resolution);
    if (resolution == m_resolution)
        return;
    m_resolution = resolution;
    // The interval samples and their length stay; only the array indexed by coordinate depends on
    // this value directly.
    m_approxValid = false;
}

// Knot vector with t zeros in front, t ones at the back and even steps between. For 5 stored
// points and t = 3 it is 0, 0, 0, 1/3, 2/3, 1, 1, 1. As t is at most n + 1, the divisor is at
// least 1.
std::vector<float> BSpline::knots() const
{
    const int n = int(m_ctrlPts.size()) - 1, t = m_polynomDegree;
    std::vector<float> u(size_t(n + t + 1));
    for (int j = 0; j <= n + t; ++j)
        u[size_t(j)] = j < t ? 0.0f : j > n ? 1.0f : float(double(j - t + 1) / (n - t + 2));
    return u;
}

// Cox-de Boor blending, level by level instead of recursively: the same arithmetic without
// the recursion's 2^t cost.
QPointF BSpline::pointAt(double v, const std::vector<float>& u) const
{
    const int n = int(m_ctrlPts.size()) - 1, t = m_polynomDegree;
    std::vector<double> blend(size_t(n + t));
    // Level 1: for v from 0 to just below 1 exactly one half-open knot span holds v and gets
    // weight 1.
    for (int k = 0; k < n + t; ++k)
        blend[size_t(k)] = (u[size_t(k)] <= v && v < u[size_t(k + 1)]) ? 1.0 : 0.0;
    // Each level overwrites the array in place. Going upwards in k is essential: entry k + 1 must
    // still hold the previous level when entry k is computed. After level t, entries 0 to n weigh
    // the stored points, and the pieces have polynomial degree t - 1.
    for (int d = 2; d <= t; ++d)
        for (int k = 0; k <= n + t - d; ++k) {
            const double uk = u[size_t(k)], uk1 = u[size_t(k + 1)];
            const double ukd1 = u[size_t(k + d - 1)], ukd = u[size_t(k + d)];
            // Repeated knots make a divisor 0; that term then counts as 0. With two points, t = 2
            // and v = 0.25 the knots are 0, 0, 1, 1 and the weights come out as 0.75 and 0.25.
            const bool lowFlat = ukd1 == uk, highFlat = ukd == uk1;
            double value = 0;
            if (lowFlat && highFlat)
                value = 0;
            else if (lowFlat)
                value = (ukd - v) / (ukd - uk1) * blend[size_t(k + 1)];
            else if (highFlat)
                value = (v - uk) / (ukd1 - uk) * blend[size_t(k)];
            else
                value = (v - uk) / (ukd1 - uk) * blend[size_t(k)]
                        + (ukd - v) / (ukd - uk1) * blend[size_t(k + 1)];
            blend[size_t(k)] = value;
        }
    double x = 0, y = 0;
    for (int k = 0; k <= n; ++k) {
        x += blend[size_t(k)] * m_ctrlPts[size_t(k)].x();
        y += blend[size_t(k)] * m_ctrlPts[size_t(k)].y();
    }
    return QPointF(x, y);
}

// Needs count of at least 1 and a stored point, which the callers check. The parameter steps are
// even, not the distances along the curve; a count of 1 gives just the last point.
void BSpline::sample(QPointF* out, int count) const
{
    const std::vector<float> u = knots();
    const double step = count > 1 ? 1.0 / (count - 1) : 0.0;
    double v = 0;
    for (int i = 0; i < count - 1; ++i, v += step)
        out[i] = pointAt(v, u);
    // Every blend is 0 at the parameter 1.
    const QVector3D& last = m_ctrlPts.back();
    out[count - 1] = QPointF(last.x(), last.y());
}

QPointF* BSpline::calculateCurve(int count)
{
    if (count < 1 || m_ctrlPts.empty())
        return nullptr;
    // The caller owns this array and releases it with delete[]; the cached arrays aren't involved.
    auto* out = new (std::nothrow) QPointF[size_t(count)];
    if (out)
        sample(out, count);
    return out;
}

const QPointF* BSpline::calcIntervalArray()
{
    // A length of 0 is what a failed allocation in approximation() leaves behind.
    if (m_ctrlPts.empty() || m_intervalLength < 1)
        return nullptr;
    if (!m_intervalValid) {
        try {
            m_interval.resize(size_t(m_intervalLength));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        sample(m_interval.data(), m_intervalLength);
        m_intervalValid = true;
    }
    // The pointer refers to the spline's own storage and holds only until the array is resized.
    return m_interval.data();
}

const QPointF* BSpline::calcIntervalArray(int length)
{
    if (length == m_intervalLength && m_intervalValid)
        return m_interval.data();
    m_intervalLength = std::max(1, length);
    m_interval.assign(size_t(m_intervalLength), QPointF());
    m_intervalValid = false;
    // The approximation is built from the interval samples, so it goes stale with them.
    m_approxValid = false;
    return calcIntervalArray();
}

const QPointF* BSpline::approximation(Axis axis)
{
    if (m_resolution < 1)
        return nullptr;
    if (m_approxValid && m_approxAxis == axis)
        return m_approx.data();
    const QPointF* interval = calcIntervalArray();
    if (!interval)
        return nullptr;
    // Entries the curve doesn't reach stay (0, 0).
    m_approx.assign(size_t(m_resolution), QPointF());
    const qint64 resolution = m_resolution;
    // Entries are addressed by rounded curve coordinates: those outside the array are skipped.
    auto put = [&](qint64 index, QPointF p) {
        if (index >= 0 && index < resolution)
            m_approx[size_t(index)] = p;
    };
    auto primary = [axis](QPointF p) { return axis == Axis::X ? p.x() : p.y(); };
    auto secondary = [axis](QPointF p) { return axis == Axis::X ? p.y() : p.x(); };
    auto make = [axis](double along, double across) {
        return axis == Axis::X ? QPointF(along, across) : QPointF(across, along);
    };
    // The first sample goes to entry 0 whatever its coordinate; a later one that rounds to 0
    // replaces it.
    m_approx[0] = interval[0];
    std::optional<qint64> b = roundCoordinate(primary(interval[0]));
    for (int i = 0; i + 1 < m_intervalLength; ++i) {
        const std::optional<qint64> m = roundCoordinate(primary(interval[i + 1]));
        if (!m)
            continue;
        // A forward jump of more than one index leaves a gap, filled on a straight line. From (2,
        // 10) to (5, 16) the slope q is 2, so entries 3 and 4 become (3, 12) and (4, 14). Backward
        // steps write only their own sample.
        if (b && *m - *b > 1) {
            const float q = float(secondary(interval[i + 1]) - secondary(interval[i]))
                            / float(*m - *b);
            // Both bounds cut k to indices inside the array, so a sample far outside doesn't cost
            // a long loop.
            const qint64 from = std::max<qint64>(1, -*b);
            const qint64 to = std::min<qint64>(*m - *b - 1, resolution - 1 - *b);
            for (qint64 k = from; k <= to; ++k)
                put(*b + k, make(double(*b + k), secondary(interval[i]) + double(k * q)));
        }
        put(*m, interval[i + 1]);
        b = m;
    }
    m_approxValid = true;
    m_approxAxis = axis;
    return m_approx.data();
}

const QPointF* BSpline::approximation(Axis axis, int resolution, int precision)
{
    precision = clampPrecision(precision);
    resolution = std::max(0, resolution);
    if (precision == m_precision && resolution == m_resolution && m_intervalValid
        && m_approxValid && m_approxAxis == axis)
        return m_approx.data();
    m_precision = precision;
    m_resolution = resolution;
    m_intervalLength = intervalLengthFor(precision, resolution);
    try {
        m_approx.assign(size_t(resolution), QPointF());
        m_interval.assign(size_t(m_intervalLength), QPointF());
    } catch (const std::bad_alloc&) {
        // Zero sizes and empty arrays keep the getters within bounds and make approximation(axis)
        // return null until new sizes are set.
        m_approx.clear();
        m_interval.clear();
        m_resolution = 0;
        m_intervalLength = 0;
        markStale();
        return nullptr;
    }
    markStale();
    return approximation(axis);
}

const QPointF* BSpline::calcHorizAprxArray()
{
    return approximation(Axis::X);
}

const QPointF* BSpline::calcHorizAprxArray(int resolution, int precision)
{
    return approximation(Axis::X, resolution, precision);
}

const QPointF* BSpline::calcVertAprxArray()
{
    return approximation(Axis::Y);
}

const QPointF* BSpline::calcVertAprxArray(int resolution, int precision)
{
    return approximation(Axis::Y, resolution, precision);
}

QPointF BSpline::getApproxSplineAt(int index) const
{
    // The array's own size is checked too, because setApproxResolution() changes the resolution
    // without resizing it.
    if (index < 0 || index >= m_resolution || size_t(index) >= m_approx.size())
        return QPointF();
    return m_approx[size_t(index)];
}

QPointF BSpline::getIntervalSplineAt(int index) const
{
    if (index < 0 || index >= m_intervalLength || size_t(index) >= m_interval.size())
        return QPointF();
    return m_interval[size_t(index)];
}

// Bisects the curve parameter, which finds the target only where the coordinate grows with it. On
// a line from 0 to 100 with target 30 it tries 50, 25, 37.5 and so on. Without a hit within
// tolerance the last point tried is returned.
QPointF BSpline::search(Axis axis, int target, float tolerance, int iterationLimit) const
{
    if (m_ctrlPts.empty() || m_polynomDegree < 1)
        return QPointF();
    const std::vector<float> u = knots();
    float v = 0.5f, step = 0.25f;
    QPointF p;
    // A limit of 0 or less still evaluates once; the 64-bit counter can pass the largest int limit
    // without overflow.
    for (qint64 i = 0; i <= std::max(0, iterationLimit); ++i) {
        p = pointAt(v, u);
        const double at = axis == Axis::X ? p.x() : p.y();
        if (std::abs(at - target) < tolerance)
            return p;
        const float next = target < at ? v - step : v + step;
        step *= 0.5f;
        // Once the step underflows every further evaluation repeats this one.
        if (next == v)
            break;
        v = next;
    }
    return p;
}

QPointF BSpline::getSplineAtPosX(int target, float tolerance, int iterationLimit) const
{
    return search(Axis::X, target, tolerance, iterationLimit);
}

QPointF BSpline::getSplineAtPosY(int target, float tolerance, int iterationLimit) const
{
    return search(Axis::Y, target, tolerance, iterationLimit);
}

QString BSpline::double2string(double value)
{
    // Five significant digits, with an exponent for large values: 123456 becomes 1.2346e+05.
    return QString::number(value, 'g', 5);
}

// Elements 0 to 2 are control values and element 3 receives the result, so both arrays need four
// elements. The weights add up to 1: t = 0 gives the midpoint of the first two values, t = 1 that
// of the last two, so successive segments join.
void BSpline::interpolate_quad(int* x, int* y, float t)
{
    if (!x || !y)
        return;
    const float b0 = (t * t - 2 * t + 1) / 2, b1 = (2 * t - 2 * t * t + 1) / 2, b2 = t * t / 2;
    x[3] = truncated(b0 * float(x[0]) + b1 * float(x[1]) + b2 * float(x[2]));
    y[3] = truncated(b0 * float(y[0]) + b1 * float(y[1]) + b2 * float(y[2]));
}

void BSpline::interpolate_quad(float* x, float* y, float t)
{
    if (!x || !y)
        return;
    // Same weights as the int overload, but the result keeps its fraction: 0, 5, 10 at t = 0 gives
    // 2.5 here and 2 there.
    const float b0 = (t * t - 2 * t + 1) / 2, b1 = (2 * t - 2 * t * t + 1) / 2, b2 = t * t / 2;
    x[3] = b0 * x[0] + b1 * x[1] + b2 * x[2];
    y[3] = b0 * y[0] + b1 * y[1] + b2 * y[2];
}
