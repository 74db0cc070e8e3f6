/*
 * Checks the geometry routines against hand-computed values, reference tables, OpenCV results and
 * properties that must hold whatever the input. Qt Test calls the private slots one by one, and a
 * slot with a _data partner runs once for each row that partner adds, reading the row back through
 * QFETCH. The class has no fields, so nothing passes from one test to the next. Many tests preset
 * the outputs to odd numbers such as -9, so that a routine which refuses its input can be shown to
 * have written nothing. Comparisons with computed decimals go through near and nearPoint with a
 * stated tolerance, often scaled by the radius.
 */
#include "geometry/geometry.h"
#include "geometry_reference.h"
#include "nearness.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

using namespace geo;

namespace {

// Builds a rectangle from its two corners, both of which belong to a QRect. So coords(0, 0, 9, 9)
// has right() 9 but width() 10, and the expected values below depend on which of the two a routine
// uses.
QRect coords(int x1, int y1, int x2, int y2)
{
    QRect r;
    r.setCoords(x1, y1, x2, y2);
    return r;
}

// Degrees from 0 up to 360, counter-clockwise as seen on screen. Because y grows downwards, a
// point above c (smaller y) gives 90 and one below gives 270.
double angleOf(QPointF c, QPointF p)
{
    return QLineF(c, p).angle();
}

} // namespace

// Slots run in the order they are declared here. A test's rows come from the slot of the same name
// plus _data, so renaming one of the pair without the other cuts the test off from its rows.
class TestGeometry2 : public QObject
{
    Q_OBJECT

private slots:
    void double2Str_data();
    void double2Str();
    void arrows();
    void lineIntersectRect();
    void raysAndAxes_data();
    void raysAndAxes();
    void normalVectors();
    void sizes();
    void rectangleSpans();
    void constrainedPoints();
    void pointLists();
    void areasAgainstOpenCV();
    void hausdorff_data();
    void hausdorff();

    void computeCircle();
    void circleThroughThreePoints_data();
    void circleThroughThreePoints();
    void circle3AgainstReference();
    void circle3AnySidesAgainstReference();
    void circle3RandomTriangles();
    void circle3AgainstMinEnclosingCircle();
    void arcFrom3Points_data();
    void arcFrom3Points();
    void lineCircle_data();
    void lineCircle();
    void circleTangents_data();
    void circleTangents();
    void getPoints_data();
    void getPoints();
    void spirals();
    void circleFitAgainstReference();
    void circleFitRefusals_data();
    void circleFitRefusals();
    void circleFitRefusesRandomStraightRuns();
    void lineFitAgainstPolyfit();
    void lineFitRefusals_data();
    void lineFitRefusals();
};

// ---------------------------------------------------------------- text

void TestGeometry2::double2Str_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    // Qt's default number format would turn this into exponent form; the expected text stays
    // positional, with no trailing zeros.
    QTest::newRow("small") << 1e-5 << "0.00001";
    QTest::newRow("small negative") << -2.5e-5 << "-0.000025";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("zero") << 0.0 << "0";
    // Too small to show any digit, so it must come out as a plain "0" and not as "0.000" or an
    // exponent.
    QTest::newRow("below sixteen places") << 1e-20 << "0";
    QTest::newRow("large") << 123456.75 << "123456.75";
    // The smallest power of ten that the usual "g" style still writes without an exponent, so it
    // sits right at the switch between the two ways of formatting.
    QTest::newRow("limit") << 0.0001 << "0.0001";
}

void TestGeometry2::double2Str()
{
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(Double2Str(x), expected);
}

// ---------------------------------------------------------------- lines and arrows

void TestGeometry2::arrows()
{
    // Read as dx and dy with y downwards, the three results fit an angle that is 0 straight up and
    // grows clockwise: (1, 0) gives π/2, (1, 1) gives 3π/4 and (-1, 0) gives 3π/2.
    QCOMPARE(GetAngle(1, 1), M_PI - M_PI / 4);
    QCOMPARE(GetAngle(1, 0), M_PI - M_PI / 2);
    QCOMPARE(GetAngle(-1, 0), M_PI + M_PI / 2);

    const QPointF p3(50, 50);
    // Covers a positive and a negative x direction, a horizontal line and a line of zero length.
    // The last has no direction of its own, yet must still yield a full three-point arrow.
    const QList<QLineF> lines = {QLineF(0, 0, 30, 40), QLineF(0, 0, -30, 40), QLineF(0, 0, 10, 0), QLineF(5, 5, 5, 5)};
    for (const QLineF &l : lines) {
        for (const QPolygon &poly : {computeTail(l.p1(), l.p2(), p3), computeHead(l.p1(), l.p2(), p3)}) {
            QCOMPARE(poly.size(), 3);
            // The first vertex is the tip, placed at p3 and not at an end of the line; the other
            // two are the ends of the arms.
            QCOMPARE(poly[0], p3.toPoint());
            // Rounding moves each coordinate by up to 0.5, which changes a length by at most about
            // 0.71, so a tolerance of 1 is enough.
            for (int i = 1; i < 3; ++i)
                QVERIFY(near(QLineF(poly[i], p3.toPoint()).length(), 10, 1.0)); // arms of 10, rounded to pixels
        }
    }
    // the head's arms point back along the line
    const QPolygon head = computeHead(QPointF(0, 0), QPointF(100, 0), QPointF(100, 0));
    QVERIFY(head[1].x() < 100 && head[2].x() < 100);
    // Different y values show that the two arms of a horizontal arrow do not fall on top of each
    // other.
    QVERIFY(head[1].y() != head[2].y());

    QPointF left, right;
    createArrowPoints(QPointF(0, 0), 0, 10, left, right);
    // The size 10 is measured back along the axis, not along the arm. Each arm end then lies 10 *
    // tan(0.165), about 1.67, to the side, with left at the smaller y.
    QVERIFY(nearPoint(left, QPointF(-10, -10 * std::tan(0.165)), 1e-12));
    QVERIFY(nearPoint(right, QPointF(-10, 10 * std::tan(0.165)), 1e-12));
}

void TestGeometry2::lineIntersectRect()
{
    // The edges lie at x = 0 and 100 and at y = 0 and 50. The first two lines start at the centre
    // and leave through the right edge and through the edge y = 0.
    const QRectF r(0, 0, 100, 50);
    QCOMPARE(LineIntersectRect(r, QLineF(50, 25, 150, 25)), QPointF(100, 25));
    QCOMPARE(LineIntersectRect(r, QLineF(50, 25, 50, -25)), QPointF(50, 0));
    // wholly inside: no edge crossed, the last unbounded crossing (right edge) stands
    QCOMPARE(LineIntersectRect(r, QLineF(10, 10, 20, 20)), QPointF(100, 100));
    // parallel to the vertical edges: the top edge's crossing is the last written
    QCOMPARE(LineIntersectRect(r, QLineF(30, 10, 30, 20)), QPointF(30, 50));
}

void TestGeometry2::raysAndAxes_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("exit");
    QTest::addColumn<QPointF>("origin");
    QTest::newRow("right from the centre") << QPointF(50, 50) << 0.0 << QPointF(100, 50) << QPointF(0, 0);
    QTest::newRow("up from the centre") << QPointF(50, 50) << 90.0 << QPointF(50, 0) << QPointF(0, 0);
    QTest::newRow("diagonal") << QPointF(50, 50) << -45.0 << QPointF(100, 100) << QPointF(0, 0);
    // Here the rectangle is moved to start at (-50, -50), so the point (0, 0) is its centre and
    // the ray leaves at (50, 50). This shows that the exit depends on the rectangle's position and
    // not just its size.
    QTest::newRow("from the origin") << QPointF(0, 0) << -45.0 << QPointF(50, 50) << QPointF(-50, -50);
    // The ray enters through the right edge at x = 100 and leaves at x = 0. The far crossing is
    // the one expected.
    QTest::newRow("from outside") << QPointF(150, 50) << 180.0 << QPointF(0, 50) << QPointF(0, 0);
}

