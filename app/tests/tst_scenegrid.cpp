/*
 * Qt Test cases that drive a scene through a fake host and check its reference grid, cross hair,
 * item stacking, nudging by keys or move codes, and alignment. Each test builds its own host and
 * scene, so the state they share is the calibration object that init() publishes through
 * globalCalibration and cleanup() withdraws. A slot ending in _data fills a table, and the test of
 * the same name runs once per row, fetching the columns by name. Results are read back from the
 * graphics items, while host.modified tells whether an operation marked the document as changed.
 */
#include "boxitem.h"
#include "calibration.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "results/itemregistry.h"
#include "scene/mesurescene.h"
#include "fakescenehost.h"
#include "framework/simpletextitem.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A second item type, to show that alignment picks items by type.
class OtherItem : public BoxItem
{
public:
    explicit OtherItem(const QRectF& box)
        : BoxItem(box, Qt::gray)
    {
        // Assigned in the body, after the BoxItem constructor has run, so it replaces whatever
        // type the base class stored. setAlignment() is given such a type string to choose the
        // items it moves.
        m_type = QStringLiteral("OtherItem");
    }
};

// Positions of the grid's lines: x of the vertical ones, y of the horizontal ones, both sorted.
struct GridLines
{
    QList<double> xs;
    QList<double> ys;
    // Counts every child of the grid group, including zero-length lines that go into neither list,
    // so it can exceed xs.size() + ys.size().
    int total = 0;
    int count() const { return total; }
};

// Reads the grid back from the children of the scene's grid group. Without a group the result is
// empty with a total of 0, so a caller that needs a grid has to check the count or the group
// itself.
GridLines gridLines(const MesureScene& scene)
{
    GridLines lines;
    if (!scene.gridGroup())
        return lines;
    for (QGraphicsItem* child : scene.gridGroup()->childItems()) {
        // The cast is unchecked and relies on the grid group holding nothing but line items. The
        // coordinates are the line's own, with no item or group position added.
        const QLineF l = static_cast<QGraphicsLineItem*>(child)->line();
        // Counted before the line is classified, so that lines without a direction still weigh in
        // the checks on the number of lines.
        ++lines.total;
        // A line starting on the far edge has no length and no direction.
        if (l.x1() == l.x2() && l.y1() != l.y2())
            lines.xs << l.x1();
        else if (l.y1() == l.y2() && l.x1() != l.x2())
            lines.ys << l.y1();
    }
    // Sorting makes the result independent of the order in which the lines were created, and lets
    // callers use first(), last() and the gap between neighbours.
    std::sort(lines.xs.begin(), lines.xs.end());
    std::sort(lines.ys.begin(), lines.ys.end());
    return lines;
}

// Stacking order of the items layer, bottom first, one letter per item.
QString order(const MesureScene& scene, const QList<BoxItem*>& items)
{
    // childItems() returns children in stacking order, and each is named by its index in the list
    // given: index 0 is A, index 2 is C. A child missing from that list has index -1 and shows up
    // as '@', which makes a comparison with the expected letters fail.
    QString s;
    for (QGraphicsItem* child : scene.itemsLayer()->childItems())
        s += QChar(char16_t(u'A' + items.indexOf(static_cast<BoxItem*>(child))));
    return s;
}

} // namespace

class TestSceneGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and around every row of a
    // data-driven one, so a factor set by one row cannot reach the next.
    void init();
    void cleanup();

    void spacingFollowsCalibration_data();
    void spacingFollowsCalibration();
    void gridTogglesAndRebuilds();
    void gridStepsRefusedAndLinesBounded_data();
    void gridStepsRefusedAndLinesBounded();
    void placeGridMovesWithinScene_data();
    void placeGridMovesWithinScene();
    void crossHairTakesHostColour();

    void stackingOrders_data();
    void stackingOrders();
    void stackingIgnoresItemsOffTheLayer();
    void moveSelectedLayers_data();
    void moveSelectedLayers();
    void arrowKeysNudgeItemsOrGrid_data();
    void arrowKeysNudgeItemsOrGrid();

    void alignmentByType_data();
    void alignmentByType();
    void alignmentNeedsTwoItems();
    void textsUnderTheirItems();
    void labelsBackOnTheirItems();

private:
    // Owned by this class, from init() to cleanup(). globalCalibration points to the same object,
    // which lets a test change the factor here and have the scene see it.
    Calibration* m_calibration = nullptr;
};

void TestSceneGrid::init()
{
    m_calibration = new Calibration(Calibration::DesktopMetrics{});
    // With a factor of 1 a grid step of 10 stays 10 scene units, so tests that do not deal with
    // calibration can count lines directly from the step.
    m_calibration->pixelsPerCalibrationUnit = 1.0;
    globalCalibration = m_calibration;
}

