/*
 * Checks the ellipse and conic crossing functions against reference points, against OpenCV
 * polygons and against cases worked by hand. Each slot ending in _data fills a table that Qt Test
 * feeds row by row to the slot of the same name without that ending. Results are judged either as
 * a set of points, with sameSet, or by their distance to the curve, with offEllipse and offConic,
 * when the exact points are left open. The tests share no state, and each builds its own lists,
 * which matters because the functions under test append to the list they are given.
 */
#include "geometry/ellipseequations.h"
#include "geometry_reference.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace geo;

namespace {

// Twelve significant digits are more than a float holds, so a failure message shows errors in the
// last places of a single-precision result.
QString str(const QList<QPointF> &pts)
{
    QString s;
    for (const QPointF &p : pts)
        s += QString::asprintf("(%.12g, %.12g) ", p.x(), p.y());
    return s;
}

// Distance from p to the ellipse inscribed in r, to first order: |F| / |grad F|.
double offEllipse(const QRectF &r, const QPointF &p)
{
    // The width and height must not be zero, since they divide below. A negative size only flips
    // the sign of rx or ry, which the squares in f and the hypot in g cancel.
    const double cx = r.center().x(), cy = r.center().y(), rx = r.width() / 2, ry = r.height() / 2;
    const double u = (p.x() - cx) / rx, v = (p.y() - cy) / ry;
    // For r = (0, 0, 4, 2) and p = (4.1, 1), u is 1.05 and v is 0, so f is 0.1025 and g is 1.05.
    // The result is about 0.098 for a true distance of 0.1.
    const double f = u * u + v * v - 1;
    const double g = std::hypot(2 * u / rx, 2 * v / ry);
    return std::fabs(f) / g;
}

// The same first-order distance for a conic c[0]x² + c[1]xy + c[2]y² + c[3]x + c[4]y + c[5] = 0.
// It needs a point where the gradient is not zero, because g divides the result.
double offConic(const double c[6], const QPointF &p)
{
    const double x = p.x(), y = p.y();
    const double f = c[0] * x * x + c[1] * x * y + c[2] * y * y + c[3] * x + c[4] * y + c[5];
    const double g = std::hypot(2 * c[0] * x + c[1] * y + c[3], c[1] * x + 2 * c[2] * y + c[4]);
    return std::fabs(f) / g;
}

// Every expected point matched by exactly one found point within tol, and nothing else found.
bool sameSet(const QList<QPointF> &found, const QList<QPointF> &expected, double tol)
{
    // Equal sizes make the matching below one to one: each expected point uses up one found point,
    // so none can be left over at the end.
    if (found.size() != expected.size())
        return false;
    // A copy that shrinks with each match, so one found point cannot stand for two expected points
    // that lie close together.
    QList<QPointF> left = found;
    for (const QPointF &e : expected) {
        int hit = -1;
        for (int i = 0; i < left.size(); ++i) {
            // If several points lie within tol, the last one is taken and not the nearest. This is
            // enough as long as tol is small against the gaps between crossings.
            if (std::hypot(left[i].x() - e.x(), left[i].y() - e.y()) <= tol)
                hit = i;
        }
        if (hit < 0)
            return false;
        left.removeAt(hit);
    }
    return true;
}

// Crossings of a single-precision search are good to about 1e-6 of the coordinates.
double singleTolerance(double scale)
{
    // The tolerance grows with the coordinates because the spacing of floats does: 2e-3 at a scale
    // of 1000. The floor of 1 keeps it at 2e-6 for small figures instead of shrinking towards
    // zero.
    return 2e-6 * std::max(1.0, scale);
}

} // namespace

class TestEllipseEquations : public QObject
{
    Q_OBJECT

private slots:
    void ellipseFormula();
    void ellipseLine_data();
    void ellipseLine();
    void ellipsePairsAgainstQuartic_data();
    void ellipsePairsAgainstQuartic();
    void rotatedConicsAgainstQuartic_data();
    void rotatedConicsAgainstQuartic();
    void noCrossingKeepsEarlierPoints();
    void identicalEllipsesEnd_data();
    void identicalEllipsesEnd();
    void coincidingStretchEnds();
    void touchingEllipses();
    void circlesAgainstOpenCV();
    void degenerateInput();
    void pointsFromEquation();
};

