/*
 * Checks the texts an item builds for its measures and the dotted line that ties its label to its
 * centroid. The text tests set values, a unit or a precision on a TestItem, then compare the
 * strings that come back from the formatting calls or from the label after commonUpdateText. The
 * line test puts an item in a scene, renders the scene into an image and counts red pixels. Slots
 * ending in _data fill the table that the slot of the same name then reads row by row.
 */
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "testitem.h"
#include "testscene.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// An item whose centroid stands where the test puts it.
class LeaderItem : public TestItem
{
public:
    // leaderLine relies on this point: it reads pixel (40, 40) and puts the label at (30, 30) to
    // cover it.
    QPointF centroid() const override { return QPointF(40, 40); }
};

// Compares the whole 32-bit value, alpha included, so a blended shade of the colour does not
// count. For an RGB32 image pixel() reports alpha 255, the same as qRgb().
int countPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

class TestMesureTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void pixelTexts();
    void decimalsApplyToEveryText();
    void updateText();
    void leaderLine_data();
    void leaderLine();
};

void TestMesureTexts::initTestCase()
{
    HoverEventItemSetup({8}, {Qt::black, Qt::darkGray, Qt::gray});
}

void TestMesureTexts::texts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("cell");

    QTest::newRow("centroid shows its name only") << 0 << 3.3 << 2 << "mm" << "centroid:" << "";
    QTest::newRow("distance rounded") << 1 << 12.3456 << 2 << "mm" << "dist1:12.35*mm" << "12.35*mm";
    QTest::newRow("second distance, 3 decimals") << 2 << 0.5 << 3 << "µm" << "dist2:0.500*µm" << "0.500*µm";
    // Index 3 is given "mm" like its neighbours, yet the text must end at the number, with no '*'
    // after it.
    QTest::newRow("angle has no unit") << 3 << 45.0 << 2 << "mm" << "ang1:45.00" << "45.00";
    QTest::newRow("negative angle") << 4 << -30.14 << 1 << "mm" << "ang2:-30.1" << "-30.1";
    QTest::newRow("area has no unit") << 5 << 1234.5678 << 2 << "mm" << "aera:1234.57" << "1234.57";
    QTest::newRow("perimeter, no decimals") << 6 << 10.2 << 0 << "cm" << "perim:10*cm" << "10*cm";
    QTest::newRow("first radius") << 7 << 7.5 << 2 << "in" << "rad1:7.50*in" << "7.50*in";
    QTest::newRow("second radius") << 8 << 0.0 << 2 << "ft" << "rad2:0.00*ft" << "0.00*ft";
    QTest::newRow("diameter in inches") << 9 << 2.0 << 2 << "in" << "diam:2.00*in" << "2.00*in";
    QTest::newRow("custom has no unit") << 10 << 3.14159 << 4 << "mm" << "cust:3.1416" << "3.1416";
    QTest::newRow("index 11 has no name") << 11 << 5.0 << 2 << "mm" << "" << "";
    QTest::newRow("negative index") << -1 << 0.0 << 2 << "mm" << "" << "";
    QTest::newRow("index past the arrays") << 12 << 0.0 << 2 << "mm" << "" << "";
}

void TestMesureTexts::texts()
{
    QFETCH(int, index);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(QString, label);
    QFETCH(QString, cell);

    TestItem item;
    item.setDecimals(decimals);
    item.setUnitName(unit);
    // Rows such as -1 have no value to set, so they exercise just the two text calls.
    if (index >= 0 && index < AbstractBaseItem::maxMesuresNum())
        item.setValue(index, value);

    QCOMPARE(item.formatTextMesure(index), label);
    QCOMPARE(item.mesure2QString(index), cell);
    // Consumers take the text before the first '*' as the number.
    if (!cell.isEmpty())
        QCOMPARE(cell.section(QLatin1Char('*'), 0, 0).toDouble(), QString::number(value, 'f', decimals).toDouble());
}

void TestMesureTexts::pixelTexts()
{
    // No precision is set here: the two decimals in the expected strings come from the item's
    // starting state.
    TestItem item;
    item.setUnitName(QStringLiteral("mm"));
    item.setValue(1, 1.25);
    item.setPixelValue(1, 250);
    item.setPixelValue(5, 62500.004);
    QCOMPARE(item.formatTextMesureP(1), QStringLiteral("dist1:250.00*mm"));
    QCOMPARE(item.formatTextMesureP(5), QStringLiteral("aera:62500.00"));
    QCOMPARE(item.formatTextMesureP(11), QString());
    // Both kinds of value sit at index 1, so this shows that storing 250 pixels left the 1.25
    // alone.
    QCOMPARE(item.formatTextMesure(1), QStringLiteral("dist1:1.25*mm"));
}

void TestMesureTexts::decimalsApplyToEveryText()
{
    TestItem item;
    item.setMesureIndex(7);
    item.setValue(7, 1.23456);
    item.setPixelValue(7, 9.87654);
    // The precision changes after the values went in, so they have to be kept unrounded: 1.23456
    // becomes 1.2346 and 9.87654 becomes 9.8765.
    item.setDecimals(4);
    item.commonUpdateText();
    QCOMPARE(item.labelItem()->toPlainText(), QStringLiteral("rad1:1.2346*mm"));
    QCOMPARE(item.mesure2QString(7), QStringLiteral("1.2346*mm"));
    QCOMPARE(item.formatTextMesureP(7), QStringLiteral("rad1:9.8765*mm"));
}

