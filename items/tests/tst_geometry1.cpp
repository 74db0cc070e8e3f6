/*
 * Checks the functions of the geo namespace against hand-worked numbers, against OpenCV and
 * against a numeric integral. Where a method has a twin ending in _data, Qt Test runs the twin
 * first to fill a table, then runs the method once per row, with QFETCH reading the columns by
 * name and type, so names and types must agree in both. Other methods hold their cases inline or
 * build random shapes from fixed seeds. Results that went through rounding are compared within a
 * tolerance. Output variables are often preset to odd values such as -99 or -7, so that a test can
 * tell whether a call wrote to them or left them alone.
 */
#include "geometry/geometry.h"
#include "nearness.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

using namespace geo;

namespace {

constexpr double kPi = 3.141592653589793;

// Distance from p to the segment a-b.
double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    // Projects p on the line through a and b as a fraction t of the way from a to b, then cuts t
    // to 0..1 so the foot stays on the segment. With p = (13, 4), a = (0, 0) and b = (10, 0), t is
    // 130 / 100 = 1.3, cut to 1, the foot is (10, 0) and the distance is hypot(3, 4) = 5.
    const QPointF d = b - a;
    const double g = QPointF::dotProduct(d, d);
    // g is the squared length of the segment. When a and b coincide it is 0, and t = 0 avoids the
    // division and gives the plain distance to a.
    double t = g > 0 ? QPointF::dotProduct(p - a, d) / g : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF f = a + t * d;
    return std::hypot(p.x() - f.x(), p.y() - f.y());
}

} // namespace

// Qt finds the tests through the private slots, so a new case needs a declaration here as well as
// a body. Several slots carry the name of the function they test and hide it inside the class,
// even with the using directive above. Such calls must be written with geo:: in front.
class TestGeometry1 : public QObject
{
    Q_OBJECT

private slots:
    void roundDecimals_data();
    void roundDecimals();
    void numberTests();
    void vickers();
    void computeScaleCases();
    void correctAngle_data();
    void correctAngle();
    void oppositeAngle();
    void angle_data();
    void angle();
    void angleVecteur_data();
    void angleVecteur();
    void constraintAngle_data();
    void constraintAngle();
    void relativeDistance_data();
    void relativeDistance();
    void parallelTests_data();
    void parallelTests();
    void pointsAndLines();
    void roundToStep_data();
    void roundToStep();
    void rectangles();
    void randomAndHash();

    void polyCentroidEdgeCases();
    void polygonAreaAgainstOpenCV();
    void isConvex_data();
    void isConvex();
    void isConvexAgainstConvexHull();
    void flipPolyCases();
    void ellipsePerimeter_data();
    void ellipsePerimeter();
    void ellipsePerimeterEdges();
    void circleCenter_data();
    void circleCenter();
    void circleCircleIntersection_data();
    void circleCircleIntersection();
    void calculIntersectionCercles_data();
    void calculIntersectionCercles();
    void pointCircleTangent_data();
    void pointCircleTangent();
    void lineIntersection_data();
    void lineIntersection();
    void calculIntersectionDroites_data();
    void calculIntersectionDroites();
    void projectionPoint();
    void circleLineIntersectPoint_data();
    void circleLineIntersectPoint();
    void rectangleLineIntersect_data();
    void rectangleLineIntersect();
    void lineToPolygonOutline_data();
    void lineToPolygonOutline();
    void arcToPolygonOutline_data();
    void arcToPolygonOutline();
};

// ---------------------------------------------------------------- numbers

void TestGeometry1::roundDecimals_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("expected");
    // Halves move away from zero on both sides: 2.345 is 234.5 hundredths and becomes 235, while
    // -2.345 becomes -235. A rule that always rounded upwards would give -2.34 in the next row.
    QTest::newRow("half up") << 2.345 << 2 << 2.35;
    QTest::newRow("half away from zero") << -2.345 << 2 << -2.35;
    QTest::newRow("below half") << 0.004 << 2 << 0.0;
    QTest::newRow("no decimals") << 2.5 << 0 << 3.0;
}

void TestGeometry1::roundDecimals()
{
    QFETCH(double, x);
    QFETCH(int, n);
    QFETCH(double, expected);
    // Without geo:: the name would mean this slot, which takes no arguments. The failure text
    // prints 17 significant digits, enough to tell two neighbouring doubles apart.
    QVERIFY2(near(geo::roundDecimals(x, n), expected, 1e-12), qPrintable(QString::number(geo::roundDecimals(x, n), 'g', 17)));
}

void TestGeometry1::numberTests()
{
    const double nan = std::nan("");
    QVERIFY(isNaN(nan));
    QVERIFY(!isNaN(1.0));
    // isInf answers true for NaN as well as for the infinities, so it works as a test for "not
    // finite". Code that must tell the two apart has to ask isNaN first.
    QVERIFY(isInf(nan));
    QVERIFY(isInf(-HUGE_VAL));
    // 1e308 is still below the largest double, about 1.8e308, so a large value must not be
    // mistaken for an infinite one.
    QVERIFY(!isInf(1e308));
    QVERIFY(!IsNumber(float(nan)));
    QVERIFY(!IsNumber(std::numeric_limits<float>::infinity()));
    // The largest finite float still counts as a number; only NaN and infinity are refused in the
    // two checks before it.
    QVERIFY(IsNumber(std::numeric_limits<float>::max()));
    QVERIFY(IsNumber(0.0f));
}

void TestGeometry1::vickers()
{
    // The expected value is 0.189 * 10 / 0.1², that is 1.89 / 0.01 = 189. The second function is
    // compared after rounding to one decimal, so its further digits are left open.
    QVERIFY(near(Vickers1(10, 0.1), 189.0, 1e-9));
    QCOMPARE(std::round(Vickers2(10, 0.1) * 10) / 10, 189.1);
}

void TestGeometry1::computeScaleCases()
{
    // The scale is passed in and changed by the call, so it is set back to 1 before each case to
    // keep the cases independent of each other.
    double s = 1;
    computeScale(s, QRectF(0, 0, 200, 100), QRectF(0, 0, 100, 100)); // narrower: shrink
    QVERIFY(near(s, 0, 1e-12));
    s = 1;
    computeScale(s, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 50)); // lower: shrink by height
    QVERIFY(near(s, 0, 1e-12));
    s = 1;
    // The width doubles and the height stays the same, so the expected scale is 200 / 100 = 2.
    computeScale(s, QRectF(0, 0, 100, 100), QRectF(0, 0, 200, 100)); // wider: grow
    QVERIFY(near(s, 2, 1e-12));
    s = 1;
    // The second rectangle has the same size and only sits elsewhere. Position must not count, so
    // the scale stays at 1.
    computeScale(s, QRectF(0, 0, 100, 100), QRectF(5, 5, 100, 100));
    QCOMPARE(s, 1.0);
}

// ---------------------------------------------------------------- angles

void TestGeometry1::correctAngle_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // Angles are in radians and come back within one turn: 7 loses 2π and becomes about 0.717, and
    // -1 gains 2π and becomes about 5.283.
    QTest::newRow("above a turn") << 7.0 << 7.0 - 2 * kPi;
    QTest::newRow("negative") << -1.0 << 2 * kPi - 1;
    // The upper end belongs to the range: exactly 2π stays 2π and is not folded to 0. The
    // tolerance of 1e-12 would catch a change from one to the other.
    QTest::newRow("full turn kept") << 6.283185307179586 << 6.283185307179586;
    QTest::newRow("zero") << 0.0 << 0.0;
}

void TestGeometry1::correctAngle()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    QVERIFY(near(geo::correctAngle(x), expected, 1e-12));
}

