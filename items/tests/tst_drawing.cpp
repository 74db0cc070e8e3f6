/*
 * Checks the painting helpers in geo by letting them draw on a PaintRecorder, which collects
 * lines, paths and texts in place of pixels. _moveTo() and _lineTo() share one current point for
 * the whole process, whichever painter is passed, so the order of the tests matters for the first
 * of them. The other helpers take their position as arguments, and the tests compare both what was
 * drawn and the pen or font left on the painter.
 */
#include "geometry/drawing.h"
#include "paintrecorder.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

class TestDrawing : public QObject
{
    Q_OBJECT

private slots:
    // First: the current point has not been set in this process yet.
    void lineToWithoutMoveToStartsAtOrigin();
    void currentPointIsSharedByPainters();
    void box_data();
    void box();
    void cross();
    void rotationCentreIsLowerRightQuarter();
    void autoSizedTextGrowsWithRectangle();
    void autoSizedTextNothingToFit_data();
    void autoSizedTextNothingToFit();
};

// Expects the line to start at (0, 0). Qt Test runs the slots in the order of their declaration,
// so a test that moves the current point has to be declared after this one.
void TestDrawing::lineToWithoutMoveToStartsAtOrigin()
{
    PaintRecorder device;
    QPainter p(&device);
    geo::_lineTo(&p, 30, 40);
    p.end();
    QCOMPARE(device.lines, (QList<QLineF>{QLineF(0, 0, 30, 40)}));
}

void TestDrawing::currentPointIsSharedByPainters()
{
    PaintRecorder first;
    PaintRecorder second;
    QPainter a(&first);
    QPainter b(&second);
    // Moved through one painter and used through the other: the first line on b starts at (5, 6).
    // Each _lineTo() then leaves the current point at its end, so the second line starts at (15,
    // 16).
    geo::_moveTo(&a, 5, 6);
    geo::_lineTo(&b, 15, 16);
    geo::_lineTo(&b, 25, 6);
    a.end();
    b.end();
    QVERIFY(first.lines.isEmpty());
    QCOMPARE(second.lines, (QList<QLineF>{QLineF(5, 6, 15, 16), QLineF(15, 16, 25, 6)}));
}

void TestDrawing::box_data()
{
    QTest::addColumn<double>("h");
    QTest::addColumn<QList<QLineF>>("lines");
    // h is half the side: around (10, 20) the box covers x 6 to 14 and y 16 to 24. It is drawn
    // from the top-left corner down, right, up and back.
    QTest::newRow("h 4") << 4.0
                         << QList<QLineF>{QLineF(6, 16, 6, 24), QLineF(6, 24, 14, 24), QLineF(14, 24, 14, 16),
                                          QLineF(14, 16, 6, 16)};
    // A box without size is not skipped but gives four lines of zero length at its centre.
    QTest::newRow("h 0: four points") << 0.0
                                      << QList<QLineF>{QLineF(10, 20, 10, 20), QLineF(10, 20, 10, 20),
                                                       QLineF(10, 20, 10, 20), QLineF(10, 20, 10, 20)};
}

void TestDrawing::box()
{
    QFETCH(double, h);
    QFETCH(QList<QLineF>, lines);
    PaintRecorder device;
    QPainter p(&device);
    const QPen pen(Qt::blue, 3);
    geo::drawBox(&p, QPointF(10, 20), h, pen);
    QCOMPARE(p.pen(), pen); // stays set
    p.end();
    QCOMPARE(device.lines, lines);
}

void TestDrawing::cross()
{
    PaintRecorder device;
    QPainter p(&device);
    const QPen pen(Qt::red, 1, Qt::DashLine);
    geo::drawCross(&p, QPointF(10, 20), 2.5, pen);
    QCOMPARE(p.pen(), pen);
    p.end();
    // Here too the size is half the extent: 10 - 2.5 = 7.5 and 10 + 2.5 = 12.5. The falling
    // diagonal comes first. The pen passed in stays set on the painter.
    QCOMPARE(device.lines, (QList<QLineF>{QLineF(7.5, 17.5, 12.5, 22.5), QLineF(7.5, 22.5, 12.5, 17.5)}));
}

