/*
 * Drives the two circle tools, CircleItem and CirclePItem, and checks the geometry, measures,
 * labels, signals and pixels that result. A circle comes either from simulated mouse steps through
 * tooldriver or ready-made from circleAt(), which fills a creation record and passes it to the
 * tool factory. The tests then read back radii, centre, outline and handgrips, or look at the
 * picture held by UnderlayScene. The common parameter table is shared by the whole process, and
 * init() empties it before each test and each data row so that a measure chosen in one cannot
 * reach the next.
 */
#include "tools/circleitem.h"
#include "tools/circlepitem.h"
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "tooldriver.h"
#include "underlayscene.h"

#include <QDomDocument>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <numbers>

// The tool overrides computeMesures(void*) without hiding the other overloads.
static_assert(requires(CircleItem& item, AbstractBaseItem* a) {
    item.computeMesures(a, a, a, nullptr);
    item.computeMesures(QList<AbstractBaseItem*>{a}, nullptr);
});
static_assert(requires(CirclePItem& item, AbstractBaseItem* a) {
    item.computeMesures(a, a, a, nullptr);
    item.computeMesures(QList<AbstractBaseItem*>{a}, nullptr);
});

namespace {

// Every pixel distinct, so a shifted copy cannot pass for the right one.
QImage pattern(int width, int height)
{
    // Red carries the column and green the row. Blue starts at 77 and steps by 16 for each further
    // 256 columns, so column 261 has red 5 like column 5 but blue 93 instead of 77. In the 200 x
    // 150 picture used below blue stays 77, so no source pixel is white and a blanked pixel cannot
    // pass for a kept one.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + 77));
    return image;
}

// Builds a finished circle without any mouse steps, by handing the factory a record that already
// holds centre and radius. Returns null when the factory's product is not a CircleShapeItem, so
// callers check the result before using it. The scene owns the circle once it is added; a test may
// still delete it early, because a QGraphicsItem takes itself out of its scene when destroyed.
CircleShapeItem* circleAt(UnderlayScene& scene, const QString& name, const QPointF& centre, double r)
{
    _AUTOPOINTPARAMS record;
    // A fresh record has size 0, so the size has to be set by hand here along with the fields.
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.point = centre;
    record.radius1 = r;
    AbstractBaseItem* item = XBaseItemToolCreate(name, nullptr, 1, &record);
    auto* circle = qobject_cast<CircleShapeItem*>(item);
    if (circle) {
        circle->setLinkScene(&scene);
        scene.addItem(circle);
    }
    return circle;
}

} // namespace

class TestCircleItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void drawing_data();
    void drawing();
    void calibratedValues();
    void cornerDragKeepsCentre_data();
    void cornerDragKeepsCentre();
    void cornerDragThroughView();
    void measureMenuCarriesOver();
    void readCircleHasSecondRadius();
    void extract_data();
    void extract();
};

void TestCircleItem::init()
{
    // With the table empty a new circle starts at measure index 5, which drawing() checks.
    // measureMenuCarriesOver() leaves 7 behind, so without this reset the result would depend on
    // the order of the tests.
    setCommonParams(CommonParamsMap());
}

