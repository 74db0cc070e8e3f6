/*
 * Tests the magnifying square VideoItem: how it is drawn and resized, how its factor is chosen,
 * stored and read back, and which underlay pixels it paints enlarged. The tool driver draws an
 * item into an UnderlayScene, the test changes its grips, factor or position, and shown() or a
 * PaintRecorder captures what paint() produces. The picture tests use underlays whose colours
 * encode the column or row, so a painted pixel tells where it was taken from. Items belong to the
 * test and are taken out of the scene at its end, because a QGraphicsScene deletes the items it
 * still holds.
 */
#include "framework/abstractbaseitem.h"
#include "elementtext.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "paintrecorder.h"
#include "tooldriver.h"
#include "underlayscene.h"
#include "annotations/videoitem.h"

#include <QAction>
#include <QDomDocument>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <array>
#include <cmath>
#include <memory>

namespace {

// Grey level x / 8 across, the same down every column.
QImage ramp(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // 2047 / 8 is 255, so the cap only acts on images wider than 2048 columns.
            const int g = std::min(255, x / 8);
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

VideoItem* drawn(UnderlayScene& scene, const QList<QPointF>& path)
{
    // Null when no VideoItem came out of the drawing; the callers take ownership of the result.
    return qobject_cast<VideoItem*>(tooldriver::draw(scene, QStringLiteral("VideoItem"), path));
}

// The window as it shows on screen: the item painted alone at zoom 1, its window at (0, 0).
QImage shown(VideoItem* item)
{
    const QRectF r = item->window();
    QImage out(r.size().toSize(), QImage::Format_RGB32);
    // The grey ramp holds no magenta, so pixels that the item leaves unpainted can be recognised.
    out.fill(Qt::magenta);
    QPainter painter(&out);
    // paint() works in item coordinates. Moving the window's corner to the origin makes image
    // pixel (0, 0) the window's first pixel, wherever the item stands in the scene.
    painter.translate(-r.topLeft());
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return out;
}

QString checkedEntry(VideoItem& item)
{
    QMenu menu;
    item.fillFactorMenu(&menu);
    QStringList checked;
    for (QAction* a : menu.actions())
        if (a->isChecked())
            checked << a->text();
    // Joining the names also exposes a wrong number of checks: none gives an empty text, two give
    // a list such as "f4,f6".
    return checked.join(QLatin1Char(','));
}

} // namespace

class TestVideoItem : public QObject
{
    Q_OBJECT

private slots:
    void dragMakesSquare();
    void cornerDragKeepsOppositeCorner_data();
    void cornerDragKeepsOppositeCorner();
    void clickWithoutDragLeavesNothing();
    void factorMenuAndDoubleClick();
    void factorReadBack_data();
    void factorReadBack();
    void roundTripAndLock();

