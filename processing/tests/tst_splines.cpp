/*
 * Checks the cubic splines Spline and Spline2, the smoothStep function and the point types
 * sPoint2f and sPoint3f. Both splines are first compared with GSL's on random nodes of several
 * counts, at the nodes and halfway between them. Small cases worked out by hand then settle what
 * GSL does not: equal or falling x, too few points, null arrays, copies and drawing. Tables with
 * one row per case do the same for smoothStep and inTriangle_xz, including NaN input.
 */
#include "splines/spline.h"
#include "splines/spline2.h"
#include "splines/spoint.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Nodes
{
    // Parallel arrays of equal length, the form in which GSL takes its nodes.
    std::vector<double> x, y;
};

// Uneven spacing (0.05 to 2.5 apart) and values in -1..1; periodic nodes end on the first y.
Nodes randomNodes(int count, unsigned seed, bool periodic)
{
    // A fixed seed gives the same nodes on each run. The first x lies between -2.95 and -0.5, so
    // negative positions occur as well.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> gap(0.05, 2.5), value(-1, 1);
    Nodes n;
    double x = gap(random) - 3;
    for (int i = 0; i < count; ++i, x += gap(random)) {
        n.x.push_back(x);
        n.y.push_back(value(random));
    }
    // GSL's periodic spline requires the first and last y to be equal.
    if (periodic)
        n.y.back() = n.y.front();
    return n;
}

// GSL's spline of the same nodes, evaluated at every node and every midpoint.
struct Reference
{
    gsl_interp* interp;
    gsl_interp_accel* accel = gsl_interp_accel_alloc();
    // Only a reference: the nodes must outlive this object, since GSL is handed their arrays again
    // at each evaluation.
    const Nodes& nodes;

    Reference(const Nodes& n, const gsl_interp_type* type)
        : interp(gsl_interp_alloc(type, n.x.size())), nodes(n)
    {
        gsl_interp_init(interp, n.x.data(), n.y.data(), n.x.size());
    }
    ~Reference()
    {
        gsl_interp_free(interp);
        gsl_interp_accel_free(accel);
    }
    // Gives 2n - 1 rising positions, 7 for 4 nodes. The nodes alone would show little, as any
    // interpolating curve meets them; the midpoints show whether the coefficients agree.
    std::vector<double> positions() const
    {
        std::vector<double> at;
        for (size_t i = 0; i < nodes.x.size(); ++i) {
            at.push_back(nodes.x[i]);
            if (i + 1 < nodes.x.size())
                at.push_back((nodes.x[i] + nodes.x[i + 1]) / 2);
        }
        return at;
    }
    // accel remembers the interval found last, which shortens the search when positions rise.
    double operator()(double x) { return gsl_interp_eval(interp, nodes.x.data(), nodes.y.data(), x, accel); }
};

QPolygonF polygon(const Nodes& n)
{
    QPolygonF p;
    for (size_t i = 0; i < n.x.size(); ++i)
        p.append(QPointF(n.x[i], n.y[i]));
    return p;
}

QImage drawn(const Spline2& spline)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    spline.draw(painter);
    return image;
}

} // namespace

// Qt Test runs initTestCase before the other slots, and a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestSplines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesGsl_data();
    void matchesGsl();
    void splineCases();
    void splineMergesEqualX();
    void splineFewNodes();
    void splineCopiesAreIndependent();
    void spline2Cases();
    void spline2Refusals();
    void spline2EmptyIntervalWidth_data();
    void spline2EmptyIntervalWidth();
    void spline2DrawsTheSameTwice();
    void smoothStepTable_data();
    void smoothStepTable();
    void inTriangleTable_data();
    void inTriangleTable();
    void pointDistances();
};

void TestSplines::initTestCase()
{
    // GSL's default handler aborts the process on an error, which would end the whole test run.
    // The setting holds for the process.
    gsl_set_error_handler_off();
}

void TestSplines::matchesGsl_data()
{
    QTest::addColumn<int>("count");
    // Each count also serves the periodic spline, and spline2Refusals shows that one refusing
    // three points, so the counts start at 4.
    for (int count : {4, 5, 9, 64, 513, 514, 600})
        QTest::addRow("%d nodes", count) << count;
}

