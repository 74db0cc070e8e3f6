/*
 * Tests the behaviour that AbstractBaseItem gives to its items, using TestItem as the concrete
 * class: defaults, calibration, copying, handgrips, rotation, menus and GUIDs. initTestCase
 * installs the handgrip size and colours once, and the later colour checks depend on it. Tests
 * about hovering use ShownItem, whose real view turns simulated pointer moves into hover events. A
 * slot ending in _data supplies the rows for the test of the same name.
 */
#include "framework/abstractbaseitem.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "testitem.h"

#include <QActionGroup>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QSet>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <memory>
#include <vector>

namespace {

// Looks through the direct children only and returns null while no ring exists, so tests use it
// both to prove a ring absent and to read its pen. The cast goes by item type, which skips the
// centroid's label.
QGraphicsEllipseItem* ringOf(HoverEventItem* h)
{
    for (QGraphicsItem* child : h->childItems())
        if (auto* ring = qgraphicsitem_cast<QGraphicsEllipseItem*>(child))
            return ring;
    return nullptr;
}

// A view of the scene, shown, the item at (100, 100) in it, selected: its two point handgrips
// (0, 0) and (80, 0) shown, the centroid's at (40, 60), away from them.
struct ShownItem
{
    // The scene is declared before the view because the view is built on it; members are destroyed
    // in reverse order, so the view goes first.
    QGraphicsScene scene{0, 0, 400, 300};
    QGraphicsView view{&scene};
    // Allocated on the heap because the scene takes ownership in addItem and deletes it.
    TestItem* item = new TestItem;

    ShownItem()
    {
        scene.addItem(item);
        item->setPos(100, 100);
        item->addHandgrip(QPointF(0, 0));
        item->addHandgrip(QPointF(80, 0));
        item->setupCentroidHandgrip();
        // With the item at (100, 100) the centroid sits at (140, 160) in the scene, while the two
        // points are at (100, 100) and (180, 100), far enough apart to hover one at a time.
        item->handgripCentroid()->setPos(40, 60);
        item->setSelected(true);
        view.resize(420, 320);
        view.show();
    }
    // The pointer onto the handgrip's centre, coming from a corner away from every handgrip.
    void hover(HoverEventItem* h)
    {
        // Leaving first makes the next move enter the handgrip afresh, even if the pointer was
        // already on it.
        away();
        QTest::mouseMove(view.viewport(), view.mapFromScene(h->scenePos()));
    }
    void away() { QTest::mouseMove(view.viewport(), QPoint(3, 3)); }
};

} // namespace

class TestAbstractBaseItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void calibration_data();
    void calibration();
    void copyCommonData();
    void copyDataTo();
    void handgripsFollowSelection();
    void lockState();
    void ringMadeWhenFirstHovered();
    void handgripsShareTheirPens();
    void forceSelection_data();
    void forceSelection();
    void handgripWiring();
    void fontsAndColours();
    void centroidHandgrip();
    void makeRotation_data();
    void makeRotation();
    void createMenuAction();
    void distinctGuidsForLiveItems();
};

void TestAbstractBaseItem::initTestCase()
{
    // The tests below expect the second colour on the ring of a locked handgrip and the third on
    // that of an unlocked one.
    HoverEventItemSetup({8}, {Qt::black, QColor(200, 0, 0), QColor(0, 0, 200)});
}