void TestEllipseEquations::ellipseFormula()
{
    float cx, cy, rx, ry, A, B, C, D, E, F;
    // The ellipse (x − 2)²/4 + (y − 1)² = 1 multiplies out to 0.25x² + y² − x − 2y + 1 = 0, which
    // gives A to F in the order x², xy, y², x, y, constant.
    GetEllipseFormula(QRectF(0, 0, 4, 2), cx, cy, rx, ry, A, B, C, D, E, F);
    QCOMPARE(cx, 2.0f);
    QCOMPARE(cy, 1.0f);
    QCOMPARE(rx, 2.0f);
    QCOMPARE(ry, 1.0f);
    QCOMPARE(A, 0.25f);
    QCOMPARE(B, 0.0f);
    QCOMPARE(C, 1.0f);
    QCOMPARE(D, -1.0f);
    QCOMPARE(E, -2.0f);
    QCOMPARE(F, 1.0f);
}

// The expected points are compared in order. Where a row has two, the one further along from the
// line's first point to its second comes first. The ok column tells whether the input was usable,
// not whether anything was hit.
void TestEllipseEquations::ellipseLine_data()
{
    QTest::addColumn<QRectF>("r");
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<bool>("segmentOnly");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<QPointF>>("expected");
    const QRectF r(0, 0, 4, 2);
    QTest::newRow("through") << r << QLineF(-1, 1, 5, 1) << false << true << QList<QPointF>{{4, 1}, {0, 1}};
    // The segment ends inside the ellipse at x = 1. The crossing at x = 4 would lie 2.5 segment
    // lengths from its start, so it is dropped, while the one at x = 0 lies at 0.5.
    QTest::newRow("segment reaching one side") << r << QLineF(-1, 1, 1, 1) << true << true << QList<QPointF>{{0, 1}};
    QTest::newRow("whole line of a short segment") << r << QLineF(-1, 1, 1, 1) << false << true
                                                   << QList<QPointF>{{4, 1}, {0, 1}};
    QTest::newRow("tangent") << r << QLineF(-1, 2, 5, 2) << false << true << QList<QPointF>{{2, 2}};
    // The line runs along the bottom edge at 0.1 + 0.2 = 0.3. These values have no exact binary
    // form, so the test for tangency has to tolerate rounding and still give one point, neither
    // none nor two.
    QTest::newRow("tangent in decimal") << QRectF(0.1, 0.1, 0.4, 0.2) << QLineF(0, 0.3, 1, 0.3) << false << true
                                        << QList<QPointF>{{0.3, 0.3}};
    // No crossing is still a valid answer, so ok stays true with an empty list. The degenerate
    // rows at the end expect false.
    QTest::newRow("missing") << r << QLineF(-1, 3, 5, 3) << false << true << QList<QPointF>{};
    QTest::newRow("negative width") << QRectF(4, 0, -4, 2) << QLineF(-1, 1, 5, 1) << false << true
                                    << QList<QPointF>{{4, 1}, {0, 1}};
    // A width of −4 from x = 0 covers −4 to 0, so the ellipse has to lie left of the rectangle's
    // origin.
    QTest::newRow("negative width moves left") << QRectF(0, 0, -4, 2) << QLineF(-6, 1, 2, 1) << false << true
                                               << QList<QPointF>{{0, 1}, {-4, 1}};
    QTest::newRow("vertical line") << r << QLineF(2, -5, 2, 5) << false << true << QList<QPointF>{{2, 2}, {2, 0}};
    QTest::newRow("zero width") << QRectF(0, 0, 0, 2) << QLineF(-1, 1, 5, 1) << false << false << QList<QPointF>{};
    QTest::newRow("zero height") << QRectF(0, 0, 4, 0) << QLineF(-1, 1, 5, 1) << false << false << QList<QPointF>{};
    QTest::newRow("line of one point") << r << QLineF(1, 1, 1, 1) << false << false << QList<QPointF>{};
}

void TestEllipseEquations::ellipseLine()
{
    QFETCH(QRectF, r);
    QFETCH(QLineF, line);
    QFETCH(bool, segmentOnly);
    QFETCH(bool, ok);
    QFETCH(QList<QPointF>, expected);
    // The marker point shows that results are appended: it must still come first after the call,
    // and taking it off leaves just the new points.
    QList<QPointF> out{QPointF(-7, -7)};
    QCOMPARE(ellipseLineIntersection(r, line.p1(), line.p2(), out, segmentOnly), ok);
    QCOMPARE(out.takeFirst(), QPointF(-7, -7));
    QCOMPARE(out.size(), expected.size());
    for (int i = 0; i < out.size(); ++i) // in order, single precision
        QVERIFY2(std::hypot(out[i].x() - expected[i].x(), out[i].y() - expected[i].y()) <= 1e-6, qPrintable(str(out)));
}

