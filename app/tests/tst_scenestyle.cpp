/*
 * Qt Test suite that drives a MesureScene through its style, lock, label, calibration and
 * notification calls and checks what changes on the items, the scene and the host. A test builds
 * its own FakeSceneHost and scene, performs one action, then reads item state, emitted editRow
 * signals, the host's modified flag or its status texts. The global calibration is shared state:
 * init() installs it before a test and cleanup() removes it afterwards. The style tests name a
 * setter by string, and three helper functions turn that string into the matching call or getter,
 * so one test body covers five setters.
 */
#include "boxitem.h"
#include "calibration.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "results/itemregistry.h"
#include "scene/mesurescene.h"
#include "results/tableview.h"
#include "fakescenehost.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "tooldriver.h"
#include "videointerfacestub.h"

#include <QGraphicsItemGroup>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

// Stands in for a camera and records the arguments of the calls it gets, so a test can check both
// how often the calibration was sent and with which values. The pointer is stored without being
// followed; only its address is compared.
class FakeCamera : public VideoInterfaceStub
{
public:
    bool applyCameraSettings(void* calibration, bool skipLens) override
    {
        applied << qMakePair(calibration, skipLens);
        return true;
    }
    bool runCommand(QString) override { return true; }

    QList<QPair<void*, bool>> applied;
};

// One style value of an item, as the named slot sets it.
QVariant styleOf(const QString& slot, const AbstractBaseItem* item)
{
    if (slot == QLatin1String("SetFirstColor"))
        return item->pen().color();
    if (slot == QLatin1String("SetLineWidth"))
        return item->pen().width();
    // Returned as int because the data row stores the dash style as int and the comparison is
    // between QVariants, which should hold the same type.
    if (slot == QLatin1String("SetDashStyle"))
        return int(item->pen().style());
    if (slot == QLatin1String("SetToFontCentroid"))
        return item->font();
    // The last slot of the data table, SetToFontMarkers, has no test of its own and falls through
    // to here. A new slot needs its own branch in styleOf, sceneStyle and applySlot alike, or it
    // would be handled as the marker font.
    return item->font2();
}

// Reads the scene's own current value for a slot, the counterpart of styleOf, so that the same
// QVariant can be checked against the scene and against an item.
QVariant sceneStyle(const QString& slot, const MesureScene& scene)
{
    if (slot == QLatin1String("SetFirstColor"))
        return scene.getPen().color();
    if (slot == QLatin1String("SetLineWidth"))
        return scene.getPen().width();
    if (slot == QLatin1String("SetDashStyle"))
        return int(scene.getPen().style());
    if (slot == QLatin1String("SetToFontCentroid"))
        return scene.getFontCentroid();
    return scene.getFontMarkers();
}

// Unpacks the QVariant to the type the slot takes and calls it. Both font slots share the last
// branch.
void applySlot(MesureScene& scene, const QString& slot, const QVariant& value)
{
    if (slot == QLatin1String("SetFirstColor")) {
        scene.SetFirstColor(value.value<QColor>());
    } else if (slot == QLatin1String("SetLineWidth")) {
        scene.SetLineWidth(value.toInt());
    } else if (slot == QLatin1String("SetDashStyle")) {
        scene.SetDashStyle(value.toInt());
    } else {
        QFont font = value.value<QFont>();
        if (slot == QLatin1String("SetToFontCentroid"))
            scene.SetToFontCentroid(font);
        else
            scene.SetToFontMarkers(font);
    }
}

} // namespace

// Qt Test runs the private slots as tests, calls init() and cleanup() around each data row, and
// feeds a test from the function of the same name ending in _data.
class TestSceneStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void styleSlotsRestyleOnlySelection_data();
    void styleSlotsRestyleOnlySelection();
    void secondColourIsHalfTransparentBackground();
    void lockKeepsItemsSelectable();
    void objectTextStatusTogglesLabels();
    void objectTextStatusWithoutSelectionAsks();
    void calibrationEditsEveryRow();
    void calibrationOfEmptySceneRebuildsGridOnly();
    void calibrationDoesNotSelectItemByItem_data();
    void calibrationDoesNotSelectItemByItem();
    void measureChangeEndEditsRow();
    void objectDeleteNotifications_data();
    void objectDeleteNotifications();

private:
    // Owned here; globalCalibration points to the same object, so a change made through this
    // pointer is what the scene sees.
    Calibration* m_calibration = nullptr;
};

