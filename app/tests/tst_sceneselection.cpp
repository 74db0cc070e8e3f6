/*
 * Drives a drawing scene through a harness, with simulated drags and keys, with its slots and with
 * the tool bar's signals, and checks what is left on the items layer, in the row table, in the
 * item registry and in the list kept for undelete. Tests build a harness of their own, draw items
 * on it, act, let the harness settle and compare. The rows and the registry are reached through
 * static functions and a singleton, not through the harness object. The helpers in the unnamed
 * namespaces draw or build items and turn the scene's state into lists and maps that compare
 * directly, with the row and item check shared by many tests.
 */
#include "drawingharness.h"

#include "annotations/etextitem.h"
#include "autopointparams.h"
#include "annotations/flattenitem.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "results/itemregistry.h"
#include "scene/askoperator.h"
#include "scene/itemidcounter.h"

#include <QAbstractEventDispatcher>
#include <QDomDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Selecting, deleting, undeleting, cloning and clearing, driven through the scene's slots and keys.
class TestSceneSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test, in this order. A name ending in _data is not a
    // test itself: it fills the table for the test named without that ending, so the two names
    // have to change together.
    void selectionSlots_data();
    void selectionSlots();
    void currentItemFollowsSelection();
    void backgroundDragMovesNoItem_data();
    void backgroundDragMovesNoItem();
    void singleSelectionTakesOverStyle();
    void deleteThenUndeleteRestoresItemsAndRows();
    void undeleteRestoresOnlyTheLastDeletion();
    void deleteWithNothingSelectedForgetsTheSnapshots();
    void deleteCommandReturnsToSelect();
    void deleteKeyTakesFocusedAndLinkedItems_data();
    void deleteKeyTakesFocusedAndLinkedItems();
    void deletionKeepsSmallSnapshots();
    void cloneIsNamedAndMoved();
    void templateOfShapesThenUndelete();
    void templateWithoutShapesKeepsTheLastDeletion();
    void flattenFollowsDelOnTemplate_data();
    void flattenFollowsDelOnTemplate();
    void lockedItemStaysLockedAfterCloneAndUndelete_data();
    void lockedItemStaysLockedAfterCloneAndUndelete();
    void clearing_data();
    void clearing();
    void clearingLeavesNothingBehind_data();
    void clearingLeavesNothingBehind();
    void clearedSceneStacksNewItemsAsBefore_data();
    void clearedSceneStacksNewItemsAsBefore();
    void clearingKeepsEveryValueForUndelete_data();
    void clearingKeepsEveryValueForUndelete();
    void deletedOwnerLeavesNoLink();
    void automaticTexts();
    void undeleteRelinksTexts();
    void undeleteOfManyItemsKeepsThemPickable();
    void randomRunKeepsRowsAndItemsInStep();
};

namespace {

// Returns the topmost item if the drag made the item count grow, otherwise null. The count
// decides, because items.last() alone would hand back an older item when the drag made nothing:
// with 3 items before and 3 after, the result is null and the caller's QVERIFY fails.
AbstractBaseItem* draw(DrawingHarness& h, const QString& mode, const QList<QPointF>& path)
{
    const int before = int(h.items().size());
    h.setMode(mode);
    h.drag(path);
    DrawingHarness::settle();
    const QList<AbstractBaseItem*> items = h.items();
    return items.size() > before ? items.last() : nullptr;
}

// The midpoint gives the drag a move between press and release: from (50, 50) to (150, 50) the
// pointer passes (100, 50).
AbstractBaseItem* drawLine(DrawingHarness& h, QPointF a, QPointF b)
{
    return draw(h, QStringLiteral("LineItem"), {a, (a + b) / 2, b});
}

// One line, two points, a horizontal and a vertical cross and a stamp.
void drawMixture(DrawingHarness& h)
{
    // A failing QVERIFY returns from this helper only, not from the test, so callers ask
    // QTest::currentTestFailed() right after. The drawing order matters too: cloneIsNamedAndMoved
    // takes the first item as the line and the last as the stamp.
    QVERIFY(drawLine(h, QPointF(50, 50), QPointF(150, 50)));
    QVERIFY(draw(h, QStringLiteral("PointItem"), {QPointF(200, 200)}));
    QVERIFY(draw(h, QStringLiteral("PointItem"), {QPointF(250, 200)}));
    QVERIFY(draw(h, QStringLiteral("CrossHItem"), {QPointF(300, 300)}));
    QVERIFY(draw(h, QStringLiteral("CrossVItem"), {QPointF(320, 320)}));
    QVERIFY(draw(h, QStringLiteral("StampItem"), {QPointF(400, 100)}));
}

// Sorted, so that an expected list does not depend on the stacking order. A type appears once for
// each selected item, which lets two selected points show as two entries.
QStringList selectedTypes(const DrawingHarness& h)
{
    QStringList types;
    for (AbstractBaseItem* item : h.items())
        if (item->isSelected())
            types << item->getType();
    types.sort();
    return types;
}

// Left in the layer's order on purpose: comparing two of these lists checks the stacking as well
// as the names.
QStringList names(const DrawingHarness& h)
{
    QStringList result;
    for (AbstractBaseItem* item : h.items())
        result << item->getGUIDname();
    return result;
}

// Takes the first cell of each row, in table order. value(0) gives an empty string for a row
// without cells, where at(0) would stop the program.
QStringList rowNames()
{
    QStringList result;
    for (const QStringList& row : DrawingHarness::rows())
        result << row.value(0);
    return result;
}

// Each row leads to a live item on the layer with that row's GUID, and each item that is not an
// annotation has exactly one row.
void checkRowsMatchItems(const DrawingHarness& h)
{
    const QList<AbstractBaseItem*> items = h.items();
    QList<quint32> rowGuids;
    for (const QStringList& row : DrawingHarness::rows()) {
        // The second cell holds the GUID as text. toUInt() gives 0 for text that is no number, so
        // a damaged cell is looked up as GUID 0.
        const quint32 guid = row.value(1).toUInt();
        rowGuids << guid;
        AbstractBaseItem* item = rowItem(guid);
        QVERIFY2(item, qPrintable(row.join(QLatin1Char(' '))));
        // The lookup by GUID goes through the registry, so it could still find an item that has
        // left the layer. This line rules that out.
        QVERIFY(items.contains(item));
        QCOMPARE(item->getGUIDname(), row.value(0));
    }
    // Counts the rows the items account for, to be held against the number of rows at the end.
    int rowed = 0;
    for (AbstractBaseItem* item : items) {
        if (item->getSubType() == ItemSubTypeAnnotation)
            continue;
        // A projection stays without a row of its own (its foot has one), until an undelete.
        if (item->getSubType() == ItemSubTypeMesure && item->isBuilder() == 1) {
            // With or without a row is accepted here, but not two. Whatever is found goes into the
            // expected total, so the last comparison holds in both cases.
            QVERIFY(rowGuids.count(item->getGUID()) <= 1);
            rowed += int(rowGuids.count(item->getGUID()));
            continue;
        }
        ++rowed;
        QCOMPARE(rowGuids.count(item->getGUID()), 1);
    }
    // Catches rows that the loops above let pass. With a line, two points and three annotations
    // the items account for 3 rows; a row for one of the annotations would match a live item in
    // the first loop and be skipped in the second, but makes 4 against 3 here.
    QCOMPARE(rowGuids.size(), rowed);
}

} // namespace