void TestSceneGrid::cleanup()
{
    // The global pointer is cleared before the delete, so it does not point to a destroyed object
    // at any moment.
    globalCalibration = nullptr;
    delete m_calibration;
    m_calibration = nullptr;
}

// The rows expect the step to be cut to a whole number first and then, for a factor below 1,
// divided by the factor. If the result reaches the scene's width or height on either axis, both
// axes fall back to the uncalibrated step and the status becomes "Grid --".
void TestSceneGrid::spacingFollowsCalibration_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("stepX");
    QTest::addColumn<double>("stepY");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("spacingX");
    QTest::addColumn<double>("spacingY");

    // Scene 640 by 480 throughout.
    QTest::newRow("factor 1") << 1.0 << 10.0 << 10.0 << "Grid ++" << 10.0 << 10.0;
    // Dividing would give a spacing of 5. From a factor of 1 upwards the step is expected to stay
    // as it is, under the status "Grid ++".
    QTest::newRow("factor 2") << 2.0 << 10.0 << 10.0 << "Grid ++" << 10.0 << 10.0;
    QTest::newRow("factor 0.5") << 0.5 << 10.0 << 10.0 << "Grid" << 20.0 << 20.0;
    QTest::newRow("uneven steps") << 0.5 << 10.0 << 30.0 << "Grid" << 20.0 << 60.0;
    // The order of truncation matters: 10.9 becomes 10 and then 10 / 0.5 = 20, whereas dividing
    // first would give 21.8.
    QTest::newRow("steps truncated") << 0.5 << 10.9 << 30.2 << "Grid" << 20.0 << 60.0;
    // 10 / 0.01 = 1000 exceeds the width of 640, hence the fallback to 10.
    QTest::newRow("calibrated step over the width") << 0.01 << 10.0 << 10.0 << "Grid --" << 10.0 << 10.0;
    // The limit is inclusive and takes precedence over the status for a factor of 1: a step of
    // exactly 640 already counts as too wide.
    QTest::newRow("step equal to the width") << 1.0 << 640.0 << 10.0 << "Grid --" << 640.0 << 10.0;
    // One axis is enough to reject the calibrated spacing: x would be 10 / 0.25 = 40, which fits,
    // but y would be 120 / 0.25 = 480, the full height, so x goes back to 10 as well.
    QTest::newRow("calibrated step equal to the height") << 0.25 << 10.0 << 120.0 << "Grid --" << 10.0 << 120.0;
}

void TestSceneGrid::spacingFollowsCalibration()
{
    QFETCH(double, factor);
    QFETCH(double, stepX);
    QFETCH(double, stepY);
    QFETCH(QString, status);
    QFETCH(double, spacingX);
    QFETCH(double, spacingY);

    FakeSceneHost host;
    WatchedScene scene(host);
    scene.setSceneRect(0, 0, 640, 480);
    // The factor has to be set before SetGridCommand() below, which is the call that builds the
    // grid.
    m_calibration->pixelsPerCalibrationUnit = factor;
    scene.SetGridUpdateSize(stepX, stepY, 99);
    // Changing the step while there is no grid must not create one; the command that follows does,
    // even with false as its argument.
    QCOMPARE(scene.gridGroup(), nullptr);
    scene.SetGridCommand(false);

    QVERIFY(scene.gridGroup());
    QVERIFY(scene.gridGroup()->isVisible());
    QCOMPARE(scene.gridGroup()->parentItem(), nullptr);
    QCOMPARE(host.statusTexts.last(), status);

    const GridLines lines = gridLines(scene);
    // The expected lines start at 0 and stop short of the far edge. A spacing of 20 gives 32
    // vertical lines, from 0 to 620, and 24 horizontal ones, from 0 to 460.
    QList<double> xs;
    for (double x = 0; x < 640; x += spacingX)
        xs << x;
    QList<double> ys;
    for (double y = 0; y < 480; y += spacingY)
        ys << y;
    QCOMPARE(lines.xs, xs);
    QCOMPARE(lines.ys, ys);

    for (QGraphicsItem* child : scene.gridGroup()->childItems()) {
        auto* line = static_cast<QGraphicsLineItem*>(child);
        QCOMPARE(line->zValue(), -1000.0);
        QCOMPARE(line->pen().color(), host.grid);
        // A cosmetic pen keeps its width on screen whatever the zoom of the view, so the grid does
        // not thicken when the user zooms in.
        QVERIFY(line->pen().isCosmetic());
        const QLineF l = line->line();
        // Vertical lines reach the bottom, horizontal ones the right edge.
        QVERIFY(l.x1() == l.x2() ? l.y2() == 480 : l.x2() == 640);
    }
    // The grid is a display aid: showing it must not mark the document as changed.
    QVERIFY(!host.modified);
}