    void rampShowsCentreTwiceEnlarged_data();
    void rampShowsCentreTwiceEnlarged();
    void everyFactorEnlarges_data();
    void everyFactorEnlarges();
    void halfOffImageStretchesOnImagePart();
    void noUnderlayDrawsFrameOnly();
};

void TestVideoItem::dragMakesSquare()
{
    UnderlayScene scene;
    std::unique_ptr<VideoItem> item(drawn(scene, {QPointF(100, 100), QPointF(160, 130)}));
    QVERIFY(item);
    QCOMPARE(item->getSubType(), quint32(ItemSubTypeAnnotation));
    // The drag spans 60 x 30, yet the side is 60: at creation the smaller height does not limit
    // the square, as it does when a corner is dragged later.
    QCOMPARE(item->window(), QRectF(100, 100, 60, 60));
    QCOMPARE(item->boundingRect(), QRectF(99, 99, 62, 62));
    QVERIFY(item->active());
    QList<QPointF> corners;
    for (HoverEventItem* h : item->handgripItems())
        corners << h->pos();
    // The grips come in the order top left, top right, bottom left, bottom right; the rows of the
    // corner test index them this way.
    QCOMPARE(corners, (QList<QPointF>{QPointF(100, 100), QPointF(160, 100), QPointF(100, 160), QPointF(160, 160)}));
    scene.removeItem(item.get());
}

void TestVideoItem::cornerDragKeepsOppositeCorner_data()
{
    QTest::addColumn<int>("grip"); // position in the handgrip list: ids 0, 2, 5, 7
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("square");
    // The window starts as 100..160 both ways. The pointer is 80 x 50 away from the fixed corner
    // (100, 100), and the shorter extent sets the side: 50.
    QTest::newRow("7 to 80 x 50") << 3 << QPointF(180, 150) << QRectF(100, 100, 50, 50);
    // Here (160, 160) stays fixed: the extents are 80 and 50, so the square starts at 160 - 50 =
    // 110.
    QTest::newRow("0 to 80 x 50") << 0 << QPointF(80, 110) << QRectF(110, 110, 50, 50);
    QTest::newRow("2 to 30 x 70") << 1 << QPointF(130, 90) << QRectF(100, 130, 30, 30);
    // The fixed corner is (160, 100). 160 - 114.3 = 45.7 is cut to a whole 45, so the left edge
    // lands on 115 and not under the pointer.
    QTest::newRow("5 to 45.7 x 90") << 2 << QPointF(114.3, 190) << QRectF(115, 100, 45, 45);
}

void TestVideoItem::cornerDragKeepsOppositeCorner()
{
    QFETCH(int, grip);
    QFETCH(QPointF, to);
    QFETCH(QRectF, square);
    UnderlayScene scene;
    std::unique_ptr<VideoItem> item(drawn(scene, {QPointF(100, 100), QPointF(160, 130)}));
    // Raising the signal by hand replaces a mouse drag of the grip.
    emit item->handgripItems().at(grip)->moved(to);
    QCOMPARE(item->window(), square);
    // Grip 3 is checked whichever grip was moved, which shows that the others follow the new
    // square.
    QCOMPARE(item->handgripItems().at(3)->pos(), square.bottomRight());
    scene.removeItem(item.get());
}

void TestVideoItem::clickWithoutDragLeavesNothing()
{
    UnderlayScene scene;
    // With a picture present, painting no pixmap can only come from the window having no extent.
    scene.underlay = ramp(200, 200);
    std::unique_ptr<AbstractBaseItem> made(tooldriver::create(scene, QStringLiteral("VideoItem")));
    auto* item = qobject_cast<VideoItem*>(made.get());
    tooldriver::press(item, QPointF(50, 50));
    PaintRecorder recorder;
    recorder.record(item);
    QCOMPARE(recorder.pixmaps, 0);
    QCOMPARE(tooldriver::release(item, QPointF(50, 50)), 3);
    QVERIFY(!item->endEdition());
    scene.removeItem(item);
}

void TestVideoItem::factorMenuAndDoubleClick()
{
    UnderlayScene scene;
    std::unique_ptr<VideoItem> item(drawn(scene, {QPointF(10, 10), QPointF(70, 70)}));
    QMenu menu;
    item->fillFactorMenu(&menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text() + QLatin1Char(':') + a->data().toString();
    QCOMPARE(texts, (QStringList{"f2:2", "f3:3", "f4:4", "f5:5", "f6:6", "f7:7", "f8:8"}));
    QCOMPARE(checkedEntry(*item), QStringLiteral("f4"));
    item->applyFactorChoice(6);
    QCOMPARE(checkedEntry(*item), QStringLiteral("f6"));
    // The event goes straight to the item, so no view is needed. (40, 40) lies inside the window
    // 10..70, and the double click brings the factor from 6 back to 4.
    QGraphicsSceneMouseEvent click(QEvent::GraphicsSceneMouseDoubleClick);
    click.setButton(Qt::LeftButton);
    click.setScenePos(QPointF(40, 40));
    scene.sendEvent(item.get(), &click);
    QCOMPARE(checkedEntry(*item), QStringLiteral("f4"));
    scene.removeItem(item.get());
}

void TestVideoItem::factorReadBack_data()
{
    QTest::addColumn<QString>("stored"); // null: attribute absent
    QTest::addColumn<int>("factor");
    // The factors 2 to 8 are kept. The rows around them, absent, out of range or not a number,
    // must all read as 4.
    QTest::newRow("absent") << QString() << 4;
    QTest::newRow("0") << QStringLiteral("0") << 4;
    QTest::newRow("1") << QStringLiteral("1") << 4;
    QTest::newRow("9") << QStringLiteral("9") << 4;
    QTest::newRow("x") << QStringLiteral("x") << 4;
    QTest::newRow("-3") << QStringLiteral("-3") << 4;
    QTest::newRow("2") << QStringLiteral("2") << 2;
    QTest::newRow("8") << QStringLiteral("8") << 8;
}

void TestVideoItem::factorReadBack()
{
    QFETCH(QString, stored);
    QFETCH(int, factor);
    VideoItem item;
    // The item's own output serves as template, so only the factor and the end point differ from
    // what it writes.
    QDomElement e = parse(elementText(&item));
    e.removeAttribute(QStringLiteral("magnifyingFactor"));
    if (!stored.isNull())
        e.setAttribute(QStringLiteral("magnifyingFactor"), stored);
    e.setAttribute(QStringLiteral("end"), QStringLiteral("101x101")); // factor 2 still shows one pixel
    VideoItem read;
    read.fromXml(e);
    QCOMPARE(read.magnifyingFactor(), factor);
    QVERIFY(read.active());
    // Paints without dividing by zero.
    UnderlayScene scene;
    scene.underlay = ramp(200, 200);
    read.setLinkScene(&scene);
    scene.addItem(&read);
    const QImage out = shown(&read);
    // Pixel 50 is the middle of a window 101 wide, the point that enlarging leaves in place, so
    // the same check holds for every factor.
    QCOMPARE(out.pixelColor(50, 50).red(), qGray(scene.underlay.pixel(50, 50)));
    // The item was declared before the scene and outlives it; the scene would delete it if it were
    // still inside.
    scene.removeItem(&read);
}

void TestVideoItem::roundTripAndLock()
{
    UnderlayScene scene;
    std::unique_ptr<VideoItem> item(drawn(scene, {QPointF(30.5, 20), QPointF(90, 100)}));
    // Position, factor and lock all get values of their own before writing, so a reader that drops
    // one of them cannot return the same text.
    item->setPos(7, -3);
    item->applyFactorChoice(7);
    item->setLockstate(true);
    const QByteArray written = elementText(item.get());
    VideoItem read;
    read.fromXml(parse(written));
    QCOMPARE(elementText(&read), written);
    QCOMPARE(read.window(), item->window());
    QCOMPARE(read.pos(), QPointF(7, -3));
    QCOMPARE(read.magnifyingFactor(), 7);
    QVERIFY(read.locked());
    // Reading must lock the handgrips too, not only the item.
    for (HoverEventItem* h : read.handgripItems())
        QVERIFY(h->lockstate());
    std::unique_ptr<AbstractBaseItem> copy(read.clone(4));
    QCOMPARE(qobject_cast<VideoItem*>(copy.get())->window(), read.window());
    scene.removeItem(item.get());
}

void TestVideoItem::rampShowsCentreTwiceEnlarged_data()
{
    QTest::addColumn<QPointF>("offset"); // the underlay's place in the scene
    QTest::addColumn<QPointF>("itemPos");
    QTest::newRow("underlay and item at the origin") << QPointF(0, 0) << QPointF(0, 0);
    // The left edge of the enlarged part is then 600 - 40 - 13 + 75 = 622 in underlay columns.
    QTest::newRow("underlay moved, item moved") << QPointF(13, 7) << QPointF(-40, 25);
}

void TestVideoItem::rampShowsCentreTwiceEnlarged()
{
    QFETCH(QPointF, offset);
    QFETCH(QPointF, itemPos);
    UnderlayScene scene;
    scene.underlay = ramp(2048, 500);
    scene.offset = offset;
    std::unique_ptr<VideoItem> item(drawn(scene, {QPointF(600, 50), QPointF(900, 350)}));
    item->setPos(itemPos);
    QCOMPARE(item->window().size(), QSizeF(300, 300));
    // With factor 4 a quarter of the side is left out at each edge: 300 - 2 * 75 = 150 source
    // pixels fill 300, a twofold enlargement.
    QCOMPARE(item->magnifyingFactor(), 4);
    const QImage out = shown(item.get());
    // The central 150 px: from the window's left in underlay pixels, plus 75.
    const double left = 600 + itemPos.x() - offset.x() + 75;
    int worst = 0;
    for (int c = 0; c < 300; ++c) {
        // c + 0.5 is the centre of the window pixel, dividing by 2 undoes the enlargement, and the
        // last 0.5 turns a centre back into a column number. Pixel 0 thus maps to left - 0.25.
        const double x = left + (c + 0.5) / 2.0 - 0.5;
        const int expected = int(std::lround(x)) / 8;
        for (int row : {0, 150, 299})
            worst = std::max(worst, std::abs(qGray(out.pixel(c, row)) - expected));
    }
    // One level stands for eight columns. Two levels leave room for smoothing and rounding, while
    // forgetting the 75 px border would be off by about nine.
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    scene.removeItem(item.get());
}

void TestVideoItem::everyFactorEnlarges_data()
{
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("sourceSide"); // the central part enlarged over the window
    // For factors 3 to 8 the border is side / factor, rounded down: 7 with 200 gives 28, and 200 -
    // 56 = 144. Factor 2 would leave next to nothing that way, so its rows expect about a quarter,
    // 50 of 200. A higher factor therefore shows more of the underlay and enlarges it less.
    const QList<std::array<int, 3>> cases{
        {2, 200, 50},  {2, 201, 51},  {3, 200, 68},  {3, 201, 67},  {4, 200, 100}, {4, 201, 101},
        {5, 200, 120}, {5, 201, 121}, {6, 200, 134}, {6, 201, 135}, {7, 200, 144}, {7, 201, 145},
        {8, 200, 150}, {8, 201, 151}, {2, 8, 2},     {3, 7, 3},
    };
    for (const auto& [factor, side, sourceSide] : cases)
        QTest::addRow("f%d, %d px", factor, side) << factor << side << sourceSide;
}

// Each pixel of the window shows the underlay pixel it enlarges, across and down: red is the
// underlay's column, green its row.
void TestVideoItem::everyFactorEnlarges()
{
    QFETCH(int, factor);
    QFETCH(int, side);
    QFETCH(int, sourceSide);
    UnderlayScene scene;
    // 256 columns and rows just fit into one colour byte each. The largest window, 201 px from
    // (20, 30), ends at 231 and stays on the image.
    QImage grid(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            grid.setPixel(x, y, qRgb(x, y, 0));
    scene.underlay = grid;
    // Different x and y make a mix-up of the two axes visible.
    const QPointF corner(20, 30);
    std::unique_ptr<VideoItem> item(drawn(scene, {corner, corner + QPointF(side, side)}));
    QVERIFY(item);
    QCOMPARE(item->window().size(), QSizeF(side, side));
    item->applyFactorChoice(factor);
    const QImage out = shown(item.get());

    const double border = (side - sourceSide) / 2.0;
    const double scale = double(sourceSide) / side;
    // With factor 4 and side 200 the border is 50 and the scale 0.5, so window pixel 0 across
    // shows 20 + 50 + 0.25 - 0.5 = 69.75.
    auto expected = [&](double start, int at) { return start + border + (at + 0.5) * scale - 0.5; };
    double worst = 0;
    for (int i = 0; i < side; ++i) {
        // The first, middle and last line are read. Swapping i and j lets one loop check the
        // columns and the rows.
        for (int j : {0, side / 2, side - 1}) {
            const QRgb across = out.pixel(i, j);
            const QRgb down = out.pixel(j, i);
            worst = std::max(worst, std::abs(qRed(across) - expected(corner.x(), i)));
            worst = std::max(worst, std::abs(qGreen(down) - expected(corner.y(), i)));
        }
    }
    // One colour step is one underlay pixel here, so the limit is 1.5 pixels, much tighter than
    // with the ramp.
    QVERIFY2(worst <= 1.5, qPrintable(QString::number(worst)));
    scene.removeItem(item.get());
}

void TestVideoItem::halfOffImageStretchesOnImagePart()
{
    UnderlayScene scene;
    scene.underlay = ramp(800, 400);
    // Source 675..825 across, of which 675..800 lies on the image.
    std::unique_ptr<VideoItem> item(drawn(scene, {QPointF(600, 50), QPointF(900, 350)}));
    const QImage out = shown(item.get());
    const double left = 675;
    const double width = 125;
    int worst = 0;
    for (int c = 0; c < 300; ++c) {
        // The 125 columns on the image spread over all 300, so the scale is 125 / 300 instead of 1
        // / 2. Pixel 299 maps to about 799.3, the last column of the image.
        const double x = left + (c + 0.5) * width / 300 - 0.5;
        const int expected = int(std::lround(x)) / 8;
        worst = std::max(worst, std::abs(qGray(out.pixel(c, 150)) - expected));
    }
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    // Nothing of the fill colour is left: the part covers the whole window.
    QVERIFY(out.pixelColor(299, 299) != QColor(Qt::magenta));
    scene.removeItem(item.get());
}

void TestVideoItem::noUnderlayDrawsFrameOnly()
{
    UnderlayScene scene; // null underlay
    std::unique_ptr<VideoItem> item(drawn(scene, {QPointF(10, 10), QPointF(110, 110)}));
    // Qt ignores setSelected() on an item without this flag, so it must be set first.
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    item->setSelected(true);
    PaintRecorder recorder;
    recorder.record(item.get());
    QCOMPARE(recorder.pixmaps, 0);
    QVERIFY(recorder.lines.size() + recorder.otherShapes > 0);

    // A window wholly off the image draws no picture either.
    scene.underlay = ramp(50, 50);
    // The window still overlaps the image here and one pixmap is painted, so the 0 after the move
    // comes from the new position. It also shows that the recorder counts each run afresh.
    recorder.record(item.get());
    QCOMPARE(recorder.pixmaps, 1);
    item->setPos(500, 500);
    recorder.record(item.get());
    QCOMPARE(recorder.pixmaps, 0);
    scene.removeItem(item.get());
}

// The menus are widgets and need the full application object that this macro creates.
QTEST_MAIN(TestVideoItem)
#include "tst_videoitem.moc"