// Each row names a slot, the types it must select from drawMixture's items, and whether those
// items can then be dragged. The types are in alphabetical order because selectedTypes() sorts
// them.
void TestSceneSelection::selectionSlots_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("movable");

    QTest::newRow("all") << "SceneSelect"
                         << QStringList{"CrossHItem", "CrossVItem", "LineItem", "PointItem", "PointItem", "StampItem"}
                         << true;
    QTest::newRow("objects") << "SceneSelectObjects" << QStringList{"LineItem", "PointItem", "PointItem"} << true;
    QTest::newRow("points") << "SceneSelectPoints" << QStringList{"PointItem", "PointItem"} << true;
    // With nothing to select, the movable column is never looked at; only the empty selection and
    // the single change signal count.
    QTest::newRow("generated points, none generated") << "SceneSelectGeneratedPoints" << QStringList{} << true;
    QTest::newRow("annotations") << "SceneSelectAnnotation" << QStringList{"CrossHItem", "CrossVItem", "StampItem"}
                                 << true;
    // The crosses are selected here but stay fixed, while the annotation slot above selects the
    // same crosses as movable. The flag therefore belongs to the way of selecting, not to the kind
    // of item.
    QTest::newRow("crosses") << "SceneSelectCrossItems" << QStringList{"CrossHItem", "CrossVItem"} << false;
    QTest::newRow("measures, none") << "SceneSelectMesures" << QStringList{} << false;
    QTest::newRow("shape areas, none") << "SceneSelectShapeArea" << QStringList{} << false;
}

void TestSceneSelection::selectionSlots()
{
    QFETCH(QString, slot);
    QFETCH(QStringList, types);
    QFETCH(bool, movable);

    DrawingHarness h;
    QVERIFY(h.shown);
    drawMixture(h);
    if (QTest::currentTestFailed())
        return;
    // A selection left from before goes first.
    h.items().first()->forceSelection();
    // Reset after the drawing and the first selection, so that the last check speaks of the slot
    // alone.
    h.host.modified = false;

    // Created after the old selection was made, so that selection's own signal is not counted.
    QSignalSpy changes(h.scene.get(), &QGraphicsScene::selectionChanged);
    // The slot is called by name, and invokeMethod() returns false for a name the scene does not
    // have, so a typing error in the table fails here.
    QVERIFY(QMetaObject::invokeMethod(h.scene.get(), slot.toLatin1().constData()));
    QCOMPARE(selectedTypes(h), types);
    // One change for the selection left from before, one for the whole new selection: item by
    // item, each change looks at all selected so far.
    QCOMPARE(changes.size(), types.isEmpty() ? 1 : 2);
    for (AbstractBaseItem* item : h.items())
        if (item->isSelected())
            QCOMPARE(bool(item->flags() & QGraphicsItem::ItemIsMovable), movable);
    // Selecting is no change to the document.
    QVERIFY(!h.host.modified);
}

// Tells the two notions apart: the current item is the first one selected and outlasts a second
// selection, while the active item is there for one selected item and goes when a second joins it.
void TestSceneSelection::currentItemFollowsSelection()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* first = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    AbstractBaseItem* second = drawLine(h, QPointF(50, 150), QPointF(150, 150));
    QVERIFY(first && second);

    first->setSelected(true);
    QCOMPARE(h.scene->currentItem(), first);
    QCOMPARE(h.scene->activeItem(), first);
    QCOMPARE(h.host.statusTexts.last(), QStringLiteral("LineItem"));
    // setSelected() adds to the selection instead of replacing it, so both lines are selected from
    // here on.
    second->setSelected(true);
    QCOMPARE(h.scene->currentItem(), first);
    QCOMPARE(h.scene->activeItem(), nullptr);
    h.scene->clearSelection();
    QCOMPARE(h.scene->currentItem(), nullptr);
}

void TestSceneSelection::backgroundDragMovesNoItem_data()
{
    // The column's type is the flags type, and Qt Test insists that each value has exactly the
    // column's type. That is why the single enum values below are wrapped.
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("plain drag") << Qt::KeyboardModifiers(Qt::NoModifier);
    QTest::newRow("Ctrl held") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

// With one line selected and the view showing part of the image, a drag that starts on the empty
// background is a rubber band: both lines enclosed are selected, and neither they nor the view
// move with the pointer.
void TestSceneSelection::backgroundDragMovesNoItem()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // The picture is larger than the view set below, 900 by 700 against 320 by 240, so the view
    // has room to scroll and a drag that pans it would show.
    DrawingHarness h(plainUnderlay(900, 700));
    QVERIFY(h.shown);
    h.view.resize(320, 240);
    // Lets the view take its new size before anything is drawn by view position.
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    AbstractBaseItem* first = drawLine(h, QPointF(100, 100), QPointF(200, 100));
    AbstractBaseItem* second = drawLine(h, QPointF(100, 200), QPointF(200, 200));
    QVERIFY(first && second);
    // The drag needs a selected, movable item to be a real test: such an item is the one that
    // could be carried along by mistake.
    first->setSelected(true);
    QCOMPARE(selectedTypes(h), QStringList{"LineItem"});
    // Where each line lies: its outline in the scene (its bounding rectangle also holds the guide
    // bar, which shows with the selection).
    const auto placed = [](const AbstractBaseItem* item) { return item->mapToScene(item->shape()).boundingRect(); };
    const QRectF firstBefore = placed(first);
    const QRectF secondBefore = placed(second);
    // Where a fixed scene point appears in the view. It changes if the view scrolls, which the
    // items' scene positions would not tell.
    const QPoint shownBefore = h.view.mapFromScene(QPointF(100, 100));

    // The key itself is pressed as well as the modifier set on the mouse events, as when a user
    // holds Ctrl while dragging.
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (ctrl)
        h.keyPress(Qt::Key_Control, Qt::ControlModifier);
    // The drag starts at (230, 230), 30 units to the right of and below the end of the second line
    // at (200, 200), so on empty background. It ends at (20, 20), so the band encloses both lines,
    // which run from x 100 to 200 at y 100 and y 200.
    h.drag({QPointF(230, 230), QPointF(160, 160), QPointF(90, 90), QPointF(20, 20)}, modifiers);
    if (ctrl)
        h.keyRelease(Qt::Key_Control);

    QCOMPARE(placed(first), firstBefore);
    QCOMPARE(placed(second), secondBefore);
    QCOMPARE(h.view.mapFromScene(QPointF(100, 100)), shownBefore);
    // The second line has joined the first. Two entries are needed, since one line was already
    // selected before the drag.
    QCOMPARE(selectedTypes(h), (QStringList{"LineItem", "LineItem"}));
}

void TestSceneSelection::singleSelectionTakesOverStyle()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* line = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    QVERIFY(line);
    // Given to the item directly, not through the scene, so the scene can only know this style by
    // reading it from the item when it is selected.
    QPen pen(QColor(10, 200, 30), 5, Qt::DashDotLine);
    line->setPen(pen);
    // Cleared here so that the check further down sees only what selecting does.
    h.host.modified = false;

    line->setSelected(true);
    QCOMPARE(h.scene->firstColor(), QColor(10, 200, 30));
    QCOMPARE(h.scene->lineWidth(), 5);
    // The scene holds the dash style as an int, with the same value as the Qt::PenStyle.
    QCOMPARE(h.scene->dashStyle(), int(Qt::DashDotLine));
    QCOMPARE(h.scene->getPen().color(), QColor(10, 200, 30));
    // The pickers take the style without sending it back as a change.
    QVERIFY(!h.host.modified);

    // The next line is drawn in the style taken over.
    AbstractBaseItem* next = drawLine(h, QPointF(50, 150), QPointF(150, 150));
    QVERIFY(next);
    QCOMPARE(next->pen().color(), QColor(10, 200, 30));
    QCOMPARE(next->pen().width(), 5);
}

void TestSceneSelection::deleteThenUndeleteRestoresItemsAndRows()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    drawMixture(h);
    if (QTest::currentTestFailed())
        return;
    const QStringList beforeNames = names(h);
    const QStringList beforeRows = rowNames();
    // Of the six items, the line and the two points have rows. The crosses and the stamp are
    // annotations and have none.
    QCOMPARE(beforeRows.size(), 3);
    // The whole document as bytes. Comparing it after the undelete catches lost values that
    // neither the names nor the rows would show.
    const QByteArray beforeXml = h.xml();

    h.scene->SceneSelect();
    h.keyPress(Qt::Key_Delete);
    DrawingHarness::settle();
    QCOMPARE(h.items().size(), 0);
    QCOMPARE(DrawingHarness::rows().size(), 0);
    // One snapshot for each deleted item, those without a row included.
    QCOMPARE(h.scene->selection().undeleteList().size(), 6);

    h.scene->undeletePrevSelection();
    DrawingHarness::settle();
    // The names are compared in order, so the items must also come back in their old stacking
    // order.
    QCOMPARE(names(h), beforeNames);
    QCOMPARE(rowNames(), beforeRows);
    QCOMPARE(h.xml(), beforeXml);
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
    checkRowsMatchItems(h);

    // The snapshots are used up.
    h.scene->undeletePrevSelection();
    DrawingHarness::settle();
    // Still 6 and not 12: a second undelete must not make the same items again.
    QCOMPARE(h.items().size(), 6);
    QCOMPARE(DrawingHarness::rows().size(), 3);
}

