#include "blobsfinder.h"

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
    QList<QPointF> objects, points;
    QList<QColor> colours{Qt::red};
    QMap<QString, double> values{{"KEEP", 5}};
    const QImage map = BlobsFinder(image, objects, points, colours, values, nullptr);
    QCOMPARE(image, before);
    QCOMPARE(objects, QList<QPointF>({{0, 4}}));
    QCOMPARE(values.value("AREA0"), 49.0);
    QCOMPARE(values.value("ARCLEN0"), 28.0);
    QCOMPARE(values.value("KEEP"), 5.0);
    for (const QPointF& corner : {QPointF(21, 31), QPointF(28, 31), QPointF(28, 38), QPointF(21, 38)})
        QVERIFY(points.contains(corner));
    QCOMPARE(colours.size(), 2);
    QCOMPARE(map.format(), QImage::Format_RGB888);
    QCOMPARE(map.size(), image.size());
    const QRgb colour = colours[1].rgb();
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            QCOMPARE(map.pixel(x, y), QRect(20, 30, 10, 10).contains(x, y) ? colour : qRgb(0, 0, 0));
}

void TestBlobsFinder::smallRegionsPaintedNotReported()
{
    QImage image = whiteWith({QRect(5, 5, 3, 3), QRect(20, 5, 2, 8), QRect(40, 40, 1, 1)});
    QList<QPointF> objects, points;
    QList<QColor> colours;
    QMap<QString, double> values;
    BlobsFinder(image, objects, points, colours, values, nullptr);
    QVERIFY(objects.isEmpty());
    QVERIFY(values.isEmpty());
    QCOMPARE(colours.size(), 3);
}

// The L comes first in scan order; its bounding rectangle holds the square well inside, so the
// square is traced whole with the L and again alone, where its own outer ring is cleared.
void TestBlobsFinder::overlappingRectangleReportsSquareTwice()
{
    QImage image = whiteWith({QRect(10, 10, 5, 40), QRect(10, 45, 40, 5), QRect(30, 20, 5, 5)});
    QList<QPointF> objects, points;
    QList<QColor> colours;
    QMap<QString, double> values;
    BlobsFinder(image, objects, points, colours, values, nullptr);
    QCOMPARE(objects.size(), 3);
    QCOMPARE(colours.size(), 2);
    QList<double> areas;
    for (int n = 0; n < 3; ++n)
        areas << values.value(QStringLiteral("AREA%1").arg(n));
    QCOMPARE(areas[2], 4.0);
    QVERIFY(areas[0] == 16.0 || areas[1] == 16.0);
}

void TestBlobsFinder::otherPixelSizeUnchanged()
{
    QImage image = whiteWith({QRect(20, 30, 10, 10)}).convertToFormat(QImage::Format_RGB16);
    QList<QPointF> objects{{7, 7}}, points;
    QList<QColor> colours;
    QMap<QString, double> values;
    const QImage out = BlobsFinder(image, objects, points, colours, values, nullptr);
    QCOMPARE(out, image);
    QCOMPARE(objects.size(), 1);
    QVERIFY(colours.isEmpty());
}

QTEST_MAIN(TestBlobsFinder)
#include "tst_blobsfinder.moc"