// Follows one grid through its states. The first command builds it, a second one with true hides
// it, and false shows it again; all this keeps the same group object, and a change of step is what
// discards the lines.
void TestSceneGrid::gridTogglesAndRebuilds()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    scene.setSceneRect(0, 0, 100, 50);

    scene.SetGridCommand(true);
    QGraphicsItemGroup* first = scene.gridGroup();
    QVERIFY(first && first->isVisible());
    scene.SetGridCommand(true);
    QCOMPARE(scene.gridGroup(), first);
    QVERIFY(!first->isVisible());
    scene.SetGridCommand(false);
    QCOMPARE(scene.gridGroup(), first);
    QVERIFY(first->isVisible());
    // Steps of 10 in a scene of 100 by 50 give 10 vertical and 5 horizontal lines.
    QCOMPARE(gridLines(scene).count(), 10 + 5);

    // A shown grid is rebuilt at once with the new steps.
    scene.SetGridUpdateSize(20, 25, 0);
    // From here on the group is fetched from the scene each time, because a rebuild may replace
    // the object that the pointer taken earlier refers to.
    QCOMPARE(scene.gridStep(), QSize(20, 25));
    QVERIFY(scene.gridGroup());
    QVERIFY(scene.gridGroup()->isVisible());
    // 100 / 20 = 5 vertical lines and 50 / 25 = 2 horizontal ones.
    QCOMPARE(gridLines(scene).count(), 5 + 2);

    // A hidden one is dropped and built anew, shown, by the next command.
    scene.SetGridCommand(true);
    QVERIFY(!scene.gridGroup()->isVisible());
    scene.SetGridUpdateSize(50, 50, 0);
    // No group at all, as opposed to a hidden one: this is why the next command builds a grid
    // rather than toggling the old one.
    QCOMPARE(scene.gridGroup(), nullptr);
    scene.SetGridCommand(true);
    QVERIFY(scene.gridGroup()->isVisible());
    QCOMPARE(gridLines(scene).count(), 2 + 1);

    QVERIFY(!host.modified);
}

// A step that is below 1 or not a number on either axis is refused for both, leaving the step of
// 10 by 10. Steps too large for an int are capped at its maximum, and very dense grids are thinned
// out so that the number of lines stays bounded.
void TestSceneGrid::gridStepsRefusedAndLinesBounded_data()
{
    QTest::addColumn<QSizeF>("sceneSize");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("stepX");
    QTest::addColumn<double>("stepY");
    QTest::addColumn<QSize>("step");
    QTest::addColumn<int>("lines"); // -1: bounded, not a fixed count

    const QSizeF vga(640, 480);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int largest = std::numeric_limits<int>::max();
    // With the step still at 10, the 640 by 480 scene has 640 / 10 = 64 vertical and 480 / 10 = 48
    // horizontal lines.
    QTest::newRow("zero step") << vga << 1.0 << 0.0 << 0.0 << QSize(10, 10) << 64 + 48;
    QTest::newRow("negative step") << vga << 1.0 << -5.0 << 10.0 << QSize(10, 10) << 64 + 48;
    // The x step of 16 would be valid by itself, yet it is dropped together with the negative y
    // step.
    QTest::newRow("negative y step") << vga << 1.0 << 16.0 << -1.0 << QSize(10, 10) << 64 + 48;
    QTest::newRow("below one") << vga << 1.0 << 0.5 << 0.99 << QSize(10, 10) << 64 + 48;
    QTest::newRow("not a number") << vga << 1.0 << nan << nan << QSize(10, 10) << 64 + 48;
    // 1120 lines stay under the limit of 10000 tested below, so this grid is expected in full.
    QTest::newRow("step one") << vga << 1.0 << 1.0 << 1.0 << QSize(1, 1) << 640 + 480;
    // With such a step one line per axis remains, the one at 0, which makes 2 in all.
    QTest::newRow("huge step") << vga << 1.0 << 1e12 << 1e12 << QSize(largest, largest) << 2;
    QTest::newRow("infinite step") << vga << 1.0 << inf << inf << QSize(largest, largest) << 2;
    // Drawn in full this would take two million lines. The step is still reported as 1 by 1, so
    // the thinning affects the lines and not the stored step.
    QTest::newRow("huge scene, step one") << QSizeF(1e6, 1e6) << 1.0 << 1.0 << 1.0 << QSize(1, 1) << -1;
    // A factor of 0.5 doubles the spacing to 2, which would still give 200000 + 150000 lines.
    QTest::newRow("huge scene, calibrated step") << QSizeF(4e5, 3e5) << 0.5 << 1.0 << 1.0 << QSize(1, 1) << -1;
    // A factor of zero or below cannot be used as a divisor here; the grid is expected at the
    // plain step of 10.
    QTest::newRow("zero factor") << vga << 0.0 << 10.0 << 10.0 << QSize(10, 10) << 64 + 48;
    QTest::newRow("negative factor") << vga << -1.0 << 10.0 << 10.0 << QSize(10, 10) << 64 + 48;
    QTest::newRow("factor not a number") << vga << nan << 10.0 << 10.0 << QSize(10, 10) << -1;
}