void TestGeometry2::raysAndAxes()
{
    QFETCH(QPointF, p);
    QFETCH(double, angle);
    QFETCH(QPointF, exit);
    QFETCH(QPointF, origin);
    // The origin column is the top left corner; the size is 100 by 100 in each row.
    const QRectF r(origin.x(), origin.y(), 100, 100);
    QVERIFY2(nearPoint(BuildRay(p, angle, r), exit, 1e-9), qPrintable(str(BuildRay(p, angle, r))));
    const QLineF axis = BuildAxis(p, angle, r);
    QVERIFY(nearPoint(axis.p2(), exit, 1e-9));
    // The same axis given by a second point instead of an angle. The sine is negated because y
    // grows downwards: 90 degrees must lead to a point above p.
    QVERIFY(nearPoint(BuildAxis(p, p + QPointF(std::cos(angle * M_PI / 180), -std::sin(angle * M_PI / 180)), r).p2(),
                      exit, 1e-9));
    // A rectangle with zero or negative width has no edge to reach, and the answer is then (0, 0)
    // whatever the point and angle.
    QCOMPARE(BuildRay(p, angle, QRectF(0, 0, 0, 10)), QPointF(0, 0));
    QCOMPARE(BuildRay(p, angle, QRectF(0, 0, -5, 10)), QPointF(0, 0));

    // Length 5 at 90 degrees goes straight up, so y falls from 10 to 5 while x stays.
    const QLineF l = BuildLine(QPointF(10, 10), 5, 90);
    QVERIFY(nearPoint(l.p2(), QPointF(10, 5), 1e-12));
    QCOMPARE(BuildLine(QPointF(0, 0), 5, 90), QLineF(0, 0, 0, 0)); // no direction from the origin
}

void TestGeometry2::normalVectors()
{
    QLineF na, nb;
    // The line runs by (3, 4), so its two normals run by (4, -3) and (-4, 3), both starting at the
    // line's first point. A length of 0 keeps the line's own length, here 5.
    QLineFNormalVectors(QLineF(1, 1, 4, 5), na, nb, 0);
    QCOMPARE(na, QLineF(1, 1, 5, -2));
    QCOMPARE(nb, QLineF(1, 1, -3, 4));
    // Asking for length 10 doubles the offsets to (8, -6) and (-8, 6); added to (1, 1) they give
    // (9, -5) and (-7, 7).
    QLineFNormalVectors(QLineF(1, 1, 4, 5), na, nb, 10);
    QVERIFY(nearPoint(na.p2(), QPointF(9, -5), 1e-12));
    QVERIFY(nearPoint(nb.p2(), QPointF(-7, 7), 1e-12));
}

// ---------------------------------------------------------------- rectangles and sizes

void TestGeometry2::sizes()
{
    qint32 pw = 200, ph = 200;
    // The size is passed in and written back scaled. The smaller of 100 / 200 and 50 / 200 wins,
    // so 200 by 200 becomes 50 by 50.
    QCOMPARE(KeepProportions(100, 50, pw, ph), 0.25);
    QCOMPARE(pw, 50);
    QCOMPARE(ph, 50);
    pw = 0, ph = 0; // nothing to scale: no crash, no garbage
    // The returned factor is left unchecked here, as no factor is meaningful for an empty size;
    // only the two sizes matter.
    KeepProportions(100, 50, pw, ph);
    QVERIFY(pw >= 0 && ph >= 0);

    QCOMPARE(scaleToFit(100, 50, 200, 100, 0), 0.5);
    // A quarter turn swaps the sides of the 200 by 100 item to 100 by 200, so the factor is the
    // smaller of 100 / 100 and 50 / 200, which is 0.25. The turns of 90 and 270 must agree with
    // it.
    QCOMPARE(scaleToFit(100, 50, 200, 100, -90), 0.25);
    QCOMPARE(scaleToFit(100, 50, 200, 100, 90), 0.25);
    QCOMPARE(scaleToFit(100, 50, 200, 100, 270), 0.25);
    // The plain ratio would be 0.001 here and 1000 in the next call; the results are held between
    // 0.05 and 5.
    QCOMPARE(scaleToFit(1, 1, 1000, 1000, 0), 0.05);
    QCOMPARE(scaleToFit(1000, 1000, 1, 1, 0), 5.0);

    // Both results are 3 * 8 / 4: the first argument is the old length of the known side, the
    // third its new length, and the second is the side to be scaled along with it.
    QCOMPARE(getWidthByHeight(4, 3, 8), 6.0);
    QCOMPARE(getHeightByWidth(4, 3, 8), 6.0);
}

void TestGeometry2::rectangleSpans()
{
    // Sizes are differences of corners here: src spans 20 by 10 and bounds 10 by 10, so the factor
    // is exactly 0.5. Counting with width() would give 21 and 11 and a different factor. The
    // reduced rectangle starts at the top left corner of bounds.
    QRect src = coords(5, 5, 25, 15), bounds = coords(100, 100, 110, 110), out;
    QCOMPARE(GetBestReduceRect(&src, &bounds, &out), 0.5);
    QCOMPARE(out, coords(100, 100, 110, 105));
    // A span of 5 by 2 already fits, so the rectangle comes back as it was, even though it lies
    // outside bounds. Only the size is fitted, and the position is changed only when a reduction
    // takes place.
    QRect fits = coords(-40, -40, -35, -38);
    QCOMPARE(GetBestReduceRect(&fits, &bounds, &out), 1.0);
    QCOMPARE(out, fits);

    const QRect r = coords(0, 0, 20, 10), b = coords(0, 0, 100, 100);
    QCOMPARE(LimitDragRect(&r, &b), r);
    // It sticks out by 10 on the right and by 5 at the top, so it is shifted left by 10 and down
    // by 5 with its span of 20 by 10 kept.
    const QRect over = coords(90, -5, 110, 5);
    QCOMPARE(LimitDragRect(&over, &b), coords(80, 0, 100, 10));
    // Shifting cannot help when the rectangle is wider than the bounds; its span is then cut from
    // 200 to 100.
    const QRect big = coords(0, 0, 200, 10);
    QCOMPARE(LimitDragRect(&big, &b), coords(0, 0, 100, 10));

    QRect outer = coords(0, 0, 100, 50), inner = coords(7, 7, 27, 17);
    // The fractions divide the free space: (100 - 20) * 0.5 = 40 across and (50 - 10) * 1.0 = 40
    // down. The old position at (7, 7) has no influence.
    PositionRectInRect(&outer, &inner, 0.5, 1.0);
    QCOMPARE(inner, coords(40, 40, 60, 50));
    PositionRectInRect(&outer, &inner, 0, 0);
    QCOMPARE(inner, coords(0, 0, 20, 10));

    QRect side = coords(0, 0, 4, 9);
    // The result is a square whose side is the larger span, 9 rather than 4. One corner stays at
    // the first point and the square opens towards the second one, here right and up.
    QCOMPARE(ConstrainedRect(&side, QPoint(10, 10), QPoint(20, 0)), coords(10, 1, 19, 10));
    QCOMPARE(ConstrainedRect(&side, QPoint(10, 10), QPoint(10, 10)), coords(1, 1, 10, 10)); // equal x: smaller x
}

