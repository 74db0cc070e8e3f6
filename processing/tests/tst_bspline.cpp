/*
 * Checks BSpline against curves computed independently: a cubic Bezier for four points, de Boor's
 * algorithm for the general case, and bisection searches on the spline itself for the arrays
 * indexed by coordinate. Most tests build a spline through makeSpline, ask it for a curve or an
 * array and compare point by point, with parameters() supplying the curve parameters that belong
 * to the points. The rest cover refused arguments, cached arrays, deep copies, extreme coordinates
 * and the static helpers. Curves from calculateCurve are owned by the caller, while the
 * approximation arrays stay with the spline.
 */
#include "splines/bspline.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Points = std::vector<QPointF>;

// The attributes must be set before the points, because the point count given there decides which
// indices setCtrlPoint accepts. A refusal aborts the whole run, as no test could go on without its
// spline.
BSpline makeSpline(const Points& points, int t, bool repeat, int resolution = 256)
{
    BSpline spline;
    if (!spline.setBSplineAttr(int(points.size()), resolution, t, 50, repeat))
        qFatal("refused");
    for (size_t i = 0; i < points.size(); ++i)
        spline.setCtrlPoint(QVector3D(float(points[i].x()), float(points[i].y()), 0), int(i));
    return spline;
}

// The parameters calculateCurve walks: 1 / (count - 1) added from 0.
std::vector<double> parameters(int count)
{
    std::vector<double> v;
    double p = 0;
    // Adding the step repeatedly, instead of computing i / (count - 1), gives the same rounding as
    // the curve. The last parameter, 1, is left out: count 5 gives 0, 0.25, 0.5 and 0.75. A count
    // of 1 gives an empty list and never divides by zero.
    for (int i = 0; i < count - 1; ++i, p += 1.0 / (count - 1))
        v.push_back(p);
    return v;
}

// de Boor's algorithm on the clamped uniform knots 0 (t times), (j - t + 1) / (n - t + 2), 1.
QPointF deBoor(const Points& p, int t, double v)
{
    const int n = int(p.size()) - 1;
    std::vector<double> u(size_t(n + t + 1));
    // With 7 points and t = 4 the knots are four zeros, then 0.25, 0.5, 0.75, then four ones. The
    // inner knots pass through float because the curve is compared to within 1e-9, finer than the
    // difference between a float and a double knot such as 1/3.
    for (int j = 0; j <= n + t; ++j)
        u[size_t(j)] = j < t ? 0.0 : j > n ? 1.0 : double(float(double(j - t + 1) / (n - t + 2)));
    int k = t - 1;
    // Finds the span with u[k] <= v < u[k + 1]; stopping at n keeps v = 1 in the last span. With
    // the knots 0.25, 0.5, 0.75 and t = 4, v = 0.5 moves k from 3 to 5.
    while (k < n && !(v < u[size_t(k + 1)]))
        ++k;
    const int degree = t - 1;
    std::vector<QPointF> d;
    // Only the t points from k - degree to k influence this span.
    for (int j = 0; j <= degree; ++j)
        d.push_back(p[size_t(j + k - degree)]);
    // j runs downwards so that d[j - 1] still holds the previous round's value when d[j] is
    // computed from it.
    for (int r = 1; r <= degree; ++r)
        for (int j = degree; j >= r; --j) {
            const int i = j + k - degree;
            // The divisor cannot be zero: i is at most k and the upper index at least k + 1, so
            // the two knots enclose the non-empty span.
            const double alpha = (v - u[size_t(i)]) / (u[size_t(i + degree - r + 1)] - u[size_t(i)]);
            d[size_t(j)] = (1 - alpha) * d[size_t(j - 1)] + alpha * d[size_t(j)];
        }
    return d[size_t(degree)];
}

// The curve's other coordinate at a fractional position, between two bisection searches.
double across(const BSpline& spline, bool byX, double at)
{
    // The searches take whole targets, so a position such as 12.3 is read as the value at 12 plus
    // 0.3 of the way to the value at 13.
    const int lo = int(std::floor(at));
    auto find = [&](int target) {
        const QPointF p = byX ? spline.getSplineAtPosX(target, 0.001f, 60)
                              : spline.getSplineAtPosY(target, 0.001f, 60);
        return byX ? p.y() : p.x();
    };
    const double a = find(lo), b = find(lo + 1);
    return a + (b - a) * (at - lo);
}