void TestCircleItem::drawing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");

    // The drag runs by (30, 40), and sqrt(900 + 1600) = 50. CircleItem takes the press as centre
    // and the release as a point on the rim.
    QTest::newRow("centre and radius 50") << "CircleItem" << QPointF(100, 100) << QPointF(130, 140) << true
                                          << QPointF(100, 100) << 50.0;
    // CirclePItem takes press and release as the two ends of a diameter: the centre is the
    // midpoint (150, 100) and the radius is half of 100.
    QTest::newRow("diameter ends") << "CirclePItem" << QPointF(100, 100) << QPointF(200, 100) << true
                                   << QPointF(150, 100) << 50.0;
    // This row and the next sit on both sides of the smallest radius that is kept: 7.9 is
    // rejected, 8 is accepted.
    QTest::newRow("radius 7.9") << "CircleItem" << QPointF(100, 100) << QPointF(107.9, 100) << false
                                << QPointF(100, 100) << 7.9;
    QTest::newRow("radius 8") << "CircleItem" << QPointF(100, 100) << QPointF(108, 100) << true << QPointF(100, 100)
                              << 8.0;
    // The limit applies to the radius in this tool too, not to the drawn length: 25.8 - 10 = 15.8,
    // and half of it is 7.9, which is rejected.
    QTest::newRow("diameter 15.8") << "CirclePItem" << QPointF(10, 10) << QPointF(10, 25.8) << false
                                   << QPointF(10, 17.9) << 7.9;
    QTest::newRow("diameter 16") << "CirclePItem" << QPointF(10, 10) << QPointF(10, 26) << true << QPointF(10, 18)
                                 << 8.0;
    QTest::newRow("press without move") << "CircleItem" << QPointF(10, 10) << QPointF(10, 10) << false
                                        << QPointF(10, 10) << 0.0;
}

void TestCircleItem::drawing()
{
    QFETCH(QString, name);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, kept);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);

    UnderlayScene scene;
    auto* circle = qobject_cast<CircleShapeItem*>(tooldriver::create(scene, name));
    QVERIFY(circle);
    // Area, index 5, is the starting measure for both tools when nothing has been chosen before.
    QCOMPARE(circle->mesureIndex(), 5);
    tooldriver::press(circle, from);
    if (to != from)
        tooldriver::move(circle, to);
    // The release reports 1 for rejected circles as well. Whether the circle is kept is decided by
    // endEdition(), which therefore has to be asked afterwards.
    QCOMPARE(tooldriver::release(circle, to), 1);
    QCOMPARE(circle->endEdition(), kept);
    // The radius comes from a square root or a halved difference of values such as 107.9, hence a
    // tolerance. The second radius is expected to equal the first exactly.
    QVERIFY(qAbs(circle->radius1() - radius) < 1e-9);
    QCOMPARE(circle->radius2(), circle->radius1());
    if (radius > 0) {
        QVERIFY(qAbs(circle->centroid().x() - centre.x()) < 1e-9);
        QVERIFY(qAbs(circle->centroid().y() - centre.y()) < 1e-9);
        // mline() holds the corners of the bounding square, not the pressed and released points.
        // For centre (100, 100) and radius 50 they are (50, 50) and (150, 150).
        QCOMPARE(circle->mline().at(0), centre - QPointF(radius, radius));
        QCOMPARE(circle->mline().at(1), centre + QPointF(radius, radius));
        QCOMPARE(circle->handgripCentroid()->pos(), circle->centroid());
    }
    // The exact comparison is sound because the expected radius is a literal from the table. Both
    // rows with 50 give the same measures: area pi * 2500 = 7853.98, perimeter 100 * pi = 314.159,
    // and 100 for the diameter.
    if (radius == 50.0) {
        QVERIFY(qAbs(circle->accessmesureP(5) - 7853.98) < 0.005);
        QVERIFY(qAbs(circle->accessmesureP(6) - 314.159) < 0.0005);
        QCOMPARE(circle->accessmesureP(9), 100.0);
        QCOMPARE(circle->accessmesureP(2), 100.0);
        QCOMPARE(circle->accessmesureP(8), 50.0);
        QCOMPARE(circle->labelItem()->toPlainText(), QString("aera:7853.98"));
        // Handgrips at the four corners of the outline.
        QList<QPointF> corners;
        for (HoverEventItem* h : circle->handgripItems())
            corners << h->scenePos();
        const QRectF r = circle->outlineRect();
        // The order is top-left, top-right, bottom-left, bottom-right. The grip numbers 0 to 3 in
        // the corner drag tests rely on it.
        QCOMPARE(corners, QList<QPointF>({r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}));
    }
    delete circle;
}