void TestGeometry2::constrainedPoints()
{
    QPoint p(12, -12);
    // Each coordinate is cut to a multiple of the grid and the offset is then subtracted: 12 / 5 *
    // 5 - 1 = 9 and -12 / 5 * 5 - 2 = -12, in integer division.
    QCOMPARE(FixGridPoint(p, 5, 1, 2), QPoint(9, -12));
    QPoint q(-7, 7);
    QCOMPARE(FixGridPoint(q, 5, 0, 0), QPoint(-5, 5)); // quotients truncate toward zero
    // With a grid of 1 only the offset acts: -7 - 3 = -10 and 7 - 4 = 3.
    QCOMPARE(FixGridPoint(q, 1, 3, 4), QPoint(-10, 3));

    // The larger of the two distances is used for both axes and each axis keeps its sign, so the
    // offset (10, -3) becomes (10, -10).
    QCOMPARE(constraint_square(QPointF(0, 0), QPointF(10, -3)), QPointF(10, -10));
    // The offset from (1, 1) is (-3, 8). Stretched to (-8, 8) and added back, it gives (-7, 9).
    QCOMPARE(constraint_square(QPointF(1, 1), QPointF(-2, 9)), QPointF(-7, 9));
    QCOMPARE(constraint_square(QPointF(0, 0), QPointF(0, -4)), QPointF(4, -4)); // a zero counts as positive

    // The upper limit is x plus width, so this 10-pixel rectangle lets the point reach 10, one
    // more than its right() of 9.
    QCOMPARE(pointConstrainedInRect(QPoint(20, 20), coords(0, 0, 9, 9)), QPoint(10, 10));
    QCOMPARE(pointConstrainedInRect(QPoint(-3, 5), coords(0, 0, 9, 9)), QPoint(0, 5));
    QCOMPARE(pointConstrainedInRect(QPointF(20, -1), QRectF(0, 0, 10, 10)), QPointF(10, 0));
    // Comparisons with NaN are false, so the outcome depends on how the limits are applied; the
    // left edge, 2, is what callers get, and not another NaN.
    QCOMPARE(pointConstrainedInRect(QPointF(std::nan(""), 5), QRectF(2, 0, 10, 10)), QPointF(2, 5));

    const QRectF r(0, 0, 10, 10);
    QCOMPARE(distanceBetweenPointandRect(r, QPointF(5, 5)), 0.0);
    // The nearest corner is (10, 10), which is 3 and 4 away, hence 5.
    QCOMPARE(distanceBetweenPointandRect(r, QPointF(13, 14)), 5.0);
    QCOMPARE(distanceBetweenPointandRect(r, QPointF(5, -3)), std::hypot(5.0, 3.0)); // corners only
}

void TestGeometry2::pointLists()
{
    const QVector<QPointF> v = {{0, 0}, {3, 4}, {3, 8}};
    QCOMPARE(GetReversePoints(v), QVector<QPointF>({{3, 8}, {3, 4}, {0, 0}}));
    QCOMPARE(GetReversePoints({}), QVector<QPointF>());
    // The second list continues the first, so the step from (0, 0) to (3.9, 0) is counted, and the
    // total is cut to a whole number instead of rounded.
    QCOMPARE(GetLengthContour({{0, 0}}, {{3.9, 0}}), 3);
    // The steps are 5 and 4 within v and 2.5 on to the second list; 11.5 is cut to 11.
    QCOMPARE(GetLengthContour(v, {{3, 10.5}}), 11);

    // Repeats are dropped wherever they occur and not just next to each other, and the first
    // occurrences keep their order. The point that is off by 1e-14 counts as a repeat too.
    const QPolygonF dup({{1, 1}, {2, 2}, {1, 1}, {1, 1 + 1e-14}, {3, 3}, {2, 2}});
    QCOMPARE(MakePointsUnique(dup), QPolygonF({{1, 1}, {2, 2}, {3, 3}}));

    // Presetting -7 shows which outputs each return code writes: for the points on a line, code 2
    // comes with an area of 0 while the centre is left alone.
    double cx = -7, cy = -7, area = -7;
    QCOMPARE(polyCentroid2({{0, 0}, {2, 2}, {4, 4}}, &cx, &cy, &area), 2);
    QCOMPARE(area, 0.0);
    QCOMPARE(cx, -7.0);
    // Fewer than three points give code 1, distinct from the code 2 for a polygon without area.
    QCOMPARE(polyCentroid2({{0, 0}, {2, 2}}, &cx, &cy, &area), 1);
    QCOMPARE(polyCentroid2({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, &cx, &cy, &area), 0);
    QCOMPARE(area, 8.0);
    QCOMPARE(QPointF(cx, cy), QPointF(2, 1));

    // The triangle measures 4.5, and the whole-number result is the floor, 4.
    QCOMPARE(Square(QPolygonF({{0, 0}, {3, 0}, {3, 3}})), qint64(4));
    QCOMPARE(Square(QPolygonF({{0, 0}, {3, 0}})), qint64(0));
    QCOMPARE(PointListArea({}, 2), 0.0);
    // The scale applies to lengths, so the area grows by its square: 4.5 * 2 * 2 = 18.
    QCOMPARE(PointListArea({{0, 0}, {3, 0}, {3, 3}}, 2), 18.0);

    QCOMPARE(PolygonToRectF({}), QRectF(0, 0, 0, 0));
    // An empty polygon at the head of the list gives the empty rectangle, even though a polygon
    // with points follows.
    QCOMPARE(PolygonToRectF({QPolygonF(), QPolygonF({{1, 1}, {5, 5}})}), QRectF(0, 0, 0, 0));
    // The points span x from -3 to 4 and y from -1 to 5, taken over both polygons together, hence
    // 7 by 6.
    QCOMPARE(PolygonToRectF({QPolygonF({{1, 2}}), QPolygonF({{-3, 5}, {4, -1}})}), QRectF(-3, -1, 7, 6));
}

void TestGeometry2::areasAgainstOpenCV()
{
    // A fixed seed repeats the same sequence of numbers on each run, so a failure can be
    // reproduced.
    std::mt19937 gen(99);
    std::uniform_int_distribution<int> coord(0, 2000);
    for (int k = 0; k < 20; ++k) {
        // Runs through 3 to 11 corners, so triangles are included.
        const int n = 3 + k % 9;
        std::vector<cv::Point> contour;
        QPolygonF poly;
        QList<QPointF> list;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * M_PI * i / n;
            // The corners go round the centre (1000, 1000) at distances from 300 to 799, drawn
            // separately for x and y. They are cut to whole numbers so that OpenCV's integer
            // contour and the Qt lists hold identical points.
            const cv::Point p(int(1000 + (300 + coord(gen) % 500) * std::cos(t)),
                              int(1000 + (300 + coord(gen) % 500) * std::sin(t)));
            contour.push_back(p);
            poly << QPointF(p.x, p.y);
            list << QPointF(p.x, p.y);
        }
        // With true, contourArea keeps the sign given by the direction of travel. Square and
        // PointListArea are compared with its absolute value, whereas the area from polyCentroid2
        // must match sign included.
        const double area = cv::contourArea(contour, true);
        QCOMPARE(Square(poly), qint64(std::floor(std::fabs(area))));
        // Scale 0.5 applied to both axes gives the factor 0.25.
        QVERIFY(near(PointListArea(list, 0.5), std::fabs(area) * 0.25, 1e-9 * std::fabs(area)));
        double cx, cy, a;
        QCOMPARE(polyCentroid2(list, &cx, &cy, &a), 0);
        // The centroid is the ratio of the first moments to m00. A change of orientation flips all
        // three signs, so the ratio does not depend on it.
        const cv::Moments m = cv::moments(contour);
        QVERIFY(near(a, area, 1e-9 * std::fabs(area)));
        QVERIFY(near(cx, m.m10 / m.m00, 1e-9));
        QVERIFY(near(cy, m.m01 / m.m00, 1e-9));
    }
}

