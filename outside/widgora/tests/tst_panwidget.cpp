/*
 * Tests a pan window that shows a scaled-down picture with a selected region on it and reports
 * drags of that region in picture pixels. The drag tests share one path: hand over the picture and
 * its box, select a region, send synthetic mouse events, then read the signalSelectionMoved
 * emissions. PanOver bundles that setup and moves() turns the spy's raw arguments into typed
 * values. Thumbnail size, painting and placement on the screen are read from the widget itself,
 * without the signal.
 */
#include "widgora/panwidget.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// A new QImage has undefined pixels, so it must be filled before use. RGB32 has no transparency,
// which lets the drawing test compare colours exactly.
QImage filled(const QSize& size, const QColor& colour = Qt::blue)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A pop-up pan window over a picture of `size` in a 220 x 160 box, with `region` selected, and
// the moves it reports from then on. The picture outlives the window that points at it.
struct PanOver
{
    PanOver(const QSize& size, const QRect& region, const QColor& colour = Qt::blue)
        : picture(filled(size, colour))
    {
        // The spy is a member and so already listens while these two calls run. The exact counts
        // in releaseFlagOnlyOnRelease therefore hold only as long as setting the picture and the
        // region emits nothing.
        pan.setImage(&picture, 220, 160);
        pan.setRegionSelection(region);
    }

    // Members are built in this order and destroyed in reverse. Declaring the picture after the
    // window would destroy it while the window still points at it.
    const QImage picture;
    PanWidget pan{nullptr, Qt::Popup};
    QSignalSpy spy{&pan, &PanWidget::signalSelectionMoved};
};

// One signal as the caller sees it.
struct Move
{
    QRect region;
    bool released;
};

QList<Move> moves(const QSignalSpy& spy)
{
    QList<Move> out;
    // An entry holds the arguments of one emission in the signal's order: the region first, then
    // the release flag.
    for (const QList<QVariant>& args : spy)
        out.append({args.at(0).toRect(), args.at(1).toBool()});
    return out;
}

// Sends a move with `held` buttons down although no press came first. The event's own button is
// NoButton, because a move is not caused by a button; the held ones go in the button state.
void sendMove(QWidget* w, const QPoint& pos, Qt::MouseButtons held)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(QPointF(pos)), Qt::NoButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// QtTest runs the private slots in this order. A slot ending in _data fills the table for the test
// of the same name, which then runs once per row with a widget of its own.
class TestPanWidget : public QObject
{
    Q_OBJECT

private slots:
    void thumbnailKeepsAspect_data();
    void thumbnailKeepsAspect();
    void dragReportsImagePixels_data();
    void dragReportsImagePixels();
    void manySmallStepsDoNotDrift();
    void releaseFlagOnlyOnRelease();
    void heldButtonDragsAfterMouseFocus();
    void noPictureIsSafe_data();
    void noPictureIsSafe();
    void receiverMayDeleteOnRelease();
    void drawsRegionOverThumbnail();
    void popupStaysOnScreen_data();
    void popupStaysOnScreen();
};

void TestPanWidget::thumbnailKeepsAspect_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("thumbnail");

    // Box 220 x 160 as the main view asks for.
    QTest::newRow("same aspect") << QSize(2200, 1600) << QSize(220, 160);
    // The width uses up the box first: 1080 * 220 / 1920 = 123.75, rounded to 124, which is below
    // the 160 allowed.
    QTest::newRow("16:9, width limits") << QSize(1920, 1080) << QSize(220, 124);
    QTest::newRow("portrait, height limits") << QSize(1000, 1600) << QSize(100, 160);
    QTest::newRow("small picture grows") << QSize(22, 16) << QSize(220, 160);
    // The scaled height is 10 * 220 / 100000 = 0.022 and would round to 0. A lower limit of one
    // pixel keeps the widget from becoming empty.
    QTest::newRow("thin strip keeps one row") << QSize(100000, 10) << QSize(220, 1);
}

void TestPanWidget::thumbnailKeepsAspect()
{
    QFETCH(QSize, image);
    QFETCH(QSize, thumbnail);

    PanWidget pan(nullptr, Qt::Popup);
    const QImage picture = filled(image);
    pan.setImage(&picture, 220, 160);
    QCOMPARE(pan.size(), thumbnail);
    QCOMPARE(pan.thumbnailRect(), QRect(QPoint(0, 0), thumbnail));
    QCOMPARE(pan.imageSize(), image);
}