void TestEllipseEquations::ellipsePairsAgainstQuartic_data()
{
    QTest::addColumn<QRectF>("r1");
    QTest::addColumn<QRectF>("r2");
    QTest::addColumn<QList<QPointF>>("expected");
    for (const EllipsePairRef &ref : kEllipsePairRefs) {
        QList<QPointF> pts;
        // The count says how many entries of p are in use, and the rest of the array is not read.
        for (int i = 0; i < ref.count; ++i)
            pts << QPointF(ref.p[i][0], ref.p[i][1]);
        const QRectF r1(ref.r1[0], ref.r1[1], ref.r1[2], ref.r1[3]);
        const QRectF r2(ref.r2[0], ref.r2[1], ref.r2[2], ref.r2[3]);
        QTest::newRow(ref.name) << r1 << r2 << pts;
        // The crossings do not depend on which ellipse comes first, so the swapped row expects the
        // same set.
        QTest::newRow(qPrintable(QString(ref.name) + ", swapped")) << r2 << r1 << pts;
    }
}

void TestEllipseEquations::ellipsePairsAgainstQuartic()
{
    QFETCH(QRectF, r1);
    QFETCH(QRectF, r2);
    QFETCH(QList<QPointF>, expected);
    QList<QPointF> out;
    // The list starts out empty, so the returned flag must be true just when crossings are
    // expected.
    QCOMPARE(ellipseIntersection(r1, r2, out), !expected.isEmpty());
    const double scale = std::max({std::fabs(r1.right()), std::fabs(r1.bottom()), std::fabs(r2.right()),
                                   std::fabs(r2.bottom())});
    QVERIFY2(sameSet(out, expected, singleTolerance(scale)), qPrintable(str(out) + " expected " + str(expected)));
}

void TestEllipseEquations::rotatedConicsAgainstQuartic_data()
{
    QTest::addColumn<int>("index");
    // A row carries the index instead of the record, which spares registering the record as a type
    // that Qt Test can store.
    for (int i = 0; i < int(std::size(kConicPairRefs)); ++i)
        QTest::newRow(kConicPairRefs[i].name) << i;
}

void TestEllipseEquations::rotatedConicsAgainstQuartic()
{
    QFETCH(int, index);
    const ConicPairRef &ref = kConicPairRefs[index];
    const double *a = ref.c1, *b = ref.c2;
    // The reference coefficients are narrowed to float, so even an exact search would solve
    // slightly different conics. The comparison therefore uses singleTolerance.
    const QList<QPointF> out = FindPointsOfIntersection(float(ref.xFrom), float(ref.xTo), float(a[0]), float(a[1]),
                                                        float(a[2]), float(a[3]), float(a[4]), float(a[5]),
                                                        float(b[0]), float(b[1]), float(b[2]), float(b[3]),
                                                        float(b[4]), float(b[5]));
    QList<QPointF> expected;
    for (int i = 0; i < ref.count; ++i)
        expected << QPointF(ref.p[i][0], ref.p[i][1]);
    const double scale = std::max(std::fabs(ref.xFrom), std::fabs(ref.xTo));
    QVERIFY2(sameSet(out, expected, singleTolerance(scale)), qPrintable(str(out) + " expected " + str(expected)));
}

void TestEllipseEquations::noCrossingKeepsEarlierPoints()
{
    const QList<QPair<QRectF, QRectF>> pairs = {
        {QRectF(0, 0, 20, 20), QRectF(5, 5, 10, 10)},   // nested
        {QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10)},  // apart
        {QRectF(0, 0, 10, 10), QRectF(2, 20, 10, 10)},  // one above the other
        {QRectF(0, 0, 100, 60), QRectF(2, 2, 96, 56)}}; // nested, nearly touching
    for (const auto &pr : pairs) {
        QList<QPointF> out;
        QVERIFY(!ellipseIntersection(pr.first, pr.second, out));
        QVERIFY(out.isEmpty());
        out << QPointF(1, 2);
        // The flag tells whether the list holds points after the call, not whether this pair
        // crosses. A caller who wants to know about one pair must pass an empty list.
        QVERIFY(ellipseIntersection(pr.first, pr.second, out));
        QCOMPARE(out, QList<QPointF>{QPointF(1, 2)});
    }
}

void TestEllipseEquations::identicalEllipsesEnd_data()
{
    QTest::addColumn<QRectF>("r");
    QTest::newRow("small") << QRectF(0, 0, 20, 10);
    QTest::newRow("circle") << QRectF(5, 5, 30, 30);
    // Near 1054 neighbouring floats are about 1.2e-4 apart, so the search meets much coarser steps
    // here than in the other rows.
    QTest::newRow("far out") << QRectF(990, 1010, 64, 22);
}