void TestGeometry2::hausdorff_data()
{
    QTest::addColumn<QList<QPointF>>("A");
    QTest::addColumn<QList<QPointF>>("B");
    QTest::addColumn<double>("expected");
    // From A the squared minima are 9 and 109, which sum to 118; from B there is one minimum, 9.
    // The larger sum is taken before the root. The textbook distance would use the largest single
    // minimum and give the root of 109.
    QTest::newRow("sums of minima") << QList<QPointF>{{0, 0}, {10, 0}} << QList<QPointF>{{0, 3}} << std::sqrt(118.0);
    // Differences are cut to whole numbers before squaring, so 0.9 counts as 0 and the two points
    // coincide.
    QTest::newRow("truncated differences") << QList<QPointF>{{0.9, 0.9}} << QList<QPointF>{{0, 0}} << 0.0;
    // With nothing to compare against, each minimum stays at its starting value of 1e6, and the
    // two points of A add up to 2e6.
    QTest::newRow("empty B") << QList<QPointF>{{0, 0}, {1, 1}} << QList<QPointF>{} << std::sqrt(2e6);
    QTest::newRow("both empty") << QList<QPointF>{} << QList<QPointF>{} << 0.0;
    // 50000² overflows 32 bits; it must stay a large distance, not become a small minimum
    QTest::newRow("far point") << QList<QPointF>{{0, 0}} << QList<QPointF>{{50000, 0}, {3, 4}}
                               << std::sqrt(1000025.0);
    // The differences do not even fit into 32 bits before squaring. Both minima must stay at the
    // cap of 1e6, whose root is 1000.
    QTest::newRow("very far points") << QList<QPointF>{{-3e9, 0}} << QList<QPointF>{{3e9, 3e9}} << 1000.0;
}

void TestGeometry2::hausdorff()
{
    QFETCH(QList<QPointF>, A);
    QFETCH(QList<QPointF>, B);
    QFETCH(double, expected);
    QCOMPARE(distance_hausdorff(A, B), expected);
    // Taking the larger of the two directions makes the result independent of the argument order,
    // so each row is checked both ways.
    QCOMPARE(distance_hausdorff(B, A), expected);
}

// ---------------------------------------------------------------- circles and arcs

void TestGeometry2::computeCircle()
{
    // Three points of the unit circle, so the expected centre and radius are exact and the probe
    // points below can be placed by eye.
    QPointF a(1, 0), b(0, 1), c(-1, 0);
    double cx, cy, r;
    compute_circle(&a, &b, &c, &cx, &cy, &r);
    QCOMPARE(cx, 0.0);
    QCOMPARE(cy, 0.0);
    QCOMPARE(r, 1.0);
    QPointF inside(0, 0), outside(2, 0), on(0, -1);
    // 1 means inside, -1 outside and 0 on the circle. With the last argument true that sign holds
    // for this order of the corners; with false it holds for either order.
    QCOMPARE(in_circle(&a, &b, &c, &inside, true), 1);
    QCOMPARE(in_circle(&a, &b, &c, &outside, true), -1);
    QCOMPARE(in_circle(&a, &b, &c, &on, true), 0);
    QCOMPARE(in_circle(&c, &b, &a, &inside, true), -1); // the sign follows the orientation
    QCOMPARE(in_circle(&a, &b, &c, &inside, false), 1);
    QCOMPARE(in_circle(&c, &b, &a, &inside, false), 1);
    QCOMPARE(in_circle(&a, &b, &c, &outside, false), -1);
    QCOMPARE(in_circle(&a, &b, &c, &on, false), 0);
    QPointF l1(0, 0), l2(1, 1), l3(2, 2);
    QCOMPARE(in_circle(&l1, &l2, &l3, &inside, false), 0); // no circle: undecided

    // points on a line have no circle: refused, outputs untouched
    cx = cy = r = -9;
    // The successful call must return true and overwrite the -9 values; they are set again
    // afterwards so that the refusals can be told apart from it.
    QVERIFY(compute_circle(&a, &b, &c, &cx, &cy, &r));
    cx = cy = r = -9;
    QVERIFY(!compute_circle(&l1, &l2, &l3, &cx, &cy, &r));
    // Two equal corners define no single circle either and are refused in the same way as three
    // points on a line.
    QVERIFY(!compute_circle(&l1, &l1, &l2, &cx, &cy, &r));
    QPointF v1(0.1, 0.7), v2(0.1, 0.3), v3(0.1, 0.35);
    QVERIFY(!compute_circle(&v1, &v2, &v3, &cx, &cy, &r));
    QCOMPARE(cx, -9.0);
    QCOMPARE(cy, -9.0);
    QCOMPARE(r, -9.0);
}

void TestGeometry2::circleThroughThreePoints_data()
{
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<QPointF>("c");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("r");
    QTest::newRow("unit circle, horizontal chord") << QPointF(1, 0) << QPointF(0, 1) << QPointF(-1, 0) << true
                                                   << QPointF(0, 0) << 1.0;
    QTest::newRow("general") << QPointF(13, 4) << QPointF(8, 9) << QPointF(4, 7) << true << QPointF(8, 4) << 5.0;
    QTest::newRow("right angle on the axes") << QPointF(0, 0) << QPointF(0, 1) << QPointF(1, 0) << true
                                             << QPointF(0.5, 0.5) << std::sqrt(0.5);
    // The right angle is at (3, 4), so the centre is the middle of the longest side from (3, 9) to
    // (8, 4), which is (5.5, 6.5). A vertical and a horizontal side together would make a formula
    // based on slopes divide by zero.
    QTest::newRow("vertical and horizontal sides") << QPointF(3, 4) << QPointF(3, 9) << QPointF(8, 4) << true
                                                   << QPointF(5.5, 6.5) << std::sqrt(12.5);
    // The vertical side puts the centre at y = 5. Equal distance to (5, 1) and (12, 3) then gives
    // 14x = 107.
    QTest::newRow("vertical side only") << QPointF(5, 1) << QPointF(5, 9) << QPointF(12, 3) << true
                                        << QPointF(107.0 / 14, 5) << std::hypot(107.0 / 14 - 5, 4);
    QTest::newRow("horizontal side only") << QPointF(1, 5) << QPointF(9, 5) << QPointF(4, 12) << true
                                          << QPointF(5, 104.0 / 14) << std::hypot(4, 104.0 / 14 - 5);
    // Only 0.001 high over a length of 1000, yet a genuine triangle. It limits how generous the
    // test for points on a line may be.
    QTest::newRow("thin but right-angled") << QPointF(0, 0) << QPointF(1000, 0) << QPointF(1000, 0.001) << true
                                           << QPointF(500, 0.0005) << std::hypot(500, 0.0005);
    QTest::newRow("collinear") << QPointF(0, 0) << QPointF(1, 1) << QPointF(2, 2) << false << QPointF() << 0.0;
    // These decimals have no exact binary form, so the cross product need not come out as exactly
    // 0. The refusal has to allow for rounding.
    QTest::newRow("collinear in decimal") << QPointF(0, 0) << QPointF(0.1, 0.3) << QPointF(0.3, 0.9) << false
                                          << QPointF() << 0.0;
    QTest::newRow("collinear far out") << QPointF(1000.1, 2000.3) << QPointF(1000.2, 2000.6) << QPointF(1000.4, 2001.2)
                                       << false << QPointF() << 0.0;
    QTest::newRow("same point twice") << QPointF(3, 4) << QPointF(3, 4) << QPointF(5, 1) << false << QPointF() << 0.0;
    QTest::newRow("one point three times") << QPointF(3, 4) << QPointF(3, 4) << QPointF(3, 4) << false << QPointF()
                                           << 0.0;
    QTest::newRow("vertical") << QPointF(7, 10) << QPointF(7, 20) << QPointF(7, 35) << false << QPointF() << 0.0;
    QTest::newRow("horizontal in decimal") << QPointF(0.1, 0.7) << QPointF(0.2, 0.7) << QPointF(0.35, 0.7) << false
                                           << QPointF() << 0.0;
    // The last point lies between the other two, so the refusal must not rely on the points being
    // sorted along the line.
    QTest::newRow("collinear, middle point last") << QPointF(0, 0) << QPointF(3, 3) << QPointF(1, 1) << false
                                                  << QPointF() << 0.0;
    // Near 1e6 neighbouring doubles are about 1.2e-10 apart, so the coordinates themselves are off
    // the line by far more than near the origin. The allowance must grow with their size.
    QTest::newRow("collinear in decimal far out") << QPointF(1e6 + 0.1, 1e6 + 0.3) << QPointF(1e6 + 0.2, 1e6 + 0.6)
                                                  << QPointF(1e6 + 0.3, 1e6 + 0.9) << false << QPointF() << 0.0;
}