void TestSceneGrid::gridStepsRefusedAndLinesBounded()
{
    QFETCH(QSizeF, sceneSize);
    QFETCH(double, factor);
    QFETCH(double, stepX);
    QFETCH(double, stepY);
    QFETCH(QSize, step);
    QFETCH(int, lines);

    FakeSceneHost host;
    WatchedScene scene(host);
    scene.setSceneRect(QRectF(QPointF(0, 0), sceneSize));
    m_calibration->pixelsPerCalibrationUnit = factor;
    scene.SetGridUpdateSize(stepX, stepY, 0);
    QCOMPARE(scene.gridStep(), step);
    scene.SetGridCommand(true);

    const GridLines grid = gridLines(scene);
    // Rows with -1 skip the exact count and rely on the two bounds that follow, which hold for
    // every row.
    if (lines >= 0)
        QCOMPARE(grid.count(), lines);
    QVERIFY(grid.count() >= 1);
    QVERIFY(grid.count() <= 10000);
    // However coarse, a bounded grid still spans the scene.
    if (grid.xs.size() > 1) {
        const double spacing = grid.xs.at(1) - grid.xs.at(0);
        QVERIFY(grid.xs.last() + spacing >= sceneSize.width());
    }
    if (grid.ys.size() > 1) {
        const double spacing = grid.ys.at(1) - grid.ys.at(0);
        QVERIFY(grid.ys.last() + spacing >= sceneSize.height());
    }
}

// The codes are 1 for up, 2 for down, 3 for right and 4 for left, each moving the offset by one
// unit. Other codes do nothing, and the offset stays between 0 and the scene's size on each axis.
void TestSceneGrid::placeGridMovesWithinScene_data()
{
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<QPoint>("offset");

    // Scene 30 by 20.
    QTest::newRow("left at 0") << QList<int>{4} << QPoint(0, 0);
    QTest::newRow("up at 0") << QList<int>{1} << QPoint(0, 0);
    QTest::newRow("right, down") << QList<int>{3, 2} << QPoint(1, 1);
    QTest::newRow("right twice, left") << QList<int>{3, 3, 4} << QPoint(1, 0);
    QTest::newRow("down twice, up") << QList<int>{2, 2, 1} << QPoint(0, 1);
    QTest::newRow("other values") << QList<int>{0, 5, -1} << QPoint(0, 0);
    // Parentheses build a list of 35 moves of code 3; braces would build a list of the two numbers
    // 35 and 3. The offset stops at the width of 30, so the last five moves have no effect.
    QTest::newRow("past the right edge") << QList<int>(35, 3) << QPoint(30, 0);
    QTest::newRow("past the bottom edge") << QList<int>(25, 2) << QPoint(0, 20);
}

void TestSceneGrid::placeGridMovesWithinScene()
{
    QFETCH(QList<int>, moves);
    QFETCH(QPoint, offset);

    FakeSceneHost host;
    WatchedScene scene(host);
    scene.setSceneRect(0, 0, 30, 20);
    scene.SetGridCommand(true);
    for (int move : moves)
        scene.placeGrid(move);
    QCOMPARE(scene.gridOffset(), offset);

    // The shown grid is rebuilt from the offset.
    const GridLines grid = gridLines(scene);
    QVERIFY(scene.gridGroup()->isVisible());
    // first() needs a list that is not empty. With the offset on the far edge, lines can shrink to
    // nothing and be left out by gridLines(): at (30, 0) a horizontal line would run from x 30 to
    // x 30.
    if (offset.x() < 30 && offset.y() < 20) {
        QCOMPARE(grid.xs.first(), double(offset.x()));
        QCOMPARE(grid.ys.first(), double(offset.y()));
    }
    QVERIFY(!host.modified);
}

