/*
 * Checks the search for colour borders along a line, in two variants: one walks the green values
 * of the image itself, the other (TR) walks an edge mask derived from it. Each variant can return
 * the first stop or append every stop to a list. The data slots describe images as runs of
 * columns, columns() and border() paint them, and the matching test slots compare the stops found
 * with known positions. For the mask variant the expected stop is computed in edgeStop() with
 * OpenCV. Further slots cover other pixel formats and a null image.
 */
#include "detections/colorstop.h"
#include "conversion/imagebridge.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

using Profile = QList<int>; // green value of each column
using Stops = QList<QPointF>;

// RGB32 image whose columns carry the profile in green; red and blue differ so only green counts.
static QImage columns(const Profile& green, int height = 10)
{
    QImage image(int(green.size()), height, QImage::Format_RGB32);
    // Blue jumps by 31 from column to column, or by 225 where it wraps, even where green is flat.
    // A walk that looked at blue would therefore report stops in rows that expect none, such as
    // the flat profile with tolerance 8.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(255 - green[x], green[x], (x * 31) & 0xff));
    return image;
}

static Profile steps(std::initializer_list<std::pair<int, int>> runs) // (count, value)
{
    Profile p;
    for (const auto& [count, value] : runs)
        for (int i = 0; i < count; ++i)
            p.append(value);
    return p;
}

// Grey image of a vertical border at column `edge`.
static QImage border(int width, int height, int edge, int left, int right)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = x < edge ? left : right;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

class TestColorStop : public QObject
{
    Q_OBJECT

private slots:
    void firstStop_data();
    void firstStop();
    void everyStop_data();
    void everyStop();
    void edgeStop_data();
    void edgeStop();
    void otherFormatsAreConverted_data();
    void otherFormatsAreConverted();
    void nullImage();
};

void TestColorStop::firstStop_data()
{
    QTest::addColumn<Profile>("profile");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPointF>("stop");

    const Profile region = steps({{20, 100}, {20, 120}});
    // Green is 100 in columns 0 to 19 and 120 from column 20. The stop is the first pixel past the
    // border in walking direction: 20 going right, 19 going left.
    QTest::newRow("into a region of 120") << region << QPointF(2, 5) << QPointF(37, 5) << 8 << true
                                          << QPointF(20, 5);
    QTest::newRow("tolerance 30") << region << QPointF(2, 5) << QPointF(37, 5) << 30 << false
                                  << QPointF();
    QTest::newRow("walking back") << region << QPointF(37, 5) << QPointF(2, 5) << 8 << true
                                  << QPointF(19, 5);
    // Coordinates lose their fraction instead of being rounded: (2.9, 5.7) starts at pixel (2, 5),
    // and (37.8, 5.2) ends at (37, 5).
    QTest::newRow("ends truncated") << region << QPointF(2.9, 5.7) << QPointF(37.8, 5.2) << 8
                                    << true << QPointF(20, 5);
    QTest::newRow("clipped to the image") << region << QPointF(-10, 5) << QPointF(60, 5) << 8
                                          << true << QPointF(20, 5);
    QTest::newRow("outside the image") << region << QPointF(-10, -3) << QPointF(60, -3) << 8
                                       << false << QPointF();
    QTest::newRow("one pixel") << region << QPointF(20, 5) << QPointF(20, 5) << 8 << false
                               << QPointF();
    // Both coordinates grow by one per step, so column 20 is reached after 5 steps, in row 5.
    QTest::newRow("diagonal") << region << QPointF(15, 0) << QPointF(24, 9) << 8 << true
                              << QPointF(20, 5);
    QTest::newRow("vertical line in one column") << region << QPointF(25, 0) << QPointF(25, 9)
                                                 << 0 << false << QPointF();

    Profile ramp;
    for (int x = 0; x < 250; ++x)
        ramp.append(x);
    // Each pixel is compared with the one before it, not with the start of the line. The ramp
    // climbs 249 levels in all, but only 1 per step, which never exceeds 8.
    QTest::newRow("slow ramp") << ramp << QPointF(0, 1) << QPointF(249, 1) << 8 << false
                               << QPointF();
    QTest::newRow("slow ramp, tolerance 0") << ramp << QPointF(0, 1) << QPointF(249, 1) << 0
                                            << true << QPointF(1, 1);
    // The difference has to be greater than the tolerance: 108 - 100 = 8 does not count, while 9
    // in the next row does.
    QTest::newRow("step equal to the tolerance") << steps({{5, 100}, {5, 108}}) << QPointF(0, 1)
                                                 << QPointF(9, 1) << 8 << false << QPointF();
    QTest::newRow("step one above the tolerance") << steps({{5, 100}, {5, 109}}) << QPointF(0, 1)
                                                  << QPointF(9, 1) << 8 << true << QPointF(5, 1);
    // 250 to 255 is a change of 5 and passes unnoticed at the top of the range; the drop from 255
    // to 240 is 15 and stops at column 10.
    QTest::newRow("band clipped at 255") << steps({{5, 250}, {5, 255}, {5, 240}}) << QPointF(0, 1)
                                         << QPointF(14, 1) << 8 << true << QPointF(10, 1);
}

