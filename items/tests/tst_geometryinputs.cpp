/*
 * Runs one table of awkward doubles through the geometry functions, one test run per row. Each
 * row's value is built into points, rectangles and plain arguments, then handed to the calls in
 * sequence. A bare call passes simply by returning, while a call that yields points or numbers
 * worth checking is followed by a test that they are finite. A failed QVERIFY leaves the function
 * at once, so the calls after it are not tried for that row.
 */
#include "geometry/geometry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace geo;

namespace {

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The lambda resolves to the point overload, which must therefore be declared above. An empty list
// counts as finite, so finding no points passes.
bool finite(const QList<QPointF> &pts)
{
    return std::all_of(pts.begin(), pts.end(), [](const QPointF &p) { return finite(p); });
}

} // namespace

// Every function meets values that no drawing produces (not a number, infinities, zero, extremes):
// it must return, never crash, and never report success with a non-finite result.
class TestGeometryInputs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with oddValues() through the _data suffix and runs it first to fill the
    // table.
    void oddValues_data();
    void oddValues();
};

void TestGeometryInputs::oddValues_data()
{
    QTest::addColumn<double>("v");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0;
    // Finite itself, but doubling or squaring it overflows to infinity.
    QTest::newRow("largest") << std::numeric_limits<double>::max();
    // Not equal to zero, yet its square underflows to 0, so a guard on v alone does not protect a
    // division by v * v.
    QTest::newRow("smallest") << -std::numeric_limits<double>::denorm_min();
    // Above 2147483647, so it does not fit a 32-bit int.
    QTest::newRow("beyond int") << 3e10;
}