void TestSceneGrid::crossHairTakesHostColour()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    // Changed after the scene was built, so the check on the pens below also shows that the colour
    // is not fixed when the scene is constructed.
    host.crossHair = QColor(1, 2, 3);
    QColor ignored(Qt::green);
    scene.SetCrossHair(false, ignored);
    QVERIFY(!scene.crossHairGroup()->isVisible());
    scene.SetCrossHair(true, ignored);
    QVERIFY(scene.crossHairShown());
    QVERIFY(scene.crossHairGroup()->isVisible());
    // The pens carry the host's colour and not the green passed as an argument.
    QCOMPARE(scene.crossHairLine1()->pen().color(), QColor(1, 2, 3));
    QCOMPARE(scene.crossHairLine2()->pen().color(), QColor(1, 2, 3));
    QVERIFY(!host.modified);
}

// Position 0 sends the selected items to the top, 1 raises them by one place, 2 lowers them by one
// and 3 sends them to the bottom; other values change nothing. Moving past either end is expected
// to leave the order as it was.
void TestSceneGrid::stackingOrders_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("expected"); // bottom first; '*' for a selected item whose
                                           // place among the selected depends on the selection order

    QTest::newRow("to top") << "B" << 0 << "ACDB";
    QTest::newRow("top item to top") << "D" << 0 << "ABCD";
    // B changes places with C, its neighbour above, so ABCD becomes ACBD.
    QTest::newRow("one up") << "B" << 1 << "ACBD";
    QTest::newRow("one up at the top") << "D" << 1 << "ABCD";
    QTest::newRow("one down") << "C" << 2 << "ACBD";
    QTest::newRow("one down at the bottom") << "A" << 2 << "ABCD";
    QTest::newRow("to bottom") << "C" << 3 << "CABD";
    QTest::newRow("bottom item to bottom") << "A" << 3 << "ABCD";
    QTest::newRow("other value") << "B" << 4 << "ABCD";
    QTest::newRow("negative value") << "B" << -1 << "ABCD";
    // The unselected C and D keep their order beneath the two that were moved.
    QTest::newRow("two to top") << "AB" << 0 << "CD**";
    QTest::newRow("two to bottom") << "CD" << 3 << "**AB";
}

void TestSceneGrid::stackingOrders()
{
    QFETCH(QString, selected);
    QFETCH(int, pos);
    QFETCH(QString, expected);

    FakeSceneHost host;
    WatchedScene scene(host);
    QList<BoxItem*> items;
    for (int i = 0; i < 4; ++i) {
        // The boxes are held by the scene's items layer once added, and a QGraphicsScene deletes
        // the items in it, so the test does not delete them.
        items << new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
        scene.addPrimitive(items.last());
    }
    // Establishes the starting order that the table relies on: a newly added item goes on top of
    // the earlier ones.
    QCOMPARE(order(scene, items), QStringLiteral("ABCD"));
    for (QChar c : selected)
        items.at(c.unicode() - 'A')->setSelected(true);

    scene.placeSelectedLayers(pos);

    // A letter is masked only where '*' is expected and the item there was selected. For "CD**"
    // with A and B selected, both CDAB and CDBA pass, but CADB fails because its third letter, D,
    // was not selected and stays unmasked.
    QString actual = order(scene, items);
    for (int i = 0; i < actual.size(); ++i) {
        if (expected.at(i) == QLatin1Char('*') && selected.contains(actual.at(i)))
            actual[i] = QLatin1Char('*');
    }
    QCOMPARE(actual, expected);
    // What is drawn follows the order.
    QList<QGraphicsItem*> drawn = scene.items(Qt::AscendingOrder);
    // Compared as graphics items: casting a layer or grid line down to BoxItem is undefined.
    drawn.removeIf([&](QGraphicsItem* item) {
        // Keeps the boxes alone: scene.items() also returns the scene's other items, such as
        // layers.
        return std::none_of(items.cbegin(), items.cend(),
                            [item](BoxItem* box) { return static_cast<QGraphicsItem*>(box) == item; });
    });
    // childItems() could agree with the letters while painting differs, so the scene's own
    // bottom-to-top list is compared as well.
    QCOMPARE(drawn, scene.itemsLayer()->childItems());
    QVERIFY(!host.modified);
}