void TestSplines::matchesGsl()
{
    QFETCH(int, count);
    const Nodes natural = randomNodes(count, unsigned(count), false);
    Reference cspline(natural, gsl_interp_cspline);

    // Spline sorts its nodes: hand them over reversed.
    QList<QPointF> reversed;
    for (int i = count - 1; i >= 0; --i)
        reversed.append(QPointF(natural.x[size_t(i)], natural.y[size_t(i)]));
    const Spline spline(reversed);
    const Spline fromArrays(natural.x.data(), natural.y.data(), count);
    const Spline2 spline2(polygon(natural), Spline2::Natural);
    QVERIFY(spline2.isValid());

    // The other seed gives the periodic case nodes of its own.
    const Nodes closed = randomNodes(count, unsigned(count) + 1000, true);
    Reference periodicReference(closed, gsl_interp_cspline_periodic);
    const Spline2 periodic(polygon(closed), Spline2::Periodic);
    QVERIFY(periodic.isValid());

    double worst = 0, worstPeriodic = 0;
    for (double x : cspline.positions()) {
        const double expected = cspline(x);
        worst = std::max({worst, std::abs(spline.f(x) - expected),
                          std::abs(fromArrays.f(x) - expected), std::abs(spline2.value(x) - expected)});
    }
    for (double x : periodicReference.positions())
        worstPeriodic = std::max(worstPeriodic, std::abs(periodic.value(x) - periodicReference(x)));
    // The limit is absolute, which suits node values within -1..1: it leaves room for a different
    // order of rounding but not for a different curve.
    QVERIFY2(worst < 1e-9, qPrintable(QString::number(worst)));
    QVERIFY2(worstPeriodic < 1e-9, qPrintable(QString::number(worstPeriodic)));
}

void TestSplines::splineCases()
{
    // The nodes are given out of order on purpose; the values below hold only if they are sorted
    // by x.
    const Spline spline(QList<QPointF>{{2, 4}, {0, 0}, {1, 1}});
    QCOMPARE(spline.f(0), 0.0);
    QCOMPARE(spline.f(1), 1.0);
    QCOMPARE(spline.f(2), 4.0);
    // The second derivative is 0 at both ends, and 4m = 6 * (3 - 1) gives m = 3 at the middle
    // node. Hence d = m / 6 = 0.5, b = 1 - d = 0.5 and f(0.5) = 0.25 + 0.0625.
    QCOMPARE(spline.f(0.5), 0.3125); // b = 0.5, c = 0, d = 0.5 on the first interval
    // Beyond the last node the last interval goes on smoothly (the editor samples up to 1.2).
    QVERIFY(std::abs(spline.f(2.0001) - 4.0) < 1e-3);
    QVERIFY(std::isfinite(spline.f(100)));
    QVERIFY(std::isfinite(spline.f(-100)));
}

void TestSplines::splineMergesEqualX()
{
    // The two nodes at x = 1 become one with the mean of 2 and 4. The node whose x is NaN must not
    // spread into the values.
    const Spline spline(QList<QPointF>{{0, 0}, {1, 2}, {1, 4}, {2, 0}, {qQNaN(), 5}});
    QCOMPARE(spline.f(1), 3.0);
    for (double x = -1; x < 3; x += 0.25)
        QVERIFY(std::isfinite(spline.f(x)));
    const double xs[] = {5, 5, 5}, ys[] = {1, 2, 6};
    // All three nodes fall together into one with the mean (1 + 2 + 6) / 3 = 3, and a single node
    // gives a constant. Averaging in pairs would give 3.75 instead.
    const Spline allEqual(xs, ys, 3);
    QCOMPARE(allEqual.f(0), 3.0);
}

void TestSplines::splineFewNodes()
{
    const Spline none(QList<QPointF>{});
    QCOMPARE(none.f(1), 0.0);
    const Spline one(QList<QPointF>{{3, 7}});
    QCOMPARE(one.f(-10), 7.0);
    QCOMPARE(one.f(3), 7.0);
    const Spline two(QList<QPointF>{{0, 1}, {2, 5}});
    QCOMPARE(two.f(1), 3.0);
    QCOMPARE(two.f(3), 7.0);
    // Null arrays count as no nodes, whatever count is passed with them.
    const Spline nullArrays(nullptr, nullptr, 4);
    QCOMPARE(nullArrays.f(1), 0.0);
    auto* heap = new Spline(QList<QPointF>{{0, 0}, {1, 1}});
    ISpline* asInterface = heap;
    // No delete follows: the object is given up through the interface, so neither pointer may be
    // used after this.
    asInterface->release();
}