void TestMesureTexts::updateText()
{
    TestItem item;
    item.setMesureIndex(1);
    item.setValue(1, 12.3456);
    // A stale text on a hidden label tells the two cases apart: with text use off both must
    // survive the update, with it on both must change.
    item.labelItem()->setPlainText(QStringLiteral("old"));
    item.labelItem()->hide();

    item.setTextUsage(false);
    item.commonUpdateText();
    QCOMPARE(item.labelItem()->toPlainText(), QStringLiteral("old"));
    QVERIFY(!item.labelItem()->isVisible());

    item.setTextUsage(true);
    item.commonUpdateText();
    QCOMPARE(item.labelItem()->toPlainText(), QStringLiteral("dist1:12.35*mm"));
    QVERIFY(item.labelItem()->isVisible());
}

void TestMesureTexts::leaderLine_data()
{
    QTest::addColumn<double>("mainScale");
    QTest::addColumn<bool>("secondShown");
    QTest::addColumn<double>("secondScale");
    QTest::addColumn<bool>("textUse");
    QTest::addColumn<bool>("centroidHandgrip");
    QTest::addColumn<bool>("labelOverCentroid");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("main 1.0") << 1.0 << false << 1.0 << true << true << false << true;
    QTest::newRow("main 1.25, upper bound") << 1.25 << false << 1.0 << true << true << false << true;
    QTest::newRow("main 1.26") << 1.26 << false << 1.0 << true << true << false << false;
    QTest::newRow("main 0.9, lower bound") << 0.9 << false << 1.0 << true << true << false << true;
    QTest::newRow("main 0.89") << 0.89 << false << 1.0 << true << true << false << false;
    // The second view's scale counts only while that view is shown: 0.8 stops the line here, but
    // not in the row where the view is hidden.
    QTest::newRow("second view at 0.8") << 1.0 << true << 0.8 << true << true << false << false;
    QTest::newRow("second view at 1.25") << 1.0 << true << 1.25 << true << true << false << true;
    QTest::newRow("hidden second view at 0.8") << 1.0 << false << 0.8 << true << true << false << true;
    QTest::newRow("label off") << 1.0 << false << 1.0 << false << true << false << false;
    QTest::newRow("no centroid handgrip") << 1.0 << false << 1.0 << true << false << false << false;
    QTest::newRow("label over the centroid") << 1.0 << false << 1.0 << true << true << true << false;
}

void TestMesureTexts::leaderLine()
{
    QFETCH(double, mainScale);
    QFETCH(bool, secondShown);
    QFETCH(double, secondScale);
    QFETCH(bool, textUse);
    QFETCH(bool, centroidHandgrip);
    QFETCH(bool, labelOverCentroid);
    QFETCH(bool, drawn);

    TestScene scene;
    scene.setSceneRect(0, 0, 200, 200);
    scene.setMainViewScale(mainScale);
    scene.setSecondViewShown(secondShown);
    scene.setSecondViewScale(secondScale);

    // The scene takes ownership in addItem and deletes the item when it goes out of scope.
    auto* item = new LeaderItem;
    scene.addItem(item);
    item->setLinkScene(&scene);
    item->setPen(QPen(Qt::blue)); // the label takes the pen colour; only the line is red
    item->setMesureIndex(1);
    item->setValue(1, 12.5);
    item->commonUpdateText();
    if (centroidHandgrip)
        item->setupCentroidHandgrip();
    item->labelItem()->setPos(labelOverCentroid ? QPointF(30, 30) : QPointF(110, 120));
    item->setTextUsage(textUse);

    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Source and target rectangles are equal, so one scene unit is one pixel and scene point
        // (40, 40) lands on pixel (40, 40). The braces end the painter before the pixels are read.
        scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
    }

    const int red = countPixels(image, qRgb(255, 0, 0));
    if (!drawn) {
        QCOMPARE(red, 0);
        return;
    }
    // A dotted line from the centroid to the label's centre: about every third pixel of its run.
    const QRectF labelRect = item->mapRectFromScene(item->labelItem()->sceneBoundingRect());
    const QLineF line(item->centroid(), labelRect.center());
    // A thin line sets about one pixel per step along its longer axis, so a solid one would give
    // about run red pixels. With the label's centre at (140, 130), dx is 100 and dy is 90, so run
    // is 100 and the red count must lie between 20 and 80.
    const double run = std::max(std::abs(line.dx()), std::abs(line.dy()));
    QVERIFY2(red > run * 0.2 && red < run * 0.8, qPrintable(QStringLiteral("%1 red pixels over %2").arg(red).arg(run)));
    QCOMPARE(image.pixel(40, 40), qRgb(255, 0, 0)); // the line starts on the centroid
}

QTEST_MAIN(TestMesureTexts)
#include "tst_mesuretexts.moc"