void TestAbstractBaseItem::defaults()
{
    TestItem item(nullptr, 7);
    QCOMPARE(item.unitName(), QStringLiteral("mm"));
    QCOMPARE(item.unitName2(), QString());
    QCOMPARE(item.decimals(), 2);
    QCOMPARE(item.unit(), 1);
    QCOMPARE(item.calibrationFactor(), 1.0);
    QCOMPARE(item.screenDpi(), 72.0);
    QCOMPARE(item.circleRadius(), 0.0);
    QCOMPARE(item.pixelsPerMM(), 0.0);
    QCOMPARE(item.sceneWidth(), 0);
    QCOMPARE(item.sceneHeight(), 0);
    QVERIFY(item.textusage());
    QCOMPARE(item.modeEdition(), 1);
    // Indices 0 to 11 are the valid ones; 12 and 100 further down check that an index past the end
    // reads as 0.0 instead of reaching beyond the storage.
    for (unsigned int i = 0; i < 12; ++i) {
        QCOMPARE(item.accessmesure(i), 0.0);
        QCOMPARE(item.accessmesureP(i), 0.0);
    }
    QCOMPARE(AbstractBaseItem::maxMesuresNum(), 12);
    QCOMPARE(item.accessmesure(12), 0.0);
    QCOMPARE(item.accessmesureP(100), 0.0);

    QCOMPARE(item.getType(), QStringLiteral("TestItem"));
    // The name is the type followed by the id 7 given to the constructor.
    QCOMPARE(item.getGUIDname(), QStringLiteral("TestItem7"));
    QCOMPARE(item.getSubType(), quint32(ItemSubTypeTool));
    QVERIFY(item.getGUID() != 0);
    QCOMPARE(item.mesureIndex(), 0);
    QCOMPARE(item.transformIndex(), 0);
    QVERIFY(!item.locked() && !item.previewed() && !item.constrained() && !item.generated());
    QVERIFY(!item.getInternalLock());
    QCOMPARE(item.isBuilder(), 0);
    QCOMPARE(item.mesuresSupport(), 0);
    // tooldriver::draw deletes an item whose endEdition answers false, so the default must be true
    // for an item to be kept.
    QVERIFY(item.endEdition());
    QVERIFY(item.qlinef(0).isNull());
    QVERIFY(!item.computeMesures(nullptr));
    QVERIFY(!item.LinkScene());
    QVERIFY(!item.handgripCentroid());
    QVERIFY(item.mline().isEmpty() && item.handgripItems().isEmpty() && item.constructedPoints().isEmpty());

    SimpleTextItem* label = item.labelItem();
    QVERIFY(label);
    // The label hangs on the item itself only until setupCentroidHandgrip moves it under the
    // centroid handgrip.
    QCOMPARE(label->parentItem(), &item);
    QCOMPARE(label->defaultTextColor(), QColor(Qt::red));

    const QPen leader = item.penCentroidText();
    // A cosmetic pen keeps its width of one pixel at any zoom of the view.
    QVERIFY(leader.isCosmetic());
    QCOMPARE(leader.color(), QColor(Qt::red));
    QCOMPARE(leader.width(), 1);
    QCOMPARE(leader.style(), Qt::DotLine);
}

void TestAbstractBaseItem::calibration_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<double>("calibrated");

    // The calibrated value is pixels times factor, here 10 * 0.5 = 5, and uncalibrateValue must
    // lead back to 10.
    QTest::newRow("half") << 0.5 << 10.0 << 5.0;
    QTest::newRow("identity") << 1.0 << 3.25 << 3.25;
    QTest::newRow("microns per pixel") << 2.5 << 4.0 << 10.0;
}

void TestAbstractBaseItem::calibration()
{
    QFETCH(double, factor);
    QFETCH(double, pixels);
    QFETCH(double, calibrated);

    TestItem item;
    item.setCalibrationFactor(factor);
    QCOMPARE(item.calibrateValue(pixels), calibrated);
    QCOMPARE(item.uncalibrateValue(calibrated), pixels);
    item.setPixelValue(1, pixels);
    // Slots 1 and 2 hold the two distances in pixels. Different values show that each accessor
    // reads its own slot: in the "half" row they are 10 and 20, giving 5 and 10.
    item.setPixelValue(2, 2 * pixels);
    QCOMPARE(item.calibratedDistance1(), calibrated);
    QCOMPARE(item.calibratedDistance2(), 2 * calibrated);
}

void TestAbstractBaseItem::copyCommonData()
{
    TestItem to, from, caller;
    // Every value set here differs from the default checked in defaults(), so a field left out of
    // the copy would show up.
    from.setUnitName(QStringLiteral("in"));
    from.setUnitName2(QStringLiteral("second"));
    from.setScreenDpi(96);
    from.setCalibrationFactor(0.25);
    from.setUnit(3);
    from.setDecimals(4);
    from.setCircleRadius(12.5);
    from.setPixelsPerMM(40);
    from.setSceneWidth(640);
    from.setSceneHeight(480);

    caller.copyCommonData(&to, &from);

    QCOMPARE(to.unitName(), QStringLiteral("in"));
    QCOMPARE(to.unitName2(), QStringLiteral("second"));
    QCOMPARE(to.screenDpi(), 96.0);
    QCOMPARE(to.calibrationFactor(), 0.25);
    QCOMPARE(to.unit(), 3);
    QCOMPARE(to.decimals(), 4);
    QCOMPARE(to.circleRadius(), 12.5);
    QCOMPARE(to.pixelsPerMM(), 40.0);
    QCOMPARE(to.sceneWidth(), 640);
    QCOMPARE(to.sceneHeight(), 480);
    // The object it is called on plays no part.
    QCOMPARE(caller.unitName(), QStringLiteral("mm"));
    QCOMPARE(caller.calibrationFactor(), 1.0);
    QCOMPARE(caller.decimals(), 2);
}