void TestSplines::splineCopiesAreIndependent()
{
    Spline original(QList<QPointF>{{0, 0}, {1, 1}, {2, 0}});
    {
        // The inner scope destroys both copies before the original is read again, so memory shared
        // between them would show up here as well as a shared rebuild.
        Spline copy(original);
        Spline assigned;
        assigned = original;
        copy.rebuild(QList<QPointF>{{0, 5}, {1, 5}, {2, 5}, {3, 5}});
        assigned.rebuild(QList<QPointF>{});
        QCOMPARE(copy.f(1), 5.0);
    }
    QCOMPARE(original.f(1), 1.0);
}

void TestSplines::spline2Cases()
{
    const QPolygonF points{{0, 1}, {1, 3}, {2.5, -1}, {4, 0.5}};
    const Spline2 spline(points, Spline2::Natural);
    for (const QPointF& p : points)
        QVERIFY2(std::abs(spline.value(p.x()) - p.y()) < 1e-12, qPrintable(QString::number(p.x())));

    // The points lie on 1 + x/2. A natural spline through points on a line has no curvature, so it
    // must give that line, also outside the nodes at -1 and 6.5.
    const Spline2 line(QPolygonF{{0, 1}, {2, 2}, {6, 4}}, Spline2::Natural);
    for (double x = -1; x < 7; x += 0.5)
        QVERIFY(std::abs(line.value(x) - (1 + x / 2)) < 1e-12);

    // Without points a spline is invalid, yet value() may still be called and gives 0.
    Spline2 empty;
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.value(3), 0.0);
    QCOMPARE(empty.splineType(), Spline2::Natural);
    Spline2 copy = spline;
    copy.reset();
    QVERIFY(spline.isValid());
    QVERIFY(!copy.isValid());
}

void TestSplines::spline2Refusals()
{
    Spline2 spline(QPolygonF{{0, 0}, {1, 1}, {2, 0}, {3, 0}}, Spline2::Natural);
    QVERIFY(spline.isValid());
    // A refused setPoints also drops the curve held before: the spline turns invalid instead of
    // keeping its old points.
    QVERIFY(!spline.setPoints(QPolygonF{{0, 0}, {1, 1}}));
    QVERIFY(!spline.isValid());
    // The type set here decides how many points the next setPoints needs. Three are too few for a
    // periodic spline, though the natural line in spline2Cases is built from three.
    spline.setSplineType(Spline2::Periodic);
    QVERIFY(!spline.setPoints(QPolygonF{{0, 0}, {1, 1}, {2, 0}}));
    QVERIFY(!spline.isValid());
    // A refusal is not final; four points with equal first and last y make the same object usable.
    QVERIFY(spline.setPoints(QPolygonF{{0, 0}, {1, 1}, {2, -1}, {3, 0}}));
    // Non-increasing x do not fail.
    Spline2 backwards(QPolygonF{{3, 0}, {2, 1}, {2, 2}, {0, 0}}, Spline2::Natural);
    QVERIFY(backwards.isValid());
    QVERIFY(std::isfinite(backwards.value(1)));
}

// An interval that is empty or runs backwards is given a fixed width: 1 in a natural spline,
// 0.1 in a periodic one. The coefficients depend on the widths alone, so the spline equals the
// one whose points stand that far apart, wherever both have the same interval.
void TestSplines::spline2EmptyIntervalWidth_data()
{
    // The type travels as an int and is cast back in the test, so the enum need not be known to
    // Qt's meta-type system.
    QTest::addColumn<int>("type");
    QTest::addColumn<QPolygonF>("points");
    QTest::addColumn<QPolygonF>("spaced");
    // The widths 1, 0, 2 become 1, 1, 2, which puts the spaced points at 0, 1, 2 and 4.
    QTest::newRow("natural, repeated x")
        << int(Spline2::Natural) << QPolygonF{{0, 0}, {1, 1}, {1, 2}, {3, 0}}
        << QPolygonF{{0, 0}, {1, 1}, {2, 2}, {4, 0}};
    // The last width, 1.5 - 2 = -0.5, is replaced by 1, so the last point moves to 3.
    QTest::newRow("natural, x going back")
        << int(Spline2::Natural) << QPolygonF{{0, 0}, {1, 1}, {2, 2}, {1.5, 0}}
        << QPolygonF{{0, 0}, {1, 1}, {2, 2}, {3, 0}};
    // The widths 1, 0, 2 become 1, 0.1, 2, hence 1.1 and 3.1.
    QTest::newRow("periodic, repeated x")
        << int(Spline2::Periodic) << QPolygonF{{0, 0}, {1, 1}, {1, -1}, {3, 0}}
        << QPolygonF{{0, 0}, {1, 1}, {1.1, -1}, {3.1, 0}};
}

