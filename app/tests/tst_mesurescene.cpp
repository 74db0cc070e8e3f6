/*
 * Tests the measuring scene without a main window, using a fake host that supplies fonts and
 * colours and records what the scene reports back. The tests cover what construction sets up, who
 * deletes the scene, its items and its results table, and what modes and slots do to views and
 * items. The host is declared before the scene throughout, so it outlives it. The results table,
 * the common parameters and the id counter are reached through free functions and not through a
 * scene, so a test sets them first or checks that they were cleared.
 */
#include "boxitem.h"
#include "framework/commonparams.h"
#include "scene/grouplayer.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "results/tableview.h"
#include "fakescenehost.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// Records, from its destructor, whether the scene that held it was still a whole MesureScene.
class WatchedItem : public BoxItem
{
public:
    // The counters belong to the test and must outlive the item, whose destructor writes to them.
    WatchedItem(int* deleted, int* deletedInWholeScene)
        : BoxItem(QRectF(0, 0, 10, 10), Qt::black)
        , m_deleted(deleted)
        , m_whole(deletedInWholeScene)
    {
    }
    ~WatchedItem() override
    {
        ++*m_deleted;
        // While ~QGraphicsScene runs, the scene's dynamic type is no longer MesureScene and the
        // cast gives null. An item deleted that late, or one without a scene, therefore raises
        // only the first counter.
        if (dynamic_cast<MesureScene*>(scene()))
            ++*m_whole;
    }

private:
    int* m_deleted;
    int* m_whole;
};

} // namespace

class TestMesureScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructionBuildsLayersAndCrossHair();
    void constructionPublishesFontsAndStyle();
    void tableCreatedConnectedAndDropped();
    void ownerDeletesSceneAndTable();
    void destructionDeletesItemsWhileSceneIsWhole();
    void groupLayerHasNoContents();
    void itemIdCounterTakesAndSets();
    void setModeSwitchesViewsAndItems_data();
    void setModeSwitchesViewsAndItems();
    void smallSlots();
};

void TestMesureScene::constructionBuildsLayersAndCrossHair()
{
    FakeSceneHost host;
    WatchedScene scene(host);

    QVERIFY(scene.backgroundLayer());
    QVERIFY(scene.itemsLayer());
    QCOMPARE(scene.backgroundLayer()->parentItem(), nullptr);
    QCOMPARE(scene.itemsLayer()->parentItem(), nullptr);
    QCOMPARE(scene.backgroundLayer()->zValue(), 0.0);
    QCOMPARE(scene.itemsLayer()->zValue(), 0.0);
    // Same z: the items layer, added later, is drawn above the background.
    const QList<QGraphicsItem*> topFirst = scene.items(Qt::DescendingOrder);
    // Descending order lists the topmost item first, so the smaller index is the one drawn above.
    QVERIFY(topFirst.indexOf(scene.itemsLayer()) < topFirst.indexOf(scene.backgroundLayer()));

    QGraphicsItemGroup* cross = scene.crossHairGroup();
    QVERIFY(cross);
    QVERIFY(cross->isVisible());
    QVERIFY(scene.crossHairShown());
    QCOMPARE(cross->childItems().size(), 2);
    for (QGraphicsLineItem* line : {scene.crossHairLine1(), scene.crossHairLine2()}) {
        QCOMPARE(line->parentItem(), cross);
        QCOMPARE(line->zValue(), 1002.0);
        QCOMPARE(line->pen().color(), host.crossHair);
        // A width of 0 makes a cosmetic pen: the lines stay one pixel wide at any zoom.
        QCOMPARE(line->pen().widthF(), 0.0);
    }
    QCOMPARE(scene.gridGroup(), nullptr);

    // The initial name is in lower case and goes with edition state 0. The same spelling passed to
    // setMode() gives state 1, as the rows of setModeSwitchesViewsAndItems() show.
    QCOMPARE(scene.mode(), QStringLiteral("select"));
    QCOMPARE(scene.editionState(), 0);
    QVERIFY(scene.getOverlayItems().isEmpty());
    QVERIFY(!scene.hasItems());
    QVERIFY(scene.getUnderlayImage().isNull());
    QVERIFY(scene.getUnderlayPixmap().isNull());
    QCOMPARE(scene.getUnderlayOffset(), QPointF(0, 0));
    QCOMPARE(scene.activeItem(), nullptr);
    QCOMPARE(scene.currentItem(), nullptr);
    QCOMPARE(scene.underlayPixmapItem(), nullptr);
    QCOMPARE(scene.mainViewScale(), 1.0);
    QCOMPARE(scene.secondViewScale(), 1.0);
    QVERIFY(!scene.secondViewShown());
    QVERIFY(!scene.videoRunning());
}

