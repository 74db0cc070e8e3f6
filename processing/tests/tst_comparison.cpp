/*
 * Checks three contour searches: shapes common to two images, regions where two images differ, and
 * the outline around a given point. The images are painted with plain shapes of known size, and
 * for the difference search the expected contours are computed with OpenCV. Results arrive in two
 * parallel lists: an object entry holds an index and a number of points, and the points of the
 * objects follow one another in the second list. Both lists are appended to, so several slots fill
 * them beforehand to see what survives.
 */
#include "detections/comparison.h"

#include "analysispictures.h"

#include <QPainter>
#include <QTest>

#include <opencv2/imgproc.hpp>

namespace {

// Dark shapes on white: a 90 x 50 rectangle, a disc of radius 25, a triangle and a 20 x 20 square.
QImage shapes(QSize size = QSize(320, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(20, 20, 90, 50);
    p.drawEllipse(QPointF(200, 60), 25, 25);
    p.drawPolygon(QPolygon({QPoint(40, 170), QPoint(120, 170), QPoint(80, 110)}));
    p.drawRect(250, 140, 20, 20);
    return image;
}

QImage greyFilled(QSize size, int level)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

// Bundles the in and out arguments of similarity(). The map works both ways: it carries MINAREA in
// and brings AREA0, ARCLEN0 and so on back.
struct Lists
{
    QList<QPointF> objects, points;
    QList<_mesuresObjet> measured;
    QMap<QString, double> values;
};

std::vector<std::vector<cv::Point>> referenceDiffContours(QImage a, QImage b, double threshold)
{
    cv::Mat ga, gb, diff;
    cv::cvtColor(viewOf(a), ga, cv::COLOR_BGRA2GRAY);
    cv::cvtColor(viewOf(b), gb, cv::COLOR_BGRA2GRAY);
    cv::absdiff(ga, gb, diff);
    // A higher threshold means a more sensitive comparison: with 192 a difference of 255 - 192 =
    // 63 is enough to count.
    cv::Mat mask = diff >= 255 - threshold;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    return contours;
}

} // namespace

class TestComparison : public QObject
{
    Q_OBJECT

private slots:
    void similarityOfTwoCopies();
    void similarityMinAreaAboveAll();
    void similarityLargestDiffer();
    void similarityWithoutObjects_data();
    void similarityWithoutObjects();
    void absDiff_data();
    void absDiff();
    void pointEnclosed_data();
    void pointEnclosed();
    void pointEnclosedWithoutContours();
};

void TestComparison::similarityOfTwoCopies()
{
    QImage a = shapes(), b = shapes();
    Lists l;
    l.values["MINAREA"] = 1000;
    QVERIFY(similarity(a, b, l.objects, l.points, l.measured, l.values, 0.009, 0.05, 0, cv::CONTOURS_MATCH_I3));
    // Rectangle 4500, triangle 2400, disc 1960; the 400 px² square stays out.
    QCOMPARE(l.objects.size(), 3);
    // The point counts of all objects must add up to the length of the points list, otherwise a
    // reader of the list would assign points to the wrong object. Areas have to fall strictly from
    // one object to the next.
    qsizetype total = 0;
    double last = 1e9;
    for (int n = 0; n < 3; ++n) {
        QCOMPARE(l.objects[n].x(), double(n));
        total += qsizetype(l.objects[n].y());
        const double area = l.values.value(QStringLiteral("AREA%1").arg(n));
        QVERIFY(area >= 1000 && area < last);
        last = area;
        QVERIFY(l.values.value(QStringLiteral("ARCLEN%1").arg(n)) > 0);
    }
    QCOMPARE(l.points.size(), total);
    QCOMPARE(l.objects[0].y(), 4.0);  // the rectangle comes first, as its four corners
    // An outline through the pixel centres of the 90 x 50 rectangle encloses 89 * 49 = 4361, less
    // than the 4500 pixels painted.
    QVERIFY(l.values.value("AREA0") > 4000);
}

void TestComparison::similarityMinAreaAboveAll()
{
    QImage a = shapes(), b = shapes();
    Lists l;
    l.values["MINAREA"] = 1e6;
    QVERIFY(!similarity(a, b, l.objects, l.points, l.measured, l.values, 0.009, 0.05, 0, cv::CONTOURS_MATCH_I3));
    // MINAREA is still the sole entry: no area or length was stored for a shape that was left out.
    QCOMPARE(l.values.size(), 1);
    l.objects << QPointF(7, 0);  // entries the caller left count
    QVERIFY(similarity(a, b, l.objects, l.points, l.measured, l.values, 0.009, 0.05, 0, cv::CONTOURS_MATCH_I3));
    QCOMPARE(l.objects.size(), 1);
}

void TestComparison::similarityLargestDiffer()
{
    QImage a(320, 200, QImage::Format_RGB32), b = shapes();
    a.fill(Qt::white);
    {
        // The inner block ends the painter before the image is handed on.
        QPainter p(&a);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(20, 90, 280, 8);  // a long thin bar against the rectangle
    }
    std::vector<cv::Point> bar{{20, 90}, {20, 97}, {299, 97}, {299, 90}};
    std::vector<cv::Point> rect{{20, 20}, {20, 69}, {109, 69}, {109, 20}};
    // Confirms the premise of this slot: the two outlines really differ by more than the limit of
    // 0.009 passed to similarity() below.
    QVERIFY(cv::matchShapes(bar, rect, cv::CONTOURS_MATCH_I3, 0) > 0.009);
    Lists l;
    l.objects << QPointF(1, 1);
    // Here an entry left by the caller does not turn the result into true, unlike in
    // similarityMinAreaAboveAll(): a mismatch of the largest shapes fails the call outright. The
    // map must stay empty as well, so no default for MINAREA may be stored in it.
    QVERIFY(!similarity(a, b, l.objects, l.points, l.measured, l.values, 0.009, 0.05, 0, cv::CONTOURS_MATCH_I3));
    QCOMPARE(l.objects.size(), 1);
    QVERIFY(l.points.isEmpty());
    QVERIFY(l.values.isEmpty());
}

// A uniform image on either side, or one in a 16-bit format, leaves nothing to compare and gives
// false with all outputs empty.
void TestComparison::similarityWithoutObjects_data()
{
    QTest::addColumn<QImage>("image1");
    QTest::addColumn<QImage>("image2");
    QTest::newRow("blank first") << greyFilled(QSize(100, 80), 200) << shapes();
    QTest::newRow("blank second") << shapes() << greyFilled(QSize(100, 80), 200);
    QTest::newRow("16-bit first") << shapes().convertToFormat(QImage::Format_RGB16) << shapes();
}

void TestComparison::similarityWithoutObjects()
{
    QFETCH(QImage, image1);
    QFETCH(QImage, image2);
    Lists l;
    QVERIFY(!similarity(image1, image2, l.objects, l.points, l.measured, l.values, 0.009, 0.05, 0,
                        cv::CONTOURS_MATCH_I3));
    QVERIFY(l.objects.isEmpty());
    QVERIFY(l.values.isEmpty());
}

void TestComparison::absDiff_data()
{
    QTest::addColumn<QRect>("square");
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("height2");
    QTest::addColumn<int>("objects");
    // The pair 63 and 62 straddles the limit that follows from threshold 192. The sign of a change
    // does not matter, a 9 x 9 square covers just 81 pixels, and images of unequal height yield no
    // objects.
    QTest::newRow("changed by 63") << QRect(50, 40, 40, 30) << 63 << 150 << 1;
    QTest::newRow("changed by 62") << QRect(50, 40, 40, 30) << 62 << 150 << 0;
    QTest::newRow("darker by 100") << QRect(10, 10, 60, 60) << -100 << 150 << 1;
    QTest::newRow("9 x 9, under 100 px2") << QRect(50, 40, 9, 9) << 80 << 150 << 0;
    QTest::newRow("other height") << QRect(50, 40, 40, 30) << 80 << 151 << 0;
}

void TestComparison::absDiff()
{
    QFETCH(QRect, square);
    QFETCH(int, change);
    QFETCH(int, height2);
    QFETCH(int, objects);
    QImage a = greyFilled(QSize(200, 150), 120);
    QImage b = greyFilled(QSize(200, height2), 120);
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            b.setPixel(x, y, qRgb(120 + change, 120 + change, 120 + change));
    // One entry in each list beforehand shows that results are appended. The index in the new
    // object entry still starts at 0, as it counts the objects of this call.
    QList<QPointF> objectList{{-1, -1}}, points{{-2, -2}};
    ImageAbsDiff(a, b, objectList, points, 192);
    QCOMPARE(objectList.size(), 1 + objects);
    if (objects == 0) {
        QCOMPARE(points.size(), 1);
        return;
    }
    const auto contours = referenceDiffContours(a, b, 192);
    QCOMPARE(contours.size(), size_t(1));
    QCOMPARE(objectList[1], QPointF(0, double(contours[0].size())));
    for (size_t i = 0; i < contours[0].size(); ++i)
        QCOMPARE(points[qsizetype(i) + 1], QPointF(contours[0][i].x, contours[0][i].y));
}

void TestComparison::pointEnclosed_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRect>("outline");  // bounds of the reported outline; null: nothing reported
    // A white ring (30..169 square with a 70..129 hole) and a white spot inside the hole.
    QTest::newRow("inside the hole") << QPointF(80.7, 80.2) << QRect(69, 69, 62, 62);
    QTest::newRow("outside every region") << QPointF(10, 10) << QRect();
    QTest::newRow("in the first traced outline only") << QPointF(40, 40) << QRect();
    // This point lies within the ring's outer outline, the hole and the spot; the innermost of
    // them is reported.
    QTest::newRow("in the spot inside the hole") << QPointF(100, 100) << QRect(95, 95, 11, 11);
    QTest::newRow("not a number") << QPointF(qQNaN(), 100) << QRect();
}