void TestSplines::spline2EmptyIntervalWidth()
{
    QFETCH(int, type);
    QFETCH(QPolygonF, points);
    QFETCH(QPolygonF, spaced);
    const Spline2 spline(points, Spline2::SplineType(type));
    const Spline2 reference(spaced, Spline2::SplineType(type));
    QVERIFY(spline.isValid() && reference.isValid());
    // Only the first interval, from 0 to 1, is sampled: it is the same in both splines, while
    // later ones begin at different x.
    for (const double x : {0.0, 0.25, 0.5, 0.75})
        QVERIFY2(std::abs(spline.value(x) - reference.value(x)) < 1e-9, qPrintable(QString::number(x)));
}

void TestSplines::spline2DrawsTheSameTwice()
{
    const Spline2 spline(QPolygonF{{2, 10}, {20, 50}, {40, 5}, {60, 30}}, Spline2::Natural);
    const double before = spline.value(33);
    QImage twice(64, 64, QImage::Format_RGB32);
    twice.fill(Qt::white);
    {
        // The scope ends the painter, so that drawing on the image is finished before it is
        // compared.
        QPainter painter(&twice);
        spline.draw(painter);
        // The second pass must neither find a changed spline nor darken pixels that the first one
        // set.
        spline.draw(painter);
    }
    const QImage once = drawn(spline);
    QCOMPARE(twice, once);
    QCOMPARE(spline.value(33), before);
    // The line follows the curve: a pixel on it at x = 30 is dark.
    const int y = int(spline.value(30));
    // Points are drawn in pixel coordinates. int() cuts the fraction off y, and the line may land
    // on that row or the one above, so either will do.
    QVERIFY(qGray(once.pixel(30, y)) < 128 || qGray(once.pixel(30, y - 1)) < 128);
    // Far-off points draw nothing and end.
    const Spline2 far(QPolygonF{{0, 0}, {1e12, 1}, {2e12, 0}}, Spline2::Natural);
    QCOMPARE(drawn(far).pixel(0, 0), qRgb(255, 255, 255));
}

void TestSplines::smoothStepTable_data()
{
    QTest::addColumn<float>("edge0");
    QTest::addColumn<float>("edge1");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("expected");
    QTest::newRow("middle") << 0.f << 1.f << 0.5f << 0.5f;
    // With t = 0.25, 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625.
    QTest::newRow("quarter") << 0.f << 1.f << 0.25f << 0.15625f;
    QTest::newRow("below") << 0.f << 1.f << -3.f << 0.f;
    QTest::newRow("above") << 0.f << 1.f << 7.f << 1.f;
    QTest::newRow("edge0") << 2.f << 4.f << 2.f << 0.f;
    // Swapped edges give a falling step: t = (0.25 - 1) / (0 - 1) = 0.75, and 1.6875 - 0.84375 =
    // 0.84375.
    QTest::newRow("reversed edges") << 1.f << 0.f << 0.25f << 0.84375f;
    // Equal edges would make t a division by zero; the expected result is a hard step, 0 below the
    // edge and 1 from the edge on.
    QTest::newRow("equal edges, below") << 1.f << 1.f << 0.f << 0.f;
    QTest::newRow("equal edges, at") << 1.f << 1.f << 1.f << 1.f;
    QTest::newRow("equal edges, above") << 1.f << 1.f << 2.f << 1.f;
    // NaN has to come through as NaN and must not be clamped to 0 or 1.
    QTest::newRow("x not a number") << 0.f << 1.f << float(NAN) << float(NAN);
    QTest::newRow("edge not a number") << float(NAN) << 1.f << 0.5f << float(NAN);
    QTest::newRow("infinite x") << 0.f << 1.f << float(INFINITY) << 1.f;
}