void TestGeometry1::oppositeAngle()
{
    // Half a turn is added and a full turn is taken off only above 360. So 180 gives 360 and not
    // 0, while 190 gives 370 - 360 = 10.
    QCOMPARE(geo::oppositeAngle(180), 360.0);
    QCOMPARE(geo::oppositeAngle(190), 10.0);
    QCOMPARE(geo::oppositeAngle(-90), 90.0);
}

void TestGeometry1::angle_data()
{
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("expected");
    // Angles are in degrees with y growing downwards, so down is +90 and up is -90. Left is +180
    // here, not -180.
    QTest::newRow("left") << QPointF(-1, 0) << 180.0;
    QTest::newRow("up") << QPointF(0, -1) << -90.0;
    // Two equal points have no direction. The row fixes -90 as the answer, the same value as for
    // straight up.
    QTest::newRow("same point") << QPointF(0, 0) << -90.0;
    QTest::newRow("down") << QPointF(0, 3) << 90.0;
    QTest::newRow("down right") << QPointF(1, 1) << 45.0;
    QTest::newRow("up left") << QPointF(-1, -1) << -135.0;
    QTest::newRow("down left") << QPointF(-1, 1) << 135.0;
}

void TestGeometry1::angle()
{
    QFETCH(QPointF, b);
    QFETCH(double, expected);
    QVERIFY(near(geo::angle(QPointF(0, 0), b), expected, 1e-12));
    // The same vector is tried again from another start point, since the angle may depend only on
    // the difference of the two points.
    QVERIFY(near(geo::angle(QPointF(100, 200), b + QPointF(100, 200)), expected, 1e-9));
}

void TestGeometry1::angleVecteur_data()
{
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("expected");
    // This function measures in the same sense as angle() but reports 0 to 360 instead of negative
    // values: up right is 315, where the other convention would say -45, and up is 270 rather than
    // -90.
    QTest::newRow("up right") << QPointF(1, -1) << 315.0;
    QTest::newRow("left") << QPointF(-1, 0) << 180.0;
    QTest::newRow("down") << QPointF(0, 5) << 90.0;
    QTest::newRow("up") << QPointF(0, -5) << 270.0;
    QTest::newRow("right") << QPointF(4, 0) << 0.0;
    QTest::newRow("down right") << QPointF(1, 1) << 45.0;
    QTest::newRow("up left") << QPointF(-1, -1) << 225.0;
}

void TestGeometry1::angleVecteur()
{
    QFETCH(QPointF, b);
    QFETCH(double, expected);
    QVERIFY(near(AngleVecteur(QPointF(0, 0), b), expected, 1e-12));
}

void TestGeometry1::constraintAngle_data()
{
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<QPointF>("expected");
    // The point is turned to the nearest multiple of 45 degrees and keeps its distance from the
    // start, so the expected points are built from these lengths. (10, 1) has length √101, about
    // 10.05, and lands on (10.05, 0), not on (10, 0).
    const double r1 = std::hypot(10, 1), r2 = std::hypot(10, 9);
    QTest::newRow("near the x axis") << QPointF(10, 1) << QPointF(r1, 0);
    // (10, 9) lies at about 42 degrees and snaps to 45. Its length √181, about 13.45, is split
    // evenly over both axes as 13.45 / √2, about 9.51.
    QTest::newRow("near the diagonal") << QPointF(10, 9) << QPointF(r2 / std::sqrt(2.0), r2 / std::sqrt(2.0));
    QTest::newRow("near up") << QPointF(1, -10) << QPointF(0, -r1);
    QTest::newRow("near left") << QPointF(-10, -1) << QPointF(-r1, 0);
}

void TestGeometry1::constraintAngle()
{
    QFETCH(QPointF, b);
    QFETCH(QPointF, expected);
    const QPointF got = constraint_angle(QPointF(0, 0), b);
    QVERIFY2(nearPoint(got, expected, 1e-9), qPrintable(str(got)));
}

void TestGeometry1::relativeDistance_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");
    QTest::newRow("equal") << 2.0 << 2.0 << 0.0;
    // The rows fit half of |a - b| over |a| + |b|: for 1 and 3 that is 0.5 * 2 / 4 = 0.25.
    QTest::newRow("one and three") << 1.0 << 3.0 << 0.25;
    // With one value at zero the result is 0.5 whatever the size or sign of the other, as this row
    // and the next show with 7 and -3.
    QTest::newRow("zero first") << 0.0 << 7.0 << 0.5;
    QTest::newRow("zero second") << -3.0 << 0.0 << 0.5;
}

void TestGeometry1::relativeDistance()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    QCOMPARE(vRelativeEuclideanDistance(a, b), expected);
}

void TestGeometry1::parallelTests_data()
{
    QTest::addColumn<QLineF>("l1");
    QTest::addColumn<QLineF>("l2");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("nearly");
    // Vertical lines have no finite slope, so they get rows of their own: two of them are
    // parallel, and one against a horizontal is not.
    QTest::newRow("two vertical") << QLineF(0, 0, 0, 5) << QLineF(3, 1, 3, 9) << true << true;
    QTest::newRow("vertical and horizontal") << QLineF(0, 0, 0, 5) << QLineF(0, 0, 5, 0) << false << false;
    // Against a horizontal line these two rows enclose the limit of the loose test: a slope of
    // 0.004 still passes and 0.006 does not. The exact test refuses both.
    QTest::newRow("slope 0.004") << QLineF(0, 0, 1, 0) << QLineF(0, 0, 1, 0.004) << false << true;
    QTest::newRow("slope 0.006") << QLineF(0, 0, 1, 0) << QLineF(0, 0, 1, 0.006) << false << false;
    QTest::newRow("diagonals") << QLineF(0, 0, 2, 2) << QLineF(5, 0, 6, 1) << true << true;
}

void TestGeometry1::parallelTests()
{
    QFETCH(QLineF, l1);
    QFETCH(QLineF, l2);
    QFETCH(bool, exact);
    QFETCH(bool, nearly);
    QCOMPARE(parallel(l1.p1(), l1.p2(), l2.p1(), l2.p2()), exact);
    QCOMPARE(nearlyParallel(l1.p1(), l1.p2(), l2.p1(), l2.p2()), nearly);
}

void TestGeometry1::pointsAndLines()
{
    // The first argument is mirrored in the line through the other two. The three checks use a
    // horizontal axis, a vertical axis, which has no slope, and the diagonal, where x and y change
    // places.
    QCOMPARE(symmetric(QPointF(1, 2), QPointF(0, 0), QPointF(1, 0)), QPointF(1, -2));
    QCOMPARE(symmetric(QPointF(1, 2), QPointF(0, 0), QPointF(0, 1)), QPointF(-1, 2));
    QVERIFY(nearPoint(symmetric(QPointF(2, 0), QPointF(0, 0), QPointF(1, 1)), QPointF(0, 2), 1e-12));
    QCOMPARE(GetBeyond(QPointF(0, 0), QPointF(1, 1), QPointF(2, 0)), QPointF(1, 2));
    QCOMPARE(GetCenter(QPointF(0, 0), QPointF(3, -4)), QPointF(1.5, -2));
    QCOMPARE(SideLength(0, 0, -3, 4), 5.0);
    QVERIFY(isPointOnLine(QPointF(0, 0), QPointF(10, 0), QPointF(5, 0)));
    QVERIFY(!isPointOnLine(QPointF(0, 0), QPointF(10, 0), QPointF(5, 4)));
    // signed vertical offset, not the perpendicular distance
    QCOMPARE(geo::distance(QPointF(0, 0), QPointF(10, 0), QPointF(5, 3)), 3.0);
    // Swapping the ends of the line flips the sign, so callers have to keep the direction of the
    // line consistent.
    QCOMPARE(geo::distance(QPointF(10, 0), QPointF(0, 0), QPointF(5, 3)), -3.0);
    // At x = 0 the diagonal passes through y = 0, so the offset is 5. The perpendicular distance
    // would be 5 / √2, about 3.54, which shows that the offset is taken along y.
    QCOMPARE(geo::distance(QPointF(0, 0), QPointF(10, 10), QPointF(0, 5)), 5.0);
    // A vertical line has no single y at x = 4, so here the offset is the horizontal one, 4, and
    // its sign again follows the direction of the line.
    QCOMPARE(geo::distance(QPointF(0, 0), QPointF(0, 10), QPointF(4, 5)), -4.0);
    QCOMPARE(geo::distance(QPointF(0, 10), QPointF(0, 0), QPointF(4, 5)), 4.0);
    // a quarter turn counter-clockwise on screen, through single precision
    QVERIFY(nearPoint(rotatedPoint(QPointF(10, 0), QPointF(0, 0), 90), QPointF(0, -10), 1e-6));
    QVERIFY(nearPoint(rotatedPoint(QPointF(15, 5), QPointF(5, 5), 180), QPointF(-5, 5), 1e-5));
}