void TestAbstractBaseItem::copyDataTo()
{
    TestItem source, target;
    // The characters <, & and the quotes are special in XML; the note survives a passage through
    // XML text only if they are escaped and restored.
    source.note = QStringLiteral("a < b & \"c\"");
    source.copyDataTo(&target);
    QCOMPARE(target.note, source.note);
}

void TestAbstractBaseItem::handgripsFollowSelection()
{
    QGraphicsScene scene;
    auto* item = new TestItem;
    scene.addItem(item);
    item->addHandgrip(QPointF(0, 0));
    item->addHandgrip(QPointF(50, 0));
    item->addHandgrip(QPointF(50, 50), HoverEventItem::Rotation);
    item->updateHandgrips();
    // The centroid handgrip is not part of handgripItems(): the loop below expects the listed ones
    // hidden while the centroid is visible.
    item->setupCentroidHandgrip();
    for (HoverEventItem* h : item->handgripItems())
        QVERIFY(!h->isVisible());
    QVERIFY(item->handgripCentroid()->isVisible());

    item->setSelected(true);
    for (HoverEventItem* h : item->handgripItems())
        QVERIFY(h->isVisible());

    scene.clearSelection();
    QVERIFY(!item->isSelected());
    for (HoverEventItem* h : item->handgripItems())
        QVERIFY(!h->isVisible());
    // The centroid handgrip carries the label and stays.
    QVERIFY(item->handgripCentroid()->isVisible());
}

void TestAbstractBaseItem::lockState()
{
    ShownItem shown;
    TestItem& item = *shown.item;
    // Pointer moves become hover events only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&shown.view));

    item.setLockstate(true);
    QVERIFY(item.locked());
    for (HoverEventItem* h : item.handgripItems()) {
        QVERIFY(h->lockstate());
        // On a handgrip the lock state means that it can be dragged. It is the reverse for the
        // item itself, which forceSelection leaves unmovable when locked.
        QVERIFY(h->flags() & QGraphicsItem::ItemIsMovable);
        shown.hover(h);
        // The ring appears through the event loop, so the check is retried instead of made once.
        QTRY_VERIFY(ringOf(h) && ringOf(h)->isVisible());
        QCOMPARE(ringOf(h)->pen().color(), QColor(200, 0, 0));
        QCOMPARE(ringOf(h)->pen().width(), 4);
    }
    // Locking reaches the listed handgrips and leaves the centroid's alone.
    QVERIFY(!item.handgripCentroid()->lockstate());

    item.setLockstate(false);
    QVERIFY(!item.locked());
    for (HoverEventItem* h : item.handgripItems()) {
        QVERIFY(!h->lockstate());
        QVERIFY(!(h->flags() & QGraphicsItem::ItemIsMovable));
        // No hover is needed here: the rings exist since the loop above, and unlocking must
        // repaint those already made.
        QCOMPARE(ringOf(h)->pen().color(), QColor(0, 0, 200));
        QCOMPARE(ringOf(h)->pen().width(), 1);
    }
}