void TestGeometry2::circleThroughThreePoints()
{
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(QPointF, c);
    QFETCH(bool, ok);
    QFETCH(QPointF, centre);
    QFETCH(double, r);
    QPointF got(-9, -9);
    double radius = -9;
    // The return value is compared first, because it decides whether the outputs must hold a
    // circle or still the preset -9.
    QCOMPARE(CalculCercle3Pts(a, b, c, got, radius), ok);
    if (!ok) {
        QCOMPARE(got, QPointF(-9, -9));
        QCOMPARE(radius, -9.0);
        return;
    }
    QVERIFY2(nearPoint(got, centre, 1e-9), qPrintable(str(got)));
    QVERIFY(near(radius, r, 1e-9));
}

void TestGeometry2::circle3AgainstReference()
{
    for (const Circle3Ref &ref : kCircle3Refs) {
        QPointF p[3] = {{ref.p[0][0], ref.p[0][1]}, {ref.p[1][0], ref.p[1][1]}, {ref.p[2][0], ref.p[2][1]}};
        // Relative to the radius for large circles, but not tighter than 1e-9 for radii below 1.
        const double tol = 1e-9 * std::max(1.0, ref.r);
        double cx, cy, r;
        // The same triangle goes through compute_circle, CalculCercle3Pts and ArcFrom3Points, so
        // the three must agree with the table and thereby with each other.
        compute_circle(&p[0], &p[1], &p[2], &cx, &cy, &r);
        QVERIFY(near(cx, ref.cx, tol) && near(cy, ref.cy, tol) && near(r, ref.r, tol));
        QPointF c;
        QVERIFY(CalculCercle3Pts(p[0], p[1], p[2], c, r));
        QVERIFY2(nearPoint(c, QPointF(ref.cx, ref.cy), tol) && near(r, ref.r, tol), qPrintable(str(c)));
        QRectF rect;
        double start, span;
        QVERIFY(ArcFrom3Points(p[0], p[1], p[2], rect, c, r, start, span));
        QVERIFY(nearPoint(c, QPointF(ref.cx, ref.cy), tol) && near(r, ref.r, tol));
    }
}

// Triangles with vertical and horizontal sides, on the grid and in decimals; centres solved exactly.
void TestGeometry2::circle3AnySidesAgainstReference()
{
    for (const Circle3Ref &ref : kCircle3AnySideRefs) {
        QPointF p[3] = {{ref.p[0][0], ref.p[0][1]}, {ref.p[1][0], ref.p[1][1]}, {ref.p[2][0], ref.p[2][1]}};
        const QString tri = str(p[0]) + str(p[1]) + str(p[2]);
        // Purely relative, with no lower limit as in the test above, so small circles are held to
        // the same number of digits.
        const double tol = 1e-9 * ref.r;
        for (int k = 0; k < 3; ++k) { // every order of the corners
            const QPointF a = p[k], b = p[(k + 1) % 3], c = p[(k + 2) % 3];
            QPointF centre;
            double r;
            QVERIFY2(CalculCercle3Pts(a, b, c, centre, r), qPrintable(tri));
            QVERIFY2(nearPoint(centre, QPointF(ref.cx, ref.cy), tol) && near(r, ref.r, tol),
                     qPrintable(tri + " gives " + str(centre) + QString(" r %1").arg(r, 0, 'g', 17)));
            // Swapping the last two corners gives the opposite orientation. Together with the
            // three rotations of the loop this makes all six orders.
            QVERIFY2(CalculCercle3Pts(a, c, b, centre, r), qPrintable(tri));
            QVERIFY(nearPoint(centre, QPointF(ref.cx, ref.cy), tol) && near(r, ref.r, tol));
            QPointF pa = a, pb = b, pc = c;
            double cx, cy;
            QVERIFY(compute_circle(&pa, &pb, &pc, &cx, &cy, &r));
            QVERIFY(nearPoint(QPointF(cx, cy), QPointF(ref.cx, ref.cy), tol) && near(r, ref.r, tol));
        }
    }
}

// Random triangles at several scales and offsets, a third of them with a side parallel to an axis:
// each corner lies on the circle found.
void TestGeometry2::circle3RandomTriangles()
{
    std::mt19937 gen(1234);
    // Each pair is the width of the square the corners are drawn from, then its offset from the
    // origin. {100, 1e5} draws from 100000 to 100100, where subtracting coordinates costs digits.
    const double scales[][2] = {{1, 0}, {1000, 0}, {100, 1e5}, {1e-3, 0}};
    int tested = 0;
    for (const auto &sc : scales) {
        std::uniform_real_distribution<double> u(sc[1], sc[1] + sc[0]);
        for (int i = 0; i < 300; ++i) {
            QPointF p[3] = {{u(gen), u(gen)}, {u(gen), u(gen)}, {u(gen), u(gen)}};
            // One triangle in three gets a vertical first side, one in three a horizontal second
            // side, and the rest stay as drawn.
            if (i % 3 == 1)
                p[1].setX(p[0].x());
            else if (i % 3 == 2)
                p[2].setY(p[1].y());
            // Twice the signed area of the triangle; it approaches 0 as the corners approach a
            // line.
            const double cross = (p[1].x() - p[0].x()) * (p[2].y() - p[0].y())
                                 - (p[1].y() - p[0].y()) * (p[2].x() - p[0].x());
            // The limit scales with the square of the width because the cross product is an area.
            // Without that, all triangles at width 1e-3 would be skipped.
            if (std::fabs(cross) < 1e-3 * sc[0] * sc[0])
                continue; // only clearly non-degenerate triangles
            QPointF c;
            double r = -1;
            QVERIFY2(CalculCercle3Pts(p[0], p[1], p[2], c, r), qPrintable(str(p[0]) + str(p[1]) + str(p[2])));
            // No reference is needed: equal distance from the three corners defines the centre, so
            // the result is checked against its own radius.
            for (const QPointF &q : p)
                QVERIFY2(near(std::hypot(q.x() - c.x(), q.y() - c.y()), r, 1e-9 * r),
                         qPrintable(str(p[0]) + str(p[1]) + str(p[2])));
            ++tested;
        }
    }
    // Up to 1200 triangles are drawn. This bound stops the skip above from quietly emptying the
    // test.
    QVERIFY(tested > 1000);
}