void TestGeometry1::roundToStep_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<int>("n");
    QTest::addColumn<QPointF>("expected");
    // Step 1 is a special case: the result is the origin and not the point rounded to whole
    // numbers, which would be (7, 8) again.
    QTest::newRow("step 1 gives origin") << QPointF(7, 8) << 1 << QPointF(0, 0);
    // Each coordinate goes to the nearest multiple of the step: 7.4 / 4 = 1.85 rounds to 2 and
    // gives 8. In the rows below, 6 / 4 = 1.5 also goes up to 8, but 5.9 / 4 = 1.475 goes down to
    // 4.
    QTest::newRow("step 4") << QPointF(7.4, -7.6) << 4 << QPointF(8, -8);
    QTest::newRow("halves away from zero") << QPointF(6, -6) << 4 << QPointF(8, -8);
    QTest::newRow("below half") << QPointF(5.9, -5.9) << 4 << QPointF(4, -4);
}

void TestGeometry1::roundToStep()
{
    QFETCH(QPointF, p);
    QFETCH(int, n);
    QFETCH(QPointF, expected);
    // The geo:: prefix keeps this apart from the round functions of the standard headers.
    QCOMPARE(geo::round(p, n), expected);
}

void TestGeometry1::rectangles()
{
    // The side is 10 / √2, about 7.07, which is the square inscribed in a circle of diameter 10.
    // It is centred on the middle of the line, (5, 0).
    const QRectF inner = lineToInnerRect(QLineF(0, 0, 10, 0), 10);
    QVERIFY(near(inner.width(), 7.0710678118654755, 1e-12));
    QVERIFY(nearPoint(inner.center(), QPointF(5, 0), 1e-12));

    // A 10 x 20 rectangle has its centre at (5, 10). After a quarter turn about it the sides
    // change places, so the left edge is 5 - 10 = -5 and the top edge is 10 - 5 = 5. Both
    // functions must agree on this.
    const QRectF expected(-5, 5, 20, 10);
    const QRectF a = rotatedRect(QRectF(0, 0, 10, 20), 90);
    const QRectF b = GetBoundingRect(QRectF(0, 0, 10, 20), 90);
    for (const QRectF &r : {a, b}) {
        QVERIFY(nearPoint(r.topLeft(), expected.topLeft(), 1e-9));
        QVERIFY(nearPoint(r.bottomRight(), expected.bottomRight(), 1e-9));
    }
    // Turned by 45 degrees, the square is as wide as its diagonal, 10 * √2.
    const QRectF r45 = GetBoundingRect(QRectF(0, 0, 10, 10), 45);
    QVERIFY(near(r45.width(), 10 * std::sqrt(2.0), 1e-9));

    // Both start at 7, a value that is not expected below, so the 0 in dy proves that the call
    // writes it even when that direction needs no correction.
    double dx = 7, dy = 7;
    const QRectF in(90, 10, 20, 10);
    QVERIFY(!IsContained(QRectF(0, 0, 100, 100), in, 0, dx, dy));
    // dx and dy are the shift that brings the rectangle back inside: its right edge is at 90 + 20
    // = 110, ten beyond 100, hence -10.
    QCOMPARE(dx, -10.0);
    QCOMPARE(dy, 0.0);
    QCOMPARE(in, QRectF(90, 10, 20, 10));
    // Two sides stick out at once: the left edge at -5 needs +5, and the bottom edge at 105 needs
    // -5.
    QVERIFY(!IsContained(QRectF(0, 0, 100, 100), QRectF(-5, 95, 10, 10), 0, dx, dy));
    QCOMPARE(dx, 5.0);
    QCOMPARE(dy, -5.0);
    // The rectangle is tested as turned: about its centre (20, 15) it spans 15 to 25 in x and 5 to
    // 25 in y, so it fits. dx still holds 5 from the call before, so the 0 shows that success
    // clears it.
    QVERIFY(IsContained(QRectF(0, 0, 100, 100), QRectF(10, 10, 20, 10), 90, dx, dy));
    QCOMPARE(dx, 0.0);

    const QRectF g = rectGenerate(QPointF(0, 0), QPointF(10, 0));
    QVERIFY(nearPoint(g.topLeft(), QPointF(0, 0), 1e-12));
    QVERIFY(near(g.width(), 10, 1e-12));
    // QRectF keeps a negative height as given, so the bottom edge has a smaller y than the top
    // edge. Code that needs ordered edges has to normalise the rectangle first.
    QVERIFY(near(g.height(), -1, 1e-12));
}

void TestGeometry1::randomAndHash()
{
    // One draw says little about bounds, so the draws are repeated. Only the limits are checked,
    // not how the values are spread.
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(vRandom(5, 5), 5);
        // The bounds are given high first here, and the result must still lie between 0 and 1.
        const double d = vRandom(1.0, 0.0);
        QVERIFY(d >= 0 && d <= 1);
        const int k = vRandom(3, 7);
        QVERIFY(k >= 3 && k <= 7);
    }
    QCOMPARE(vRandom(3, 2), 3); // an empty range does not divide by zero

    // byte sum plus both 32-bit words, modulo 2^32 (values from Python's struct module)
    QCOMPARE(vHash(0.0), 0u);
    // 1.0 is stored as the words 0x3FF00000 and 0. The first is 1072693248, and its bytes add 63 +
    // 240 = 303, which gives 1072693551.
    QCOMPARE(vHash(1.0), 1072693551u);
    QCOMPARE(vHash(-1.0), 3220177327u);
    // Here the sum of the two words overflows 32 bits and has to wrap, so unsigned arithmetic is
    // required.
    QCOMPARE(vHash(-1.7976931348623157e308), 4293920742u);
    QCOMPARE(vHash(0.1), 3646109634u);
    // The value is the hash of 1.0: both points, 0.25 + 0.75 and 3 - 2, are hashed through the sum
    // of their coordinates. Points with equal sums therefore share a hash, and equality must still
    // be tested after a match.
    QCOMPARE(vHash(QPointF(0.25, 0.75)), 1072693551u);
    QCOMPARE(vHash(QPoint(3, -2)), 1072693551u);
}

// ---------------------------------------------------------------- polygons