// Compares each axis by itself; a NaN coordinate makes the comparison false and so fails the
// check.
bool near(QPointF a, QPointF b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Twelve digits, since the default of six would hide differences near 1e-9 in a failure message.
QByteArray text(QPointF p)
{
    return QByteArray::number(p.x(), 'g', 12) + ", " + QByteArray::number(p.y(), 'g', 12);
}

} // namespace

class TestBSpline : public QObject
{
    Q_OBJECT

private slots:
    void fourPointsAreABezier();
    void matchesDeBoor_data();
    void matchesDeBoor();
    void repeatedEndsHoldFirstAndLast_data();
    void repeatedEndsHoldFirstAndLast();
    void precisionAndArrays();
    void approximationIndexedByX();
    void approximationIndexedByY();
    void coordinatesOutsideTheArrayAreSkipped();
    void searchByPosition();
    void refusalsKeepState();
    void copiesAreDeep();
    void highDegreeStaysQuick();
    void helpers();
};

void TestBSpline::fourPointsAreABezier()
{
    // With four points and t = 4 there are no inner knots, so the blends are exactly the cubic
    // Bernstein polynomials used below.
    const Points p{{0, 0}, {10, 40}, {50, 45}, {60, 5}};
    BSpline spline = makeSpline(p, 4, false);
    // The array is handed over to the caller, so it goes into a unique_ptr that frees it with
    // delete[].
    std::unique_ptr<QPointF[]> ends(spline.calculateCurve(2));
    QCOMPARE(ends[0], p[0]);
    QCOMPARE(ends[1], p[3]);

    const int count = 21;
    std::unique_ptr<QPointF[]> curve(spline.calculateCurve(count));
    const std::vector<double> v = parameters(count);
    for (int i = 0; i < count - 1; ++i) {
        const double s = v[size_t(i)], r = 1 - s;
        const QPointF bezier = r * r * r * p[0] + 3 * r * r * s * p[1] + 3 * r * s * s * p[2] + s * s * s * p[3];
        QVERIFY2(near(curve[i], bezier, 1e-5), text(curve[i]) + " / " + text(bezier));
    }
    // The end is checked separately because parameters() stops before 1.
    QCOMPARE(curve[count - 1], p[3]);
}

// Qt Test runs matchesDeBoor once for each row. The degree is t - 1, and seven points leave 7 - t
// inner knots, from one for the quintic to five for the linear curve.
void TestBSpline::matchesDeBoor_data()
{
    QTest::addColumn<int>("t");
    QTest::newRow("cubic") << 4;
    QTest::newRow("quadratic") << 3;
    QTest::newRow("linear") << 2;
    QTest::newRow("quintic") << 6;
}

void TestBSpline::matchesDeBoor()
{
    QFETCH(int, t);
    const Points p{{0, 0}, {20, 90}, {45, -10}, {70, 60}, {100, 100}, {130, 20}, {160, 70}};
    BSpline spline = makeSpline(p, t, false);
    const int count = 57;
    std::unique_ptr<QPointF[]> curve(spline.calculateCurve(count));
    const std::vector<double> v = parameters(count);
    for (int i = 0; i < count - 1; ++i) {
        const QPointF expected = deBoor(p, t, v[size_t(i)]);
        QVERIFY2(near(curve[i], expected, 1e-9), text(curve[i]) + " / " + text(expected));
    }
}

void TestBSpline::repeatedEndsHoldFirstAndLast_data()
{
    QTest::addColumn<int>("t");
    QTest::newRow("t = 2") << 2;
    QTest::newRow("t = 3") << 3;
    QTest::newRow("t = 4") << 4;
    QTest::newRow("t = 5") << 5;
}