void TestSceneSelection::undeleteRestoresOnlyTheLastDeletion()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* a = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    AbstractBaseItem* b = drawLine(h, QPointF(50, 150), QPointF(150, 150));
    QVERIFY(a && b);
    const QString nameB = b->getGUIDname();

    a->setSelected(true);
    // Each deletion replaces the list left by the one before, so the second call below drops the
    // snapshot of the first line. Undelete goes one deletion back and no further.
    h.scene->deleteSelection();
    b->setSelected(true);
    h.scene->deleteSelection();
    DrawingHarness::settle();
    QCOMPARE(h.items().size(), 0);

    h.scene->undeletePrevSelection();
    QCOMPARE(names(h), QStringList{nameB});
    QCOMPARE(rowNames(), QStringList{nameB});
}

// A deletion with nothing selected still counts as the last deletion: it empties the undelete list
// and marks the document as modified, and the item deleted before can no longer be brought back.
void TestSceneSelection::deleteWithNothingSelectedForgetsTheSnapshots()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* a = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    QVERIFY(a);
    a->setSelected(true);
    h.scene->deleteSelection();
    DrawingHarness::settle();
    QCOMPARE(h.scene->selection().undeleteList().size(), 1);

    // Reset so that the check below shows that the empty deletion alone sets it again.
    h.host.modified = false;
    h.scene->deleteSelection();
    QVERIFY(h.scene->selection().undeleteList().isEmpty());
    QVERIFY(h.host.modified);
    h.scene->undeletePrevSelection();
    QCOMPARE(h.items().size(), 0);
}

// Checks the way from the tool bar's signal to the scene. Afterwards the scene has to be back in
// Select mode without an active item, so that it does not go on holding the deleted line.
void TestSceneSelection::deleteCommandReturnsToSelect()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* a = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    QVERIFY(a);
    a->setSelected(true);
    // The Tools page's Delete button.
    emit h.processBar.setDeleteCommand(true);
    DrawingHarness::settle();
    QCOMPARE(h.items().size(), 0);
    QCOMPARE(DrawingHarness::rows().size(), 0);
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
    QCOMPARE(h.scene->activeItem(), nullptr);
}

// Typing with the button and typing with the key are both covered. The button with no note being
// typed into is left to deleteCommandReturnsToSelect.
void TestSceneSelection::deleteKeyTakesFocusedAndLinkedItems_data()
{
    QTest::addColumn<bool>("typing"); // the note still being typed into
    QTest::addColumn<bool>("byKey");  // the Delete key, or the Tools page's Delete button
    QTest::newRow("Delete key") << false << true;
    QTest::newRow("Delete key after typing into a note") << true << true;
    QTest::newRow("Delete button while a note is typed into") << true << false;
}

// Select All then Delete: the items go at once while the key or the button's command is still
// being handled, a note that had the keyboard among them; the keys that follow reach no deleted
// item, and Undelete brings everything back, the text linked to its line again.
void TestSceneSelection::deleteKeyTakesFocusedAndLinkedItems()
{
    QFETCH(bool, typing);
    QFETCH(bool, byKey);
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* line = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    QVERIFY(line);
    line->setSelected(true);
    // Gives the selected line an automatic text, which becomes the second item on the layer. The
    // note drawn next is the third, and the checks after the undelete rely on this order.
    h.scene->SetAutoTextCommand();
    QVERIFY(linkedText(line));
    auto* note = dynamic_cast<eTextItem*>(draw(h, QStringLiteral("eTextItem"), {QPointF(300, 120)}));
    QVERIFY(note);
    QTest::keyClick(&h.view, 'a');
    if (!typing)
        QTest::keyClick(&h.view, Qt::Key_Escape);
    // Confirms the starting point of each row: the note holds the keyboard focus only where Escape
    // was not pressed. Without this the typing rows could pass without testing anything special.
    QCOMPARE(h.scene->focusItem() != nullptr, typing);
    QCOMPARE(h.items().size(), 3);
    const QByteArray beforeXml = h.xml();

    h.scene->SceneSelect();
    if (byKey)
        h.keyPress(Qt::Key_Delete);
    else
        emit h.processBar.setDeleteCommand(true);
    // Sent without settling in between, while the deletion has only just returned. A scene that
    // still kept the old note as its focus item would pass this key to it.
    h.keyPress(Qt::Key_B);
    h.keyRelease(Qt::Key_B);
    // Checked before any events are processed, so the items must have left the layer during the
    // key or the command itself and not in some later step.
    QVERIFY(h.items().isEmpty());
    QCOMPARE(h.scene->focusItem(), nullptr);
    QVERIFY(h.scene->selectedItems().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(DrawingHarness::rows().size(), 0);
    QCOMPARE(h.scene->selection().undeleteList().size(), 3);

    h.scene->undeletePrevSelection();
    QCOMPARE(h.xml(), beforeXml);
    // Fetched anew, because the undelete makes new items; the pointers taken before the deletion
    // must not be used any more.
    const QList<AbstractBaseItem*> back = h.items();
    QCOMPARE(back.size(), 3);
    QCOMPARE(linkedText(back.at(0)), back.at(1));
    // Three items but one row: the automatic text and the note have none.
    QCOMPARE(DrawingHarness::rows().size(), 1);
    checkRowsMatchItems(h);
}

// What a deletion keeps for Undelete is a fraction of the items it removes: Select All and
// Delete on a large document kept a DOM element for each item, about 18 KB a line.
void TestSceneSelection::deletionKeepsSmallSnapshots()
{
#ifdef __GLIBC__
    // Averaging over many lines makes costs that do not grow with the count fade: 40,000 bytes
    // spent once would add only 100 bytes to each line's share.
    constexpr int count = 400;
    DrawingHarness h;
    QVERIFY(h.shown);
    for (int i = 0; i < count; ++i) {
        _AUTOPOINTPARAMS record;
        record.size = _AUTOPOINTPARAMS::FilledSize;
        // The multiplications spread the lines over the picture in a fixed pattern. For i = 14,
        // 518 % 500 is 18 and 742 % 380 is 362, so the line starts at (38, 382).
        const QPointF start(20 + (i * 37) % 500, 20 + (i * 53) % 380);
        record.points = {start, start + QPointF(30 + i % 50, 20)};
        AbstractBaseItem* item = sceneToolCreate(QStringLiteral("LineItem"), nullptr, nextItemId(), &record);
        QVERIFY(item);
        // Wherever these tests give a hand-built item its row, the order is the same: create,
        // compute the measures, add to the layer, then announce the row.
        item->computeMesures(nullptr);
        h.scene->addPrimitive(item);
        emit h.scene->addRow(item);
    }
    h.scene->SceneSelect();
    h.keyPress(Qt::Key_Delete);
    DrawingHarness::settle();
    // Work still pending from the deletion is done before the first reading, so that it does not
    // fall between the two and blur the result.
    QCoreApplication::processEvents();
    QCOMPARE(h.scene->selection().undeleteList().size(), count);
    // uordblks is the number of allocated bytes in use. The two readings stand on either side of
    // clearUndeleteList() and nothing else, so their difference is what the snapshots held,
    // whatever the rest of the program uses.
    const std::size_t kept = mallinfo2().uordblks;
    h.scene->selection().clearUndeleteList();
    const std::size_t forgotten = mallinfo2().uordblks;
    // Converted to double before subtracting, since the unsigned difference would wrap to a huge
    // number if the second reading were larger. If 400 snapshots free 400,000 bytes, that is 1000
    // for each line and passes; at 18 KB for each line the limit of 4096 is far exceeded.
    const double perItem = (double(kept) - double(forgotten)) / count;
    QVERIFY2(perItem < 4096, qPrintable(QStringLiteral("%1 bytes kept for each line").arg(perItem)));
#else
    QSKIP("counts the heap's bytes in use through glibc");
#endif
}

namespace {

// A shape area as the detections make it: an outline polygon with a row.
AbstractBaseItem* addShapeArea(DrawingHarness& h, QPointF at)
{
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    // A triangle: for (100, 100) the corners are (100, 100), (160, 100) and (130, 140).
    record.points = {at, at + QPointF(60, 0), at + QPointF(30, 40)};
    AbstractBaseItem* item = sceneToolCreate(QStringLiteral("PolygonShapeItem"), nullptr, nextItemId(), &record);
    // Passed on to the caller as null, whose QVERIFY then fails in the test itself.
    if (!item)
        return nullptr;
    item->computeMesures(nullptr);
    h.scene->addPrimitive(item);
    emit h.scene->addRow(item);
    return item;
}

// Returns the lowest composite on the layer, or null if there is none, so it also answers whether
// one was made.
FlattenItem* compositeOf(const DrawingHarness& h)
{
    for (AbstractBaseItem* item : h.items())
        if (auto* composite = qobject_cast<FlattenItem*>(item))
            return composite;
    return nullptr;
}

} // namespace

void TestSceneSelection::templateOfShapesThenUndelete()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* line = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    AbstractBaseItem* a = addShapeArea(h, QPointF(100, 100));
    AbstractBaseItem* b = addShapeArea(h, QPointF(300, 200));
    QVERIFY(line && a && b);
    const QStringList shapeNames{a->getGUIDname(), b->getGUIDname()};
    QCOMPARE(DrawingHarness::rows().size(), 3);
    h.host.modified = false;

    // Called with nothing selected: the command gathers the shape areas of the scene by itself and
    // leaves the line alone.
    h.scene->CreateTemplateObject();
    DrawingHarness::settle();
    // Three items become two, the line and the new composite, which has taken the place of both
    // shapes.
    QCOMPARE(h.items().size(), 2);
    FlattenItem* composite = compositeOf(h);
    QVERIFY(composite);
    QCOMPARE(composite->polys().size(), 2);
    QVERIFY(composite->lines().isEmpty());
    QCOMPARE(composite->pen().color(), h.scene->getPen().color());
    // The outline gets no row; the shapes' rows went with them.
    QCOMPARE(rowNames(), QStringList{line->getGUIDname()});
    QCOMPARE(h.scene->selection().undeleteList().size(), 2);
    QVERIFY(h.host.modified);
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
    QVERIFY(h.scene->selectedItems().isEmpty());

    h.scene->undeletePrevSelection();
    DrawingHarness::settle();
    // The undelete brings the two shapes back but does not take the composite away, so there are
    // now the line, the composite and both shapes.
    QCOMPARE(h.items().size(), 4);
    QVERIFY(compositeOf(h));
    // Restored items come after those already on the layer, so leaving out the first two, the line
    // and the composite, leaves the shapes in their old order.
    QStringList back = names(h).mid(2);
    QCOMPARE(back, shapeNames);
    QCOMPARE(rowNames(), (QStringList{line->getGUIDname()} + shapeNames));
    checkRowsMatchItems(h);
}