void TestAbstractBaseItem::ringMadeWhenFirstHovered()
{
    ShownItem shown;
    TestItem& item = *shown.item;
    HoverEventItem* centroid = item.handgripCentroid();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
    // The list is copied so that the centroid can be appended at index 2 without touching the
    // item's own list.
    QList<HoverEventItem*> handgrips = item.handgripItems();
    handgrips << centroid;

    // A document holds thousands of handgrips the pointer never reaches: none holds a ring.
    for (HoverEventItem* h : std::as_const(handgrips))
        QVERIFY(!ringOf(h));

    shown.hover(handgrips.at(0));
    QTRY_VERIFY(ringOf(handgrips.at(0)) && ringOf(handgrips.at(0))->isVisible());
    // As a ring made with its handgrip: the first pen until a lock state is given.
    QCOMPARE(ringOf(handgrips.at(0))->pen().color(), QColor(Qt::green));
    QCOMPARE(ringOf(handgrips.at(0))->pen().width(), 1);
    // The second handgrip is never hovered and serves as the control: a ring there would mean that
    // hovering one handgrip makes rings for others.
    QVERIFY(!ringOf(handgrips.at(1)));
    shown.away();
    // Leaving hides the ring but does not delete it; ringOf must still find it for this check to
    // work.
    QTRY_VERIFY(!ringOf(handgrips.at(0))->isVisible());

    // The centroid's ring goes under the label the handgrip already carries.
    shown.hover(centroid);
    QTRY_VERIFY(ringOf(centroid) && ringOf(centroid)->isVisible());
    // childItems() is in stacking order, so the first child is the lowest. The label was there
    // before the ring, which therefore has to be put beneath it on purpose.
    QCOMPARE(centroid->childItems().constFirst(), static_cast<QGraphicsItem*>(ringOf(centroid)));
    // Ring and label make at least two children; without the label the check on the order would
    // prove nothing.
    QVERIFY(centroid->childItems().size() >= 2);
    QVERIFY(!ringOf(handgrips.at(1)));
}

// A document's items give each handgrip a lock state and the markers' colour as they are read: the
// pens that follow are the same for every handgrip and shared, not made again for each.
void TestAbstractBaseItem::handgripsShareTheirPens()
{
#ifdef __GLIBC__
    constexpr int count = 2000;
    // The handgrips are children of this item, which deletes them when it goes out of scope; the
    // vector holds plain pointers and owns nothing.
    TestItem item;
    const QFont font(QStringLiteral("Courier"), 10);
    std::vector<HoverEventItem*> handgrips;
    for (int i = 0; i < count; ++i)
        handgrips.push_back(new HoverEventItem(&item, &item, i, HoverEventItem::Point));
    // The shared pens are made by a first handgrip apart.
    HoverEventItem warm(nullptr, nullptr, 0, HoverEventItem::Point);
    // Making the shared pens before the first reading keeps their one-time cost out of the
    // measured difference.
    warm.setLockstate(true);
    warm.setFont(font, Qt::red);
    // uordblks is the number of heap bytes in use. It is read after the handgrips and the vector
    // exist, so that only the lock state and the font calls are measured.
    const std::size_t before = mallinfo2().uordblks;
    for (HoverEventItem* h : handgrips) {
        h->setLockstate(true);
        h->setFont(font, Qt::red);
    }
    // Both readings are converted to double first, since an unsigned difference would wrap around
    // if the heap had shrunk.
    const double perHandgrip = (double(mallinfo2().uordblks) - double(before)) / count;
    // Under 16 bytes on average allows less than 32000 bytes for all 2000 handgrips, too little
    // for each to hold pens of its own.
    QVERIFY2(perHandgrip < 16, qPrintable(QStringLiteral("%1 bytes a handgrip").arg(perHandgrip)));
#else
    QSKIP("the heap's in-use bytes are read from glibc");
#endif
}

void TestAbstractBaseItem::forceSelection_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("noMove");
    QTest::addColumn<bool>("movable");

    // The item may be dragged only when it is unlocked and forceSelection() was used; the lock or
    // the NoMove variant each suffice to prevent it.
    QTest::newRow("unlocked") << false << false << true;
    QTest::newRow("locked") << true << false << false;
    QTest::newRow("unlocked, no move") << false << true << false;
}

void TestAbstractBaseItem::forceSelection()
{
    QFETCH(bool, locked);
    QFETCH(bool, noMove);
    QFETCH(bool, movable);

    QGraphicsScene scene;
    auto* item = new TestItem;
    // TestItem's constructor makes the item selectable, so the flag is cleared to prove that the
    // call under test sets it.
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    scene.addItem(item);
    item->setLockstate(locked);
    if (noMove)
        item->forceSelectionNoMove();
    else
        item->forceSelection();
    QVERIFY(item->flags() & QGraphicsItem::ItemIsSelectable);
    QCOMPARE(bool(item->flags() & QGraphicsItem::ItemIsMovable), movable);
    QVERIFY(item->isSelected());
}