void TestColorStop::firstStop()
{
    QFETCH(Profile, profile);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(int, tolerance);
    QFETCH(bool, found);
    QFETCH(QPointF, stop);
    QImage image = columns(profile);

    // A position outside the image, so a result written despite a failed search cannot go
    // unnoticed.
    const QPointF untouched(-7, -7);
    QPointF result = untouched;
    QCOMPARE(ColorStopPoint(image, result, from, to, tolerance), found);
    QCOMPARE(result, found ? stop : untouched);
}

void TestColorStop::everyStop_data()
{
    QTest::addColumn<Profile>("profile");
    QTest::addColumn<int>("minGap");
    QTest::addColumn<Stops>("expected");

    // Borders lie at columns 10 and 13 here and at 10 and 20 in the next profile. A later stop is
    // kept when its distance is at least the gap, so 3 pixels pass with gap 3 and fail with gap 4.
    const Profile near = steps({{10, 100}, {3, 150}, {17, 100}});
    const Profile far = steps({{10, 100}, {10, 150}, {10, 100}});
    QTest::newRow("borders 3 apart, gap 5") << near << 5 << Stops{{10, 2}};
    QTest::newRow("borders 3 apart, gap 4") << near << 4 << Stops{{10, 2}};
    QTest::newRow("borders 3 apart, gap 3") << near << 3 << Stops{{10, 2}, {13, 2}};
    QTest::newRow("borders 3 apart, gap 0") << near << 0 << Stops{{10, 2}, {13, 2}};
    QTest::newRow("borders 10 apart, gap 5") << far << 5 << Stops{{10, 2}, {20, 2}};
    QTest::newRow("flat") << steps({{30, 100}}) << 0 << Stops{};

    Profile alternating;
    for (int x = 0; x < 10; ++x)
        alternating.append(x % 2 ? 255 : 0);
    Stops all;
    for (int x = 1; x < 10; ++x)
        all.append(QPointF(x, 2));
    QTest::newRow("every pixel, gap 0") << alternating << 0 << all;
    QTest::newRow("every pixel, gap 1") << alternating << 1 << all;
    // The gap counts from the last stop that was kept: after 1, column 2 is too near and dropped,
    // then 3 is 2 away from 1 and kept. Counting from the dropped border would leave only column
    // 1.
    QTest::newRow("every pixel, gap 2")
        << alternating << 2 << Stops{{1, 2}, {3, 2}, {5, 2}, {7, 2}, {9, 2}};
    QTest::newRow("first stop taken whatever the gap") << far << 1000 << Stops{{10, 2}};
}

void TestColorStop::everyStop()
{
    QFETCH(Profile, profile);
    QFETCH(int, minGap);
    QFETCH(Stops, expected);
    QImage image = columns(profile);

    // Stops are appended to what the list already holds.
    Stops stops{{-1, -1}};
    // The return value tells whether this call found a stop. The entry already in the list does
    // not make it true, as the flat row shows.
    QCOMPARE(ColorStopPoints(image, stops, QPointF(0, 2), QPointF(profile.size() - 1, 2), 8, minGap),
             !expected.isEmpty());
    const Stops wanted = Stops{{-1, -1}} + expected;
    QCOMPARE(stops, wanted);
}

void TestColorStop::edgeStop_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<bool>("found");

    // A vertical border at column 50; the anchor tool searches 16 px either side.
    QTest::newRow("black to white") << 0 << 255 << QPoint(10, 30) << QPoint(90, 30) << 8 << true;
    QTest::newRow("white to black") << 255 << 0 << QPoint(10, 30) << QPoint(90, 30) << 8 << true;
    QTest::newRow("walking leftwards") << 0 << 255 << QPoint(90, 30) << QPoint(10, 30) << 8 << true;
    QTest::newRow("released 5 px left") << 0 << 255 << QPoint(45 - 16, 30) << QPoint(45 + 16, 30)
                                        << 8 << true;
    QTest::newRow("released 5 px right") << 40 << 200 << QPoint(55 - 16, 30) << QPoint(55 + 16, 30)
                                         << 8 << true;
    // This line covers columns 14 to 46 and ends short of the border at 50; the next one stays in
    // column 30 throughout.
    QTest::newRow("released 20 px away, across") << 0 << 255 << QPoint(30 - 16, 30)
                                                 << QPoint(30 + 16, 30) << 8 << false;
    QTest::newRow("released 20 px away, along") << 0 << 255 << QPoint(30, 30 - 16)
                                                << QPoint(30, 30 + 16) << 8 << false;
    // The 5x5 Laplacian answers 16 per grey level of a step: 3 levels stay under 50, 4 pass.
    QTest::newRow("faint border") << 100 << 103 << QPoint(10, 30) << QPoint(90, 30) << 8 << false;
    QTest::newRow("weakest border") << 100 << 104 << QPoint(10, 30) << QPoint(90, 30) << 8 << true;
    // Mask values are bytes, so two of them differ by at most 255, which is never more than this
    // tolerance.
    QTest::newRow("tolerance 255") << 0 << 255 << QPoint(10, 30) << QPoint(90, 30) << 255 << false;
}