void TestSceneSelection::templateWithoutShapesKeepsTheLastDeletion()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* a = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    QVERIFY(drawLine(h, QPointF(50, 150), QPointF(150, 150)));
    QVERIFY(a);
    const QString name = a->getGUIDname();
    a->setSelected(true);
    h.scene->deleteSelection();
    DrawingHarness::settle();

    // There are only lines, so no composite can be made. The command must then leave the undelete
    // list as it is, instead of emptying it as a deletion with no selection does.
    h.scene->CreateTemplateObject();
    QVERIFY(!compositeOf(h));
    QCOMPARE(h.scene->selection().undeleteList().size(), 1);
    h.scene->undeletePrevSelection();
    QVERIFY(names(h).contains(name));
    // The line that was never deleted and the one brought back.
    QCOMPARE(h.items().size(), 2);
}

void TestSceneSelection::flattenFollowsDelOnTemplate_data()
{
    QTest::addColumn<int>("delOnTemplate");
    QTest::newRow("keep the tools") << 0;
    QTest::newRow("remove the tools") << 1;
}

void TestSceneSelection::flattenFollowsDelOnTemplate()
{
    QFETCH(int, delOnTemplate);
    DrawingHarness h;
    QVERIFY(h.shown);
    // Set before the flatten command runs, which has to follow this setting.
    h.host.settings.insert(QStringLiteral("delOnTemplate"), delOnTemplate);
    // Deleted before flattening, so that the undelete list already holds something. What an
    // undelete brings back afterwards shows whether flattening replaced that list.
    AbstractBaseItem* gone = drawLine(h, QPointF(50, 300), QPointF(150, 300));
    AbstractBaseItem* line = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    QVERIFY(gone && line && draw(h, QStringLiteral("PointItem"), {QPointF(200, 200)}));
    QVERIFY(draw(h, QStringLiteral("StampItem"), {QPointF(400, 100)}));
    const QString goneName = gone->getGUIDname();
    gone->setSelected(true);
    h.scene->deleteSelection();
    DrawingHarness::settle();
    // Taken after the deletion: the remaining line, the point and the stamp, in this order.
    const QStringList before = names(h);
    const QStringList rowsBefore = rowNames();

    h.scene->CreateFlattenObject();
    DrawingHarness::settle();
    FlattenItem* composite = compositeOf(h);
    QVERIFY(composite);
    // The line, the point and the stamp give one line and one circle between them, and no
    // rectangle.
    QCOMPARE(composite->lines().size(), 1);
    QCOMPARE(composite->circles().size(), 1);
    QVERIFY(composite->rects().isEmpty());
    if (delOnTemplate == 0) {
        // The originals stay as they were and the composite is added on top of them, without a
        // row.
        QCOMPARE(names(h), before + QStringList{composite->getGUIDname()});
        QCOMPARE(rowNames(), rowsBefore);
        // The earlier deletion is still the one to undo.
        QCOMPARE(h.scene->selection().undeleteList().size(), 1);
        h.scene->undeletePrevSelection();
        QVERIFY(names(h).contains(goneName));
    } else {
        QCOMPARE(h.items().size(), 2); // the stamp and the outline
        QVERIFY(DrawingHarness::rows().isEmpty());
        // The list now holds the line and the point taken by the flattening. The line deleted
        // earlier is out of reach, as the last check of this branch confirms.
        QCOMPARE(h.scene->selection().undeleteList().size(), 2);
        h.scene->undeletePrevSelection();
        QCOMPARE(rowNames(), rowsBefore);
        QVERIFY(!names(h).contains(goneName));
    }
    checkRowsMatchItems(h);
}

void TestSceneSelection::cloneIsNamedAndMoved()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    drawMixture(h);
    if (QTest::currentTestFailed())
        return;
    // drawMixture() draws the line first and the stamp last. One has a row and the other is an
    // annotation, so both cases are cloned together.
    AbstractBaseItem* line = h.items().first();
    AbstractBaseItem* stamp = h.items().last();
    const QPointF linePos = line->pos();
    const QPointF stampPos = stamp->pos();
    line->setSelected(true);
    stamp->setSelected(true);

    h.scene->cloneSelection();
    const QList<AbstractBaseItem*> items = h.items();
    // Six items and two copies. Copies go on top, which is why they are found at 6 and 7.
    QCOMPARE(items.size(), 8);
    AbstractBaseItem* lineCopy = items.at(6);
    AbstractBaseItem* stampCopy = items.at(7);
    // The copies come in the selection's order.
    if (lineCopy->getType() != line->getType())
        std::swap(lineCopy, stampCopy);
    QCOMPARE(lineCopy->getType(), QStringLiteral("LineItem"));
    QCOMPARE(stampCopy->getType(), QStringLiteral("StampItem"));
    // The copy carries the original's name, marked.
    QCOMPARE(lineCopy->getGUIDname(), line->getGUIDname() + QLatin1Char('c'));
    QCOMPARE(stampCopy->getGUIDname(), stamp->getGUIDname() + QLatin1Char('c'));
    // The name is derived from the original, but the GUID has to be new, because rows are matched
    // to items by it.
    QVERIFY(lineCopy->getGUID() != line->getGUID());
    QCOMPARE(lineCopy->pos(), linePos + QPointF(20, 20));
    QCOMPARE(stampCopy->pos(), stampPos + QPointF(20, 20));
    // The position alone would not reveal a copy whose own geometry differs from the original's.
    // The rectangle in the scene depends on both.
    QCOMPARE(lineCopy->sceneBoundingRect(), line->sceneBoundingRect().translated(20, 20));
    // The line's copy has a row, the annotation's none.
    QCOMPARE(rowNames().size(), 4);
    QVERIFY(rowNames().contains(lineCopy->getGUIDname()));
    QVERIFY(h.scene->selectedItems().isEmpty());
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
    checkRowsMatchItems(h);
}

