/*
 * Checks BlobsFinder on small pictures of black rectangles on white, simple enough for areas and
 * outline lengths to be worked out by hand. Each test paints a picture, passes it through a Found
 * and compares the lists, the value map and the returned image. Some lists hold entries
 * beforehand, which shows that the call adds to them.
 */
#include "detections/blobsfinder.h"

#include <QTest>

namespace {

QImage whiteWith(const QList<QRect>& blacks, QSize size = QSize(60, 60))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QRect& r : blacks)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// One BlobsFinder call with the lists it fills kept for the checks.
struct Found
{
    QList<QPointF> objects, points;
    QList<QColor> colours;
    QMap<QString, double> values;
    QImage find(QImage& image) { return BlobsFinder(image, objects, points, colours, values, nullptr); }
};

} // namespace

class TestBlobsFinder : public QObject
{
    Q_OBJECT

private slots:
    void squareTracedInside();
    void smallRegionsPaintedNotReported();
    void overlappingRectangleReportsSquareTwice();
    void otherPixelSizeUnchanged();
};

void TestBlobsFinder::squareTracedInside()
{
    QImage image = whiteWith({QRect(20, 30, 10, 10)});
    const QImage before = image.copy();
    Found found;
    found.colours = {Qt::red};
    found.values = {{"KEEP", 5}};
    const QImage map = found.find(image);
    QCOMPARE(image, before);
    QCOMPARE(found.objects, QList<QPointF>({{0, 4}}));
    // The outline joins pixel centres one pixel inside the square, from 21 to 28 across and 31 to
    // 38 down. Each side is 7, so the area is 49 and the length 28.
    QCOMPARE(found.values.value("AREA0"), 49.0);
    QCOMPARE(found.values.value("ARCLEN0"), 28.0);
    QCOMPARE(found.values.value("KEEP"), 5.0);
    for (const QPointF& corner : {QPointF(21, 31), QPointF(28, 31), QPointF(28, 38), QPointF(21, 38)})
        QVERIFY(found.points.contains(corner));
    QCOMPARE(found.colours.size(), 2);
    QCOMPARE(map.format(), QImage::Format_RGB888);
    QCOMPARE(map.size(), image.size());
    const QRgb colour = found.colours[1].rgb();
    // The map shows the whole square, outer ring included, in the colour appended after the red
    // one.
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            QCOMPARE(map.pixel(x, y), QRect(20, 30, 10, 10).contains(x, y) ? colour : qRgb(0, 0, 0));
}

void TestBlobsFinder::smallRegionsPaintedNotReported()
{
    // Without an outer ring the 3 x 3 square keeps one pixel and the other two nothing, yet each
    // region still takes a colour.
    QImage image = whiteWith({QRect(5, 5, 3, 3), QRect(20, 5, 2, 8), QRect(40, 40, 1, 1)});
    Found found;
    found.find(image);
    QVERIFY(found.objects.isEmpty());
    QVERIFY(found.values.isEmpty());
    QCOMPARE(found.colours.size(), 3);
}

// The L comes first in scan order; its bounding rectangle holds the square well inside, so the
// square is traced whole with the L and again alone, where its own outer ring is cleared.
void TestBlobsFinder::overlappingRectangleReportsSquareTwice()
{
    QImage image = whiteWith({QRect(10, 10, 5, 40), QRect(10, 45, 40, 5), QRect(30, 20, 5, 5)});
    Found found;
    found.find(image);
    QCOMPARE(found.objects.size(), 3);
    QCOMPARE(found.colours.size(), 2);
    QList<double> areas;
    for (int n = 0; n < 3; ++n)
        areas << found.values.value(QStringLiteral("AREA%1").arg(n));
    // Traced whole, the 5 x 5 square has sides of 4 and area 16; alone, its inner 3 x 3 pixels
    // give 2 x 2 = 4.
    QCOMPARE(areas[2], 4.0);
    QVERIFY(areas[0] == 16.0 || areas[1] == 16.0);
}

void TestBlobsFinder::otherPixelSizeUnchanged()
{
    QImage image = whiteWith({QRect(20, 30, 10, 10)}).convertToFormat(QImage::Format_RGB16);
    Found found;
    found.objects = {{7, 7}};
    const QImage out = found.find(image);
    QCOMPARE(out, image);
    QCOMPARE(found.objects.size(), 1);
    QVERIFY(found.colours.isEmpty());
}

QTEST_MAIN(TestBlobsFinder)
#include "tst_blobsfinder.moc"