void TestComparison::pointEnclosed()
{
    QFETCH(QPointF, point);
    QFETCH(QRect, outline);
    QImage image = greyFilled(QSize(200, 200), 0);
    QPainter p(&image);
    p.fillRect(30, 30, 140, 140, Qt::white);
    p.fillRect(70, 70, 60, 60, Qt::black);
    p.fillRect(95, 95, 11, 11, Qt::white);
    // Painting must be finished before the image is searched.
    p.end();
    QList<QPointF> objects{{5, 5}}, points;
    const bool found = ImagePointEnclosed(image, point, objects, points);
    QCOMPARE(found, !outline.isNull());
    if (!found) {
        QCOMPARE(objects.size(), 1);
        QVERIFY(points.isEmpty());
        return;
    }
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects[1], QPointF(0, double(points.size())));
    QVERIFY(points.size() >= 4);
    QRectF bounds;
    // Each point counts as a 1 x 1 pixel. This makes the width match QRect, where 69 to 130 is 62,
    // and keeps united() from ignoring the points as empty rectangles.
    for (const QPointF& pt : points)
        bounds = bounds.united(QRectF(pt, QSizeF(1, 1)));
    QCOMPARE(bounds.toRect(), outline);
}

void TestComparison::pointEnclosedWithoutContours()
{
    QImage black = greyFilled(QSize(50, 40), 0);
    QPointF point(20, 20);
    QList<QPointF> objects, points;
    QVERIFY(!ImagePointEnclosed(black, point, objects, points));
    // Filled with light grey, yet nothing is found: the 16-bit format is turned down like an image
    // without contours.
    QImage rgb16 = greyFilled(QSize(50, 40), 200).convertToFormat(QImage::Format_RGB16);
    QVERIFY(!ImagePointEnclosed(rgb16, point, objects, points));
    QVERIFY(objects.isEmpty());
    QVERIFY(points.isEmpty());
}

QTEST_MAIN(TestComparison)
#include "tst_comparison.moc"