// Each row is a drawing mode and the drag that makes the item. The same checks then run on two
// kinds of item that need not build their handgrips alike.
void TestSceneSelection::lockedItemStaysLockedAfterCloneAndUndelete_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<QPointF>>("path");

    QTest::newRow("line") << "LineItem" << QList<QPointF>{QPointF(50, 50), QPointF(100, 50), QPointF(150, 50)};
    QTest::newRow("circle") << "CircleItem" << QList<QPointF>{QPointF(100, 100), QPointF(130, 110), QPointF(160, 120)};
}

// Locking sets the flag and locks the handgrips; a copy made through the XML must do both.
void TestSceneSelection::lockedItemStaysLockedAfterCloneAndUndelete()
{
    QFETCH(QString, mode);
    QFETCH(QList<QPointF>, path);

    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* line = draw(h, mode, path);
    QVERIFY(line);
    line->setSelected(true);
    // Acts on the selected item, which is also the one cloned next, so the copy has to get its
    // lock from the original.
    h.scene->SetLockedState(true);
    h.scene->cloneSelection();
    QCOMPARE(h.items().size(), 2);

    // A failing QVERIFY leaves only this lambda, so the test asks currentTestFailed() after the
    // first use.
    const auto checkLocked = [](AbstractBaseItem* item) {
        QVERIFY(item->locked());
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
        // Grows while it is walked, so that grandchildren and deeper levels are reached too. The
        // walk is by index and reads the size on each pass, because appending can move the list's
        // storage and would break an iterator.
        QList<QGraphicsItem*> children = item->childItems();
        // Some items hang their handgrips on a child shape.
        for (qsizetype i = 0; i < children.size(); ++i)
            children += children.at(i)->childItems();
        // Counted so that the check cannot pass on an item where no handgrip was found at all.
        int grips = 0;
        for (QGraphicsItem* child : children) {
            auto* grip = dynamic_cast<HoverEventItem*>(child);
            // The centroid's handgrip moves the label, which a lock leaves free.
            if (grip && grip != item->handgripCentroid()) {
                ++grips;
                QVERIFY(grip->lockstate());
            }
        }
        QVERIFY(grips > 0);
    };
    // The copy, which lies above the original at index 0.
    checkLocked(h.items().at(1));
    if (QTest::currentTestFailed())
        return;

    h.scene->SceneSelect();
    h.scene->deleteSelection();
    DrawingHarness::settle();
    h.scene->undeletePrevSelection();
    QCOMPARE(h.items().size(), 2);
    // Both the original and its copy have been rebuilt from snapshots by now, so each must have
    // kept its lock through the undelete.
    for (AbstractBaseItem* item : h.items())
        checkLocked(item);
}

// The types left over are in sorted order. In each row the items left and the snapshots add up to
// the six drawn: 3 and 3 for objects and annotations, 0 and 6 for the other two. Only clearScene
// also removes the underlay picture.
void TestSceneSelection::clearing_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("snapshots");
    QTest::addColumn<bool>("underlay");

    QTest::newRow("objects") << "SceneClearObjects" << QStringList{"CrossHItem", "CrossVItem", "StampItem"} << 0 << 3
                             << true;
    QTest::newRow("annotations") << "SceneClearAnnotation" << QStringList{"LineItem", "PointItem", "PointItem"} << 3
                                 << 3 << true;
    QTest::newRow("items") << "clearItems" << QStringList{} << 0 << 6 << true;
    QTest::newRow("scene") << "clearScene" << QStringList{} << 0 << 6 << false;
}

void TestSceneSelection::clearing()
{
    QFETCH(QString, slot);
    QFETCH(QStringList, left);
    QFETCH(int, rowsLeft);
    QFETCH(int, snapshots);
    QFETCH(bool, underlay);

    DrawingHarness h;
    QVERIFY(h.shown);
    drawMixture(h);
    if (QTest::currentTestFailed())
        return;
    h.host.modified = false;
    QVERIFY(QMetaObject::invokeMethod(h.scene.get(), slot.toLatin1().constData()));
    DrawingHarness::settle();
    QStringList types;
    for (AbstractBaseItem* item : h.items())
        types << item->getType();
    types.sort();
    QCOMPARE(types, left);
    QCOMPARE(DrawingHarness::rows().size(), rowsLeft);
    QCOMPARE(int(h.scene->selection().undeleteList().size()), snapshots);
    QCOMPARE(!h.scene->getUnderlayImage().isNull(), underlay);
    QVERIFY(h.host.modified);
    checkRowsMatchItems(h);

    // What was cleared comes back.
    h.scene->undeletePrevSelection();
    // The same for each row of the table: whether three or six items were cleared, the undelete
    // brings the scene back to six items and three rows.
    QCOMPARE(h.items().size(), 6);
    QCOMPARE(DrawingHarness::rows().size(), 3);
    checkRowsMatchItems(h);
}

void TestSceneSelection::clearingLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("slot");
    QTest::newRow("items") << "clearItems";
    QTest::newRow("scene") << "clearScene";
}

// Many items, measured and not, several with an automatic text, one selected: a clearing leaves no item, handgrip or label in the scene or its index, no row and no
// registry entry, and keeps every item for one undelete, which brings them back with their rows.
void TestSceneSelection::clearingLeavesNothingBehind()
{
    QFETCH(QString, slot);
    DrawingHarness h;
    QVERIFY(h.shown);
    // Everything the scene holds before drawing, kept as bare pointers. The test corrects this
    // list by what a clearing is known to take or replace and then expects the scene to hold
    // exactly that.
    QList<QGraphicsItem*> sceneBefore = h.scene->items();
    if (slot == QLatin1String("clearScene"))
        sceneBefore.removeOne(h.scene->backgroundLayer()->childItems().value(0)); // the underlay goes too
    // The items layer goes with its items and an empty one takes its place.
    sceneBefore.removeOne(h.scene->itemsLayer());
    // Kept as starting values and not assumed to be 0, because the registry is one object for the
    // whole process and not part of this harness.
    const int registeredBefore = ItemRegistry::instance().rowItemCount();
    const int linksBefore = ItemRegistry::instance().linkedTextCount();

    // Spreads the lines in a fixed pattern: for i = 16, 592 % 560 is 32 and 848 % 400 is 48, so
    // the line starts at (52, 68).
    for (int i = 0; i < 60; ++i) {
        const QPointF a(20 + (i * 37) % 560, 20 + (i * 53) % 400);
        QVERIFY(drawLine(h, a, a + QPointF(30, 10)));
    }
    drawMixture(h);
    if (QTest::currentTestFailed())
        return;
    // The first 60 items are the lines from the loop above; the line of the mixture comes after
    // them and is left out.
    const QList<AbstractBaseItem*> lines = h.items().mid(0, 60);
    for (int i = 0; i < 60; i += 3)
        lines.at(i)->forceSelection();
    // Every third line is selected, from 0 to 57, which makes 20 automatic texts.
    h.scene->SetAutoTextCommand();
    lines.at(7)->forceSelection();
    const qsizetype drawn = h.items().size();
    // 60 lines, the six items of the mixture and 20 texts make 86. Rows belong to the 61 lines and
    // the two points, so 63.
    QCOMPARE(drawn, 60 + 6 + 20);
    QCOMPARE(DrawingHarness::rows().size(), 63);

    QVERIFY(QMetaObject::invokeMethod(h.scene.get(), slot.toLatin1().constData()));
    // Read before settling: the layer and the rows must be empty as soon as the slot returns.
    QVERIFY(h.items().isEmpty());
    QCOMPARE(DrawingHarness::rows().size(), 0);
    DrawingHarness::settle();
    QCoreApplication::processEvents();
    QVERIFY(h.scene->itemsLayer()->childItems().isEmpty());
    // Asked for again, since the clearing has put a new layer in place of the one taken off the
    // list above.
    sceneBefore << h.scene->itemsLayer();
    // Compared as sets, because the new layer need not stand where the old one did in the scene's
    // order.
    const QList<QGraphicsItem*> left = h.scene->items();
    QCOMPARE(QSet<QGraphicsItem*>(left.cbegin(), left.cend()),
             QSet<QGraphicsItem*>(sceneBefore.cbegin(), sceneBefore.cend()));
    // A search by area goes through the scene's index, where the plain list above does not. A
    // removed item still entered in the index would turn up here.
    for (QGraphicsItem* found : h.scene->items(h.scene->sceneRect()))
        QVERIFY(sceneBefore.contains(found));
    QVERIFY(h.scene->selectedItems().isEmpty());
    QCOMPARE(ItemRegistry::instance().rowItemCount(), registeredBefore);
    QCOMPARE(ItemRegistry::instance().linkedTextCount(), linksBefore);
    QCOMPARE(h.scene->selection().undeleteList().size(), drawn);

    h.scene->undeletePrevSelection();
    QCOMPARE(h.items().size(), drawn);
    QCOMPARE(DrawingHarness::rows().size(), 63);
    checkRowsMatchItems(h);
}