void TestDrawing::rotationCentreIsLowerRightQuarter()
{
    PaintRecorder device;
    QPainter p(&device);
    QPoint c(50, 40);
    geo::paintRotationCenter(&p, c, 10.7, 16);
    p.end();
    QCOMPARE(device.paths.size(), 1);
    // Rectangle (39, 29, 21, 21); 270 to 360 degrees: from the bottom to the right.
    const QPainterPath& arc = device.paths.first();
    // The rectangle comes from cutting to whole numbers: 50 - 10.7 = 39.3 becomes 39, 40 - 10.7 =
    // 29.3 becomes 29, and 2 * 10.7 = 21.4 becomes 21. Its centre is therefore (49.5, 39.5), half
    // a unit off the given point, and the arc runs from (49.5, 50) to (60, 39.5).
    QCOMPARE(arc.pointAtPercent(0), QPointF(49.5, 50));
    QCOMPARE(arc.pointAtPercent(1), QPointF(60, 39.5));
    const QRectF box = arc.boundingRect();
    QVERIFY(box.left() >= 49.5 - 1e-9 && box.top() >= 39.5 - 1e-9);
}

// Draws the same text into two rectangles that differ in width alone and expects the wider one to
// get the larger font.
void TestDrawing::autoSizedTextGrowsWithRectangle()
{
    QString text = QStringLiteral("Sample 12 mm");
    auto sizeFor = [&](const QRectF& rect, QStringList* drawn) {
        PaintRecorder device;
        QPainter p(&device);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        geo::drawAutoSizedText(&p, nullptr, rect, text);
        // The painter's font was set in points, for which pixelSize() gives -1. A positive value
        // therefore shows that the helper has chosen a size of its own.
        const int size = p.font().pixelSize(); // the painter keeps the chosen font
        p.end();
        *drawn = device.textStrings();
        return size;
    };
    QStringList narrowText;
    QStringList wideText;
    const int narrow = sizeFor(QRectF(0, 0, 100, 60), &narrowText);
    const int wide = sizeFor(QRectF(0, 0, 200, 60), &wideText);
    QVERIFY2(narrow > 0 && wide > narrow, qPrintable(QStringLiteral("%1 %2").arg(narrow).arg(wide)));
    // The text may be drawn in several pieces, so the pieces are joined and blanks are ignored
    // before comparing.
    QCOMPARE(wideText.join(QString()).remove(QLatin1Char(' ')), QStringLiteral("Sample12mm"));
    QVERIFY(!narrowText.isEmpty());
    // What was chosen fits the rectangle.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(wide);
    QVERIFY(QFontMetrics(f).horizontalAdvance(text) <= 200);
}

void TestDrawing::autoSizedTextNothingToFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("empty text") << QString() << QRectF(0, 0, 100, 50);
    QTest::newRow("no width") << QStringLiteral("abc") << QRectF(0, 0, 0, 50);
    QTest::newRow("no height") << QStringLiteral("abc") << QRectF(0, 0, 100, 0);
    QTest::newRow("negative width") << QStringLiteral("abc") << QRectF(0, 0, -100, 50);
}

// With no text or no area there is no size to choose. The helper must then draw nothing and leave
// the painter's font as it was.
void TestDrawing::autoSizedTextNothingToFit()
{
    QFETCH(QString, text);
    QFETCH(QRectF, rect);
    PaintRecorder device;
    QPainter p(&device);
    const QFont before(QStringLiteral("DejaVu Sans"), 10);
    p.setFont(before);
    geo::drawAutoSizedText(&p, nullptr, rect, text);
    QCOMPARE(p.font(), before);
    p.end();
    QVERIFY(device.texts.isEmpty());
}

QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