void TestSplines::smoothStepTable()
{
    QFETCH(float, edge0);
    QFETCH(float, edge1);
    QFETCH(float, x);
    QFETCH(float, expected);
    const float got = smoothStep(edge0, edge1, x);
    // NaN is not equal to itself, so it needs a test of its own.
    if (std::isnan(expected))
        QVERIFY(std::isnan(got));
    else
        QCOMPARE(got, expected);
}

void TestSplines::inTriangleTable_data()
{
    QTest::addColumn<QVector3D>("p");
    QTest::addColumn<QVector3D>("a");
    QTest::addColumn<QVector3D>("b");
    QTest::addColumn<QVector3D>("c");
    QTest::addColumn<bool>("inside");
    // Only x and z count, so the corners are (0, 0), (4, 0) and (0, 4), and a point is inside
    // while x + z is at most 4: (1, 1) is, (3, 3) is not. The y values differ to show that they
    // are ignored.
    const QVector3D a(0, 0, 0), b(4, 9, 0), c(0, -2, 4);
    QTest::newRow("inside (y ignored)") << QVector3D(1, 100, 1) << a << b << c << true;
    QTest::newRow("vertex") << b << a << b << c << true;
    QTest::newRow("on an edge") << QVector3D(2, 0, 0) << a << b << c << true;
    QTest::newRow("outside") << QVector3D(3, 0, 3) << a << b << c << false;
    // Swapping b and c reverses the winding, which must not change the answer.
    QTest::newRow("clockwise, inside") << QVector3D(1, 0, 1) << a << c << b << true;
    // The point lies on the line between the corners, yet a triangle without area contains
    // nothing.
    QTest::newRow("collinear corners") << QVector3D(1, 0, 1) << a << QVector3D(2, 0, 2) << QVector3D(4, 0, 4) << false;
    // The point is a corner, which counts as inside in the vertex row, but a triangle with sides
    // of 0.01 is treated as having no area.
    QTest::newRow("tiny triangle") << a << a << QVector3D(0.01f, 0, 0) << QVector3D(0, 0, 0.01f) << false;
    QTest::newRow("point not a number") << QVector3D(NAN, 0, 1) << a << b << c << false;
    QTest::newRow("corner not a number") << QVector3D(1, 0, 1) << a << QVector3D(NAN, 0, 0) << c << false;
}

void TestSplines::inTriangleTable()
{
    QFETCH(QVector3D, p);
    QFETCH(QVector3D, a);
    QFETCH(QVector3D, b);
    QFETCH(QVector3D, c);
    QFETCH(bool, inside);
    // The table holds QVector3D because Qt's meta-type system already knows it.
    auto point = [](QVector3D v) { return sPoint3f(v.x(), v.y(), v.z()); };
    const sPoint3f sp = point(p), sa = point(a), sb = point(b), sc = point(c);
    QCOMPARE(sp.inTriangle_xz(&sa, &sb, &sc), inside);
    // A null corner gives false, whatever the row.
    QVERIFY(!sp.inTriangle_xz(&sa, nullptr, &sc));
}

void TestSplines::pointDistances()
{
    const sPoint2f p(1, 2), q(4, 6);
    // The differences 3 and 4 give a distance of 5; distance2To returns its square, without the
    // root.
    QCOMPARE(p.distanceTo(&q), 5.f);
    QCOMPARE(p.distance2To(&q), 25.f);
    // A missing point gives NaN, which cannot be mistaken for a distance.
    QVERIFY(std::isnan(p.distanceTo(nullptr)));
    sPoint3f r(1, 2, 3), s;
    s.setX(3);
    s.setY(5);
    s.setZ(9);
    // The differences are 2, 3 and 6, whose squares add up to 49, so the distance is exactly 7.
    QCOMPARE(r.distance2To(&s), 4.f + 9.f + 36.f);
    QCOMPARE(r.distanceTo(&s), 7.f);
    sPoint3f copy = r;
    QCOMPARE(copy.z(), 3.f);
}

QTEST_MAIN(TestSplines)
#include "tst_splines.moc"