void TestColorStop::edgeStop()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, tolerance);
    QFETCH(bool, found);
    const int edge = 50;
    QImage image = border(100, 60, edge, left, right);

    // The edge mask made here with the same OpenCV calls, walked along the axis-parallel line.
    const cv::Mat bgra(image.height(), image.width(), CV_8UC4, image.bits(),
                       size_t(image.bytesPerLine()));
    cv::Mat grey, lap, mask;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    cv::medianBlur(grey, grey, 7);
    // With 8-bit output negative answers saturate to 0, so only the positive side of a border is
    // left for the threshold.
    cv::Laplacian(grey, lap, CV_8U, 5, 1.0, 0.0);
    // Inverted: strong answers become 0 and the rest 255. A step of 3 levels gives 48, which is
    // not above 50, and one of 4 gives 64.
    cv::threshold(lap, mask, 50, 255, cv::THRESH_BINARY_INV);
    fillSmallHoles(mask);

    // One pixel per step along the sign of each axis. The loop ends only when it meets `to + step`
    // exactly, so the line must be horizontal, vertical or exactly diagonal, and it must lie
    // inside the image because at() is given unclipped positions.
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    bool expectFound = false;
    QPoint expected;
    int previous = mask.at<uchar>(from.y(), from.x());
    for (QPoint p = from + step; p != to + step; p += step) {
        const int v = mask.at<uchar>(p.y(), p.x());
        if (qAbs(v - previous) > tolerance) {
            expectFound = true;
            expected = p;
            break;
        }
        previous = v;
    }
    QCOMPARE(expectFound, found);

    QPointF stop(-7, -7);
    QCOMPARE(ColorStopPointTR(image, stop, from, to, tolerance), found);
    if (!found) {
        QCOMPARE(stop, QPointF(-7, -7));
        return;
    }
    QCOMPARE(stop, QPointF(expected));
    // Snapped onto the border, not merely somewhere on the line.
    QVERIFY2(qAbs(stop.x() - edge) <= 3, qPrintable(QString::number(stop.x())));

    // With gap 0 the list version must begin with the same stop that the single search returned.
    Stops stops;
    QVERIFY(ColorStopPointsTR(image, stops, from, to, tolerance, 0));
    QCOMPARE(stops.first(), stop);
}

void TestColorStop::otherFormatsAreConverted_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("indexed8") << int(QImage::Format_Indexed8);
    QTest::newRow("grayscale8") << int(QImage::Format_Grayscale8);
    QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    QTest::newRow("rgb16") << int(QImage::Format_RGB16);
    QTest::newRow("argb32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("rgba8888") << int(QImage::Format_RGBA8888);
    QTest::newRow("argb32") << int(QImage::Format_ARGB32);
}

// The walk reads 4-byte pixels: narrower formats must be converted, never read past their rows.
void TestColorStop::otherFormatsAreConverted()
{
    QFETCH(int, format);
    // Black and white come through all the listed conversions unchanged, so the stops must agree
    // exactly. In a narrow format the rows are short: 37 pixels of RGB888 need 111 bytes where
    // RGB32 takes 148.
    QImage reference = border(37, 23, 18, 0, 255);
    QImage image = reference.convertToFormat(QImage::Format(format));

    QPointF expected, stop;
    QVERIFY(ColorStopPoint(reference, expected, QPointF(0, 11), QPointF(36, 11), 8));
    QVERIFY(ColorStopPoint(image, stop, QPointF(0, 11), QPointF(36, 11), 8));
    QCOMPARE(stop, expected);

    QVERIFY(ColorStopPointTR(reference, expected, QPointF(0, 11), QPointF(36, 11), 8));
    QVERIFY(ColorStopPointTR(image, stop, QPointF(0, 11), QPointF(36, 11), 8));
    QCOMPARE(stop, expected);
    // Any conversion has to happen on a copy: the caller's image keeps its format.
    QCOMPARE(image.format(), QImage::Format(format));
}

void TestColorStop::nullImage()
{
    // Without pixels all four searches return false and leave the outputs alone: the point keeps
    // (3, 3) and the list stays empty.
    QImage image;
    QPointF stop(3, 3);
    Stops stops;
    QVERIFY(!ColorStopPoint(image, stop, QPointF(0, 0), QPointF(10, 0), 8));
    QVERIFY(!ColorStopPointTR(image, stop, QPointF(0, 0), QPointF(10, 0), 8));
    QVERIFY(!ColorStopPoints(image, stops, QPointF(0, 0), QPointF(10, 0), 8, 0));
    QVERIFY(!ColorStopPointsTR(image, stops, QPointF(0, 0), QPointF(10, 0), 8, 0));
    QCOMPARE(stop, QPointF(3, 3));
    QVERIFY(stops.isEmpty());
}

QTEST_GUILESS_MAIN(TestColorStop)
#include "tst_colorstop.moc"