void TestMesureScene::constructionPublishesFontsAndStyle()
{
    FakeSceneHost host;
    // Emptied first, so that the fonts found below were published by this scene and not left by
    // the scene of an earlier test.
    setCommonParams(QStringLiteral("DefFont"), QVariant());
    setCommonParams(QStringLiteral("DefFont2"), QVariant());
    WatchedScene scene(host);

    QCOMPARE(getCommonParams(QStringLiteral("DefFont")).value<QFont>(), host.font1);
    QCOMPARE(getCommonParams(QStringLiteral("DefFont2")).value<QFont>(), host.font2);
    QCOMPARE(scene.getFontCentroid(), host.font1);
    QCOMPARE(scene.getFontMarkers(), host.font2);

    const QPen pen = scene.getPen();
    QCOMPARE(pen.color(), QColor(Qt::red));
    QCOMPARE(pen.width(), 1);
    QCOMPARE(pen.style(), Qt::SolidLine);
    QCOMPARE(pen.capStyle(), Qt::RoundCap);
    QCOMPARE(pen.joinStyle(), Qt::RoundJoin);
    QCOMPARE(scene.firstColor(), QColor(Qt::red));
    QCOMPARE(scene.secondColor(), QColor(Qt::white));
    QCOMPARE(scene.brush().style(), Qt::NoBrush);
    QCOMPARE(scene.lineWidth(), 1);
    // The style is held as a number here; 1 is the value of Qt::SolidLine, matching the pen above.
    QCOMPARE(scene.dashStyle(), 1);
}

void TestMesureScene::tableCreatedConnectedAndDropped()
{
    FakeSceneHost host;
    // Outlives the inner block. The scene is on the stack although it has a parent, so it must be
    // destroyed first and leave the window's children; otherwise the window would try to delete
    // it.
    QWidget window;
    {
        MesureScene scene(&host, &window);
        QCOMPARE(scene.parent(), &window);
        QVERIFY(resultsTable());
        QCOMPARE(resultsTable()->parentWidget(), &window);
        QVERIFY(!resultsTable()->isModal());
        QCOMPARE(resultsTable()->focusPolicy(), Qt::NoFocus);
        // Disconnecting succeeds only for a connection that exists.
        QVERIFY(QObject::disconnect(&scene, &MesureScene::addRow, resultsTable(), &tableview::AddRow));
        QVERIFY(QObject::disconnect(&scene, &MesureScene::selectRow, resultsTable(), &tableview::SelectRow));
        QVERIFY(QObject::disconnect(&scene, &MesureScene::editRow, resultsTable(), &tableview::EditRow));
        // This pair is not connected, so the call must fail, which shows that the successes above
        // mean something. Those calls also removed the connections, so nothing later in the block
        // can count on the table following the scene.
        QVERIFY(!QObject::disconnect(&scene, &MesureScene::addRow, resultsTable(), &tableview::RemoveRow));
    }
    // The block's end has destroyed the scene. The shared pointer must then be null and not
    // dangling, and the window must have no dialog left among its children.
    QCOMPARE(resultsTable(), nullptr);
    QVERIFY(window.findChildren<QDialog*>().isEmpty());
}

