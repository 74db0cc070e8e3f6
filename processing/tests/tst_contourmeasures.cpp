/*
 * Exercises the length, area and corner reduction of outlines whose fractional points are scaled
 * and then truncated toward zero. Most rows of the _data slots carry results worked out by hand;
 * QTest pairs such a slot with the test of the same name, and QFETCH looks values up by column
 * name. Later slots take OpenCV on whole points as the yardstick, then feed in coordinates beyond
 * the range of an integer. The slots share no state, so their order does not matter.
 */
#include "detections/contourmeasures.h"
#include "detections/contourpolygon.h"

#include <QRandomGenerator>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using Points = QList<QPointF>;

class TestContourMeasures : public QObject
{
    Q_OBJECT

private slots:
    void arcLength_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("expected");
        const Points triangle{{0.9, 0.9}, {10.7, 0.2}, {10.2, 10.9}};
        // The points become (0,0), (10,0) and (10,10): two sides of 10 plus, when closed, the
        // diagonal back to the start, 10 * sqrt(2).
        QTest::newRow("triangle closed, truncated") << triangle << true << 1.0 << 20.0 + 10.0 * std::sqrt(2.0);
        QTest::newRow("triangle open") << triangle << false << 1.0 << 20.0;
        // The points become (0,0), (10,0) and (10,5), so 10 + 5 = 15; rounding to the nearest
        // pixel would give 11 + 6 = 17.
        QTest::newRow("polyline to whole pixels")
            << Points{{0.4, 0}, {10.6, 0}, {10.6, 5.9}} << false << 1.0 << 15.0;
        QTest::newRow("negative truncated toward zero")
            << Points{{-0.9, 0}, {-10.9, 0}} << false << 1.0 << 10.0;
        QTest::newRow("square scaled 2") << Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}} << true << 2.0 << 80.0;
        // The closing side of a single point leads back to that point, so closed adds nothing.
        QTest::newRow("one point") << Points{{3.5, 4.5}} << true << 1.0 << 0.0;
        QTest::newRow("empty") << Points{} << true << 1.0 << 0.0;
        // Sides no float holds: single precision kept 6.139626220703125 of a 6.1396262652971... outline.
        QTest::newRow("oblique sides, every digit")
            << Points{{0, 0}, {1, 2}, {3, 1}} << true << 1.0 << 2 * std::sqrt(5.0) + std::sqrt(10.0);
        // The sides are (1000,1) and (1,2002), with squared lengths 1000001 and 4008005.
        QTest::newRow("long oblique polyline")
            << Points{{0, 0}, {1000, 1}, {1001, 2003}} << false << 1.0
            << std::sqrt(1000001.0) + std::sqrt(4008005.0);
    }
    // The tolerance is relative to the expected length, but never below 1e-14 absolute, so the
    // rows expecting 0 do not demand a relative error of nothing.
    void arcLength()
    {
        QFETCH(Points, points);
        QFETCH(bool, closed);
        QFETCH(double, scale);
        QFETCH(double, expected);
        // In double: the document keeps every digit.
        QVERIFY2(std::fabs(toArcLength(points, closed, scale) - expected) <= 1e-14 * std::max(1.0, expected),
                 qPrintable(QString::number(toArcLength(points, closed, scale), 'g', 17)));
    }

    void area_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("expected");
        QTest::newRow("triangle truncated") << Points{{0.9, 0.9}, {10.7, 0.2}, {10.2, 10.9}} << 1.0 << 50.0;
        QTest::newRow("square scaled 2") << Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}} << 2.0 << 400.0;
        // The signed area of this order is the opposite of the order in the rows above; the result
        // must not carry that sign.
        QTest::newRow("clockwise is positive") << Points{{0, 0}, {0, 10}, {10, 10}, {10, 0}} << 1.0 << 100.0;
        // 3 * 0.5 = 1.5 truncates to 1, a square of area 1; truncating before scaling would leave
        // 1.5 * 1.5 = 2.25.
        QTest::newRow("scale 0.5 truncates after scaling") << Points{{0, 0}, {3, 0}, {3, 3}, {0, 3}} << 0.5 << 1.0;
        QTest::newRow("one point") << Points{{1, 1}} << 1.0 << 0.0;
        QTest::newRow("two points") << Points{{1, 1}, {5, 5}} << 1.0 << 0.0;
        QTest::newRow("empty") << Points{} << 1.0 << 0.0;
    }
    void area()
    {
        QFETCH(Points, points);
        QFETCH(double, scale);
        QFETCH(double, expected);
        QCOMPARE(toArea(points, scale), expected);
    }

    // The reduction keeps the corners of an outline with points along its sides, in its order,
    // and is made on the unscaled grid whatever the scale.
    void approximatePoly()
    {
        // Each loop starts on a corner and stops short of the next one, so no corner is entered
        // twice. The fractions vanish by truncation: 40.3 becomes 40 and 20.9 becomes 20.
        Points outline;
        for (int x = 0; x < 40; x += 5)
            outline << QPointF(x + 0.7, 0.2);
        for (int y = 0; y < 20; y += 4)
            outline << QPointF(40.3, y);
        for (int x = 40; x > 0; x -= 8)
            outline << QPointF(x, 20.9);
        for (int y = 20; y > 0; y -= 5)
            outline << QPointF(0, y);
        const Points corners{{0, 0}, {40, 0}, {40, 20}, {0, 20}};

        Points result{{99, 99}};
        toApproximatePoly(outline, result, 3.0, true, 1.0);
        QCOMPARE(result.first(), QPointF(99, 99)); // appended, not replaced
        result.removeFirst();
        QCOMPARE(result.size(), 4);
        // approxPolyDP may start the closed outline at another corner; the order is kept.
        const qsizetype start = result.indexOf(corners.first());
        QVERIFY(start >= 0);
        // Reads the result as a ring from the point found above: with start 2 the order compared
        // is 2, 3, 0, 1.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(result.at((start + i) % 4), corners.at(i));

        Points scaled;
        toApproximatePoly(outline, scaled, 3.0, true, 2.0);
        QCOMPARE(scaled, result);

        Points none;
        toApproximatePoly({}, none, 3.0, true, 1.0);
        QVERIFY(none.isEmpty());
    }

    void contourToPolygonAppends()
    {
        const std::vector<cv::Point> contour{{0, 0}, {5, 0}, {10, 1}, {10, 10}, {0, 10}};
        std::vector<cv::Point> reference;
        cv::approxPolyDP(contour, reference, 3.0, true);
        // The point already in the list shifts the expected ones by one, hence the size and index
        // offsets below.
        QList<QPointF> polygon{{1, 2}};
        contourToPolygon(contour, polygon, 3.0, true);
        QCOMPARE(polygon.size(), qsizetype(reference.size() + 1));
        for (size_t i = 0; i < reference.size(); ++i)
            QCOMPARE(polygon.at(qsizetype(i + 1)), QPointF(reference[i].x, reference[i].y));
    }

    // On random polygons (any orientation, self-crossing included) the measures are OpenCV's on
    // the points truncated toward zero.
    void randomPolygonsMatchOpenCV()
    {
        // The fixed seed gives the same polygons on every run, so a failing round can be repeated.
        QRandomGenerator rng(20261214);
        for (int round = 0; round < 500; ++round) {
            // From 1 to 30 points, so single points and pairs without any area occur as well.
            const int n = 1 + int(rng.bounded(30));
            Points points;
            std::vector<cv::Point> truncated;
            for (int i = 0; i < n; ++i) {
                const double x = rng.generateDouble() * 2000 - 1000;
                const double y = rng.generateDouble() * 2000 - 1000;
                points << QPointF(x, y);
                truncated.emplace_back(int(std::trunc(x)), int(std::trunc(y)));
            }
            const bool closed = round % 2 == 0;
            // OpenCV's length is summed in single precision: the same within its rounding.
            const double length = toArcLength(points, closed, 1.0);
            const double reference = cv::arcLength(truncated, closed);
            QVERIFY2(std::fabs(length - reference) <= 1e-6 * std::max(1.0, reference),
                     qPrintable(QStringLiteral("%1 for %2").arg(length, 0, 'g', 17).arg(reference, 0, 'g', 17)));
            // With its second argument true, contourArea returns a signed area; fabs drops the
            // orientation, as toArea does.
            QCOMPARE(toArea(points, 1.0), std::fabs(cv::contourArea(truncated, true)));
        }
    }

    // Coordinates no integer holds are clamped, not converted with undefined behaviour.
    void hugeAndNaNCoordinates()
    {
        // Mixes values too large for an int, a NaN and an infinity in one outline. The area must
        // stay finite, while the length, given a NaN scale too, must just not be NaN.
        const Points wild{{1e300, -1e300}, {qQNaN(), 5}, {7, qInf()}};
        QVERIFY(std::isfinite(toArea(wild, 1.0)));
        QVERIFY(!std::isnan(toArcLength(wild, true, qQNaN())));
    }
};

QTEST_APPLESS_MAIN(TestContourMeasures)
#include "tst_contourmeasures.moc"