void TestSceneStyle::init()
{
    m_calibration = new Calibration(Calibration::DesktopMetrics{});
    // A known scale to start from; calibrationEditsEveryRow halves it to make a new calibration.
    m_calibration->pixelsPerCalibrationUnit = 1.0;
    globalCalibration = m_calibration;
}

void TestSceneStyle::cleanup()
{
    // A handler set by a test may capture that test's local variables by reference, so it must be
    // gone before the next test runs.
    setAskOperatorHandler({});
    // Cleared before the delete so that the global never points to a freed object.
    globalCalibration = nullptr;
    delete m_calibration;
    m_calibration = nullptr;
}

void TestSceneStyle::styleSlotsRestyleOnlySelection_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("target"); // which item takes the style

    const QList<QPair<QString, QVariant>> styles{
        {"SetFirstColor", QColor(0, 0, 255)},
        {"SetLineWidth", 7},
        {"SetDashStyle", int(Qt::DotLine)},
        {"SetToFontCentroid", QFont(QStringLiteral("Monospace"), 23)},
        {"SetToFontMarkers", QFont(QStringLiteral("Monospace"), 19, QFont::Light)},
    };
    // Five styles times three targets give 15 rows, named like "SetLineWidth, active".
    for (const auto& [slot, value] : styles) {
        for (const char* target : {"selected", "active", "none"}) {
            const QByteArray name = slot.toLatin1() + ", " + target;
            QTest::newRow(name.constData()) << slot << value << QString::fromLatin1(target);
        }
    }
}

void TestSceneStyle::styleSlotsRestyleOnlySelection()
{
    QFETCH(QString, slot);
    QFETCH(QVariant, value);
    QFETCH(QString, target);

    FakeSceneHost host;
    WatchedScene scene(host);
    auto* chosen = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    auto* other = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    scene.addPrimitive(chosen);
    scene.addPrimitive(other);
    const QVariant before = styleOf(slot, other);
    // The new value must differ from the initial one, or the checks below could pass without
    // anything being set.
    QVERIFY(before != value);
    // An item can take the style by being selected or by being the scene's active item. For "none"
    // the test does neither.
    if (target == QLatin1String("selected"))
        chosen->setSelected(true);
    else if (target == QLatin1String("active"))
        scene.setActiveItem(chosen);

    applySlot(scene, slot, value);

    // The scene takes the value in all three cases, even when no item does.
    QCOMPARE(sceneStyle(slot, scene), value);
    QCOMPARE(styleOf(slot, other), before);
    // The initial value was read from the other box; it serves for this one too because both are
    // constructed alike.
    QCOMPARE(styleOf(slot, chosen), target == QLatin1String("none") ? before : value);
    QVERIFY(host.modified);

    // The scene keeps the style for the items that follow.
    auto* next = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    scene.addPrimitive(next);
    scene.fixUpPrimitive(next);
    QCOMPARE(styleOf(slot, next), value);
}

void TestSceneStyle::secondColourIsHalfTransparentBackground()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    auto* box = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    scene.addPrimitive(box);
    box->setSelected(true);
    const QPen pen = box->pen();
    // Selecting one item alone takes over its style, second colour included.
    const QColor secondColour = scene.secondColor();

    // The colour ends up in the scene's background brush, with its alpha of 255 replaced by 128.
    // The stored second colour and the pen and brush of the selected box must stay as they were.
    scene.SetSecondColor(QColor(10, 20, 30));
    QCOMPARE(scene.backgroundBrush().style(), Qt::SolidPattern);
    QCOMPARE(scene.backgroundBrush().color(), QColor(10, 20, 30, 128));
    QCOMPARE(scene.secondColor(), secondColour);
    QCOMPARE(box->pen(), pen);
    QCOMPARE(box->brush(), QBrush());

    // Whatever alpha comes in, half-transparent goes out.
    scene.SetSecondColor(QColor(200, 100, 50, 10));
    QCOMPARE(scene.backgroundBrush().color(), QColor(200, 100, 50, 128));
}