// Checks that calibration scales lengths by the factor and areas by its square. The drag by (60,
// 80) gives r = 100 pixels; with factor 0.5 the radius reads 50, the diameter 100, and the area pi
// * 10000 * 0.25, about 7853.98.
void TestCircleItem::calibratedValues()
{
    UnderlayScene scene;
    tooldriver::Context context;
    context.factor = 0.5;
    auto* circle = qobject_cast<CircleShapeItem*>(
        tooldriver::draw(scene, "CircleItem", {{100, 100}, {160, 180}}, Qt::NoModifier, context));
    QVERIFY(circle);
    const double r = 100;
    QCOMPARE(circle->accessmesure(7), r * 0.5);
    QCOMPARE(circle->accessmesure(9), 2 * r * 0.5);
    QVERIFY(qAbs(circle->accessmesure(6) - 2 * std::numbers::pi * r * 0.5) < 1e-9);
    QVERIFY(qAbs(circle->accessmesure(5) - std::numbers::pi * r * r * 0.25) < 1e-9);
    // "Distance" shows the diameter.
    circle->applyMeasureChoice(9);
    QCOMPARE(circle->labelItem()->toPlainText(), QString("diam:100.00*mm"));
    delete circle;
}

void TestCircleItem::cornerDragKeepsCentre_data()
{
    // The rows start from a circle at (100, 100) with radius 50, whose box runs from (50, 50) to
    // (150, 150). The new side is the shorter distance between the dragged point and the opposite
    // corner of that box.
    QTest::addColumn<int>("grip");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("radius");

    // D = 110 x 130 from (50,50): the square's side is 110.
    QTest::newRow("bottom-right outwards") << 3 << QPointF(160, 180) << 55.0;
    // Measured from the opposite corner (150, 150) the box is 80 x 90, so the side is 80 and the
    // radius 40.
    QTest::newRow("top-left inwards") << 0 << QPointF(70, 60) << 40.0;
    // Measured from the bottom-left corner (50, 150) the box is 120 x 130, so the side is 120 and
    // the radius 60.
    QTest::newRow("top-right") << 1 << QPointF(170, 20) << 60.0;
    // Measured from the top-right corner (150, 50) the box is 109.5 x 140. The side is cut to the
    // whole number 109 before it is halved, giving 54.5 and not 54.75.
    QTest::newRow("bottom-left truncated") << 2 << QPointF(40.5, 190) << 54.5;
}

void TestCircleItem::cornerDragKeepsCentre()
{
    QFETCH(int, grip);
    QFETCH(QPointF, to);
    QFETCH(double, radius);

    UnderlayScene scene;
    CircleShapeItem* circle = circleAt(scene, "CircleItem", {100, 100}, 50);
    QVERIFY(circle);
    QSignalSpy changed(circle, &AbstractBaseItem::mesureChanged);
    HoverEventItem* h = circle->handgripItems().at(grip);
    // Emitting the handgrip's signal directly tests the circle's reaction alone, without a view or
    // event delivery. cornerDragThroughView() covers the way through the mouse.
    emit h->moved(to);
    // One move must announce exactly one change of the measures.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(circle->radius1(), radius);
    QCOMPARE(circle->centroid(), QPointF(100, 100));
    // The opposite corner is used to find the new side but does not stay fixed. With radius 55 the
    // box is (45, 45, 110, 110), grown equally on all sides of the old centre.
    QCOMPARE(circle->outlineRect(), QRectF(100 - radius, 100 - radius, 2 * radius, 2 * radius));
    delete circle;
}