namespace {

// Enters an element's attributes under a key of type and GUID name. Two elements with the same key
// would be merged into one entry, so items that are compared this way need different names within
// their kind.
void addValues(QMap<QString, QMap<QString, QString>>& values, const QString& type, const QDomElement& element)
{
    QMap<QString, QString>& written = values[type + QLatin1Char(' ') + element.attribute(QStringLiteral("guidname"))];
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.length(); ++i)
        written.insert(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
}

// Every item's attributes as its toXml writes them, by the item's kind and GUID name.
QMap<QString, QMap<QString, QString>> writtenValues(const DrawingHarness& h)
{
    QMap<QString, QMap<QString, QString>> values;
    for (AbstractBaseItem* item : h.items()) {
        // A new document and element for each item, so that no attribute of one item can appear
        // among those of the next.
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("item"));
        item->toXml(element);
        addValues(values, item->getType(), element);
    }
    return values;
}

// The same, as the snapshots kept for undelete hold them.
QMap<QString, QMap<QString, QString>> keptValues(const DrawingHarness& h)
{
    QMap<QString, QMap<QString, QString>> values;
    // The snapshot's name field stands where writtenValues() puts getType(), so the keys of the
    // two maps agree only as long as a snapshot holds the item's type there.
    for (const DomUndoObject& snapshot : h.scene->selection().undeleteList())
        addValues(values, snapshot.name, snapshot.restoredElement());
    return values;
}

// The first value that differs between two sets of written values, or nothing.
QString firstDifference(const QMap<QString, QMap<QString, QString>>& a, const QMap<QString, QMap<QString, QString>>& b)
{
    // QMap gives its keys sorted, so the order in which items were entered plays no part. An item
    // missing on either side ends the comparison here.
    if (a.keys() != b.keys())
        return QStringLiteral("items %1 against %2").arg(a.keys().join(u','), b.keys().join(u','));
    for (auto item = a.cbegin(); item != a.cend(); ++item) {
        const QMap<QString, QString>& other = b.value(item.key());
        // Compares the attribute names both ways. The loop below can then walk one side only, and
        // value() cannot hide a missing attribute behind an empty string.
        if (item->keys() != other.keys())
            return QStringLiteral("%1: attributes %2 against %3")
                .arg(item.key(), item->keys().join(u','), other.keys().join(u','));
        for (auto value = item->cbegin(); value != item->cend(); ++value)
            if (value.value() != other.value(value.key()))
                return QStringLiteral("%1 %2: \"%3\" against \"%4\"")
                    .arg(item.key(), value.key(), value.value(), other.value(value.key()));
    }
    return QString();
}

} // namespace

// Takes over the rows of clearingLeavesNothingBehind, so both tests always cover the same slots.
void TestSceneSelection::clearedSceneStacksNewItemsAsBefore_data()
{
    clearingLeavesNothingBehind_data();
}

// After a clearing, a line drawn again is shown over the underlay and under the grid and the
// cross-hair, and the operator's click selects it, as before any clearing.
void TestSceneSelection::clearedSceneStacksNewItemsAsBefore()
{
    QFETCH(QString, slot);
    const QImage picture = plainUnderlay(640, 480, QColor(0, 0, 160));
    DrawingHarness h(picture);
    QVERIFY(h.shown);
    h.scene->SetGridCommand(true);
    QColor colour;
    h.scene->SetCrossHair(true, colour);
    for (int i = 0; i < 5; ++i)
        QVERIFY(drawLine(h, QPointF(40 + 30 * i, 60), QPointF(60 + 30 * i, 120)));
    QGraphicsItemGroup* grid = h.scene->gridGroup();
    // The grid must be visible and have lines before the clearing, or the order checks further
    // down would have nothing to compare with.
    QVERIFY(grid && grid->isVisible() && !grid->childItems().isEmpty());

    QVERIFY(QMetaObject::invokeMethod(h.scene.get(), slot.toLatin1().constData()));
    DrawingHarness::settle();
    // clearScene takes the picture away as well, so it is set again; otherwise there would be no
    // underlay to find beneath the line.
    if (slot == QLatin1String("clearScene"))
        h.scene->setUnderlayImage(&picture);
    // For these ends the point a quarter along is (175, 300).
    const QPointF a(100, 300);
    const QPointF b(400, 300);
    // A quarter along, away from the handgrips and the label.
    const QPointF onLine = a + (b - a) / 4;
    AbstractBaseItem* line = drawLine(h, a, b);
    QVERIFY(line);
    QCOMPARE(h.items(), QList<AbstractBaseItem*>{line});

    // In ascending order the lowest item comes first, so a smaller index means lying further down.
    const QList<QGraphicsItem*> bottomFirst = h.scene->items(Qt::AscendingOrder);
    const qsizetype underlay = bottomFirst.indexOf(h.scene->backgroundLayer()->childItems().value(0));
    // indexOf() gives -1 for an item that is not there. With the underlay known to be at 0 or
    // above, the next check also proves that the line was found, and a missing grid or cross-hair
    // line then fails its own comparison.
    QVERIFY(underlay >= 0);
    QVERIFY(underlay < bottomFirst.indexOf(line));
    QVERIFY(h.scene->gridGroup()->isVisible());
    QVERIFY(bottomFirst.indexOf(line) < bottomFirst.indexOf(h.scene->gridGroup()->childItems().value(0)));
    QVERIFY(h.scene->crossHairGroup()->isVisible());
    QVERIFY(bottomFirst.indexOf(line) < bottomFirst.indexOf(h.scene->crossHairLine1()));

    // What the view shows along the line changes with the line (the cross-hair, which follows
    // the pointer, moved away from it).
    h.move(QPointF(500, 100));
    // One pixel widened by 4 on each side: a square of 9 by 9 pixels of the view around the point.
    const QRect around = QRect(h.toView(onLine), QSize(1, 1)).adjusted(-4, -4, 4, 4);
    QCoreApplication::processEvents();
    const QImage shown = h.view.viewport()->grab(around).toImage();
    // The same patch is taken with and without the line. If the two pictures were equal, the line
    // would be in the scene but covered or not painted.
    line->hide();
    QCoreApplication::processEvents();
    const QImage hidden = h.view.viewport()->grab(around).toImage();
    line->show();
    QVERIFY(shown != hidden);

    // A click: the pointer arrives, presses and releases at the same point, without a drag.
    h.move(onLine);
    h.press(onLine);
    h.release(onLine);
    QVERIFY(line->isSelected());
}