void TestSceneStyle::lockKeepsItemsSelectable()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    QList<BoxItem*> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes << new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
        scene.addPrimitive(boxes.last());
        // Set by hand so that the loss of the flag can be seen on the locked boxes, while the
        // unselected third box shows that it keeps it.
        boxes.last()->setFlag(QGraphicsItem::ItemIsMovable, true);
    }
    boxes.at(0)->setSelected(true);
    boxes.at(1)->setSelected(true);

    scene.SetLockedState(true);
    QVERIFY(host.modified);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(boxes.at(i)->locked());
        QVERIFY(boxes.at(i)->flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(!(boxes.at(i)->flags() & QGraphicsItem::ItemIsMovable));
        // The selection has to survive locking, because the unlock further down is given no items
        // and is expected to reach the same two boxes.
        QVERIFY(boxes.at(i)->isSelected());
    }
    QVERIFY(!boxes.at(2)->locked());
    QVERIFY(boxes.at(2)->flags() & QGraphicsItem::ItemIsMovable);

    // Still true from locking; without the reset the next check would prove nothing about
    // unlocking.
    host.modified = false;
    scene.SetLockedState(false);
    QVERIFY(host.modified);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!boxes.at(i)->locked());
        QVERIFY(boxes.at(i)->flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(boxes.at(i)->flags() & QGraphicsItem::ItemIsMovable);
    }
}

void TestSceneStyle::objectTextStatusTogglesLabels()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    QList<AbstractBaseItem*> lines;
    for (qreal y : {10.0, 60.0}) {
        AbstractBaseItem* line = tooldriver::draw(scene, QStringLiteral("LineItem"), {{10, y}, {110, y}});
        QVERIFY(line);
        scene.addPrimitive(line);
        lines << line;
    }
    // Selected along with the lines, but expected to keep its text status through both toggles.
    auto* note = new NoteBox();
    scene.addPrimitive(note);
    const QString text = lines.first()->labelItem()->toPlainText();
    QVERIFY(!text.isEmpty());
    for (AbstractBaseItem* line : lines)
        line->forceSelection();
    note->setSelected(true);
    // Confirms that two lines and the note are really selected, so the toggle is tested on a mixed
    // selection.
    QCOMPARE(scene.selectedItems().size(), 3);

    scene.SetObjectTextStatus();
    for (AbstractBaseItem* line : lines) {
        QVERIFY(!line->textusage());
        QVERIFY(!line->labelItem()->isVisible());
        QVERIFY(line->handgripCentroid());
        QVERIFY(!line->handgripCentroid()->isVisible());
    }
    QVERIFY(note->textusage());

    // The same call without arguments switches back: labels and centroid grips return, and the
    // label text is the one read before the first toggle.
    scene.SetObjectTextStatus();
    for (AbstractBaseItem* line : lines) {
        QVERIFY(line->textusage());
        QVERIFY(line->handgripCentroid()->isVisible());
        QVERIFY(line->labelItem()->isVisible());
    }
    QCOMPARE(lines.first()->labelItem()->toPlainText(), text);
    QVERIFY(note->textusage());
    // Unlike the style slots, toggling labels does not mark the host as modified.
    QVERIFY(!host.modified);
}

void TestSceneStyle::objectTextStatusWithoutSelectionAsks()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    auto* box = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    scene.addPrimitive(box);
    QList<OperatorQuestion> asked;
    // Answers in place of a message box and keeps the question for checking. It captures a local
    // list, which is why cleanup() resets the handler.
    setAskOperatorHandler([&](const OperatorQuestion& q) {
        asked << q;
        return QMessageBox::Ok;
    });

    scene.SetObjectTextStatus();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("SetObjectTextStatus"));
    QCOMPARE(asked.first().text, QStringLiteral("Invalid Selection"));
    QCOMPARE(asked.first().icon, QMessageBox::Information);
    QCOMPARE(asked.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box->textusage());
    QVERIFY(!host.modified);
}