void TestGeometry2::circle3AgainstMinEnclosingCircle()
{
    // For an acute triangle the smallest enclosing circle is the circle through its corners.
    const std::vector<std::vector<cv::Point2f>> triangles = {
        {{0, 0}, {100, 8}, {45, 90}}, {{500, 300}, {640, 310}, {560, 420}}, {{10, 10}, {30, 12}, {21, 40}}};
    // With an obtuse triangle the smallest enclosing circle has the longest side as its diameter
    // and misses the third corner's circle, so any triangle added here has to be acute.
    for (const auto &t : triangles) {
        cv::Point2f centre;
        float radius;
        cv::minEnclosingCircle(t, centre, radius);
        QPointF c;
        double r;
        QVERIFY(CalculCercle3Pts(QPointF(t[0].x, t[0].y), QPointF(t[1].x, t[1].y), QPointF(t[2].x, t[2].y), c, r));
        const double tol = 1e-5 * r; // OpenCV works in single precision
        QVERIFY2(nearPoint(c, QPointF(centre.x, centre.y), tol) && near(r, radius, tol), qPrintable(str(c)));
    }
}

void TestGeometry2::arcFrom3Points_data()
{
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("span");
    QTest::newRow("through the top") << QPointF(0, -10) << 0.0 << 180.0;
    // The end points stay at (10, 0) and (-10, 0). The span is counted counter-clockwise and
    // positive, so an arc through the bottom starts at p3, at 180 degrees, and not at p1.
    QTest::newRow("through the bottom") << QPointF(0, 10) << 180.0 << 180.0;
    // The middle point lies about 17 degrees from p1. The arc must still reach p3, so the result
    // equals that of the row through the top.
    QTest::newRow("short way") << QPointF(10 * std::cos(0.3), -10 * std::sin(0.3)) << 0.0 << 180.0;
}

void TestGeometry2::arcFrom3Points()
{
    QFETCH(QPointF, p2);
    QFETCH(double, start);
    QFETCH(double, span);
    const QPointF p1(10, 0), p3(-10, 0);
    QRectF rect;
    QPointF centre;
    double radius, st, sp;
    QVERIFY(ArcFrom3Points(p1, p2, p3, rect, centre, radius, st, sp));
    QVERIFY(nearPoint(centre, QPointF(0, 0), 1e-9));
    QVERIFY(near(radius, 10, 1e-9));
    // The rectangle encloses the whole circle and not just the arc, as Qt's arc drawing expects.
    QVERIFY(nearPoint(rect.topLeft(), QPointF(-10, -10), 1e-9) && near(rect.width(), 20, 1e-9));
    // A start of 0 may also come back as 360, which is the same direction.
    QVERIFY(near(st, start, 1e-9) || near(std::fabs(st - start), 360, 1e-9));
    QVERIFY(near(sp, span, 1e-9));
    // the arc passes p2
    const double rel = std::fmod(angleOf(centre, p2) - st + 720, 360.0);
    QVERIFY(rel <= sp + 1e-9);

    // three points on a line: refused, nothing written
    rect = QRectF(1, 2, 3, 4);
    centre = QPointF(-1, -1);
    radius = st = sp = -1;
    QVERIFY(!ArcFrom3Points(QPointF(0, 0), QPointF(0.1, 0.3), QPointF(0.3, 0.9), rect, centre, radius, st, sp));
    QCOMPARE(rect, QRectF(1, 2, 3, 4));
    QCOMPARE(centre, QPointF(-1, -1));
    QCOMPARE(radius, -1.0);
}

void TestGeometry2::lineCircle_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<QPointF>("c");
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("code");
    QTest::addColumn<QPointF>("i1");
    QTest::addColumn<QPointF>("i2");
    QTest::newRow("through, both inside") << QLineF(0, 5, 10, 5) << QPointF(5, 5) << 2.0 << 3 << QPointF(7, 5)
                                          << QPointF(3, 5);
    // Inside refers to the 10 by 10 area passed to the call. The crossing at x = 9 + 2 = 11 lies
    // beyond it, which turns code 3 into 4. The crossing further along the line comes first.
    QTest::newRow("through, one outside") << QLineF(0, 5, 10, 5) << QPointF(9, 5) << 2.0 << 4 << QPointF(11, 5)
                                          << QPointF(7, 5);
    QTest::newRow("tangent") << QLineF(0, 3, 10, 3) << QPointF(5, 5) << 2.0 << 1 << QPointF(5, 3) << QPointF(0, 0);
    // 0.3 - 0.1 is not exactly 0.2 in binary, so the tangent is recognised only if the comparison
    // of distance and radius allows for rounding.
    QTest::newRow("tangent in decimal") << QLineF(0, 0.3, 1, 0.3) << QPointF(0.5, 0.1) << 0.2 << 1
                                        << QPointF(0.5, 0.3) << QPointF(0, 0);
    // The contact point lies between the ends of the line but has a negative y, outside the area,
    // hence code 2 and not 1.
    QTest::newRow("tangent outside") << QLineF(0, -2, 10, -2) << QPointF(5, 0) << 2.0 << 2 << QPointF(5, -2)
                                     << QPointF(0, 0);
    QTest::newRow("missing") << QLineF(0, 0, 10, 0) << QPointF(5, 5) << 2.0 << 0 << QPointF(0, 0) << QPointF(0, 0);
    // a crossing at the origin is a crossing like any other
    QTest::newRow("crossing at the origin") << QLineF(-10, 0, 10, 0) << QPointF(3, 0) << 3.0 << 3 << QPointF(6, 0)
                                            << QPointF(0, 0);
    // (-6, 0) lies between the line's ends but left of the area, while (0, 0) on its border counts
    // as inside.
    QTest::newRow("crossing at the origin, other outside") << QLineF(-10, 0, 10, 0) << QPointF(-3, 0) << 3.0 << 4
                                                           << QPointF(0, 0) << QPointF(-6, 0);
    // The crossing (6, 6) is past the line's end at (1, 1): the two points only give a direction,
    // and the line is taken as unbounded.
    QTest::newRow("diagonal through the origin") << QLineF(-1, -1, 1, 1) << QPointF(3, 3) << std::sqrt(18.0) << 3
                                                 << QPointF(6, 6) << QPointF(0, 0);
    // The second point is filled with (0, 0) when there is one contact only, and here the contact
    // is (0, 0) as well. Only the code tells how many points count.
    QTest::newRow("tangent at the origin") << QLineF(-10, 0, 10, 0) << QPointF(0, 5) << 5.0 << 1 << QPointF(0, 0)
                                           << QPointF(0, 0);
}

void TestGeometry2::lineCircle()
{
    QFETCH(QLineF, line);
    QFETCH(QPointF, c);
    QFETCH(double, r);
    QFETCH(int, code);
    QFETCH(QPointF, i1);
    QFETCH(QPointF, i2);
    QPointF a(-9, -9), b(-9, -9);
    QCOMPARE(CalculIntersectionDroiteCercle(line.p1(), line.p2(), c, r, a, b, 10, 10), code);
    QVERIFY2(nearPoint(a, i1, 1e-9) && nearPoint(b, i2, 1e-9), qPrintable(str(a) + str(b)));

    a = b = QPointF(-9, -9);
    // Two equal points give no direction: the code is -1, and the preset (-9, -9) must survive.
    QCOMPARE(CalculIntersectionDroiteCercle(QPointF(1, 1), QPointF(1, 1), c, r, a, b, 10, 10), -1);
    QCOMPARE(a, QPointF(-9, -9));
}