void TestGeometryInputs::oddValues()
{
    QFETCH(double, v);
    // v appears once as an x and once as a y; o and r stay ordinary, so calls can mix odd and
    // normal input.
    const QPointF o(0, 0), p(v, 1), q(2, v), r(5, 7);
    const QRectF rect(v, 0, 10, v);

    // numbers and angles
    double s = 1;
    computeScale(s, rect, QRectF(0, 0, 1, 1));
    roundDecimals(v, 2);
    correctAngle(v); // must end for infinities and huge values
    // At this size subtracting 360 leaves the double unchanged, so stepping down by full turns
    // would never finish.
    correctAngle(1e300);
    angle(p, q);
    AngleVecteur(p, q);
    constraint_angle(o, p);
    rotatedPoint(p, q, v);
    geo::round(p, 3);
    rotatedRect(rect, 45);
    GetBoundingRect(rect, v);
    double dx, dy;
    IsContained(rect, rect, v, dx, dy);
    rectGenerate(p, q);
    vHash(v);
    vHash(p);
    vRandom(v, 1.0);

    // polygons, circles, crossings
    const double xs[] = {v, 1, 2}, ys[] = {0, v, 2};
    double cx, cy, area;
    polyCentroid(xs, ys, 3, &cx, &cy, &area);
    isConvex(QPolygonF({p, q, r}));
    circleCenter(p, q, r);
    QPointF t1, t2;
    // The outputs are read only after success is reported, since a refusal need not have set them.
    if (point_circle_tangent(p, 3, r, t1, t2))
        QVERIFY(finite(t1) && finite(t2));
    if (point_circle_tangent(o, v, r, t1, t2))
        QVERIFY(finite(t1) && finite(t2));
    double a1, b1, a2, b2;
    if (circle_circle_intersection(0, 0, v, 1, 0, 2, &a1, &b1, &a2, &b2))
        QVERIFY(std::isfinite(a1) && std::isfinite(b1) && std::isfinite(a2) && std::isfinite(b2));
    if (circle_circle_intersection(v, 0, 3, 1, 0, 2, &a1, &b1, &a2, &b2))
        QVERIFY(std::isfinite(a1) && std::isfinite(b1) && std::isfinite(a2) && std::isfinite(b2));
    CalculIntersectionCercles(p, 3, r, v, t1, t2, 10, 10);
    if (lineIntersection(0, 0, v, 1, 2, 2, 3, v, &a1, &b1))
        QVERIFY(std::isfinite(a1) && std::isfinite(b1));
    if (lineSegmentIntersection(0, 0, v, 1, 2, 2, 3, v, &a1, &b1))
        QVERIFY(std::isfinite(a1) && std::isfinite(b1));
    QPointF out;
    // Only a positive result counts as success here, so out is left unread for zero or negative
    // ones.
    if (CalculIntersectionDroites(o, p, q, r, out, 10, 10) > 0)
        QVERIFY(finite(out));
    CalculProjectionPoint(p, q, r, out);
    circleLineIntersectPoint(v, o, p, r, out);
    rectangleLineIntersectPoint(rect, p, out);
    roundedRectLineIntersectionPoint(v, QRectF(0, 0, 10, 10), p, out);
    lineToPolygon(QLineF(p, q), v);
    arcToPolygon(QLineF(o, p), v, 3);
    arcToPolygon(QLineF(o, r), 90, v);

    // lines, rectangles, point lists
    computeTail(p, q, r);
    // Three identical points leave no direction to normalise.
    computeHead(o, o, o);
    LineIntersectRect(rect, QLineF(p, q));
    BuildLine(p, v, v);
    BuildRay(p, v, rect);
    BuildAxis(p, q, QRectF(0, 0, 10, 10));
    qint32 pw = 0, ph = 0;
    KeepProportions(0, 0, pw, ph);
    scaleToFit(v, 1, 0, 0, v);
    // b has zero width and height, so a ratio taken against it would divide by zero.
    QRect src(0, 0, 10, 10), b(0, 0, 0, 0), dst;
    GetBestReduceRect(&src, &b, &dst);
    PositionRectInRect(&src, &b, v, v);
    Square(QPolygonF({p, q, r}));
    GetLengthContour({p, q}, {r});
    distance_hausdorff({p, q}, {r, o});
    Double2Str(v);

    // arcs and fits
    QRectF arcRect;
    QPointF centre;
    double radius, start, span;
    if (ArcFrom3Points(p, q, r, arcRect, centre, radius, start, span))
        QVERIFY(finite(centre) && std::isfinite(radius) && std::isfinite(span));
    if (CalculCercle3Pts(p, q, r, centre, radius))
        QVERIFY(finite(centre) && std::isfinite(radius));
    CalculIntersectionDroiteCercle(p, q, r, v, t1, t2, 10, 10);
    QList<QPointF> list;
    if (circle_circle_tangents(v, 0, 1, 5, 5, 1, list))
        QVERIFY(finite(list));
    // The list must stay bounded for every row, or a huge v could exhaust memory.
    QVERIFY(GetPoints(r, o, v, 3, false).size() <= 1000002);
    GetPoints(r, o, 90, 0, true);
    list.clear();
    spirale(list, o, p, q, v);
    addArc(o, p, o);
    addCircle(QPoint(1, 1), 0);
    if (CalculerCercleNPts({p, q, r, o}, centre, radius))
        QVERIFY(finite(centre) && std::isfinite(radius));
    QPointF l1, l2;
    if (CalculerDroiteNPts({p, q, r}, l1, l2, 100))
        QVERIFY(finite(l1) && finite(l2));

    // ellipses
    list.clear();
    // The list was emptied first, so the check below does not see points left by spirale().
    ellipseIntersection(rect, QRectF(0, 0, 10, 10), list);
    ellipseIntersection(QRectF(0, 0, 10, 10), QRectF(v, 0, 10, 10), list);
    QVERIFY(finite(list));
    list.clear();
    ellipseLineIntersection(QRectF(0, 0, 10, 10), p, q, list, false);
    ellipseLineIntersection(rect, o, r, list, true);
    // Narrowing alters some rows: the smallest value rounds to zero and the largest is beyond
    // float's range.
    const float f = float(v);
    QVERIFY(finite(FindPointsOfIntersection(0, f, 1, 0, 1, 0, 0, -1, 1, 0, 1, f, 0, -1)));
    QVERIFY(finite(FindPointsOfIntersection(-2, 2, f, 0, 1, 0, 0, -1, 1, 0, 1, -1, 0, -1)));
    GetPointsFromEquation(0, f, 1, 0, 1, 0, 0, -1);
}

// Starts without a GUI application, so no display is needed. The moc include must follow because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGeometryInputs)
#include "tst_geometryinputs.moc"