void TestSceneGrid::stackingIgnoresItemsOffTheLayer()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    auto* loose = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    // addItem() puts the box in the scene without giving it the items layer as a parent, which
    // addPrimitive() does.
    scene.addItem(loose);
    loose->setSelected(true);
    for (int pos = 0; pos < 4; ++pos)
        scene.placeSelectedLayers(pos);
    QCOMPARE(loose->parentItem(), nullptr);
    // All four positions ran against an empty layer, and the selected box was not pulled into it.
    QVERIFY(scene.itemsLayer()->childItems().isEmpty());

    auto* onLayer = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    scene.addPrimitive(onLayer);
    // The loose box is still selected while the one on the layer is not, so these calls have a
    // selection but nothing on the layer to move.
    for (int pos = 0; pos < 4; ++pos)
        scene.placeSelectedLayers(pos);
    QCOMPARE(scene.itemsLayer()->childItems(), QList<QGraphicsItem*>{onLayer});
}

// Codes 1 to 4 move by one unit and 5 to 8 by ten; y grows downwards, so up is negative. Codes 0
// and 9 lie just outside the range and must move nothing.
void TestSceneGrid::moveSelectedLayers_data()
{
    QTest::addColumn<int>("move");
    QTest::addColumn<QPointF>("delta");

    QTest::newRow("up") << 1 << QPointF(0, -1);
    QTest::newRow("down") << 2 << QPointF(0, 1);
    QTest::newRow("right") << 3 << QPointF(1, 0);
    QTest::newRow("left") << 4 << QPointF(-1, 0);
    QTest::newRow("up 10") << 5 << QPointF(0, -10);
    QTest::newRow("down 10") << 6 << QPointF(0, 10);
    // Left comes before right among the steps of ten, while among the steps of one right (3) comes
    // before left (4). Adding 4 to a small move therefore does not give its large counterpart.
    QTest::newRow("left 10") << 7 << QPointF(-10, 0);
    QTest::newRow("right 10") << 8 << QPointF(10, 0);
    QTest::newRow("zero") << 0 << QPointF(0, 0);
    QTest::newRow("nine") << 9 << QPointF(0, 0);
}

void TestSceneGrid::moveSelectedLayers()
{
    QFETCH(int, move);
    QFETCH(QPointF, delta);

    FakeSceneHost host;
    WatchedScene scene(host);
    auto* a = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    auto* b = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    auto* still = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    for (BoxItem* item : {a, b, still}) {
        scene.addPrimitive(item);
        item->setPos(50, 60);
    }
    // Rotated: the step is in the parent's coordinates, not the item's own.
    b->setRotation(90);
    a->setSelected(true);
    b->setSelected(true);

    scene.moveSelectedLayers(typMove(move));

    QCOMPARE(a->pos(), QPointF(50, 60) + delta);
    // With the step taken along the rotated item's own axes, a move down by 1 would end at (49,
    // 60) instead of (50, 61).
    QCOMPARE(b->pos(), QPointF(50, 60) + delta);
    QCOMPARE(still->pos(), QPointF(50, 60));
    QVERIFY(!host.modified);
}

// With a selection the arrows move the items by 1, or by 10 with Shift or Ctrl, and the grid stays
// at its starting offset of (5, 5). Alt does not enlarge the step. Other keys are reported as not
// handled, with or without a selection.
void TestSceneGrid::arrowKeysNudgeItemsOrGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QPointF>("itemDelta");
    QTest::addColumn<QPoint>("gridOffset");

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("left") << int(Qt::Key_Left) << none << true << true << QPointF(-1, 0) << QPoint(5, 5);
    QTest::newRow("up") << int(Qt::Key_Up) << none << true << true << QPointF(0, -1) << QPoint(5, 5);
    QTest::newRow("right") << int(Qt::Key_Right) << none << true << true << QPointF(1, 0) << QPoint(5, 5);
    QTest::newRow("down") << int(Qt::Key_Down) << none << true << true << QPointF(0, 1) << QPoint(5, 5);
    QTest::newRow("shift left") << int(Qt::Key_Left) << shift << true << true << QPointF(-10, 0) << QPoint(5, 5);
    QTest::newRow("ctrl up") << int(Qt::Key_Up) << ctrl << true << true << QPointF(0, -10) << QPoint(5, 5);
    QTest::newRow("shift right") << int(Qt::Key_Right) << shift << true << true << QPointF(10, 0) << QPoint(5, 5);
    QTest::newRow("ctrl down") << int(Qt::Key_Down) << ctrl << true << true << QPointF(0, 10) << QPoint(5, 5);
    QTest::newRow("alt left") << int(Qt::Key_Left) << alt << true << true << QPointF(-1, 0) << QPoint(5, 5);
    QTest::newRow("other key") << int(Qt::Key_A) << none << true << false << QPointF(0, 0) << QPoint(5, 5);
    // Without a selection the grid moves, by one whatever the modifiers.
    QTest::newRow("grid left") << int(Qt::Key_Left) << none << false << true << QPointF(0, 0) << QPoint(4, 5);
    QTest::newRow("grid up") << int(Qt::Key_Up) << shift << false << true << QPointF(0, 0) << QPoint(5, 4);
    QTest::newRow("grid right") << int(Qt::Key_Right) << ctrl << false << true << QPointF(0, 0) << QPoint(6, 5);
    QTest::newRow("grid down") << int(Qt::Key_Down) << none << false << true << QPointF(0, 0) << QPoint(5, 6);
    QTest::newRow("grid other key") << int(Qt::Key_Delete) << none << false << false << QPointF(0, 0) << QPoint(5, 5);
}