void TestGeometry2::circleTangents_data()
{
    QTest::addColumn<QVector<double>>("circles");
    QTest::addColumn<int>("count");
    // A row holds x, y and radius of the first circle, then those of the second. The count is of
    // points, two for each tangent: 8 for four tangents, 4 where only the outer pair exists, 0 for
    // none.
    QTest::newRow("apart") << QVector<double>{0, 0, 3, 20, 5, 5} << 8;
    QTest::newRow("overlapping") << QVector<double>{0, 0, 5, 6, 0, 4} << 4;
    // The distance 5 equals the sum of the radii, so the two inner tangents shrink to the contact
    // point but are still reported.
    QTest::newRow("touching outside") << QVector<double>{0, 0, 2, 5, 0, 3} << 8;
    QTest::newRow("equal radii") << QVector<double>{100, 100, 10, 150, 60, 10} << 8;
    QTest::newRow("concentric") << QVector<double>{0, 0, 5, 0, 0, 3} << 0;
    QTest::newRow("one inside") << QVector<double>{0, 0, 10, 2, 0, 3} << 0;
    QTest::newRow("identical") << QVector<double>{1, 1, 4, 1, 1, 4} << 0;
}

void TestGeometry2::circleTangents()
{
    QFETCH(QVector<double>, circles);
    QFETCH(int, count);
    const QPointF c1(circles[0], circles[1]), c2(circles[3], circles[4]);
    const double r1 = circles[2], r2 = circles[5];
    // The list already holds one point to show that results are appended and earlier content
    // stays; the results therefore start at index 1.
    QList<QPointF> out{QPointF(7, 7)};
    QCOMPARE(circle_circle_tangents(c1.x(), c1.y(), r1, c2.x(), c2.y(), r2, out), count > 0);
    QCOMPARE(out.size(), 1 + count);
    const double d = QLineF(c1, c2).length();
    for (int i = 1; i < out.size(); i += 2) {
        const QPointF t1 = out[i], t2 = out[i + 1];
        QVERIFY(near(QLineF(c1, t1).length(), r1, 1e-9));
        QVERIFY(near(QLineF(c2, t2).length(), r2, 1e-9));
        // tangent length: outer pairs first, inner pairs after
        const double rr = i < 5 ? r1 - r2 : r1 + r2;
        QVERIFY2(near(QLineF(t1, t2).length(), std::sqrt(d * d - rr * rr), 1e-9), qPrintable(str(t1) + str(t2)));
        // At touching circles an inner tangent has no length and so no direction to test against
        // the radii.
        if (QLineF(t1, t2).length() > 1e-9) {
            // A tangent stands at right angles to the radius at its contact point. The tolerance
            // grows with d * d because the product is made of two lengths.
            QVERIFY(near(QPointF::dotProduct(t1 - c1, t2 - t1), 0, 1e-9 * d * d));
            QVERIFY(near(QPointF::dotProduct(t2 - c2, t2 - t1), 0, 1e-9 * d * d));
        }
    }
}

void TestGeometry2::getPoints_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<int>("n");
    QTest::addColumn<QVector<double>>("angles");
    // With n = 9 the points are 9 degrees apart, so n acts as the step and not as a number of
    // parts. The end of the span is added after the loop, which is why 90 appears twice when the
    // step lands on it.
    QTest::newRow("span 90 in 9") << 90.0 << 9 << QVector<double>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 90};
    // Steps below 4 degrees are raised to 4; the last point then closes the shorter gap from 8 to
    // 10. Zero and negative values of n end up with the same step.
    QTest::newRow("step raised to 4") << 10.0 << 2 << QVector<double>{0, 4, 8, 10};
    QTest::newRow("no count") << 20.0 << 0 << QVector<double>{0, 4, 8, 12, 16, 20, 20};
    QTest::newRow("negative count") << 20.0 << -3 << QVector<double>{0, 4, 8, 12, 16, 20, 20};
    // A step of 50 degrees passes the end at once, leaving just the start and the end.
    QTest::newRow("more points than degrees") << 10.0 << 50 << QVector<double>{0, 10};
}

void TestGeometry2::getPoints()
{
    QFETCH(double, span);
    QFETCH(int, n);
    QFETCH(QVector<double>, angles);
    // The start lies right of the centre, so the radius is 10 and the first angle is 0, which lets
    // the table list plain angles.
    const QPointF centre(50, 50), start(60, 50);
    const QVector<QPointF> pts = GetPoints(centre, start, span, n, false);
    QCOMPARE(pts.size(), angles.size());
    for (int i = 0; i < pts.size(); ++i) {
        QVERIFY(near(QLineF(centre, pts[i]).length(), 10, 1e-9));
        const double a = std::fmod(angleOf(centre, pts[i]) + 360, 360.0);
        QVERIFY2(near(a, angles[i], 1e-9) || near(a, angles[i] - 360, 1e-9), qPrintable(QString::number(a)));
    }
    const QVector<QPointF> rev = GetPoints(centre, start, span, n, true);
    // The last argument changes only the order of the points, not their positions.
    QCOMPARE(rev, GetReversePoints(pts));
}

void TestGeometry2::spirals()
{
    QList<QPointF> out;
    spirale(out, QPointF(0, 0), QPointF(10, 0), QPointF(10, 0), 90);
    // same angle: a full turn, points rounded to whole units
    QCOMPARE(out, QList<QPointF>({{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}}));

    out.clear();
    // The radius grows evenly from 10 to 20 along the quarter turn, so the middle point at 45
    // degrees lies at radius 15 and rounds to (11, 11).
    spirale(out, QPointF(0, 0), QPointF(10, 0), QPointF(0, 20), 45);
    QCOMPARE(out.size(), 3);
    QCOMPARE(out[1], QPointF(std::round(15 * std::cos(M_PI / 4)), std::round(15 * std::sin(M_PI / 4))));

    // A step of 1e-300 would leave the angle unchanged when added, and NaN fails each comparison,
    // so a loop waiting to pass the end could run on without end.
    for (double step : {0.0, -5.0, 1e-300, std::nan("")}) { // no step: start and end only, at once
        out.clear();
        spirale(out, QPointF(0, 0), QPointF(10, 0), QPointF(0, 10), step);
        QCOMPARE(out, QList<QPointF>({{10, 0}, {0, 10}}));
    }

    const QList<QPointF> arc = addArc(QPointF(0, 0), QPointF(10, 0), QPointF(0, 30));
    QCOMPARE(arc.first(), QPointF(10, 0));
    QCOMPARE(arc.last(), QPointF(0, 10)); // brought to the start's radius
    const QList<QPointF> sector = addSector(QPointF(0, 0), QPointF(10, 0), QPointF(0, 30));
    // The sector closes the arc with two more points, and the very last one is the centre.
    QCOMPARE(sector.size(), arc.size() + 2);
    QCOMPARE(sector.last(), QPointF(0, 0));
    const QList<QPointF> circle = addCircle(QPoint(5, 5), 10);
    QCOMPARE(circle.first(), QPointF(15, 5));
    QCOMPARE(circle.last(), QPointF(15, 5));
    // Whole-number coordinates can shift a point by about 0.71, hence the wide tolerance.
    for (const QPointF &p : circle)
        QVERIFY(near(QLineF(QPointF(5, 5), p).length(), 10, 0.75));

    QList<QPointF> poly;
    circle2polygon(12, poly, QPointF(3, 4), 5);
    QCOMPARE(poly.size(), 12);
    for (const QPointF &p : poly)
        QVERIFY(near(QLineF(QPointF(3, 4), p).length(), 5, 1e-5));
    // A polygon with zero sides is ignored, and the 12 points already in the list remain.
    circle2polygon(0, poly, QPointF(3, 4), 5);
    QCOMPARE(poly.size(), 12);
}