void TestEllipseEquations::identicalEllipsesEnd()
{
    // Two coinciding ellipses share every point: the search must end, and whatever it reports
    // must lie on the ellipse.
    QFETCH(QRectF, r);
    QList<QPointF> out;
    // The returned flag is ignored, since both some points and none are accepted for coinciding
    // ellipses.
    ellipseIntersection(r, r, out);
    // Two different conics without a common part meet in at most four points, so four is the limit
    // here too.
    QVERIFY(out.size() <= 4);
    // nearly the same: identical in single precision, so the search runs into the flat difference
    QList<QPointF> almost;
    ellipseIntersection(r, r.adjusted(0, 0, 0, 1e-9), almost);
    QVERIFY(almost.size() <= 4);
    for (const QPointF &p : almost)
        QVERIFY2(offEllipse(r, p) <= singleTolerance(r.right()), qPrintable(str(almost)));
    for (const QPointF &p : out)
        QVERIFY2(offEllipse(r, p) <= singleTolerance(r.right()), qPrintable(str(out)));

    float cx, cy, rx, ry, A, B, C, D, E, F;
    GetEllipseFormula(r, cx, cy, rx, ry, A, B, C, D, E, F);
    // Calls the search directly with the same equation twice, so the result does not depend on how
    // ellipseIntersection treats equal rectangles.
    const QList<QPointF> raw = FindPointsOfIntersection(float(r.left()), float(r.right()), A, B, C, D, E, F, A, B, C,
                                                        D, E, F);
    QVERIFY(raw.size() <= 4);
    // The float coefficients are widened and not recomputed, so the points are measured against
    // the very curve the search was given.
    const double c[6] = {A, B, C, D, E, F};
    for (const QPointF &p : raw)
        QVERIFY2(offConic(c, p) <= singleTolerance(r.right()), qPrintable(str(raw)));
}

void TestEllipseEquations::coincidingStretchEnds()
{
    // y² − 1 = 0 and (y − 1)(y − x − 5) = 0 share the whole line y = 1, and cross once more at (−6, −1).
    const double c1[6] = {0, 0, 1, 0, 0, -1}, c2[6] = {0, -1, 1, 1, -6, 5};
    // Along y = 1 both equations hold for each x from −10 to 10, so there is no single root to
    // close in on. The test asks for an end to the search and for points on both conics, not for a
    // particular set.
    const QList<QPointF> out = FindPointsOfIntersection(-10, 10, 0, 0, 1, 0, 0, -1, 0, -1, 1, 1, -6, 5);
    QVERIFY(out.size() <= 4);
    for (const QPointF &p : out)
        QVERIFY2(offConic(c1, p) <= 1e-6 && offConic(c2, p) <= 1e-6, qPrintable(str(out)));
}

void TestEllipseEquations::touchingEllipses()
{
    // Tangent at the leftmost point (0, 5) of both: one point there, not a cluster of them.
    QList<QPointF> out;
    QVERIFY(ellipseIntersection(QRectF(0, 0, 20, 10), QRectF(0, 2.5, 10, 5), out));
    // A tangency is a double root, which rounding can split in two, so a second point is allowed
    // if it lies close by.
    QVERIFY2(out.size() <= 2, qPrintable(str(out)));
    for (const QPointF &p : out)
        QVERIFY2(std::hypot(p.x(), p.y() - 5) <= 0.05, qPrintable(str(out)));

    // Circles touching from outside at (10, 5), where both have a vertical tangent.
    out.clear();
    // The list has to be cleared before this call, as leftover points would make it return true
    // without any contact.
    QVERIFY(ellipseIntersection(QRectF(0, 0, 10, 10), QRectF(10, 0, 10, 10), out));
    QVERIFY2(out.size() <= 2, qPrintable(str(out)));
    // At a vertical tangent a tiny error in x becomes a large one in y: on a radius of 5, 1e-6 in
    // x moves y by about 0.003. That is why the limit is wider than singleTolerance.
    for (const QPointF &p : out)
        QVERIFY2(std::hypot(p.x() - 10, p.y() - 5) <= 0.05, qPrintable(str(out)));
}