void TestAbstractBaseItem::handgripWiring()
{
    TestItem item;
    HoverEventItem* point = item.addHandgrip(QPointF(0, 0));
    HoverEventItem* rotation = item.addHandgrip(QPointF(20, 20), HoverEventItem::Rotation);
    // Connects the handgrips' signals to the item. It runs after both handgrips were added, so one
    // call wires them both.
    item.updateHandgrips();

    // Emitting the signals by hand plays a drag without a view, and the item must translate them
    // into press, update and release.
    emit point->initPos(QPointF(1, 2));
    emit point->moved(QPointF(3, 4));
    emit point->releasePos(QPointF(5, 6));
    QCOMPARE(item.calls, QStringList({"press 1,2", "update 3,4", "release 5,6"}));

    item.calls.clear();
    // The angle is set directly because TestItem's point methods only log and compute no rotation.
    item.setRelativeRotation(30);
    emit rotation->initPos(QPointF(7, 8));
    emit rotation->moved(QPointF(9, 9));
    emit rotation->releasePos(QPointF(9, 9));
    QCOMPARE(item.refRotationPoint(), QPointF(7, 8));
    QCOMPARE(item.rotation(), 30.0);
    // The whole drag of a rotation handgrip leads to a single update and to no press or release,
    // unlike that of a point handgrip.
    QCOMPARE(item.calls, QStringList({"update 9,9"}));

    // Wiring again adds connections; nothing is removed.
    item.calls.clear();
    item.updateHandgrips();
    emit point->moved(QPointF(0, 1));
    // One signal now arrives twice, so code that calls updateHandgrips again must expect repeated
    // calls for the handgrips already wired.
    QCOMPARE(item.calls.size(), 2);
}

void TestAbstractBaseItem::fontsAndColours()
{
    TestItem item;
    item.addHandgrip(QPointF(0, 0));
    item.setPen(QPen(Qt::blue));
    QCOMPARE(item.labelItem()->defaultTextColor(), QColor(Qt::blue));

    const QFont labelFont(QStringLiteral("DejaVu Sans"), 14);
    // A new pen colour before setFont shows that changing the font leaves the label in the colour
    // of the pen.
    item.setPen(QPen(Qt::darkGreen));
    item.setFont(labelFont);
    QCOMPARE(item.font(), labelFont);
    QCOMPARE(item.labelItem()->font(), labelFont);
    QCOMPARE(item.labelItem()->defaultTextColor(), QColor(Qt::darkGreen));

    // Without a centroid handgrip only the listed handgrips change.
    const QFont hoverFont(QStringLiteral("DejaVu Sans Mono"), 7);
    item.transmitFont(hoverFont);
    QCOMPARE(item.font2(), hoverFont);
    QCOMPARE(item.handgripItems().first()->font(), hoverFont);
    QVERIFY(!item.handgripCentroid());

    item.setupCentroidHandgrip();
    // A centroid handgrip made later does not pick up the font transmitted before, so transmitFont
    // has to be called again once it exists.
    QVERIFY(item.handgripCentroid()->font() != hoverFont);
    item.transmitFont(hoverFont);
    QCOMPARE(item.handgripCentroid()->font(), hoverFont);
    item.transmitFontColor(Qt::yellow); // reaches the centroid handgrip without a crash
}

void TestAbstractBaseItem::centroidHandgrip()
{
    TestItem item;
    const QFont labelFont(QStringLiteral("DejaVu Sans"), 11);
    // The font is set before the centroid handgrip exists, to check that the label keeps it when
    // it changes parent.
    item.setFont(labelFont);
    SimpleTextItem* label = item.labelItem();

    item.setupCentroidHandgrip();
    HoverEventItem* centroid = item.handgripCentroid();
    QVERIFY(centroid);
    QCOMPARE(centroid->getType(), int(HoverEventItem::Centroid));
    QCOMPARE(centroid->getId(), 0);
    QCOMPARE(centroid->parentItem(), &item);
    QCOMPARE(centroid->parent(), &item);
    // The label is the same object as before: it is moved under the centroid handgrip, not made
    // again.
    QCOMPARE(item.labelItem(), label);
    QCOMPARE(label->parentItem(), centroid);
    QCOMPARE(label->font(), labelFont);

    // A second call must change nothing: the same handgrip stays, and no other one is added.
    item.setupCentroidHandgrip();
    QCOMPARE(item.handgripCentroid(), centroid);
    int centroids = 0;
    for (QGraphicsItem* child : item.childItems())
        centroids += child == centroid;
    QCOMPARE(centroids, 1);
    // The centroid handgrip is the only direct child, because the label now belongs to it and no
    // other handgrip was added.
    QCOMPARE(item.childItems().size(), 1);
}