void TestPanWidget::dragReportsImagePixels_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("expected");

    // 2200 x 1600 shows at exactly one tenth: one thumbnail pixel is ten picture pixels.
    // (QTest reads a point (0, 0) as "the centre", so no row uses it.)
    const QSize tenth(2200, 1600);
    const QRect mid(500, 400, 1000, 800);  // thumbnail (50,40) 100 x 80
    QTest::newRow("right and down") << tenth << mid << QPoint(100, 80) << QPoint(120, 90)
                                    << QRect(700, 500, 1000, 800);
    QTest::newRow("left and up") << tenth << mid << QPoint(100, 80) << QPoint(90, 60)
                                 << QRect(400, 200, 1000, 800);
    // The pointer goes 99 left and 79 up, or 990 and 790 picture pixels. 500 - 990 and 400 - 790
    // are both negative, so the region stops at (0, 0) with its size unchanged.
    QTest::newRow("clamped at left and top") << tenth << mid << QPoint(100, 80) << QPoint(1, 1)
                                             << QRect(0, 0, 1000, 800);
    QTest::newRow("clamped at right and bottom")
        << tenth << mid << QPoint(100, 80) << QPoint(219, 159) << QRect(1200, 800, 1000, 800);
    QTest::newRow("dragged beyond the widget")
        << tenth << mid << QPoint(100, 80) << QPoint(-300, 500) << QRect(0, 800, 1000, 800);
    // A region wider than the picture has no room: 2200 - 3000 is negative. Clamping to that limit
    // would push the region to a negative position, so it must stay at 0.
    QTest::newRow("region larger than picture stays put")
        << tenth << QRect(0, 0, 3000, 2000) << QPoint(100, 80) << QPoint(150, 100)
        << QRect(0, 0, 3000, 2000);
    // The press at (150, 100) is picture point (1500, 1000); less half the region, (500, 400),
    // that gives (1000, 600). The move goes to the same point, so the press alone shifts the
    // region.
    QTest::newRow("press beside region centres it")
        << tenth << QRect(0, 0, 1000, 800) << QPoint(150, 100) << QPoint(150, 100)
        << QRect(1000, 600, 1000, 800);
    QTest::newRow("press beside region near the corner, clamped")
        << tenth << QRect(0, 0, 1000, 800) << QPoint(215, 155) << QPoint(215, 155)
        << QRect(1200, 800, 1000, 800);
    // The press centres the region at (1000, 600) as in the row above, and the drag by (-10, -10)
    // then takes 100 picture pixels off each coordinate.
    QTest::newRow("press beside then drag")
        << tenth << QRect(0, 0, 1000, 800) << QPoint(150, 100) << QPoint(140, 90)
        << QRect(900, 500, 1000, 800);

    // 1920 x 1080 in 220 x 124: 1920/220 picture pixels across, 1080/124 down per thumbnail
    // pixel. 22 px across = 192; 25 px down = 217.74, rounded 218.
    QTest::newRow("16:9 thumbnail") << QSize(1920, 1080) << QRect(0, 0, 960, 540)
                                    << QPoint(50, 30) << QPoint(72, 55)
                                    << QRect(192, 218, 960, 540);
}

void TestPanWidget::dragReportsImagePixels()
{
    QFETCH(QSize, image);
    QFETCH(QRect, region);
    QFETCH(QPoint, press);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);

    PanOver f(image, region);
    QTest::mousePress(&f.pan, Qt::LeftButton, {}, press);
    QTest::mouseMove(&f.pan, to);
    QTest::mouseRelease(&f.pan, Qt::LeftButton, {}, to);

    const QList<Move> got = moves(f.spy);
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.last().region, expected);
    QVERIFY(got.last().released);
    for (const Move& m : got)
        QCOMPARE(m.region.size(), region.size());
    // The release happens where the last move ended, so the signal before it must already carry
    // the final region. When the region stays put, only the release signal is required.
    if (expected != region)
        QCOMPARE(got.at(got.size() - 2).region, expected);  // scrolled live, before release
    QCOMPARE(f.pan.regionSelection(), expected);
}