// The owner given at construction deletes the scene, and the scene its results table.
void TestMesureScene::ownerDeletesSceneAndTable()
{
    FakeSceneHost host;
    auto window = std::make_unique<QWidget>();
    // Made on the heap because the window will delete it. A QPointer turns null when its object is
    // destroyed, so the deletions can be checked without touching freed memory.
    QPointer<MesureScene> scene = new MesureScene(&host, window.get());
    QPointer<tableview> table = resultsTable();
    QVERIFY(table);
    QCOMPARE(table->parentWidget(), window.get());
    // The table is a child of the window as well, so two owners could delete it: the scene and the
    // window. Whichever comes first, it must be deleted once and resultsTable() must be cleared.
    window.reset();
    QVERIFY(scene.isNull());
    QVERIFY(table.isNull());
    QCOMPARE(resultsTable(), nullptr);
}

// Destructors of items emit objectDeleted and removing a selected item emits selectionChanged;
// both used to reach a scene already torn down to its base class.
void TestMesureScene::destructionDeletesItemsWhileSceneIsWhole()
{
    FakeSceneHost host;
    int deleted = 0;
    int deletedInWholeScene = 0;
    {
        auto scene = std::make_unique<MesureScene>(&host);
        for (int i = 0; i < 3; ++i) {
            auto* item = new WatchedItem(&deleted, &deletedInWholeScene);
            // Connected by signature text, so a renamed or changed signal or slot still compiles
            // and shows up only at run time, as a warning and a missing connection.
            QObject::connect(item, SIGNAL(objectDeleted(void*,QString,quint32)), scene.get(),
                             SLOT(onObjectDelete(void*,QString,quint32)));
            scene->addPrimitive(item);
        }
        // One item stays selected, so that deleting it changes the selection in the middle of the
        // scene's destruction.
        scene->getOverlayItems().first()->setSelected(true);
        QCOMPARE(scene->selectedItems().size(), 1);
        scene.reset();
    }
    QCOMPARE(deleted, 3);
    // Equal to the count above: each item saw a whole scene. Left to the base class destructor,
    // the items would give 3 deleted but 0 here.
    QCOMPARE(deletedInWholeScene, 3);
    QCOMPARE(resultsTable(), nullptr);
}

void TestMesureScene::groupLayerHasNoContents()
{
    GroupLayer top;
    QVERIFY(top.flags() & QGraphicsItem::ItemHasNoContents);
    QCOMPARE(top.boundingRect(), QRectF(0, 0, 0, 0));
    // Declared after its parent and so destroyed before it. In the other order the parent's
    // destructor would delete a child that lives on the stack.
    GroupLayer child(&top);
    QCOMPARE(child.parentItem(), &top);
    QCOMPARE(top.childItems(), QList<QGraphicsItem*>{&child});
}

// Each take answers the current value and moves on by one; setting starts again from the value.
// Sharing between the creation paths is checked where the scene draws (tst_scenedrawing).
void TestMesureScene::itemIdCounterTakesAndSets()
{
    // The counter is kept outside any scene and may have been moved by earlier tests, so the start
    // value is set and not assumed.
    setItemIdCounter(0);
    QCOMPARE(currentItemId(), 0);
    QCOMPARE(nextItemId(), 0);
    QCOMPARE(nextItemId(), 1);
    QCOMPARE(currentItemId(), 2);
    setItemIdCounter(41);
    QCOMPARE(nextItemId(), 41);
    QCOMPARE(currentItemId(), 42);
}

void TestMesureScene::setModeSwitchesViewsAndItems_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("editionState");
    // The enum travels as a plain int, so it needs no metatype of its own in the table; the test
    // casts the view's mode likewise.
    QTest::addColumn<int>("dragMode");
    QTest::addColumn<bool>("selectable");
    // Holds for the unlocked item only. The locked one is expected not to be movable in any row.
    QTest::addColumn<bool>("toolMovable");

    QTest::newRow("selection") << "Select" << 0 << int(QGraphicsView::RubberBandDrag) << true << true;
    QTest::newRow("tool") << "LineItem" << 1 << int(QGraphicsView::NoDrag) << false << false;
    // Only the exact name is the selection mode.
    QTest::newRow("lower-case select") << "select" << 1 << int(QGraphicsView::NoDrag) << false << false;
}