void TestEllipseEquations::circlesAgainstOpenCV()
{
    // Circles are ellipses too: the crossings of two circles lie where OpenCV's polygons of both
    // circles cross, and on both circles.
    const QList<QPair<QRectF, QRectF>> pairs = {{QRectF(100, 100, 200, 200), QRectF(250, 120, 120, 120)},
                                                {QRectF(500, 400, 300, 300), QRectF(700, 380, 160, 160)}};
    for (const auto &pr : pairs) {
        QList<QPointF> out;
        QVERIFY(ellipseIntersection(pr.first, pr.second, out));
        // Both pairs really cross. The first has radii 100 and 60 with centres about 112 apart,
        // the second radii 150 and 80 with centres about 158 apart, each between the difference
        // and the sum of the radii.
        QCOMPARE(out.size(), 2);
        auto polygon = [](const QRectF &r) {
            std::vector<cv::Point2d> d;
            // The overload with double points keeps the vertices unrounded, while the integer one
            // would move them to whole pixels. pointPolygonTest wants float or integer contours,
            // hence the conversion afterwards.
            cv::ellipse2Poly(cv::Point2d(r.center().x(), r.center().y()), cv::Size2d(r.width() / 2, r.height() / 2),
                             0, 0, 360, 1, d);
            return std::vector<cv::Point2f>(d.begin(), d.end());
        };
        const std::vector<cv::Point2f> poly1 = polygon(pr.first), poly2 = polygon(pr.second);
        for (const QPointF &p : out) {
            // With its last argument true, pointPolygonTest returns a signed distance, positive
            // inside, so the absolute value is compared. For the largest radius, 150, the chords
            // sag by about 0.006, well within 0.02.
            const cv::Point2f q(float(p.x()), float(p.y()));
            // on the boundary of both polygons (one-degree chords sag by at most r·(1 − cos 0.5°))
            QVERIFY(std::fabs(cv::pointPolygonTest(poly1, q, true)) <= 0.02);
            QVERIFY(std::fabs(cv::pointPolygonTest(poly2, q, true)) <= 0.02);
        }
    }
}

void TestEllipseEquations::degenerateInput()
{
    QList<QPointF> out;
    QVERIFY(!ellipseIntersection(QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 10), out));
    QVERIFY(!ellipseIntersection(QRectF(0, 0, 10, 10), QRectF(3, 3, 10, 0), out));
    QVERIFY(!ellipseIntersection(QRectF(0, 0, std::nan(""), 10), QRectF(0, 0, 10, 10), out));
    QVERIFY(out.isEmpty());
    // negative sizes describe the same ellipses
    QVERIFY(ellipseIntersection(QRectF(10, 10, -10, -10), QRectF(16, 0, -10, 10), out));
    // The rectangles cover 0 to 10 and 6 to 16 in x, so the circles have centres (5, 5) and (11,
    // 5) and cross at (8, 1) and (8, 9).
    QCOMPARE(out.size(), 2);

    const float nan = std::nanf("");
    QVERIFY(FindPointsOfIntersection(nan, 10, 1, 0, 1, 0, 0, -1, 1, 0, 1, -1, 0, -1).isEmpty());
    QVERIFY(FindPointsOfIntersection(-2, 2, 1, 0, 0, 0, -1, 0, 1, 0, 0, 0, 1, 0).isEmpty()); // no y term
    // a line (y = 0) as the second conic has no branch in y, but the crossings are still found
    QVERIFY(sameSet(FindPointsOfIntersection(-2, 2, 1, 0, 1, 0, 0, -1, 0, 0, 0, 0, 1, 0), {{1, 0}, {-1, 0}}, 1e-9));
}

void TestEllipseEquations::pointsFromEquation()
{
    // the circle x² + y² = 25, sampled from -5 to 5
    const QList<QPointF> pts = GetPointsFromEquation(-5, 5, 1, 0, 1, 0, 0, -25);
    // Eleven x values from −5 to 5 in steps of 1, with two y values each, give 22 points. The
    // positive branch runs left to right at indices 0 to 10 and the negative one back from index
    // 11, so the list follows the outline round and the points at x = ±5 appear twice.
    QCOMPARE(pts.size(), 22);
    QCOMPARE(pts.first(), QPointF(-5, 0));
    QCOMPARE(pts[1], QPointF(-4, 3));
    QCOMPARE(pts[11], QPointF(5, 0));
    QCOMPARE(pts[12], QPointF(4, -3));
    for (const QPointF &p : pts)
        QVERIFY(std::fabs(std::hypot(p.x(), p.y()) - 5) <= 1e-9);
    // A range that runs backwards gives no points; the ends are not swapped.
    QVERIFY(GetPointsFromEquation(5, -5, 1, 0, 1, 0, 0, -25).isEmpty());
    QCOMPARE(GetPointsFromEquation(10, 20, 1, 0, 1, 0, 0, -25).size(), 0); // no real y there
}

// The geometry needs no widgets or windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestEllipseEquations)
#include "tst_ellipseequations.moc"