void TestPanWidget::manySmallStepsDoNotDrift()
{
    // Rounding each step on its own would walk away from where one long step lands.
    PanOver f(QSize(1920, 1080), QRect(0, 0, 400, 300));
    QTest::mousePress(&f.pan, Qt::LeftButton, {}, QPoint(20, 15));
    // One thumbnail pixel across is 1920 / 220 = 8.73 picture pixels. Rounded to 9 at each step,
    // 37 steps would give 333 instead of 323. The integer division lets y reach its full 11 only
    // at the last step.
    for (int i = 1; i <= 37; ++i)
        QTest::mouseMove(&f.pan, QPoint(20 + i, 15 + i * 11 / 37));
    QTest::mouseRelease(&f.pan, Qt::LeftButton, {}, QPoint(57, 26));

    // 37 px across: 37 * 1920 / 220 = 322.9 -> 323; 11 px down: 11 * 1080 / 124 = 95.8 -> 96.
    QCOMPARE(moves(f.spy).last().region, QRect(323, 96, 400, 300));
}

void TestPanWidget::releaseFlagOnlyOnRelease()
{
    PanOver f(QSize(2200, 1600), QRect(500, 400, 1000, 800));
    QTest::mousePress(&f.pan, Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseMove(&f.pan, QPoint(101, 80));
    QTest::mouseMove(&f.pan, QPoint(101, 80));  // no change, no signal
    QTest::mouseMove(&f.pan, QPoint(103, 82));
    // The press inside the region emits nothing. The two signals carry (510, 400) for one pixel
    // right, then (530, 420) for three right and two down, both measured from the press.
    QCOMPARE(f.spy.count(), 2);
    for (const Move& m : moves(f.spy))
        QVERIFY(!m.released);

    QTest::mouseRelease(&f.pan, Qt::LeftButton, {}, QPoint(103, 82));
    QCOMPARE(f.spy.count(), 3);
    QVERIFY(moves(f.spy).last().released);
    QCOMPARE(moves(f.spy).last().region, QRect(530, 420, 1000, 800));

    // A plain click inside the region ends with the region where it was.
    f.spy.clear();
    // The region now shows at (53, 42), so (60, 50) is still inside it. A press beside it would
    // have centred the region there instead.
    QTest::mouseClick(&f.pan, Qt::LeftButton, {}, QPoint(60, 50));
    QCOMPARE(f.spy.count(), 1);
    QCOMPARE(moves(f.spy).first().region, QRect(530, 420, 1000, 800));
    QVERIFY(moves(f.spy).first().released);
}

void TestPanWidget::heldButtonDragsAfterMouseFocus()
{
    // The button that opened the pop-up was pressed elsewhere; only moves and the release
    // arrive here.
    const QImage picture = filled(QSize(2200, 1600));
    for (const bool focus : {false, true}) {
        PanWidget pan(nullptr, Qt::Popup);
        pan.setImage(&picture, 220, 160);
        pan.setRegionSelection(QRect(500, 400, 1000, 800));
        if (focus)
            pan.setMouseFocus();
        QSignalSpy spy(&pan, &PanWidget::signalSelectionMoved);

        // With mouse focus set, this first move only marks the starting point, even though (30,
        // 30) lies beside the region. The second is 15 right and 10 up, so the region goes from
        // (500, 400) to (650, 300). Without focus both moves are ignored and only the release is
        // reported.
        sendMove(&pan, QPoint(30, 30), Qt::LeftButton);
        sendMove(&pan, QPoint(45, 20), Qt::LeftButton);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(45, 20),
                            pan.mapToGlobal(QPointF(45, 20)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&pan, &release);

        const QList<Move> got = moves(spy);
        QCOMPARE(got.last().released, true);
        QCOMPARE(got.last().region,
                 focus ? QRect(650, 300, 1000, 800) : QRect(500, 400, 1000, 800));
        QCOMPARE(got.size(), focus ? 2 : 1);
    }
}

void TestPanWidget::noPictureIsSafe_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("nullPointer");
    QTest::addColumn<QSize>("box");

    QTest::newRow("null pointer") << QImage() << true << QSize(220, 160);
    QTest::newRow("null image") << QImage() << false << QSize(220, 160);
    QTest::newRow("empty box") << filled(QSize(640, 480)) << false << QSize(0, 0);
    QTest::newRow("negative box") << filled(QSize(640, 480)) << false << QSize(-5, -1);
}