void TestSceneSelection::clearingKeepsEveryValueForUndelete_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("plain") << QStringList{QStringLiteral("dist")};
    // Characters that mean something in XML, and pieces that already look like escapes. These must
    // come back as typed, so "&amp;" must not shrink to "&".
    QTest::newRow("markup") << QStringList{QStringLiteral("a < b & \"c\" > d ]]> 'e' &amp; &#10;")};
    // Blanks at the end of a line, an empty line and blanks at the start of one, which a careless
    // reading of XML would drop or join.
    QTest::newRow("lines") << QStringList{QStringLiteral("one  "), QString(), QStringLiteral("  three")};
    // Written as escapes, so the test does not depend on the encoding in which the source is read.
    QTest::newRow("beyond ASCII") << QStringList{QStringLiteral("\u00b5m \u00b1 0,5 \u2014 \u6e2c\u5b9a"),
                                                 QStringLiteral("\u00e9t\u00e9")};
}

// A clearing keeps what an undelete needs to give every item back with the values it had: a
// typed note's text whatever characters it holds, and its formatted form, which spans lines.
void TestSceneSelection::clearingKeepsEveryValueForUndelete()
{
    QFETCH(QStringList, lines);
    DrawingHarness h;
    QVERIFY(h.shown);
    drawMixture(h);
    if (QTest::currentTestFailed())
        return;
    // An outline of two shapes, then one of the same kind read from it with one shape: an item
    // that writes fewer attributes than the one of its kind before it.
    QVERIFY(addShapeArea(h, QPointF(100, 300)) && addShapeArea(h, QPointF(300, 300)));
    h.scene->CreateTemplateObject();
    DrawingHarness::settle();
    FlattenItem* outline = compositeOf(h);
    QVERIFY(outline);
    QCOMPARE(outline->polys().size(), 2);
    QDomDocument stored;
    QDomElement one = stored.createElement(QStringLiteral("FlattenItem"));
    outline->toXml(one);
    // A name of its own keeps the two outlines apart in the maps, which are keyed by type and
    // name.
    one.setAttribute(QStringLiteral("guidname"), outline->getGUIDname() + QLatin1Char('b'));
    // The count and the coordinate lists have to agree, so the second shape is taken out in both
    // places.
    one.setAttribute(QStringLiteral("polyListCount"), 1);
    one.removeAttribute(QStringLiteral("polycoords1"));
    AbstractBaseItem* smaller = XBaseItemToolCreate(QStringLiteral("FlattenItem"), nullptr, nextItemId(), nullptr);
    QVERIFY(smaller);
    smaller->fromXml(one);
    // No row is announced for it, as outlines have none.
    h.scene->addPrimitive(smaller);
    QCOMPARE(qobject_cast<FlattenItem*>(smaller)->polys().size(), 1);
    auto* note = dynamic_cast<eTextItem*>(draw(h, QStringLiteral("eTextItem"), {QPointF(300, 120)}));
    QVERIFY(note);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes between the lines and not after the last, so the text matches the lines
        // joined by a line break.
        if (i > 0)
            QTest::keyClick(&h.view, Qt::Key_Return);
        // Typed key by key, those beyond ASCII as a keyboard of their script gives them.
        for (QChar c : lines.at(i)) {
            // keyClick() takes a plain char, which is enough for ASCII. Other characters are sent
            // as the event's text with an unknown key.
            if (c.unicode() < 128) {
                QTest::keyClick(&h.view, char(c.unicode()));
                continue;
            }
            QTest::sendKeyEvent(QTest::Press, &h.view, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, &h.view, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QTest::keyClick(&h.view, Qt::Key_Escape);
    const QString typed = lines.join(u'\n');
    QCOMPARE(note->text(), typed);
    h.scene->clearSelection();
    const QMap<QString, QMap<QString, QString>> before = writtenValues(h);
    // Six items of the mixture, two outlines and the note. The two shape areas are gone, taken
    // into the first outline.
    QCOMPARE(before.size(), 9);

    QVERIFY(QMetaObject::invokeMethod(h.scene.get(), "clearItems"));
    DrawingHarness::settle();
    QVERIFY(h.items().isEmpty());
    // Each item kept with what it wrote, nothing more.
    QString difference = firstDifference(keptValues(h), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    h.scene->undeletePrevSelection();
    difference = firstDifference(writtenValues(h), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The note was drawn last, and the undelete keeps the order.
    auto* restored = dynamic_cast<eTextItem*>(h.items().last());
    QVERIFY(restored);
    QCOMPARE(restored->text(), typed);
}

// The link map is keyed by address: a deleted owner must not leave its entry for the next item
// that happens to get the same address.
void TestSceneSelection::deletedOwnerLeavesNoLink()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    // An owner without a row: the table never hears of it going.
    AbstractBaseItem* owner = draw(h, QStringLiteral("CrossHItem"), {QPointF(100, 100)});
    AbstractBaseItem* text = draw(h, QStringLiteral("StampItem"), {QPointF(200, 100)});
    QVERIFY(owner && text);
    // Any two items can be linked this way; the cross and the stamp stand in for a measured item
    // and its text.
    setLinkedText(owner, text);
    // Counted with the new link included, which is why one less is expected after the deletion.
    const int links = ItemRegistry::instance().linkedTextCount();

    owner->setSelected(true);
    h.scene->deleteSelection();
    QCOMPARE(ItemRegistry::instance().linkedTextCount(), links - 1);
    QCOMPARE(linkedText(owner), nullptr);
    DrawingHarness::settle();
}

void TestSceneSelection::automaticTexts()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    QList<OperatorQuestion> asked;
    // Records each question and answers Ok, so that no dialog opens and waits for a user.
    setAskOperatorHandler([&asked](const OperatorQuestion& q) {
        asked << q;
        return QMessageBox::Ok;
    });
    // Nothing is selected yet, so the command refuses with a message and makes no text.
    h.scene->SetAutoTextCommand();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("SetAutoTextCommand"));
    QCOMPARE(asked.first().text, QStringLiteral("Invalid Selection"));

    AbstractBaseItem* a = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    AbstractBaseItem* b = drawLine(h, QPointF(50, 150), QPointF(150, 150));
    AbstractBaseItem* stamp = draw(h, QStringLiteral("StampItem"), {QPointF(400, 100)});
    QVERIFY(a && b && stamp);
    h.scene->SceneSelect();
    h.scene->SetAutoTextCommand();
    // Three drawn items and two texts. The stamp was selected as well but gets no text.
    QCOMPARE(h.items().size(), 5);
    AbstractBaseItem* textA = linkedText(a);
    AbstractBaseItem* textB = linkedText(b);
    QVERIFY(textA && textB);
    QCOMPARE(linkedText(stamp), nullptr);
    QCOMPARE(textA->getType(), QStringLiteral("eTextItem"));
    QCOMPARE(textA->linkName(), a->getGUIDname());
    // Stacked down the left edge; texts have no row.
    QList<QPointF> places{textA->pos(), textB->pos()};
    // Which line gets its text first depends on the order of the selection, so the places are
    // sorted by height: the first at y 32, the next 16 below it at 48.
    std::sort(places.begin(), places.end(), [](QPointF p, QPointF q) { return p.y() < q.y(); });
    QCOMPARE(places, (QList<QPointF>{QPointF(16, 32), QPointF(16, 48)}));
    QCOMPARE(DrawingHarness::rows().size(), 2);
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));

    // Items that have a text get no second one.
    h.scene->SceneSelect();
    // The selection now holds the two texts as well, and these must not be given texts of their
    // own either.
    h.scene->SetAutoTextCommand();
    QCOMPARE(h.items().size(), 5);

    // Deleting a text frees its item for a new one.
    textA->setSelected(true);
    // Only the text is deleted. Its line stays and has to lose the link, or the next command would
    // take it as already labelled.
    h.scene->deleteSelection();
    DrawingHarness::settle();
    QCOMPARE(linkedText(a), nullptr);
    a->setSelected(true);
    h.scene->SetAutoTextCommand();
    QVERIFY(linkedText(a));
    QCOMPARE(h.items().size(), 5);
    // Still the one question from the start: the command given while all items had their texts did
    // nothing without asking.
    QCOMPARE(asked.size(), 1);
    // The handler refers to the list in this function, so it is taken out before the list goes.
    setAskOperatorHandler({});
}