void TestSceneGrid::arrowKeysNudgeItemsOrGrid()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, withSelection);
    QFETCH(bool, handled);
    QFETCH(QPointF, itemDelta);
    QFETCH(QPoint, gridOffset);

    FakeSceneHost host;
    WatchedScene scene(host);
    scene.setSceneRect(0, 0, 100, 100);
    // Five moves right and five down bring the offset to (5, 5). From (0, 0) a move left or up
    // would be held at 0 and could not be told from a key that was ignored.
    for (int i = 0; i < 5; ++i) {
        scene.placeGrid(3);
        scene.placeGrid(2);
    }
    auto* item = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    scene.addPrimitive(item);
    item->setPos(20, 30);
    item->setSelected(withSelection);

    QCOMPARE(scene.nudgeByArrowKey(key, Qt::KeyboardModifiers(modifiers)), handled);
    QCOMPARE(item->pos(), QPointF(20, 30) + itemDelta);
    QCOMPARE(scene.gridOffset(), gridOffset);
}

void TestSceneGrid::alignmentByType_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("edge"); // edge of the matching items that meets the same edge of R

    QTest::newRow("left") << int(GroupAlignLeft) << "left";
    QTest::newRow("right") << int(GroupAlignRight) << "right";
    QTest::newRow("horizontal centre") << int(GroupAlignHCenter) << "hcenter";
    QTest::newRow("vertical centre") << int(GroupAlignVCenter) << "vcenter";
    QTest::newRow("top") << int(GroupAlignTop) << "top";
    QTest::newRow("bottom") << int(GroupAlignBottom) << "bottom";
    // A value outside the listed alignments is expected to behave like bottom.
    QTest::newRow("any other value") << 42 << "bottom";
    QTest::newRow("column") << int(GroupAlignColumn) << "column";
}

void TestSceneGrid::alignmentByType()
{
    QFETCH(int, align);
    QFETCH(QString, edge);

    FakeSceneHost host;
    WatchedScene scene(host);
    QList<BoxItem*> boxes;
    // The three boxes start at different x and y, so an alignment has something to change on
    // either axis.
    const QList<QPointF> places{{100, 50}, {220, 120}, {150, 300}};
    for (QPointF p : places) {
        boxes << new BoxItem(QRectF(-5, -5, 30, 20), Qt::black);
        scene.addPrimitive(boxes.last());
        boxes.last()->setPos(p);
    }
    // Its rectangle reaches to (440, 460), beyond those of the boxes. It thus takes part in the
    // bounds that the boxes are aligned to, although it must not move itself.
    auto* other = new OtherItem(QRectF(0, 0, 40, 40));
    scene.addPrimitive(other);
    other->setPos(400, 420);

    // All of the scene's items, labels included, grown by 4.
    const QRectF r = scene.itemsBoundingRect().adjusted(-4, -4, 4, 4);
    // The bounds have to be measured before this call, because moving the boxes can change them.
    scene.setAlignment(QStringLiteral("BoxItem"), typGroupAlignment(align));

    QCOMPARE(other->pos(), QPointF(400, 420));
    QVERIFY(host.modified);
    for (int k = 0; k < boxes.size(); ++k) {
        BoxItem* box = boxes.at(k);
        const QRectF b = box->sceneBoundingRect();
        const QPointF was = places.at(k);
        if (edge == QLatin1String("column")) {
            // The column sets positions rather than edges, in the order the boxes were added: (16,
            // 32), (16, 48), (16, 64).
            QCOMPARE(box->pos(), QPointF(16, 16 * (k + 2)));
        } else if (edge == QLatin1String("left")) {
            // Edges are compared rather than positions because the box's rectangle starts at -5,
            // so its position is not its top left corner. The y check makes sure that a horizontal
            // alignment leaves the other axis alone.
            QCOMPARE(b.left(), r.left());
            QCOMPARE(box->pos().y(), was.y());
        } else if (edge == QLatin1String("right")) {
            QCOMPARE(b.right(), r.right());
            QCOMPARE(box->pos().y(), was.y());
        } else if (edge == QLatin1String("hcenter")) {
            QCOMPARE(b.center().x(), r.center().x());
            QCOMPARE(box->pos().y(), was.y());
        } else if (edge == QLatin1String("vcenter")) {
            QCOMPARE(b.center().y(), r.center().y());
            QCOMPARE(box->pos().x(), was.x());
        } else if (edge == QLatin1String("top")) {
            QCOMPARE(b.top(), r.top());
            QCOMPARE(box->pos().x(), was.x());
        } else {
            // Reached by the rows for bottom and for the value 42.
            QCOMPARE(b.bottom(), r.bottom());
            QCOMPARE(box->pos().x(), was.x());
        }
    }
}