void TestGeometry1::polyCentroidEdgeCases()
{
    const double sx[] = {0, 1, 1, 0}, sy[] = {0, 0, 1, 1};
    double cx = -7, cy = -7, area = -7;
    // Return code 0 means that area and centroid are valid. The area is signed, and this corner
    // order gives a positive one.
    QCOMPARE(polyCentroid(sx, sy, 4, &cx, &cy, &area), 0);
    QCOMPARE(area, 1.0);
    QCOMPARE(cx, 0.5);
    QCOMPARE(cy, 0.5);
    // For the same corners, the overload with separate x and y arrays has the opposite sign to
    // polyCentroid. The QPointF overload gives the size without a sign, so the three cannot be
    // swapped freely.
    QCOMPARE(PolygonArea(sx, sy, 4), -1.0);
    const QPointF sq[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    QCOMPARE(PolygonArea(sq, 4), 1.0);
    // Without corners the area is 0, and no element may be read.
    QCOMPARE(PolygonArea(sx, sy, 0), 0.0);
    QCOMPARE(PolygonArea(sq, 0), 0.0);

    cx = cy = area = -7;
    // Code 1 stands for fewer than three corners. The function leaves before writing, so the
    // outputs keep -7.
    QCOMPARE(polyCentroid(sx, sy, 2, &cx, &cy, &area), 1);
    QCOMPARE(area, -7.0);
    QCOMPARE(cx, -7.0);

    const double lx[] = {0, 1, 2}, ly[] = {0, 1, 2};
    // Code 2 stands for an area of zero, as with these three points on one line. The area is
    // written, but the centroid would need a division by it and stays as it was.
    QCOMPARE(polyCentroid(lx, ly, 3, &cx, &cy, &area), 2);
    QCOMPARE(area, 0.0);
    QCOMPARE(cx, -7.0);
    QCOMPARE(cy, -7.0);
}

void TestGeometry1::polygonAreaAgainstOpenCV()
{
    // Star-shaped polygons with integer corners, both orientations: area, sign and centroid.
    std::mt19937 gen(12345);
    // With a radius of at most 400 around (500, 500) the coordinates stay between 100 and 900. On
    // whole numbers of this size the products are exact in a double.
    std::uniform_real_distribution<double> radius(20, 400);
    for (int k = 0; k < 20; ++k) {
        // The polygons have 3 to 19 corners, and the sign in the angle below turns the direction
        // round on every other pass.
        const int n = 3 + k % 17;
        std::vector<cv::Point> contour;
        std::vector<double> xs, ys;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * kPi * i / n * (k % 2 ? 1 : -1);
            const cv::Point p(int(std::lround(500 + radius(gen) * std::cos(t))),
                              int(std::lround(500 + radius(gen) * std::sin(t))));
            contour.push_back(p);
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        // The second argument asks for the signed area, which is needed to compare the orientation
        // as well as the size.
        const double cvArea = cv::contourArea(contour, true);
        const cv::Moments m = cv::moments(contour);
        double cx, cy, area;
        QCOMPARE(polyCentroid(xs.data(), ys.data(), n, &cx, &cy, &area), 0);
        QVERIFY2(near(area, cvArea, 1e-9 * std::fabs(cvArea)), qPrintable(QString("%1 vs %2").arg(area).arg(cvArea)));
        QVERIFY(near(PolygonArea(xs.data(), ys.data(), n), -cvArea, 1e-9 * std::fabs(cvArea)));
        std::vector<QPointF> qp;
        for (const cv::Point &p : contour)
            qp.emplace_back(p.x, p.y);
        QVERIFY(near(PolygonArea(qp.data(), n), std::fabs(cvArea), 1e-9 * std::fabs(cvArea)));
        // The centroid is the first moment over the area. Reversing the corners changes the sign
        // of both, so the quotient holds for either direction. The tolerance is scaled to
        // coordinates near 500.
        QVERIFY(near(cx, m.m10 / m.m00, 1e-9 * 500));
        QVERIFY(near(cy, m.m01 / m.m00, 1e-9 * 500));
    }
}

void TestGeometry1::isConvex_data()
{
    QTest::addColumn<QPolygonF>("poly");
    QTest::addColumn<bool>("expected");
    const QPolygonF square({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The same corners in reverse order must be refused: the function accepts one direction only,
    // so it tests orientation and convexity together.
    QPolygonF reversed(square.rbegin(), square.rend());
    QTest::newRow("square") << square << true;
    QTest::newRow("square reversed") << reversed << false;
    // A corner in the middle of a straight side does not turn, and the row demands that this is
    // refused too.
    QTest::newRow("collinear vertex") << QPolygonF({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}) << false;
    const QPolygonF reflex({{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}});
    QTest::newRow("reflex vertex") << reflex << false;
    // The dented shape is tried in both directions, so that it is not refused merely for its
    // orientation.
    QTest::newRow("reflex vertex reversed") << QPolygonF(reflex.rbegin(), reflex.rend()) << false;
    QTest::newRow("two points") << QPolygonF({{0, 0}, {1, 1}}) << false;
    QTest::newRow("triangle") << QPolygonF({{0, 0}, {10, 0}, {5, 8}}) << true;
}

void TestGeometry1::isConvex()
{
    QFETCH(QPolygonF, poly);
    QFETCH(bool, expected);
    QCOMPARE(geo::isConvex(poly), expected);
}

void TestGeometry1::isConvexAgainstConvexHull()
{
    // OpenCV's hull in its counter-clockwise orientation (y up) is the order accepted here; a point
    // pushed inside any hull edge makes it concave.
    std::mt19937 gen(777);
    std::uniform_real_distribution<float> coord(0, 1000);
    int checked = 0;
    for (int k = 0; k < 20; ++k) {
        std::vector<cv::Point2f> pts(30);
        for (auto &p : pts)
            p = cv::Point2f(coord(gen), coord(gen));
        std::vector<cv::Point2f> hull;
        // The last argument selects the direction. With true the hull would run the other way, and
        // the first check below would fail.
        cv::convexHull(pts, hull, false);
        QPolygonF poly;
        for (const auto &p : hull)
            poly << QPointF(p.x, p.y);
        // Interior angles below 10 degrees are refused by design; keep hulls without them.
        bool sharp = false;
        for (int i = 0; i < poly.size(); ++i) {
            // Adding the size before taking the remainder keeps the index of the previous corner
            // from going negative at i = 0.
            const QPointF a = poly[(i + poly.size() - 1) % poly.size()], b = poly[i], c = poly[(i + 1) % poly.size()];
            // angleTo runs from 0 to 360 in one direction, so a sharp corner of 5 degrees reads as
            // 5 one way and 355 the other. Both ways are tested. The limit of 12 keeps a margin
            // above the 10 degrees at which the function itself refuses.
            if (QLineF(b, a).angleTo(QLineF(b, c)) < 12 || QLineF(b, c).angleTo(QLineF(b, a)) < 12)
                sharp = true;
        }
        if (sharp)
            continue;
        QVERIFY(geo::isConvex(poly));
        QVERIFY(!geo::isConvex(QPolygonF(poly.rbegin(), poly.rend())));
        QPolygonF dented = poly;
        // The middle of the first edge moves 30 % of the way to the centre of the bounding box and
        // goes in between its two ends. For an edge from (0, 0) to (10, 0) and a centre at (5, 5),
        // it becomes (5, 1.5).
        dented.insert(1, (poly[0] + poly[1]) / 2 + (poly.boundingRect().center() - (poly[0] + poly[1]) / 2) * 0.3);
        QVERIFY(!geo::isConvex(dented));
        ++checked;
    }
    // Skipped hulls count for nothing, so without this check the test would pass even if every
    // hull had been thrown away.
    QVERIFY(checked >= 5);
}

void TestGeometry1::flipPolyCases()
{
    QPolygonF p({{0, 1}, {2, 3}, {4, 5}});
    // Each y becomes 10 - y and x stays: 1 turns into 9 and 3 into 7, while 5 lies on the mirror
    // axis and does not move.
    flipPoly(p, 10);
    QCOMPARE(p, QPolygonF({{0, 9}, {2, 7}, {4, 5}}));
    QPolygonF two({{0, 1}, {2, 3}});
    // Fewer than three points do not make a polygon, and the two points stay untouched.
    flipPoly(two, 10);
    QCOMPARE(two, QPolygonF({{0, 1}, {2, 3}}));
}

// ---------------------------------------------------------------- circles

void TestGeometry1::circleCenter_data()
{
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<QPointF>("c");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("general") << QPointF(1, 0) << QPointF(0, 1) << QPointF(-1, 0) << QPointF(0, 0);
    // The centre lies where the perpendicular bisectors of two chords meet. A horizontal chord has
    // a vertical bisector and a vertical chord has no slope of its own, so each is tried in both
    // positions.
    QTest::newRow("first chord horizontal") << QPointF(0, 0) << QPointF(10, 0) << QPointF(5, 5) << QPointF(5, 0);
    QTest::newRow("second chord horizontal") << QPointF(5, 5) << QPointF(0, 0) << QPointF(10, 0) << QPointF(5, 0);
    QTest::newRow("first chord vertical") << QPointF(0, 0) << QPointF(0, 10) << QPointF(5, 5) << QPointF(0, 5);
    QTest::newRow("second chord vertical") << QPointF(5, 5) << QPointF(10, 0) << QPointF(10, 10) << QPointF(10, 5);
    // Points on one line have no common circle. The row fixes (0, 0) as the answer.
    QTest::newRow("collinear") << QPointF(0, 0) << QPointF(1, 1) << QPointF(2, 2) << QPointF(0, 0);
}

void TestGeometry1::circleCenter()
{
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(QPointF, c);
    QFETCH(QPointF, expected);
    const QPointF got = geo::circleCenter(a, b, c);
    QVERIFY2(nearPoint(got, expected, 1e-12), qPrintable(str(got)));
}

void TestGeometry1::circleCircleIntersection_data()
{
    QTest::addColumn<QVector<double>>("circles"); // x0, y0, r0, x1, y1, r1
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    // The common chord crosses the line of centres at x = 4, and half of it is √(5² - 4²) = 3,
    // hence (4, 3) and (4, -3).
    QTest::newRow("crossing") << QVector<double>{0, 0, 5, 8, 0, 5} << true << QPointF(4, 3) << QPointF(4, -3);
    QTest::newRow("touching outside") << QVector<double>{0, 0, 2, 4, 0, 2} << true << QPointF(2, 0) << QPointF(2, 0);
    // 0.1, 1.2 and 1.3 have no exact binary form, so the square of the half chord may come out
    // slightly off zero. The circles must still count as touching.
    QTest::newRow("touching in decimal only") << QVector<double>{0, 0, 0.1, 1.3, 0, 1.2} << true << QPointF(0.1, 0)
                                              << QPointF(0.1, 0);
    QTest::newRow("touching inside") << QVector<double>{0, 0, 5, 2, 0, 3} << true << QPointF(5, 0) << QPointF(5, 0);
    // Circles with one centre either never meet or are the same. Both cases give false, and the
    // distance of zero between the centres must not be divided by.
    QTest::newRow("concentric") << QVector<double>{1, 1, 5, 1, 1, 3} << false << QPointF() << QPointF();
    QTest::newRow("identical") << QVector<double>{3, 4, 5, 3, 4, 5} << false << QPointF() << QPointF();
    QTest::newRow("apart") << QVector<double>{0, 0, 1, 5, 0, 1} << false << QPointF() << QPointF();
    QTest::newRow("one inside the other") << QVector<double>{0, 0, 10, 1, 0, 2} << false << QPointF() << QPointF();
}

void TestGeometry1::circleCircleIntersection()
{
    QFETCH(QVector<double>, circles);
    QFETCH(bool, ok);
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    double xi = -99, yi = -99, xi2 = -99, yi2 = -99;
    const bool res = circle_circle_intersection(circles[0], circles[1], circles[2], circles[3], circles[4],
                                                circles[5], &xi, &yi, &xi2, &yi2);
    QCOMPARE(res, ok);
    if (!ok) {
        // A refused pair must leave all four outputs alone, so callers may keep earlier values in
        // them.
        QVERIFY(xi == -99 && yi == -99 && xi2 == -99 && yi2 == -99);
        return;
    }
    // The tolerance is wide because of the touching rows: there the half chord is the root of a
    // number near zero, and an error of 1e-16 under the root becomes 1e-8.
    QVERIFY2(nearPoint(QPointF(xi, yi), first, 1e-7), qPrintable(str(QPointF(xi, yi))));
    QVERIFY2(nearPoint(QPointF(xi2, yi2), second, 1e-7), qPrintable(str(QPointF(xi2, yi2))));
}

void TestGeometry1::calculIntersectionCercles_data()
{
    QTest::addColumn<QVector<double>>("circles");
    QTest::addColumn<int>("code");
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    // The codes depend on the range, 10 by 10, passed in the test: 1 is a touch inside it, 2 a
    // touch outside it, 3 two crossings inside, 4 one inside and one outside, and 0 no result. An
    // unused point is set to (0, 0).
    QTest::newRow("touching inside the range") << QVector<double>{2, 2, 2, 6, 2, 2} << 1 << QPointF(4, 2) << QPointF(0, 0);
    QTest::newRow("touching outside the range") << QVector<double>{12, 2, 2, 16, 2, 2} << 2 << QPointF(14, 2)
                                                << QPointF(0, 0);
    QTest::newRow("one point outside") << QVector<double>{0, 0, 5, 8, 0, 5} << 4 << QPointF(4, 3) << QPointF(4, -3);
    QTest::newRow("both inside") << QVector<double>{3, 5, 3, 7, 5, 3} << 3 << QPointF(5, 5 + std::sqrt(5.0))
                                 << QPointF(5, 5 - std::sqrt(5.0));
    // a point at the origin is a point like any other
    QTest::newRow("crossing at the origin") << QVector<double>{3, 0, 3, 0, 4, 4} << 3 << QPointF(0, 0)
                                            << QPointF(3.84, 2.88);
    // With code 4 the outside point comes first here, but second in the row "one point outside".
    // The code alone does not tell which of the two lies in the range.
    QTest::newRow("crossing at the origin, other outside") << QVector<double>{3, 0, 3, 0, -4, 4} << 4
                                                           << QPointF(3.84, -2.88) << QPointF(0, 0);
    QTest::newRow("touching outside, at the origin") << QVector<double>{-2, 0, 2, 2, 0, 2} << 1 << QPointF(0, 0)
                                                     << QPointF(0, 0);
    // The centres are 3 apart, which equals 5 - 2, so the smaller circle touches the larger from
    // within. (0, 0) also marks an unused point, so only the code tells that a is a real result.
    QTest::newRow("touching inside, at the origin") << QVector<double>{0, 2, 2, 0, 5, 5} << 1 << QPointF(0, 0)
                                                    << QPointF(0, 0);
    QTest::newRow("apart") << QVector<double>{0, 0, 1, 5, 5, 1} << 0 << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("identical") << QVector<double>{5, 5, 2, 5, 5, 2} << 0 << QPointF(0, 0) << QPointF(0, 0);
}

void TestGeometry1::calculIntersectionCercles()
{
    QFETCH(QVector<double>, circles);
    QFETCH(int, code);
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    // The start value differs from the expected (0, 0), so the comparison shows that unused points
    // are really cleared.
    QPointF a(-1, -1), b(-1, -1);
    QCOMPARE(CalculIntersectionCercles(QPointF(circles[0], circles[1]), circles[2], QPointF(circles[3], circles[4]),
                                       circles[5], a, b, 10, 10),
             code);
    QVERIFY2(nearPoint(a, p1, 1e-9) && nearPoint(b, p2, 1e-9), qPrintable(str(a) + str(b)));
}

void TestGeometry1::pointCircleTangent_data()
{
    QTest::addColumn<QPointF>("c");
    QTest::addColumn<double>("r");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<bool>("ok");
    QTest::newRow("outside right") << QPointF(0, 0) << 5.0 << QPointF(13, 0) << true;
    QTest::newRow("outside diagonal") << QPointF(100, 200) << 30.0 << QPointF(20, 250) << true;
    QTest::newRow("far away") << QPointF(1000, 1000) << 0.5 << QPointF(-3000, 7000) << true;
    // A point on the circle is accepted, although both tangents then fall together. A point even
    // slightly inside, as in the row with 4.9999, is refused.
    QTest::newRow("on the circle") << QPointF(0, 0) << 5.0 << QPointF(3, 4) << true;
    QTest::newRow("on the circle in decimal") << QPointF(0.1, 0.2) << 0.3 << QPointF(0.4, 0.2) << true;
    QTest::newRow("inside") << QPointF(0, 0) << 5.0 << QPointF(1, 1) << false;
    QTest::newRow("just inside") << QPointF(0, 0) << 5.0 << QPointF(4.9999, 0) << false;
    QTest::newRow("at the centre") << QPointF(7, 7) << 5.0 << QPointF(7, 7) << false;
}

void TestGeometry1::pointCircleTangent()
{
    QFETCH(QPointF, c);
    QFETCH(double, r);
    QFETCH(QPointF, p);
    QFETCH(bool, ok);
    QPointF t1(-99, -99), t2(-99, -99);
    QCOMPARE(point_circle_tangent(c, r, p, t1, t2), ok);
    if (!ok) {
        // On refusal both outputs must keep their start values.
        QCOMPARE(t1, QPointF(-99, -99));
        QCOMPARE(t2, QPointF(-99, -99));
        return;
    }
    const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
    // By Pythagoras: for the point (13, 0) and r = 5 it is √(169 - 25) = 12. For a point on the
    // circle, rounding can make the difference slightly negative, and max keeps the root from
    // becoming NaN.
    const double len = std::sqrt(std::max(0.0, d * d - r * r)); // tangent length
    const double tol = 1e-9 * std::max(1.0, d);
    for (const QPointF &t : {t1, t2}) {
        QVERIFY(std::isfinite(t.x()) && std::isfinite(t.y()));
        QVERIFY2(near(std::hypot(t.x() - c.x(), t.y() - c.y()), r, tol), qPrintable(str(t)));
        // This tolerance is looser than the one for the radius, because near the circle the root
        // turns a tiny error in d² - r² into a far larger one.
        QVERIFY2(near(std::hypot(t.x() - p.x(), t.y() - p.y()), len, 1e-7 * std::max(1.0, d)), qPrintable(str(t)));
        // the radius is perpendicular to the tangent
        QVERIFY(near(QPointF::dotProduct(t - c, t - p), 0, 1e-9 * d * d));
    }
    // The two tangent points must differ unless the tangent has practically no length.
    if (len > 1e-6 * d)
        QVERIFY(!nearPoint(t1, t2, 1e-6));
    else // on the circle: both tangent points are the point itself
        QVERIFY(nearPoint(t1, p, 1e-7 * d) && nearPoint(t2, p, 1e-7 * d));
}

// ---------------------------------------------------------------- intersections of lines

// Lines meet wherever they cross; segments only where both reach, an end on the other counting
// on one side alone. A refused pair of lines leaves the outputs as they were.
void TestGeometry1::lineIntersection_data()
{
    QTest::addColumn<bool>("segments");
    QTest::addColumn<QLineF>("l1");
    QTest::addColumn<QLineF>("l2");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("horizontal and vertical") << false << QLineF(0, 0, 1, 0) << QLineF(5, -1, 5, 1) << true << QPointF(5, 0);
    // The lines are y = x and x + y = 10. They meet at (5, 5), well past the ends of both pieces
    // given, which shows that the pieces only stand for whole lines.
    QTest::newRow("beyond both segments") << false << QLineF(0, 0, 1, 1) << QLineF(10, 0, 9, 1) << true << QPointF(5, 5);
    QTest::newRow("parallel horizontal") << false << QLineF(0, 0, 1, 0) << QLineF(0, 1, 5, 1) << false << QPointF();
    QTest::newRow("parallel diagonal") << false << QLineF(0, 0, 1, 1) << QLineF(0, 1, 3, 4) << false << QPointF();
    // In binary, 1.3 - 1 and 1.1 - 1 are not exactly 0.3 and 0.1, so the determinant misses zero
    // by a tiny amount. A plain comparison with 0 would report a crossing far away.
    QTest::newRow("parallel in decimal") << false << QLineF(0, 0, 0.3, 0.1) << QLineF(1, 1, 1.3, 1.1) << false << QPointF();
    QTest::newRow("parallel steep") << false << QLineF(0.1, 0.7, 0.2, 1.9) << QLineF(5.3, 2.2, 5.4, 3.4) << false
                                    << QPointF();
    QTest::newRow("same line") << false << QLineF(0, 0, 1, 2) << QLineF(2, 4, 3, 6) << false << QPointF();
    QTest::newRow("first line a point") << false << QLineF(1, 1, 1, 1) << QLineF(0, 0, 1, 0) << false << QPointF();
    QTest::newRow("crossing") << true << QLineF(0, 0, 4, 0) << QLineF(2, -1, 2, 1) << true << QPointF(2, 0);
    // This row and the next differ only in the side from which the second segment touches. One is
    // refused and the other accepted, so a path that passes through (2, 0) is counted once and not
    // twice.
    QTest::newRow("end on the line") << true << QLineF(0, 0, 4, 0) << QLineF(2, 0, 2, 1) << false << QPointF();
    QTest::newRow("end on the line, other side") << true << QLineF(0, 0, 4, 0) << QLineF(2, 0, 2, -1) << true
                                                 << QPointF(2, 0);
    QTest::newRow("shared end point") << true << QLineF(0, 0, 4, 0) << QLineF(0, 0, 0, 1) << false << QPointF();
    QTest::newRow("beyond the first segment") << true << QLineF(0, 0, 4, 0) << QLineF(5, -1, 5, 1) << false << QPointF();
    QTest::newRow("not reaching the line") << true << QLineF(0, 0, 4, 0) << QLineF(2, 1, 2, 3) << false << QPointF();
    QTest::newRow("diagonals") << true << QLineF(0, 0, 4, 4) << QLineF(0, 4, 4, 0) << true << QPointF(2, 2);
}

void TestGeometry1::lineIntersection()
{
    QFETCH(bool, segments);
    QFETCH(QLineF, l1);
    QFETCH(QLineF, l2);
    QFETCH(bool, ok);
    QFETCH(QPointF, expected);
    // Both functions have the same signature, so one pointer can stand for either and the rows
    // share the code below.
    const auto intersection = segments ? geo::lineSegmentIntersection : geo::lineIntersection;
    double x = -99, y = -99;
    QCOMPARE(intersection(l1.x1(), l1.y1(), l1.x2(), l1.y2(), l2.x1(), l2.y1(), l2.x2(), l2.y2(), &x, &y),
             ok);
    if (ok)
        QVERIFY2(nearPoint(QPointF(x, y), expected, 1e-12), qPrintable(str(QPointF(x, y))));
    else if (!segments)
        QVERIFY(x == -99 && y == -99);
}

void TestGeometry1::calculIntersectionDroites_data()
{
    QTest::addColumn<QLineF>("l1");
    QTest::addColumn<QLineF>("l2");
    QTest::addColumn<int>("code");
    QTest::addColumn<QPointF>("expected");
    // Code 1 is a crossing inside the 10 by 10 range, 2 one outside it, 0 parallel lines and -1
    // input that does not give two different lines.
    QTest::newRow("vertical and horizontal") << QLineF(3, 0, 3, 10) << QLineF(0, 4, 10, 4) << 1 << QPointF(3, 4);
    QTest::newRow("vertical reversed") << QLineF(3, 10, 3, 0) << QLineF(0, 4, 10, 4) << 1 << QPointF(3, 4);
    QTest::newRow("horizontal and vertical") << QLineF(0, 4, 10, 4) << QLineF(3, 0, 3, 10) << 1 << QPointF(3, 4);
    QTest::newRow("outside the range") << QLineF(13, 0, 13, 10) << QLineF(0, 4, 10, 4) << 2 << QPointF(13, 4);
    // The first piece ends at y = 1, but the crossing is at (2, 4): the points only define the
    // lines, and the range alone decides between 1 and 2.
    QTest::newRow("vertical and slanted") << QLineF(2, 0, 2, 1) << QLineF(0, 0, 4, 8) << 1 << QPointF(2, 4);
    QTest::newRow("horizontal and slanted") << QLineF(0, 6, 1, 6) << QLineF(0, 0, 4, 8) << 1 << QPointF(3, 6);
    QTest::newRow("two slanted") << QLineF(0, 0, 10, 10) << QLineF(0, 10, 10, 0) << 1 << QPointF(5, 5);
    // y = x meets y = -2 - 2x where 3x = -2, so both coordinates are -2/3. That is below the
    // range, hence code 2, but the point is still returned.
    QTest::newRow("negative crossing") << QLineF(0, 0, 1, 1) << QLineF(0, -2, 1, -4) << 2
                                       << QPointF(-2.0 / 3, -2.0 / 3);
    QTest::newRow("parallel") << QLineF(0, 0, 1, 1) << QLineF(0, 1, 1, 2) << 0 << QPointF(0, 0);
    QTest::newRow("parallel in decimal") << QLineF(0, 0, 0.3, 0.1) << QLineF(1, 1, 1.3, 1.1) << 0 << QPointF(0, 0);
    QTest::newRow("both vertical") << QLineF(1, 0, 1, 5) << QLineF(2, 0, 2, 5) << 0 << QPointF(0, 0);
    QTest::newRow("one point") << QLineF(1, 1, 1, 1) << QLineF(2, 0, 2, 5) << -1 << QPointF(0, 0);
    QTest::newRow("same points") << QLineF(1, 1, 4, 5) << QLineF(1, 1, 4, 5) << -1 << QPointF(0, 0);
}

void TestGeometry1::calculIntersectionDroites()
{
    QFETCH(QLineF, l1);
    QFETCH(QLineF, l2);
    QFETCH(int, code);
    QFETCH(QPointF, expected);
    // Starts away from the origin, so the rows with codes 0 and -1 show that the point is set to
    // (0, 0).
    QPointF out(-9, -9);
    QCOMPARE(CalculIntersectionDroites(l1.p1(), l1.p2(), l2.p1(), l2.p2(), out, 10, 10), code);
    QVERIFY2(nearPoint(out, expected, 1e-12), qPrintable(str(out)));
}

void TestGeometry1::projectionPoint()
{
    QPointF f;
    QVERIFY(CalculProjectionPoint(QPointF(5, 5), QPointF(0, 0), QPointF(10, 0), f));
    // The exact foot is (5, 0). The extra 5e-9 is what a slope of 1e-9 instead of 0 brings: 5 + 5
    // * 1e-9. The tight tolerance fixes this, so a change to the handling of horizontal lines
    // shows up here.
    QVERIFY(nearPoint(f, QPointF(5.000000005, 0), 1e-12));
    QVERIFY(CalculProjectionPoint(QPointF(0, 10), QPointF(0, 0), QPointF(10, 10), f));
    QVERIFY(nearPoint(f, QPointF(5, 5), 1e-12));
    QVERIFY(CalculProjectionPoint(QPointF(4, 3), QPointF(0, 0), QPointF(0, 10), f));
    QVERIFY(nearPoint(f, QPointF(0, 3), 1e-6)); // vertical line: the substitute slope's error
}

void TestGeometry1::circleLineIntersectPoint_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<QLineF>("segment");
    QTest::addColumn<QPointF>("c");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QPointF>("expected");
    // The line meets the circle at x = 0 and x = 10, and the result is the farther one in the
    // direction of the segment.
    QTest::newRow("reaching the circle") << 5.0 << QLineF(0, 0, 10, 0) << QPointF(5, 0) << true << QPointF(10, 0);
    // The segment starts on the circle at (0, 0) but stops before the far crossing at x = 10, and
    // the call fails. Only the far crossing counts. On failure the point is set to (0, 0).
    QTest::newRow("short of the circle") << 5.0 << QLineF(0, 0, 9, 0) << QPointF(5, 0) << false << QPointF(0, 0);
    QTest::newRow("tangent on the segment") << 2.0 << QLineF(0, 0, 10, 0) << QPointF(5, 2) << true << QPointF(5, 0);
    QTest::newRow("missing") << 1.0 << QLineF(0, 0, 10, 0) << QPointF(5, 2) << false << QPointF(0, 0);
    QTest::newRow("one point") << 1.0 << QLineF(3, 3, 3, 3) << QPointF(3, 3) << false << QPointF(0, 0);
}

void TestGeometry1::circleLineIntersectPoint()
{
    QFETCH(double, r);
    QFETCH(QLineF, segment);
    QFETCH(QPointF, c);
    QFETCH(bool, ok);
    QFETCH(QPointF, expected);
    QPointF out(-9, -9);
    QCOMPARE(geo::circleLineIntersectPoint(r, segment.p1(), segment.p2(), c, out), ok);
    QVERIFY2(nearPoint(out, expected, 1e-12), qPrintable(str(out)));
}

void TestGeometry1::rectangleLineIntersect_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("rad");
    QTest::addColumn<int>("edge");
    QTest::addColumn<QPointF>("expected");
    // The line runs from the centre (5, 5) of the rectangle to p. The number names the edge it
    // leaves through: 1 top, 2 right, 3 bottom, 4 left, and 0 when p lies inside.
    QTest::newRow("top") << QPointF(5, -5) << 0.0 << 1 << QPointF(5, 0);
    QTest::newRow("right") << QPointF(20, 5) << 0.0 << 2 << QPointF(10, 5);
    // From the centre to (6, 30) the line climbs 25 in y and reaches the edge after 5, a fifth of
    // the way, so x is 5 + 0.2 = 5.2.
    QTest::newRow("bottom") << QPointF(6, 30) << 0.0 << 3 << QPointF(5 + 1.0 / 25 * 5, 10);
    QTest::newRow("left") << QPointF(-5, 5) << 0.0 << 4 << QPointF(0, 5);
    QTest::newRow("inside") << QPointF(6, 6) << 0.0 << 0 << QPointF();
    const double k = 8 + std::sqrt(2.0); // on the corner circle around (8, 8), along the diagonal
    QTest::newRow("rounded corner") << QPointF(20, 20) << 2.0 << 2 << QPointF(k, k);
    // The line leaves through the straight part of the side, so the result must equal that of the
    // plain rectangle.
    QTest::newRow("rounded, straight part") << QPointF(20, 5) << 2.0 << 2 << QPointF(10, 5);
}

void TestGeometry1::rectangleLineIntersect()
{
    QFETCH(QPointF, p);
    QFETCH(double, rad);
    QFETCH(int, edge);
    QFETCH(QPointF, expected);
    const QRectF r(0, 0, 10, 10);
    QPointF out;
    if (rad == 0) {
        QCOMPARE(rectangleLineIntersectPoint(r, p, out), edge);
        // For a point inside there is no crossing, so the output is not looked at.
        if (edge)
            QVERIFY2(nearPoint(out, expected, 1e-12), qPrintable(str(out)));
        return;
    }
    // This function returns only success or failure, so the edge number of the rounded rows is not
    // used.
    QVERIFY(roundedRectLineIntersectionPoint(rad, r, p, out));
    QVERIFY2(nearPoint(out, expected, 1e-9), qPrintable(str(out)));
}

// ---------------------------------------------------------------- outlines

void TestGeometry1::lineToPolygonOutline_data()
{
    QTest::addColumn<QLineF>("l");
    QTest::addColumn<double>("w");
    QTest::newRow("horizontal") << QLineF(0, 0, 100, 0) << 10.0;
    QTest::newRow("diagonal") << QLineF(10, 20, 70, -40) << 6.0;
    QTest::newRow("vertical") << QLineF(5, 5, 5, 50) << 3.0;
}

void TestGeometry1::lineToPolygonOutline()
{
    QFETCH(QLineF, l);
    QFETCH(double, w);
    // Every outline point lies half the width from the segment; Bézier arcs are within 0.03 %.
    for (const QPolygonF &poly : {lineToPolygon(l, w), lineToPolygon(l.p1(), l.p2(), w, w)}) {
        // A plain closed rectangle would have 5 points, so more than 8 shows that the ends are
        // rounded.
        QVERIFY(poly.size() > 8);
        QVERIFY(poly.isClosed());
        for (const QPointF &p : poly)
            QVERIFY2(near(segmentDistance(p, l.p1(), l.p2()), w / 2, 3e-4 * w), qPrintable(str(p)));
        // The direction of the outline is not part of the contract here, so only the size of the
        // area is used.
        const double area = std::fabs(PolygonArea(poly.constData(), poly.size()));
        // the caps are flattened to a few chords each
        QVERIFY(near(area, l.length() * w + kPi * w * w / 4, 0.12 * kPi * w * w / 4));
    }
}

void TestGeometry1::arcToPolygonOutline_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("w");
    QTest::addColumn<bool>("ring");
    QTest::newRow("quarter") << 90.0 << 4.0 << false;
    QTest::newRow("quarter clockwise") << -90.0 << 4.0 << false;
    QTest::newRow("half") << 180.0 << 10.0 << false;
    QTest::newRow("near a full turn") << 355.0 << 10.0 << true;
    QTest::newRow("beyond a turn, clockwise") << -400.0 << 4.0 << true;
    QTest::newRow("wider than the circle") << 90.0 << 120.0 << true;
}