void TestSceneSelection::undeleteRelinksTexts()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* a = drawLine(h, QPointF(50, 50), QPointF(150, 50));
    QVERIFY(a);
    const QString name = a->getGUIDname();
    a->setSelected(true);
    h.scene->SetAutoTextCommand();
    AbstractBaseItem* text = linkedText(a);
    QVERIFY(text);

    // Owner and text are deleted together, so the link has to be made again between two new items,
    // neither of which has its old address.
    a->setSelected(true);
    text->setSelected(true);
    h.scene->deleteSelection();
    DrawingHarness::settle();
    QCOMPARE(h.items().size(), 0);

    h.scene->undeletePrevSelection();
    QCOMPARE(h.items().size(), 2);
    AbstractBaseItem* line = h.items().first();
    QCOMPARE(line->getGUIDname(), name);
    AbstractBaseItem* relinked = linkedText(line);
    QVERIFY(relinked);
    QCOMPARE(relinked, h.items().last());
    // The link is checked from both ends, from the line to its text and from the text to its line.
    QCOMPARE(linkedTextOwner(relinked), line);
}

// Select All, the Delete key and Undelete on a few hundred lines, as many as a large undelete
// takes in one go: every line comes back with its values and its row, in its place in the
// stacking order, and a click on one of them picks that one.
void TestSceneSelection::undeleteOfManyItemsKeepsThemPickable()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    constexpr int count = 300;
    // Ten to a row, far enough apart that no line's label or handgrip reaches another line.
    const auto startOf = [](int i) { return QPointF(20 + (i % 10) * 60, 20 + (i / 10) * 40); };
    {
        // Lives only inside these braces, so the batch has ended before the harness settles and
        // the rows are counted.
        const MesureScene::RowBatch rows(*h.scene);
        for (int i = 0; i < count; ++i) {
            _AUTOPOINTPARAMS r;
            r.size = _AUTOPOINTPARAMS::FilledSize;
            // 40 units long with starts 60 apart, which leaves a gap of 20 to the next line in the
            // row.
            r.points = {startOf(i), startOf(i) + QPointF(40, 0)};
            AbstractBaseItem* line = sceneToolCreate(QStringLiteral("LineItem"), nullptr, nextItemId(), &r);
            QVERIFY(line);
            line->computeMesures(nullptr);
            h.scene->addPrimitive(line);
            emit h.scene->addRow(line);
        }
    }
    DrawingHarness::settle();
    const QStringList beforeNames = names(h);
    const QByteArray beforeXml = h.xml();
    QCOMPARE(DrawingHarness::rows().size(), count);

    h.scene->SceneSelect();
    h.keyPress(Qt::Key_Delete);
    DrawingHarness::settle();
    QVERIFY(h.items().isEmpty());
    QVERIFY(DrawingHarness::rows().isEmpty());
    h.scene->undeletePrevSelection();
    DrawingHarness::settle();
    QCOMPARE(names(h), beforeNames);
    QCOMPARE(h.xml(), beforeXml);
    QCOMPARE(DrawingHarness::rows().size(), count);
    checkRowsMatchItems(h);

    // A quarter along the line, away from its handgrips and its label.
    const int picked = 57;
    const QPointF onLine = startOf(picked) + QPointF(10, 0);
    h.move(onLine);
    h.press(onLine);
    h.release(onLine);
    const QList<QGraphicsItem*> selected = h.scene->selectedItems();
    QCOMPARE(selected.size(), 1);
    // A QGraphicsItem is no QObject, so the way to the item's class leads through
    // toGraphicsObject(), which gives null for items that are not QGraphicsObjects.
    auto* item = qobject_cast<AbstractBaseItem*>(selected.first()->toGraphicsObject());
    QVERIFY(item);
    QCOMPARE(item->getGUIDname(), beforeNames.at(picked));
}

// Runs a long mix of edits drawn by chance and, after each one, compares the rows with the items.
// It looks for orders of steps that the other tests do not think of.
void TestSceneSelection::randomRunKeepsRowsAndItemsInStep()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    // A fixed seed makes the run repeatable, so the step number in the warning leads back to the
    // same failure.
    QRandomGenerator random(1234);
    const auto somewhere = [&] { return QPointF(20 + random.bounded(560), 20 + random.bounded(400)); };
    // Each item has an even chance, so the selection can also come out empty, and the deletions
    // are then tried with nothing selected.
    const auto selectSome = [&] {
        h.scene->clearSelection();
        for (AbstractBaseItem* item : h.items())
            if (random.bounded(2))
                item->forceSelection();
    };
    // A step is chosen by its index here, so adding, removing or moving one changes the whole run
    // that follows from the seed. Undelete stands in the list twice to come up twice as often.
    const QList<std::function<void()>> steps{
        [&] {
            const QPointF a = somewhere();
            drawLine(h, a, a + QPointF(30 + random.bounded(60), random.bounded(40)));
        },
        [&] { draw(h, QStringLiteral("PointItem"), {somewhere()}); },
        [&] { draw(h, QStringLiteral("StampItem"), {somewhere()}); },
        [&] { draw(h, QStringLiteral("CrossHItem"), {somewhere()}); },
        [&] {
            selectSome();
            h.scene->deleteSelection();
        },
        [&] {
            selectSome();
            h.keyPress(Qt::Key_Delete);
        },
        [&] { h.scene->undeletePrevSelection(); },
        [&] { h.scene->undeletePrevSelection(); },
        [&] {
            selectSome();
            h.scene->cloneSelection();
        },
        [&] { h.scene->SceneClearObjects(); },
        [&] { h.scene->SceneClearAnnotation(); },
        [&] {
            selectSome();
            // With an empty selection the command would only ask its question, which
            // automaticTexts already checks.
            if (!h.scene->selectedItems().isEmpty())
                h.scene->SetAutoTextCommand();
        },
        [&] {
            // Held back to one time in four, so that the scene has time to fill. With 15 steps in
            // the list that is one chance in 60, or two to three clearings in 150 steps.
            if (random.bounded(4) == 0)
                h.scene->clearItems();
        },
        [&] {
            static const char* const mesures[] = {"Distance", "Angle", "Circle3", "Projection", "Intersection",
                                                  "Tangent"};
            // The number given to bounded() below must match the length of the array, as it must
            // for the indices in the next step.
            selectSome();
            emit h.processBar.setMesure(QString::fromLatin1(mesures[random.bounded(6)]), 0);
        },
        [&] {
            static const int indices[] = {8, 32, 128, 1024, 4104, 16386};
            // An empty layer is left alone: there would be no item to pick by a random index.
            const QList<AbstractBaseItem*> items = h.items();
            if (!items.isEmpty())
                h.scene->TransformIndex(items.at(int(random.bounded(int(items.size())))), indices[random.bounded(6)],
                                        random.bounded(2) == 1);
        },
    };
    // Measures and conversions refuse some selections with a message.
    setAskOperatorHandler([](const OperatorQuestion&) { return QMessageBox::Ok; });
    // Each step is settled and checked before the next, so a failure belongs to the step just done
    // and not to an earlier one.
    for (int i = 0; i < 150; ++i) {
        const int step = int(random.bounded(int(steps.size())));
        steps.at(step)();
        DrawingHarness::settle();
        checkRowsMatchItems(h);
        if (QTest::currentTestFailed()) {
            // The check reports only what did not match. This adds the number of the step and its
            // index in the list above, counted from 0. Leaving by break and not by return lets the
            // handler be taken out below.
            qWarning("after step %d (kind %d)", i, step);
            break;
        }
    }
    setAskOperatorHandler({});
}

// Makes the main function with the application object that the view needs. The .moc file is
// included below because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestSceneSelection)
#include "tst_sceneselection.moc"