void TestAbstractBaseItem::makeRotation_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected");

    // Positive angles turn clockwise on screen, where y grows downwards.
    QTest::newRow("quarter about a point") << 90.0 << QPointF(10, 10) << QPointF(20, 10) << QPointF(10, 20);
    // Seen from the centre (5, 5) the point lies at (-5, -5); half a turn brings it to (5, 5),
    // which is (10, 10) in the item.
    QTest::newRow("half turn") << 180.0 << QPointF(5, 5) << QPointF(0, 0) << QPointF(10, 10);
    // The centre must map to itself at any angle, which fails if the shift to the centre is not
    // undone after the turn.
    QTest::newRow("centre stays") << 33.0 << QPointF(7, -3) << QPointF(7, -3) << QPointF(7, -3);
}

void TestAbstractBaseItem::makeRotation()
{
    QFETCH(double, angle);
    QFETCH(QPointF, centre);
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);

    TestItem item;
    const QPointF byPoint = item.makeRotation(angle, centre).map(point);
    // The rectangle is 8 by 6 and starts 4 left of and 3 above the centre, so its middle is that
    // same centre and both overloads must agree.
    const QPointF byRect = item.makeRotation(angle, QRectF(centre - QPointF(4, 3), QSizeF(8, 6))).map(point);
    // Sines and cosines leave rounding errors, so the distance is compared with a small tolerance
    // instead of testing for equality.
    QVERIFY(QLineF(byPoint, expected).length() < 1e-9);
    QVERIFY(QLineF(byRect, expected).length() < 1e-9);
}

void TestAbstractBaseItem::createMenuAction()
{
    TestItem item;
    QMenu menu;
    // The menu is the group's parent. Declared after it, the group is destroyed first and leaves
    // its parent, so the menu does not delete it a second time.
    QActionGroup group(&menu);
    // The last argument becomes the action's data: an integer here, a string in the next call,
    // which also passes no group.
    QAction* on = item.createMenuAction(&menu, QIcon(), QStringLiteral("Area"), true, &group, 5);
    QAction* off = item.createMenuAction(&menu, QIcon(), QStringLiteral("Perimeter"), false, nullptr,
                                         QStringLiteral("p"));

    QCOMPARE(menu.actions(), QList<QAction*>({on, off}));
    QVERIFY(on->isCheckable() && on->isChecked());
    QVERIFY(off->isCheckable() && !off->isChecked());
    QCOMPARE(on->actionGroup(), &group);
    QVERIFY(!off->actionGroup());
    QCOMPARE(on->data(), QVariant(5));
    QCOMPARE(off->data(), QVariant(QStringLiteral("p")));
    QCOMPARE(on->text(), QStringLiteral("Area"));
}

void TestAbstractBaseItem::distinctGuidsForLiveItems()
{
    // Items made with the same type and the same id, as the selectors do for their previews.
    constexpr int count = 10000;
    std::vector<std::unique_ptr<TestItem>> items;
    items.reserve(count);
    QSet<quint32> guids;
    for (int i = 0; i < count; ++i) {
        // Ids cycle through 0, 1 and 2, so thousands of live items share both type and id and the
        // GUID cannot come from these two alone.
        items.push_back(std::make_unique<TestItem>(nullptr, i % 3));
        guids.insert(items.back()->getGUID());
    }
    // A set drops duplicates, so its size reaches 10000 only if every GUID differs.
    QCOMPARE(guids.size(), count);
    QVERIFY(!guids.contains(0));

    // Freed and remade items still do not collide with the live ones.
    items.erase(items.begin(), items.begin() + count / 2);
    for (int i = 0; i < count / 2; ++i) {
        items.push_back(std::make_unique<TestItem>(nullptr, i % 3));
        guids.insert(items.back()->getGUID());
    }
    // A fresh set is filled from the live items alone, since a GUID of a freed item may be given
    // out again. The 5000 survivors and the 5000 new items must make 10000 distinct values.
    QSet<quint32> live;
    for (const auto& item : items)
        live.insert(item->getGUID());
    QCOMPARE(live.size(), count);
}

// Supplies main() with the QApplication that views and menus need. The moc output is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAbstractBaseItem)
#include "tst_abstractbaseitem.moc"