void TestSceneGrid::alignmentNeedsTwoItems()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    auto* box = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    scene.addPrimitive(box);
    box->setPos(40, 40);
    // A single item has nothing to be aligned with, so the call returns without moving it or
    // marking the document.
    scene.setAlignment(QStringLiteral("BoxItem"));
    QCOMPARE(box->pos(), QPointF(40, 40));
    QVERIFY(!host.modified);

    // A type that matches nothing moves nothing, yet marks the document.
    auto* other = new OtherItem(QRectF(0, 0, 10, 10));
    // The second item lets the next call go ahead: the minimum of two concerns the items present,
    // not those of the requested type.
    scene.addPrimitive(other);
    other->setPos(80, 90);
    scene.setAlignment(QStringLiteral("NoSuchItem"), GroupAlignTop);
    QCOMPARE(box->pos(), QPointF(40, 40));
    QCOMPARE(other->pos(), QPointF(80, 90));
    QVERIFY(host.modified);
}

void TestSceneGrid::textsUnderTheirItems()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    auto* tool = new BoxItem(QRectF(10, 20, 40, 30), Qt::black);
    auto* text = new NoteBox(QRectF(2, 0, 16, 8));
    auto* lone = new NoteBox(QRectF(0, 0, 16, 8));
    for (BoxItem* item : {static_cast<BoxItem*>(tool), static_cast<BoxItem*>(text), static_cast<BoxItem*>(lone)})
        scene.addPrimitive(item);
    tool->setPos(100, 100);
    text->setPos(3, 4);
    lone->setPos(5, 6);
    // The link decides which text is moved and under which item; the second note has none and
    // serves as the control.
    setLinkedText(tool, text);

    // The tool's rectangle has its centre at x 10 + 20 = 30 and its bottom at 50. The text's
    // centre lies 2 + 8 = 10 from its own origin, so its position becomes (20, 50). The tool's
    // position of (100, 100) does not enter into it.
    scene.setAlignment(QStringLiteral("eTextItem"), GroupAlignTextsUnder);
    // Centre x of the tool's rectangle less half the text's width and its left; the tool's bottom.
    QCOMPARE(text->pos(), QPointF(10 + 20 - (8 + 2), 20 + 30));
    QCOMPARE(lone->pos(), QPointF(5, 6));
    QVERIFY(host.modified);
    removeLinkedText(tool);

    // A null on either side must be ignored; the text's position stays at the earlier (20, 50).
    scene.setCenterToBottom(nullptr, tool);
    scene.setCenterToBottom(text, nullptr);
    QCOMPARE(text->pos(), QPointF(20, 50));
}

void TestSceneGrid::labelsBackOnTheirItems()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    // On a scene without items the call changes nothing and must not mark the document.
    scene.setCentroidTextAlignment();
    QVERIFY(!host.modified);

    auto* tool = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    auto* note = new NoteBox(QRectF(0, 0, 10, 10));
    scene.addPrimitive(tool);
    scene.addPrimitive(note);
    tool->setPos(30, 40);
    note->setPos(50, 60);
    // Both labels are put at a place that matches neither item, so a label that was reset can be
    // told from one left alone.
    tool->labelItem()->setPos(7, 8);
    note->labelItem()->setPos(7, 8);

    scene.setCentroidTextAlignment(GroupAlignTop);
    // The tool's label returns to the position of its item, while the note's label is not touched.
    QCOMPARE(tool->labelItem()->pos(), QPointF(30, 40));
    QCOMPARE(note->labelItem()->pos(), QPointF(7, 8));
    QVERIFY(host.modified);
}

// Generates a main() that creates the application object and runs the slots. The moc output is
// included after it because the Q_OBJECT class is defined in this .cpp, not in a header.
QTEST_MAIN(TestSceneGrid)
#include "tst_scenegrid.moc"