void TestGeometry2::circleFitAgainstReference()
{
    for (const ArcFitRef &ref : kArcFitRefs) {
        QList<QPointF> pts;
        for (const auto &p : ref.p)
            pts << QPointF(p[0], p[1]);
        QPointF c;
        double r;
        QVERIFY(CalculerCercleNPts(pts, c, r));
        const double tol = 1e-9 * std::max(1.0, ref.r);
        QVERIFY2(nearPoint(c, QPointF(ref.cx, ref.cy), tol) && near(r, ref.r, tol),
                 qPrintable(str(c) + QString(" r %1 expected %2").arg(r).arg(ref.r)));
    }
    // exactly three points on a circle give that circle
    QPointF c;
    double r;
    // The three points lie exactly on the circle, so a fit has no error to spread and must return
    // that circle.
    QVERIFY(CalculerCercleNPts({{13, 4}, {8, 9}, {3, 4}}, c, r));
    QVERIFY(nearPoint(c, QPointF(8, 4), 1e-12) && near(r, 5, 1e-12));
}

void TestGeometry2::circleFitRefusals_data()
{
    QTest::addColumn<QList<QPointF>>("pts");
    QTest::newRow("two points") << QList<QPointF>{{0, 0}, {1, 1}};
    QTest::newRow("collinear") << QList<QPointF>{{0, 0}, {1, 1}, {2, 2}, {5, 5}};
    QTest::newRow("horizontal") << QList<QPointF>{{0, 3}, {1, 3}, {7, 3}};
    // runs whose mean is not exact in binary: the centred points scatter by an ulp across the line
    QTest::newRow("horizontal, inexact mean") << QList<QPointF>{{0, 7}, {1, 7}, {2, 7}};
    QTest::newRow("vertical, inexact mean") << QList<QPointF>{{7, 10}, {7, 20}, {7, 35}};
    QTest::newRow("horizontal in decimal") << QList<QPointF>{{0.1, 0.7}, {0.2, 0.7}, {0.35, 0.7}, {1.3, 0.7}};
    QTest::newRow("vertical in decimal") << QList<QPointF>{{0.3, 0.1}, {0.3, 0.25}, {0.3, 0.9}};
    QTest::newRow("vertical far out") << QList<QPointF>{{1e6 + 0.1, 1}, {1e6 + 0.1, 2}, {1e6 + 0.1, 7}};
    // Four entries but only three different points, so counting the points is not enough to
    // decide.
    QTest::newRow("horizontal, one point repeated") << QList<QPointF>{{1, 7}, {1, 7}, {2, 7}, {5, 7}};
    QTest::newRow("collinear in decimal") << QList<QPointF>{{0.1, 0.3}, {0.2, 0.6}, {0.3, 0.9}, {0.7, 2.1}};
    QTest::newRow("one point repeated") << QList<QPointF>{{4, 4}, {4, 4}, {4, 4}};
}

void TestGeometry2::circleFitRefusals()
{
    QFETCH(QList<QPointF>, pts);
    QPointF c(-9, -9);
    double r = -9;
    // A refusal returns false and leaves both the centre and the radius as the caller set them.
    QVERIFY(!CalculerCercleNPts(pts, c, r));
    QCOMPARE(c, QPointF(-9, -9));
    QCOMPARE(r, -9.0);
}

// Horizontal and vertical runs at decimal coordinates, of every length and place: never a circle.
void TestGeometry2::circleFitRefusesRandomStraightRuns()
{
    std::mt19937 gen(4321);
    std::uniform_int_distribution<int> count(3, 40), tenths(-20000, 20000);
    // Larger offsets make rounding in the sums coarser, and with it the apparent scatter across
    // the line that must not be taken for curvature.
    const double offsets[] = {0, 1000, 1e5};
    // i % 3 picks the offset and i % 2 the direction. Since 2 and 3 share no factor, each of the
    // six combinations comes up 100 times.
    for (int i = 0; i < 600; ++i) {
        const double offset = offsets[i % 3];
        // The shared coordinate moves in tenths, the other one below in hundredths; most such
        // values have no exact binary form.
        const double fixed = offset + tenths(gen) / 10.0;
        QList<QPointF> pts;
        const int n = count(gen);
        for (int k = 0; k < n; ++k) {
            const double along = offset + tenths(gen) / 100.0;
            pts << (i % 2 ? QPointF(fixed, along) : QPointF(along, fixed));
        }
        QPointF c(-9, -9);
        double r = -9;
        QVERIFY2(!CalculerCercleNPts(pts, c, r),
                 qPrintable(QString("%1 run of %2 at %3 gives r %4").arg(i % 2 ? "vertical" : "horizontal")
                                .arg(n)
                                .arg(fixed)
                                .arg(r)));
        QCOMPARE(c, QPointF(-9, -9));
    }
}

void TestGeometry2::lineFitAgainstPolyfit()
{
    for (const LineFitRef &ref : kLineFitRefs) {
        QList<QPointF> pts;
        for (int i = 0; i < ref.n; ++i)
            pts << QPointF(ref.p[i][0], ref.p[i][1]);
        QPointF p1, p2;
        QVERIFY(CalculerDroiteNPts(pts, p1, p2, ref.xEnd));
        // The fitted line is returned as two points, at x = 0 and at x = xEnd, so the expected
        // heights are the intercept and slope * xEnd + intercept.
        const double e = ref.slope * ref.xEnd + ref.intercept;
        QVERIFY2(nearPoint(p1, QPointF(0, ref.intercept), 1e-9 * std::max(1.0, std::fabs(ref.intercept))),
                 qPrintable(str(p1)));
        QVERIFY2(nearPoint(p2, QPointF(ref.xEnd, e), 1e-9 * std::max(1.0, std::fabs(e))), qPrintable(str(p2)));
    }
    QPointF p1, p2;
    // Two points are enough for a line: slope (7 - 3) / (3 - 1) = 2 and intercept 1, which gives
    // 21 at x = 10.
    QVERIFY(CalculerDroiteNPts({{1, 3}, {3, 7}}, p1, p2, 10));
    QCOMPARE(p1, QPointF(0, 1));
    QCOMPARE(p2, QPointF(10, 21));
}

void TestGeometry2::lineFitRefusals_data()
{
    QTest::addColumn<QList<QPointF>>("pts");
    QTest::newRow("one point") << QList<QPointF>{{1, 1}};
    QTest::newRow("vertical at 0") << QList<QPointF>{{0, 1}, {0, 5}, {0, 9}};
    // Adding 0.3 seven times rounds along the way, so the spread in x may come out tiny instead of
    // zero. A check for exactly zero could let it through and yield an absurd slope.
    QTest::newRow("vertical at 0.3") << QList<QPointF>{{0.3, 1}, {0.3, 2}, {0.3, 5}, {0.3, 9}, {0.3, 11}, {0.3, 12},
                                                        {0.3, 20}};
    QTest::newRow("vertical far out") << QList<QPointF>{{1e6 + 0.1, 1}, {1e6 + 0.1, 2}, {1e6 + 0.1, 7}};
    QTest::newRow("one point twice") << QList<QPointF>{{2, 2}, {2, 2}};
}

void TestGeometry2::lineFitRefusals()
{
    QFETCH(QList<QPointF>, pts);
    QPointF p1(-9, -9), p2(-9, -9);
    // No slope exists when the x values do not differ, so the fit returns false and both end
    // points keep their preset values.
    QVERIFY(!CalculerDroiteNPts(pts, p1, p2, 100));
    QCOMPARE(p1, QPointF(-9, -9));
    QCOMPARE(p2, QPointF(-9, -9));
}

// Supplies a main() without a GUI application, which is enough as nothing here opens a window. The
// moc output has to be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGeometry2)
#include "tst_geometry2.moc"