void TestBSpline::repeatedEndsHoldFirstAndLast()
{
    QFETCH(int, t);
    const Points p{{3, 4}, {30, 70}, {80, 10}, {120, 90}, {200, 50}};
    BSpline spline = makeSpline(p, t, true);
    // The end copies are internal: the count and the indices remain those of the caller's five
    // points.
    QCOMPARE(spline.getCtrlPointNum(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(spline.getCtrlPoint(i).toPointF(), p[size_t(i)]);
    std::unique_ptr<QPointF[]> ends(spline.calculateCurve(2));
    QVERIFY2(near(ends[0], p.front(), 1e-9), text(ends[0]));
    QCOMPARE(ends[1], p.back());

    // The stored points are the caller's with the end copies: t - 2 firsts, then two lasts.
    Points stored(size_t(t - 2), p.front());
    // For t = 4 this gives 2 + 5 + 2 = 9 points; for t = 2 there is no leading copy and the total
    // is 7.
    stored.insert(stored.end(), p.begin(), p.end());
    stored.push_back(p.back());
    stored.push_back(p.back());
    std::unique_ptr<QPointF[]> curve(spline.calculateCurve(30));
    const std::vector<double> v = parameters(30);
    for (int i = 0; i < 29; ++i)
        QVERIFY(near(curve[i], deBoor(stored, t, v[size_t(i)]), 1e-9));

    // Moving an end point moves its copies too.
    QVERIFY(spline.setCtrlPoint(QVector3D(250, 60, 0), 4));
    std::unique_ptr<QPointF[]> moved(spline.calculateCurve(2));
    QCOMPARE(moved[1], QPointF(250, 60));
}

void TestBSpline::precisionAndArrays()
{
    BSpline spline = makeSpline({{0, 0}, {80, 20}, {170, 240}, {255, 255}}, 4, false);
    // The precision is held within 1 to 100.
    spline.setApproxPrecision(0);
    QCOMPARE(spline.getApproxPrecision(), 1);
    spline.setApproxPrecision(250);
    QCOMPARE(spline.getApproxPrecision(), 100);

    const QPointF* first = spline.calcHorizAprxArray(256, 50);
    QVERIFY(first);
    QCOMPARE(spline.getIArrLength(), 100);
    QCOMPARE(spline.getApproxResolution(), 256);
    // The same arguments return the same pointer, so the array is cached and must not be freed
    // here.
    QCOMPARE(spline.calcHorizAprxArray(256, 50), first);
    QCOMPARE(spline.getIntervalSplineAt(0), QPointF(0, 0));
    QCOMPARE(spline.getIntervalSplineAt(99), QPointF(255, 255));
    QCOMPARE(spline.calcIntervalArray(100), spline.calcIntervalArray());

    // A resolution below 100 still gets one interval point: the last control point.
    QVERIFY(spline.calcHorizAprxArray(50, 50));
    QCOMPARE(spline.getIArrLength(), 1);
    QCOMPARE(spline.getIntervalSplineAt(0), QPointF(255, 255));
    QCOMPARE(spline.getApproxSplineAt(0), QPointF(255, 255));
}

void TestBSpline::approximationIndexedByX()
{
    const Points p{{0, 10}, {60, 30}, {190, 220}, {255, 250}};
    BSpline spline = makeSpline(p, 4, false);
    QVERIFY(spline.calcHorizAprxArray(256, 100));
    QCOMPARE(spline.getIArrLength(), 200);
    for (int x = 0; x < 256; ++x) {
        const QPointF entry = spline.getApproxSplineAt(x);
        QVERIFY2(std::abs(entry.x() - x) <= 0.5, qPrintable(QString::number(x)));
        // The expected y is taken at the entry's own x, not at the index. The steepest leg of the
        // control polygon climbs 190 over 130, so half a column alone could shift y by about 0.7
        // of the allowed 1.0.
        QVERIFY2(std::abs(entry.y() - across(spline, true, entry.x())) < 1.0, text(entry));
    }
    QCOMPARE(spline.getApproxSplineAt(256), QPointF());
    QCOMPARE(spline.getApproxSplineAt(-1), QPointF());
}

void TestBSpline::approximationIndexedByY()
{
    const Points p{{10, 0}, {30, 40}, {220, 90}, {250, 99}};
    BSpline spline = makeSpline(p, 3, false);
    // Moves the last point from y = 99 to 127, so that the curve reaches all 128 rows.
    QVERIFY(spline.setCtrlPoint(QVector3D(250, 127, 0), 3));
    QVERIFY(spline.calcVertAprxArray(128, 100));
    for (int y = 0; y < 128; ++y) {
        const QPointF entry = spline.getApproxSplineAt(y);
        QVERIFY2(std::abs(entry.y() - y) <= 0.5, qPrintable(QString::number(y)));
        QVERIFY2(std::abs(entry.x() - across(spline, false, entry.y())) < 0.5, text(entry));
    }
    // The horizontal array is computed anew, not handed out from the vertical cache.
    QVERIFY(spline.calcHorizAprxArray());
    QVERIFY(std::abs(spline.getApproxSplineAt(100).x() - 100) <= 0.5);
}

void TestBSpline::coordinatesOutsideTheArrayAreSkipped()
{
    // The curve runs from -300 to 900 and back above the resolution: only 0..63 are written.
    BSpline spline = makeSpline({{-300, -50}, {900, 1e6}, {-1e9, 3}, {5e9, 7}}, 3, false, 64);
    // The last point's x, 5e9, does not even fit in an int. These calls have to return an array
    // without writing outside it.
    QVERIFY(spline.calcHorizAprxArray(64, 100));
    QVERIFY(spline.calcVertAprxArray(64, 1));
    // NaN compares false with both bounds, so a test for "below 0 or past the end" would not catch
    // it.
    spline.setCtrlPoint(QVector3D(qQNaN(), qQNaN(), 0), 1);
    QVERIFY(spline.calcHorizAprxArray());
    QVERIFY(spline.calcVertAprxArray());
}

void TestBSpline::searchByPosition()
{
    BSpline spline = makeSpline({{0, 0}, {85, 60}, {170, 200}, {255, 255}}, 4, false);
    // The control x values are evenly spaced, so x is 255 times the parameter. The first guess,
    // 0.5, gives 127.5, exactly 0.5 away, so the strict check below needs at least one more step.
    const QPointF found = spline.getSplineAtPosX(128, 0.5f, 30);
    QVERIFY2(std::abs(found.x() - 128) < 0.5, text(found));
    // Without iterations the first guess, the parameter 0.5, comes back.
    std::unique_ptr<QPointF[]> curve(spline.calculateCurve(3));
    // Three curve points have the parameters 0, 0.5 and 1, so the middle one is the first guess. A
    // negative limit counts as no iterations.
    QCOMPARE(spline.getSplineAtPosX(3, 0, 0), curve[1]);
    QCOMPARE(spline.getSplineAtPosY(128, 0.5f, -5), curve[1]);
    // A tolerance of 0 with a huge limit ends once the parameter stops moving.
    const QPointF settled = spline.getSplineAtPosX(128, 0, INT_MAX);
    QVERIFY(std::abs(settled.x() - 128) < 1e-3);
}

void TestBSpline::refusalsKeepState()
{
    BSpline spline = makeSpline({{0, 0}, {1, 1}, {2, 4}}, 3, false);
    QVERIFY(!spline.setBSplineAttr(3, 256, 4, 50, false)); // t >= count + 1
    QVERIFY(!spline.setBSplineAttr(3, 256, 0, 50, false));
    QVERIFY(!spline.setBSplineAttr(3, 256, 1, 50, true)); // no room for leading copies
    QCOMPARE(spline.getCtrlPointNum(), 3);
    // Despite its name this returns t, here 3 for a quadratic curve, and the setter below takes t
    // as well.
    QCOMPARE(spline.getPolynomDegree(), 3);
    QVERIFY(!spline.setPolynomDegree(4));
    QVERIFY(!spline.setPolynomDegree(0));
    QCOMPARE(spline.getPolynomDegree(), 3);
    QVERIFY(!spline.setCtrlPoint(QVector3D(9, 9, 9), 3));
    QVERIFY(!spline.setCtrlPoint(QVector3D(9, 9, 9), -1));
    QCOMPARE(spline.getCtrlPoint(3), QVector3D());
    QCOMPARE(spline.getCtrlPoint(2), QVector3D(2, 4, 0));
    QCOMPARE(spline.getIntervalSplineAt(1000), QPointF());
    // No array has been computed for this spline yet; the calls must leave its control points
    // alone.
    spline.calcVertPrecise();
    spline.calcVertPrecise(3);
    QCOMPARE(spline.getCtrlPoint(1), QVector3D(1, 1, 0));

    BSpline empty;
    QCOMPARE(empty.getPolynomDegree(), 0);
    QCOMPARE(empty.getApproxPrecision(), 50);
    QCOMPARE(empty.getIArrLength(), 0);
    QVERIFY(!empty.calcIntervalArray());
    QVERIFY(!empty.calcHorizAprxArray());
    QVERIFY(!empty.calcVertAprxArray());
    QVERIFY(!empty.calculateCurve(5));
    QCOMPARE(empty.getApproxSplineAt(0), QPointF());
    QCOMPARE(empty.getSplineAtPosX(5, 1, 10), QPointF());

    // Points already held are carried over when the count grows.
    QVERIFY(spline.setBSplineAttr(5, 256, 3, 50, false));
    QCOMPARE(spline.getCtrlPoint(2), QVector3D(2, 4, 0));
    QCOMPARE(spline.getCtrlPoint(4), QVector3D(0, 0, 0));
}

void TestBSpline::copiesAreDeep()
{
    BSpline original = makeSpline({{0, 0}, {50, 80}, {100, 20}, {150, 90}}, 4, false);
    const QPointF* originalArray = original.calcHorizAprxArray(256, 50);
    {
        BSpline copy(original);
        BSpline assigned;
        assigned = original;
        copy.setCtrlPoint(QVector3D(1, 2, 3), 1);
        QVERIFY(copy.calcHorizAprxArray() != originalArray);
        QVERIFY(assigned.calcHorizAprxArray(256, 50) != originalArray);
    }
    // Both copies have been destroyed by now, so an array or point list shared with them would
    // already be freed.
    QCOMPARE(original.getCtrlPoint(1), QVector3D(50, 80, 0));
    QCOMPARE(original.calcHorizAprxArray(256, 50), originalArray);
}

void TestBSpline::highDegreeStaysQuick()
{
    // Recursive blending would take 2^40 steps a point here.
    Points p(60, QPointF(5, 7));
    BSpline spline = makeSpline(p, 40, false);
    // The limit is generous for slow machines, yet far below what 2^40 steps for each of 50 points
    // would need.
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<QPointF[]> curve(spline.calculateCurve(50));
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(20));
    for (int i = 0; i < 50; ++i)
        QVERIFY2(near(curve[i], QPointF(5, 7), 1e-9), text(curve[i])); // blends sum to 1
}

void TestBSpline::helpers()
{
    // Five significant digits are kept, not five decimals, and trailing zeros are dropped.
    QCOMPARE(BSpline::double2string(0.333333), QStringLiteral("0.33333"));
    QCOMPARE(BSpline::double2string(12345.678), QStringLiteral("12346"));
    QCOMPARE(BSpline::double2string(0.5), QStringLiteral("0.5"));

    // The first three entries are control values and the fourth receives the result. At 0 it is
    // the middle of the first two, (10 + 20) / 2 = 15; at 1 the middle of the last two, (20 + 41)
    // / 2 = 30.5.
    int xi[4] = {10, 20, 41, 0}, yi[4] = {-4, 8, 2, 0};
    BSpline::interpolate_quad(xi, yi, 0.f);
    QCOMPARE(xi[3], 15);
    QCOMPARE(yi[3], 2);
    BSpline::interpolate_quad(xi, yi, 1.f);
    QCOMPARE(xi[3], 30); // 30.5 truncated
    QCOMPARE(yi[3], 5);
    BSpline::interpolate_quad(xi, yi, qQNaN());
    QCOMPARE(xi[3], 0);

    float xf[4] = {1, 2, 4, 0}, yf[4] = {0, 1, 0, 0};
    BSpline::interpolate_quad(xf, yf, 0.5f);
    // Halfway along the weights are 1/8, 3/4 and 1/8, giving 2.125; the float version keeps the
    // fraction.
    QCOMPARE(xf[3], 0.125f * 1 + 0.75f * 2 + 0.125f * 4);
    QCOMPARE(yf[3], 0.75f);
}

QTEST_GUILESS_MAIN(TestBSpline)
#include "tst_bspline.moc"