// Repeats the "bottom-right outwards" drag with real mouse events, so that hit testing and the
// handgrip's own event handling take part.
void TestCircleItem::cornerDragThroughView()
{
    UnderlayScene scene;
    scene.setSceneRect(0, 0, 300, 300);
    CircleShapeItem* circle = circleAt(scene, "CirclePItem", {100, 100}, 50);
    QVERIFY(circle);
    circle->setFlag(QGraphicsItem::ItemIsSelectable, true);
    // The handgrip has to be visible before the press, since QGraphicsScene delivers no mouse
    // events to hidden items. Selecting the circle first is what the next check relies on.
    circle->setSelected(true);
    QVERIFY(circle->handgripItems().at(3)->isVisible());

    QGraphicsView view(&scene);
    // The view is larger than the 300 x 300 scene rectangle and has no scaling, so one scene unit
    // covers one pixel and the whole-number scene points used below map cleanly to viewport
    // pixels.
    view.setFixedSize(400, 400);
    view.setSceneRect(0, 0, 300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QWidget* viewport = view.viewport();
    // Sends one event straight to the viewport. sendEvent() returns after the event has been
    // handled, so the results can be compared without waiting. The last argument is the button
    // state after the event, which is why the release passes NoButton.
    const auto send = [viewport](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, view.mapFromScene(QPointF(150, 150)), Qt::LeftButton);
    send(QEvent::MouseMove, view.mapFromScene(QPointF(160, 180)), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, view.mapFromScene(QPointF(160, 180)), Qt::NoButton);

    QCOMPARE(circle->radius1(), 55.0);
    QCOMPARE(circle->centroid(), QPointF(100, 100));
    // The grip ends on the corner of the new square, 100 + 55 = 155, and not under the mouse at
    // (160, 180).
    QCOMPARE(circle->handgripItems().at(3)->scenePos(), QPointF(155, 155));
    delete circle;
}

// Choosing a measure on one circle must update its label, announce the end of the change once, and
// become the starting measure of circles created later, even those of the other circle tool.
void TestCircleItem::measureMenuCarriesOver()
{
    UnderlayScene scene;
    CircleShapeItem* circle = circleAt(scene, "CirclePItem", {100, 100}, 20);
    QVERIFY(circle);
    QMenu menu;
    circle->fillMeasureMenu(&menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text() + (a->isChecked() ? "*" : "");
    // The asterisk is added by the loop above for checked entries, so this compares order, wording
    // and the checked state together.
    QCOMPARE(texts, QStringList({"Area*", "Perimeter", "Radius", "Distance"}));

    QSignalSpy ended(circle, &AbstractBaseItem::mesureChangedEND);
    circle->applyMeasureChoice(7);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(circle->labelItem()->toPlainText(), QString("rad1:20.00*mm"));
    // Built without a record or a scene, so index 7 can only come from state shared between the
    // items.
    CircleItem next;
    QCOMPARE(next.mesureIndex(), 7);
    delete circle;
}

void TestCircleItem::readCircleHasSecondRadius()
{
    UnderlayScene scene;
    CircleShapeItem* circle = circleAt(scene, "CircleItem", {100, 100}, 50);
    QDomDocument doc;
    QDomElement e = doc.createElement("CircleItem");
    circle->toXml(e);
    CircleItem read;
    QVERIFY(read.fromXml(e));
    // Compared before computeMesures() runs, so the second radius has to come out of fromXml()
    // itself.
    QCOMPARE(read.radius2(), 50.0);
    // What the document reader does after adding the item.
    QVERIFY(read.computeMesures(nullptr));
    QCOMPARE(read.accessmesureP(2), 100.0);
    QCOMPARE(read.accessmesureP(8), 50.0);
    delete circle;
}

void TestCircleItem::extract_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("changes");

    // Two placements of the 200 x 150 picture are used: at the scene's origin, and at (137, 59),
    // where scene and picture coordinates differ.
    const QPointF origin(0, 0);
    const QPointF placed(137, 59);
    QTest::newRow("inside") << origin << QPointF(100, 75) << 20.0 << true;
    QTest::newRow("left border") << origin << QPointF(10, 75) << 20.0 << true;
    QTest::newRow("top border") << origin << QPointF(100, 6) << 20.0 << true;
    // The box starts at (-19.5, -17), outside the picture on both axes. int() cuts towards zero,
    // so extract() works with column -19.
    QTest::newRow("top-left corner") << origin << QPointF(5.5, 8) << 25.0 << true;
    // The box reaches 190 + 30 = 220 and 140 + 30 = 170, past the picture's 200 columns and 150
    // rows.
    QTest::newRow("right and bottom") << origin << QPointF(190, 140) << 30.0 << true;
    QTest::newRow("outside") << origin << QPointF(-100, -100) << 20.0 << false;
    // The underlay at (137, 59) shows over x 137..336, y 59..208.
    QTest::newRow("placed, inside") << placed << QPointF(237, 134) << 20.0 << true;
    // Lies on the picture exactly as the unplaced corner row does, yet the column differs:
    // int(117.5) - 137 = -20, against int(-19.5) = -19. The scene coordinate is cut before the
    // offset is subtracted, and the expected disc has to follow that order.
    QTest::newRow("placed, top-left corner") << placed << QPointF(142.5, 67) << 25.0 << true;
    // This centre is inside the picture in the unplaced case. Here the circle ends at x = 120,
    // left of the picture's first column at 137.
    QTest::newRow("placed, left of it") << placed << QPointF(100, 75) << 20.0 << false;
}

// Extraction keeps the pixels under the circle and paints the rest of the picture white, leaving
// its size unchanged. A circle that misses the picture must leave it as it was and send neither
// signal.
void TestCircleItem::extract()
{
    QFETCH(QPointF, offset);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QFETCH(bool, changes);

    UnderlayScene scene;
    const QImage original = pattern(200, 150);
    // QImage shares its pixels until one side writes, so the extraction works on its own copy and
    // the source picture stays available for comparison.
    scene.underlay = original;
    scene.offset = offset;
    CircleShapeItem* circle = circleAt(scene, "CircleItem", centre, radius);
    QVERIFY(circle);
    QSignalSpy transformed(circle, SIGNAL(transformIndex(void*,int,bool)));
    QSignalSpy imageChanged(circle, &AbstractBaseItem::imageChanged);

    circle->applyTransformChoice(CircleShapeItem::ExtractChoice);
    if (!changes) {
        QCOMPARE(scene.underlay, original);
        QCOMPARE(transformed.count(), 0);
        QCOMPARE(imageChanged.count(), 0);
        delete circle;
        return;
    }
    QCOMPARE(imageChanged.count(), 1);
    QCOMPARE(imageChanged.at(0).at(0).toString(), QString("CircleItem"));
    QCOMPARE(transformed.count(), 1);
    QCOMPARE(transformed.at(0).at(1).toInt(), 65536);
    QCOMPARE(transformed.at(0).at(2).toBool(), false);

    // The box's corner in the picture's whole pixels, and the disc inscribed in it.
    const int x = int(centre.x() - radius) - int(offset.x());
    const int y = int(centre.y() - radius) - int(offset.y());
    const int c = int(radius);
    const QImage& result = scene.underlay;
    QCOMPARE(result.size(), original.size());
    int kept = 0;
    for (int py = 0; py < result.height(); ++py)
        for (int px = 0; px < result.width(); ++px) {
            const int dx = px - (x + c);
            const int dy = py - (y + c);
            // Strictly less: a pixel exactly on the radius turns white. With c = 20 the pixel 12
            // across and 16 down has 144 + 256 = 400, which is not below 400.
            const bool inDisc = dx * dx + dy * dy < c * c;
            const QRgb expected = inDisc ? original.pixel(px, py) : qRgb(255, 255, 255);
            if (result.pixel(px, py) != expected)
                QFAIL(qPrintable(QString("pixel %1,%2").arg(px).arg(py)));
            kept += inDisc;
        }
    // Guards against an empty result: without it a fully white picture would pass whenever the
    // expected disc missed all the pixels.
    QVERIFY(kept > 0);
    delete circle;
}

QTEST_MAIN(TestCircleItem)
#include "tst_circleitem.moc"