void TestPanWidget::noPictureIsSafe()
{
    QFETCH(QImage, image);
    QFETCH(bool, nullPointer);
    QFETCH(QSize, box);

    PanWidget pan(nullptr, Qt::Popup);
    pan.setImage(nullPointer ? nullptr : &image, box.width(), box.height());
    const QRect region(200, 150, 400, 300);
    pan.setRegionSelection(region);
    // Even a zero or negative box must leave the widget with a usable size, so that it can be
    // shown and clicked.
    QVERIFY(!pan.size().isEmpty());
    QSignalSpy spy(&pan, &PanWidget::signalSelectionMoved);

    // QTest takes (0, 0) as the centre of the widget, so this press does not land in the corner.
    QTest::mousePress(&pan, Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseMove(&pan, QPoint(1, 1));
    QTest::mouseRelease(&pan, Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(!pan.grab().isNull());

    // The caller still hears the release, so it can close the pop-up.
    QVERIFY(moves(spy).last().released);
    // Both null rows carry a null image and can expect an unchanged region. The empty-box rows
    // have a real picture, so the number of signals is left open for them.
    if (image.isNull()) {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(moves(spy).first().region, region);
    }
}

void TestPanWidget::receiverMayDeleteOnRelease()
{
    // QPointer turns null when the widget is destroyed, so the test can see the deletion without
    // touching freed memory.
    QPointer<PanWidget> pan = new PanWidget(nullptr, Qt::Popup);
    const QImage picture = filled(QSize(2200, 1600));
    pan->setImage(&picture, 220, 160);
    pan->setRegionSelection(QRect(500, 400, 1000, 800));
    QRect last;
    // The connection is direct, so the delete runs while the widget is still handling the release.
    // The widget must not use its own members after emitting that signal.
    connect(pan, &PanWidget::signalSelectionMoved, this, [&](const QRect& r, bool released) {
        last = r;
        if (released)
            delete pan.data();
    });
    pan->popup(QPoint(10, 10));

    QTest::mousePress(pan, Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseMove(pan, QPoint(110, 80));
    QTest::mouseRelease(pan, Qt::LeftButton, {}, QPoint(110, 80));
    QVERIFY(pan.isNull());
    QCOMPARE(last, QRect(600, 400, 1000, 800));
}

void TestPanWidget::drawsRegionOverThumbnail()
{
    // The region shows at (50, 40), 100 x 80.
    PanOver f(QSize(2200, 1600), QRect(500, 400, 1000, 800), QColor(0, 0, 255));
    const QImage shot = f.pan.grab().toImage();
    QCOMPARE(shot.size(), QSize(220, 160));
    // The region covers columns 50 to 149 and rows 40 to 119, so the samples at x = 50, x = 149
    // and y = 119 lie on its outermost pixels.
    const QColor inside = shot.pixelColor(100, 80);
    const QColor outside = shot.pixelColor(10, 10);
    const QColor border = shot.pixelColor(50, 80);
    QCOMPARE(inside, QColor(0, 0, 255));
    QVERIFY2(outside.blue() < 220 && outside.blue() > 0, "outside the region is shaded");
    QCOMPARE(outside.red(), 0);
    QVERIFY2(border.red() > 200 && border.green() > 200, "outline drawn on the region's edge");
    QCOMPARE(shot.pixelColor(149, 80), border);
    QCOMPARE(shot.pixelColor(100, 119), border);
}

void TestPanWidget::popupStaysOnScreen_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("unchanged");

    QTest::newRow("well inside") << QPoint(30, 40) << true;
    QTest::newRow("past the bottom-right corner") << QPoint(100000, 100000) << false;
    QTest::newRow("past the top-left corner") << QPoint(-500, -500) << false;
}

void TestPanWidget::popupStaysOnScreen()
{
    QFETCH(QPoint, at);
    QFETCH(bool, unchanged);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.width() > 220 && screen.height() > 160);
    QWidget owner;
    // Qt::Popup makes it a separate window in spite of the parent, so its position is in screen
    // coordinates. Declared after the owner, it is destroyed first and the owner never deletes it.
    PanWidget pan(&owner, Qt::Popup);
    const QImage picture = filled(QSize(2200, 1600));
    pan.setImage(&picture, 220, 160);
    pan.popup(at);

    QVERIFY(pan.isVisible());
    QVERIFY(pan.isWindow());
    QVERIFY(screen.contains(pan.frameGeometry()));
    if (unchanged)
        QCOMPARE(pan.pos(), at);
    else if (at.x() > 0)
        QCOMPARE(pan.frameGeometry().bottomRight(), screen.bottomRight());
    else
        QCOMPARE(pan.pos(), screen.topLeft());
}

// Creates the application object widgets need and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPanWidget)
#include "tst_panwidget.moc"