void TestGeometry1::arcToPolygonOutline()
{
    QFETCH(double, span);
    QFETCH(double, w);
    QFETCH(bool, ring);
    // The line gives the centre (100, 100), the radius and the start angle of the arc. Half a
    // radian keeps the start off the axes, where a mix-up of signs or of x and y could go
    // unnoticed.
    const QLineF l(100, 100, 100 + 50 * std::cos(0.5), 100 - 50 * std::sin(0.5)); // radius 50
    const QPolygonF poly = arcToPolygon(l, span, w);
    QVERIFY(poly.size() > 8);
    const double R = 50, h = w / 2;
    for (const QPointF &p : poly) {
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        const double d = std::hypot(p.x() - 100, p.y() - 100);
        // A ring has no ends, so each point must lie on the outer or the inner circle. In the row
        // with width 120, h is 60 and larger than R, so there is no inner circle. The last clause
        // then accepts the point, and that row checks the size and finite coordinates.
        if (ring) {
            QVERIFY2(near(d, R + h, 3e-4 * (R + h)) || near(d, R - h, 3e-4 * (R + h)) || R - h <= 0, qPrintable(str(p)));
            continue;
        }
        // distance to the arc from l.p2 over span degrees (counter-clockwise on screen for positive span)
        const double a = -QLineF(l.p1(), p).angle(), a0 = -l.angle();
        // Both angles lie within one turn, so adding 720 keeps the difference positive, since fmod
        // would keep a negative sign. rel then runs from 0 at the start of the arc up to 360.
        double rel = std::fmod(a - a0 + 720, 360.0);
        // A negative span covers the top of that scale: for -90 the arc is 270 to 360, plus 0 for
        // the start itself.
        bool onArc = span >= 0 ? (rel <= span) : (rel == 0 || rel >= 360 + span);
        double dist;
        if (onArc) {
            dist = std::fabs(d - R);
        } else {
            // The angles were negated when they were read, because QLineF counts against the
            // downward y axis. That lets cos and sin be used here without turning y.
            const QPointF e = l.p1() + R * QPointF(std::cos((a0 + span) * kPi / 180), std::sin((a0 + span) * kPi / 180));
            // Beyond the arc the outline is a round cap about one of its two ends, so the distance
            // to the nearer end must be half the width.
            dist = std::min(QLineF(p, l.p2()).length(), QLineF(p, e).length());
        }
        QVERIFY2(near(dist, h, 3e-4 * (R + h) + 1e-9), qPrintable(str(p) + QString(" %1").arg(dist)));
    }
}