void TestSceneStyle::calibrationEditsEveryRow()
{
    FakeSceneHost host;
    FakeCamera camera;
    host.camera = &camera;
    WatchedScene scene(host);
    scene.setSceneRect(0, 0, 640, 480);
    QList<AbstractBaseItem*> items;
    // The casts give the list elements one common type, which a braced list in a range-based for
    // needs.
    for (AbstractBaseItem* item : {static_cast<AbstractBaseItem*>(new BoxItem(QRectF(0, 0, 10, 10), Qt::black)),
                                   static_cast<AbstractBaseItem*>(new BoxItem(QRectF(0, 0, 20, 10), Qt::red)),
                                   static_cast<AbstractBaseItem*>(new NoteBox())}) {
        // The list size is 0, 1 and 2 here, giving identifiers 900, 901 and 902 that match the
        // index in the checks below.
        item->setGUID(quint32(900 + items.size()));
        scene.addPrimitive(item);
        items << item;
    }
    // Gives the pass a selection to clear, as checked after it.
    items.first()->setSelected(true);
    scene.SetGridCommand(true);
    QGraphicsItemGroup* oldGrid = scene.gridGroup();
    QCOMPARE(host.statusTexts.last(), QStringLiteral("Grid ++"));
    m_calibration->pixelsPerCalibrationUnit = 0.5;
    // Created after the items are added, so only signals from the calibration pass are counted.
    QSignalSpy edits(&scene, &MesureScene::editRow);

    scene.SceneSetCalibration();

    QCOMPARE(camera.applied.size(), 1);
    QCOMPARE(camera.applied.first().first, static_cast<void*>(m_calibration));
    QCOMPARE(camera.applied.first().second, false);
    QCOMPARE(edits.size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        // Signals are expected in the order the items were added, each with the item and its
        // identifier.
        QCOMPARE(edits.at(i).at(0).value<AbstractBaseItem*>(), items.at(i));
        QCOMPARE(edits.at(i).at(1).value<quint32>(), quint32(900 + i));
    }
    QVERIFY(scene.selectedItems().isEmpty());
    // The shown grid is built again from the new calibration.
    QVERIFY(scene.gridGroup() != oldGrid);
    QVERIFY(scene.gridGroup()->isVisible());
    QCOMPARE(host.statusTexts.last(), QStringLiteral("Grid"));
    QVERIFY(host.modified);

    // No camera open: the items are still recalibrated.
    host.camera = nullptr;
    scene.SceneSetCalibration();
    // The camera count stays at 1 while the edits double from 3 to 6.
    QCOMPARE(camera.applied.size(), 1);
    QCOMPARE(edits.size(), 2 * items.size());
}

void TestSceneStyle::calibrationOfEmptySceneRebuildsGridOnly()
{
    FakeSceneHost host;
    FakeCamera camera;
    host.camera = &camera;
    WatchedScene scene(host);
    scene.setSceneRect(0, 0, 640, 480);
    scene.SetGridCommand(true);
    QGraphicsItemGroup* oldGrid = scene.gridGroup();
    QSignalSpy edits(&scene, &MesureScene::editRow);

    scene.SceneSetCalibration();
    // The camera gets the calibration even without items, but no row is edited and the host stays
    // unmodified.
    QCOMPARE(camera.applied.size(), 1);
    QCOMPARE(edits.size(), 0);
    QVERIFY(scene.gridGroup() != oldGrid);
    QVERIFY(scene.gridGroup()->isVisible());
    QVERIFY(!host.modified);

    // A hidden grid is dropped, to be built at the next command.
    scene.SetGridCommand(true);
    scene.SceneSetCalibration();
    QCOMPARE(scene.gridGroup(), nullptr);
}

void TestSceneStyle::calibrationDoesNotSelectItemByItem_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lockedIndex"); // -1: none
    QTest::addColumn<int>("selectedIndex"); // selected before the pass, -1: none
    QTest::newRow("one item") << 1 << -1 << -1;
    QTest::newRow("three items, one locked") << 3 << 1 << -1;
    QTest::newRow("three items, one selected") << 3 << -1 << 2;
    QTest::newRow("four hundred items") << 400 << 7 << 0;
}

// A selection change looks at everything selected so far: selecting the items one by one made
// the pass grow with the square of their number. The items end as a selection leaves them
// (selectable, movable unless locked), none selected, each row edited once.
void TestSceneStyle::calibrationDoesNotSelectItemByItem()
{
    QFETCH(int, count);
    QFETCH(int, lockedIndex);
    QFETCH(int, selectedIndex);
    FakeSceneHost host;
    WatchedScene scene(host);
    scene.setSceneRect(0, 0, 640, 480);
    QList<AbstractBaseItem*> items;
    for (int i = 0; i < count; ++i) {
        auto* item = new BoxItem(QRectF(i, 0, 10, 10), Qt::black);
        item->setGUID(quint32(5000 + i));
        scene.addPrimitive(item);
        // Both flags are cleared so that the checks at the end can only pass if the calibration
        // pass sets them.
        item->setFlag(QGraphicsItem::ItemIsSelectable, false);
        item->setFlag(QGraphicsItem::ItemIsMovable, false);
        items << item;
    }
    if (lockedIndex >= 0)
        items.at(lockedIndex)->setLockstate(true);
    if (selectedIndex >= 0) {
        // Qt ignores setSelected(true) on an item that is not selectable, so the flag has to come
        // first.
        items.at(selectedIndex)->setFlag(QGraphicsItem::ItemIsSelectable, true);
        items.at(selectedIndex)->setSelected(true);
    }
    // Attached after the preparatory selection, which would otherwise be counted as a change.
    QSignalSpy selectionChanges(&scene, &QGraphicsScene::selectionChanged);
    QSignalSpy edits(&scene, &MesureScene::editRow);

    scene.SceneSetCalibration();

    // At most the one change that clears a selection made before.
    QCOMPARE(selectionChanges.size(), selectedIndex >= 0 ? 1 : 0);
    QVERIFY(scene.selectedItems().isEmpty());
    QCOMPARE(edits.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(edits.at(i).at(0).value<AbstractBaseItem*>(), items.at(i));
        QVERIFY(items.at(i)->flags() & QGraphicsItem::ItemIsSelectable);
        // With a lockedIndex of -1 no index matches, so every item must be movable. The cast to
        // bool gives both sides of QCOMPARE the same type.
        QCOMPARE(bool(items.at(i)->flags() & QGraphicsItem::ItemIsMovable), i != lockedIndex);
    }
}