void TestMesureScene::setModeSwitchesViewsAndItems()
{
    QFETCH(QString, mode);
    QFETCH(int, editionState);
    QFETCH(int, dragMode);
    QFETCH(bool, selectable);
    QFETCH(bool, toolMovable);

    FakeSceneHost host;
    WatchedScene scene(host);
    QGraphicsView view(&scene);
    // Starts with rubber-band dragging, so the two rows that expect NoDrag can pass only if
    // setMode() reached the attached view.
    view.setDragMode(QGraphicsView::RubberBandDrag);

    auto* tool = new BoxItem(QRectF(0, 0, 10, 10), Qt::blue);
    auto* locked = new BoxItem(QRectF(0, 0, 10, 10), Qt::blue);
    locked->setLockstate(true);
    scene.addPrimitive(tool);
    scene.addPrimitive(locked);
    // Selected and made active before the switch, so that the empty selection and null active item
    // checked below are the work of setMode().
    tool->setSelected(true);
    scene.setActiveItem(tool);

    // Attached after the set-up, so the single signal counted below comes from setMode() alone.
    QSignalSpy ui(&scene, &MesureScene::updateUI);
    scene.setMode(mode);

    QCOMPARE(scene.mode(), mode);
    QCOMPARE(scene.editionState(), editionState);
    QCOMPARE(int(view.dragMode()), dragMode);
    QVERIFY(scene.selectedItems().isEmpty());
    QCOMPARE(scene.activeItem(), nullptr);
    QVERIFY(host.modified);
    QCOMPARE(bool(tool->flags() & QGraphicsItem::ItemIsSelectable), selectable);
    QCOMPARE(bool(tool->flags() & QGraphicsItem::ItemIsMovable), toolMovable);
    // The lock wins over the mode: in the "Select" row the other item becomes movable and this one
    // does not.
    QVERIFY(!(locked->flags() & QGraphicsItem::ItemIsMovable));
    QCOMPARE(ui.size(), 1);
    QCOMPARE(ui.at(0).at(0).toString(), mode);
    QCOMPARE(ui.at(0).at(1).value<AbstractBaseItem*>(), nullptr);
    QCOMPARE(ui.at(0).at(2).toBool(), true);
}

void TestMesureScene::smallSlots()
{
    FakeSceneHost host;
    WatchedScene scene(host);

    scene.ScaleChanged(2.5);
    QCOMPARE(scene.mainViewScale(), 2.5);

    // The name must reach both the scene's mode and the host's status text.
    scene.SetSelect(QStringLiteral("Select"), 7);
    QCOMPARE(scene.mode(), QStringLiteral("Select"));
    QCOMPARE(host.statusTexts.last(), QStringLiteral("Select"));

    // The toggle swaps 3 and 1, and from 0 it goes to 1, so a host that starts at 0 does not get
    // back there by toggling.
    host.editionMode = 3;
    scene.toggleModeEdition();
    QCOMPARE(host.editionMode, 1);
    scene.toggleModeEdition();
    QCOMPARE(host.editionMode, 3);
    host.editionMode = 0;
    scene.toggleModeEdition();
    QCOMPARE(host.editionMode, 1);

    // Left invalid, as a default QColor is; the checks below concern only the shown flag and the
    // group's visibility.
    QColor unused;
    scene.SetCrossHair(false, unused);
    QVERIFY(!scene.crossHairShown());
    QVERIFY(!scene.crossHairGroup()->isVisible());
    scene.SetCrossHair(true, unused);
    QVERIFY(scene.crossHairGroup()->isVisible());

    auto* box = new BoxItem(QRectF(0, 0, 5, 5), Qt::green);
    scene.addPrimitive(box);
    // A null item must be ignored: the list below holds the box alone, with no empty entry.
    scene.addPrimitive(nullptr);
    QVERIFY(scene.hasItems());
    QCOMPARE(scene.getOverlayItems(), QList<QGraphicsItem*>{box});
    QCOMPARE(box->parentItem(), scene.itemsLayer());

    // Null has to be accepted here too, without a crash. For a real item the call hands over the
    // scene's current pen and its centroid font, not the markers' font.
    scene.fixUpPrimitive(nullptr);
    scene.fixUpPrimitive(box);
    QCOMPARE(box->pen(), scene.getPen());
    QCOMPARE(box->font(), scene.getFontCentroid());
}

QTEST_MAIN(TestMesureScene)
#include "tst_mesurescene.moc"