void TestGeometry1::ellipsePerimeter_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("eccentricity");
    QTest::addColumn<bool>("swapped");

    QTest::newRow("circle") << 10.0 << 0.0 << false;
    // Rounding and slow convergence show most in flat ellipses, so the values crowd towards 1.
    for (const double e : {0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 0.999, 0.9999})
        QTest::newRow(qPrintable(QString("e %1").arg(e))) << 1.0 << e << false;
    // The same shape must give the same length whichever axis comes first.
    QTest::newRow("e 0.9999, axes given short first") << 250.0 << 0.9999 << true;
    // 150 x 80 px, where the root-mean-square approximation is 2 % off.
    QTest::newRow("150 x 80") << 75.0 << std::sqrt(1 - (40.0 / 75) * (40.0 / 75)) << false;
    // A very small ellipse shows whether a fixed limit hides in the calculation. The comparison is
    // relative, so it is as strict here as for the large ones.
    QTest::newRow("tiny") << 1e-6 << 0.8 << false;
}

// Against the trapezoid rule over a whole turn of sqrt(a^2 sin^2 t + b^2 cos^2 t): the integrand is
// periodic and analytic, so the rule converges geometrically; 2^18 points leave nothing at b/a = 0.014.
void TestGeometry1::ellipsePerimeter()
{
    QFETCH(double, a);
    QFETCH(double, eccentricity);
    QFETCH(bool, swapped);
    // b is derived once and used both in the sum and in the call, so its own rounding does not
    // count as an error of the function.
    const double b = a * std::sqrt(1 - eccentricity * eccentricity);

    constexpr int n = 1 << 18;
    // Sum and step are kept in long double, so that adding 262144 terms does not use up the
    // tolerance of 1e-12.
    const long double step = 2 * 3.14159265358979323846264338327950288L / n;
    long double sum = 0;
    for (int i = 0; i < n; ++i) {
        const long double s = std::sin(i * step), c = std::cos(i * step);
        // Over a full period the first and last points of the trapezoid rule are the same, so a
        // plain sum with equal weights is enough.
        sum += std::sqrt(a * a * s * s + b * b * c * c);
    }
    const double expected = double(sum * step);

    const double got = swapped ? geo::ellipsePerimeter(b, a) : geo::ellipsePerimeter(a, b);
    QVERIFY2(std::fabs(got - expected) <= 1e-12 * expected,
             qPrintable(QString::asprintf("%.17g against %.17g", got, expected)));
}

void TestGeometry1::ellipsePerimeterEdges()
{
    // A flattened ellipse is a segment walked there and back.
    QCOMPARE(geo::ellipsePerimeter(3, 0), 12.0);
    QCOMPARE(geo::ellipsePerimeter(0, 3), 12.0);
    QCOMPARE(geo::ellipsePerimeter(0, 0), 0.0);
    // A negative, infinite or NaN axis gives NaN. NaN is not equal to itself, so the check needs
    // isnan instead of a comparison.
    QVERIFY(std::isnan(geo::ellipsePerimeter(-1, 2)));
    QVERIFY(std::isnan(geo::ellipsePerimeter(std::numeric_limits<double>::infinity(), 2)));
    QVERIFY(std::isnan(geo::ellipsePerimeter(std::nan(""), 2)));
}

// Builds a main function with a QCoreApplication and no display, which is enough because only
// numbers are tested. The generated file is included after it because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGeometry1)
#include "tst_geometry1.moc"