void TestSceneStyle::measureChangeEndEditsRow()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    auto* box = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    box->setGUID(4242);
    scene.addPrimitive(box);
    QSignalSpy edits(&scene, &MesureScene::editRow);

    // Start, intermediate and image notifications leave the rows and the modified flag alone; only
    // the end of a change acts.
    scene.MesureChanged(box);
    scene.MesureChangedSTART(box);
    scene.ImageChanged(QStringLiteral("x"), true);
    QCOMPARE(edits.size(), 0);
    QVERIFY(!host.modified);

    // Without an item there is no row to edit, yet the host is still marked as modified.
    scene.MesureChangedEND(nullptr);
    QCOMPARE(edits.size(), 0);
    QVERIFY(host.modified);

    host.modified = false;
    scene.MesureChangedEND(box);
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.first().at(0).value<AbstractBaseItem*>(), box);
    QCOMPARE(edits.first().at(1).value<quint32>(), quint32(4242));
    QVERIFY(host.modified);
}

void TestSceneStyle::objectDeleteNotifications_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("annotation");
    QTest::addColumn<quint32>("guid");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("rows"); // rows left of the two in the table

    // The target has identifier 501 and the table starts with two rows. A tool loses its item and
    // its row, leaving 1; an annotation is deleted but both rows stay; the other three cases
    // delete nothing, with 777 matching no item.
    QTest::newRow("tool") << "LineItem" << false << 501u << true << 1;
    QTest::newRow("annotation") << "eTextItem" << true << 501u << true << 2;
    QTest::newRow("DXF overlay") << "DXFItem" << false << 501u << false << 2;
    QTest::newRow("calibration rectangle") << "RectCalibItem" << false << 501u << false << 2;
    QTest::newRow("unknown identifier") << "LineItem" << false << 777u << false << 2;
}

void TestSceneStyle::objectDeleteNotifications()
{
    QFETCH(QString, type);
    QFETCH(bool, annotation);
    QFETCH(quint32, guid);
    QFETCH(bool, deleted);
    QFETCH(int, rows);

    FakeSceneHost host;
    WatchedScene scene(host);
    // QPointer becomes null when the object is destroyed, which is how deletion is detected below
    // without touching a dangling pointer.
    QPointer<BoxItem> target = annotation ? new NoteBox() : new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    auto* bystander = new BoxItem(QRectF(0, 0, 10, 10), Qt::black);
    target->setGUID(501);
    bystander->setGUID(502);
    scene.addPrimitive(target);
    scene.addPrimitive(bystander);
    resultsTable()->AddRow(target);
    resultsTable()->AddRow(bystander);

    // Called by name through the meta-object system; the QVERIFY fails if no slot with this name
    // and these argument types exists.
    QVERIFY(QMetaObject::invokeMethod(&scene, "onObjectDelete", Q_ARG(void*, nullptr), Q_ARG(QString, type),
                                      Q_ARG(quint32, guid)));
    QCOMPARE(host.statusTexts.last(), QStringLiteral("AutoDelete : ") + type);
    // Holds for all rows of the data table, including those where nothing is deleted.
    QVERIFY(host.modified);
    // Deleted later, not at once.
    QVERIFY(target);
    // Deferred deletions wait for an event loop, so they are delivered here by hand before the
    // result is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(target.isNull(), deleted);
    QCOMPARE(resultsTable()->tableWidget()->rowCount(), rows);
    QCOMPARE(rowItem(502), bystander);
    unregisterRowItem(target);
}

// Supplies main() with the application object that the scene and the table widget need. The moc
// include follows because a Q_OBJECT class defined in a .cpp file needs its generated code
// compiled after the class.
QTEST_MAIN(TestSceneStyle)
#include "tst_scenestyle.moc"
