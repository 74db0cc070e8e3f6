/*
 * Draws on a MesureScene with simulated mouse input and checks what becomes of the items, the
 * result rows, the id counter and the scene's mode. Each test builds its own DrawingHarness, sets
 * the mode, calibration or counter it depends on, and then sends mouse events or calls the
 * creation functions directly. A press creates the item named by the mode and makes it active,
 * moves shape it, and the release either finishes it, which gives a measuring tool its row, or
 * drops it. Calibration, id counter and results table are shared by the whole process, so a test
 * must set the values it checks before it draws.
 */
#include "drawingharness.h"

#include "autopointparams.h"
#include "scene/itemidcounter.h"
#include "tools/lineitem.h"
#include "testfiles.h"
#include "framework/types.h"

#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A drawing stand-in that answers each release with the next of its answers and is kept or
// refused at the end as told.
class StubItem : public AbstractBaseItem
{
public:
    // The answers are what the scene gets from mouseRelease: 2 asks for another click, 1 ends the
    // edition, and 3 ends it and sends the scene back to Select. The sub type decides whether the
    // item is treated as a tool, with a row, or as an annotation, without one.
    StubItem(quint32 subType, QList<int> answers, bool keep)
        : m_answers(std::move(answers))
        , m_keep(keep)
    {
        // This name turns up in the status text "AutoDelete : StubItem" when the scene drops the
        // item.
        m_type = QStringLiteral("StubItem");
        m_subType = subType;
    }

    AbstractBaseItem* clone(int) override { return nullptr; }
    qint32 mesuresFlag() override { return 0; }
    void mousePress(QGraphicsSceneMouseEvent*) override { ++presses; }
    void mouseMove(QGraphicsSceneMouseEvent*) override { ++moves; }
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent*) override
    {
        // Answers are used up from the front. Once they run out the stub reports a finished
        // edition, so it cannot stay active for ever.
        return m_answers.isEmpty() ? 1 : m_answers.takeFirst();
    }
    // Asked at the end of the edition: false makes the scene drop the item.
    bool endEdition() override { return m_keep; }
    void toXml(AttributeWriter) const override {}
    bool fromXml(const QDomElement&) override { return true; }

    // Count the events the scene passes on, to prove that each click of a longer edition reaches
    // the same item.
    int presses = 0;
    int moves = 0;

private:
    QList<int> m_answers;
    bool m_keep;
};

// The number before the unit in a value cell ("50.000*µm").
double cellValue(const QString& cell)
{
    // Text that is not a number gives 0, which then fails the comparison with the expected value.
    return cell.section(QLatin1Char('*'), 0, 0).toDouble();
}

} // namespace

// Qt Test runs the slots in the order of their declaration and calls a test once for each row of
// the function with the same name and the ending _data. QVERIFY and QCOMPARE leave the function on
// failure, so the later checks may rely on the earlier ones.
class TestSceneDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineTakesContextStyleAndRow();
    void editionModeDecidesWhatFollows_data();
    void editionModeDecidesWhatFollows();
    void unusableItemIsDropped_data();
    void unusableItemIsDropped();
    void editionProtocol_data();
    void editionProtocol();
    void hardnessToolBarHearsEachNewToolOnce();
    void tableMadeAgainGetsTheRow();
    void pressCreatesNothing_data();
    void pressCreatesNothing();
    void crossHairFollowsTheMouse();
    void ctrlDoubleClickReturnsToSelect();
    void createPrimitive_data();
    void createPrimitive();
    void creationForReaders();
    void itemIdCounterIsShared();
};

void TestSceneDrawing::lineTakesContextStyleAndRow()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    // Set before the drag, because the item gets its calibration when it is created. The values
    // all differ, so one that ends up in the wrong property shows.
    globalCalibration->calibrationType = Types::Micron;
    globalCalibration->pixelsPerCalibrationUnit = 0.5;
    globalCalibration->circleRadiusAbs = 321;
    globalCalibration->pixelsPerMM = 2000;
    globalCalibration->deskDpiCommon = 110;
    globalCalibration->precisionNumber = 3;
    // Edition mode 1 keeps the tool after the item is finished.
    h.host.editionMode = 1;
    setItemIdCounter(7);
    QSignalSpy newTool(h.scene.get(), &MesureScene::newToolOnMouseDown);

    h.setMode(QStringLiteral("LineItem"));
    // The first point is the press and the last the release; the line must keep exactly these two
    // ends.
    h.drag({QPointF(100, 120), QPointF(150, 120), QPointF(200, 120)});

    const QList<AbstractBaseItem*> items = h.items();
    QCOMPARE(items.size(), 1);
    auto* line = qobject_cast<LineItem*>(items.first());
    QVERIFY(line);
    QCOMPARE(line->parentItem(), h.scene->itemsLayer());
    QCOMPARE(line->LinkScene(), h.scene.get());
    QCOMPARE(line->startPoint(), QPointF(100, 120));
    QCOMPARE(line->endPoint(), QPointF(200, 120));

    QCOMPARE(line->unitName(), Types::unitNameOfLength(Types::Micron));
    QCOMPARE(line->unit(), int(Types::Micron));
    QCOMPARE(line->calibrationFactor(), 0.5);
    QCOMPARE(line->circleRadius(), 321.0);
    QCOMPARE(line->pixelsPerMM(), 2000.0);
    QCOMPARE(line->screenDpi(), 110.0);
    QCOMPARE(line->decimals(), 3);
    QCOMPARE(line->sceneWidth(), 640);
    QCOMPARE(line->sceneHeight(), 480);
    QCOMPARE(line->modeEdition(), 1);

    QCOMPARE(line->pen().color(), h.scene->getPen().color());
    QCOMPARE(line->pen().width(), h.scene->getPen().width());
    QCOMPARE(line->font(), h.scene->getFontCentroid());

    // One drag means one signal, and it carries the very item that stays on the layer.
    QCOMPARE(newTool.size(), 1);
    QCOMPARE(newTool.at(0).at(0).value<AbstractBaseItem*>(), line);
    // The counter holds the next id to give out: it stood at 7 and the line took one.
    QCOMPARE(currentItemId(), 8);
    QVERIFY(h.host.statusTexts.contains(QStringLiteral("LineItem")));
    QVERIFY(h.host.modified);
    // A finished item is let go, so the next press starts a new one instead of continuing this.
    QCOMPARE(h.scene->activeItem(), nullptr);

    const QList<QStringList> rows = DrawingHarness::rows();
    QCOMPARE(rows.size(), 1);
    // The GUID is what ties a row to its item.
    QCOMPARE(rows.at(0).at(tableview::ColGuid), QString::number(line->getGUID()));
    // 100 pixels at 0.5 micron per pixel.
    QCOMPARE(cellValue(rows.at(0).at(tableview::ColFirstValue)), 50.0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawn.xml"));
    QVERIFY(h.writeXml(path));
    QCOMPARE(xpath(path, QStringLiteral("count(/QuantivueData/LineItem)")), QStringLiteral("1"));
}

void TestSceneDrawing::editionModeDecidesWhatFollows_data()
{
    QTest::addColumn<int>("editionMode");
    QTest::addColumn<QString>("modeAfter");
    QTest::addColumn<int>("dragModeAfter");
    QTest::addColumn<int>("lines");

    // The second drag starts on the first line: a tool mode still creates a new item there.
    QTest::newRow("1 keeps the tool") << 1 << "LineItem" << int(QGraphicsView::NoDrag) << 2;
    // The second drag then happens in Select mode, where it makes no line, so one line and one row
    // remain.
    QTest::newRow("3 returns to Select") << 3 << "Select" << int(QGraphicsView::RubberBandDrag) << 1;
}

void TestSceneDrawing::editionModeDecidesWhatFollows()
{
    QFETCH(int, editionMode);
    QFETCH(QString, modeAfter);
    QFETCH(int, dragModeAfter);
    QFETCH(int, lines);

    DrawingHarness h;
    QVERIFY(h.shown);
    h.host.editionMode = editionMode;
    h.setMode(QStringLiteral("LineItem"));

    h.drag({QPointF(100, 100), QPointF(300, 100)});
    QCOMPARE(h.scene->mode(), modeAfter);
    QCOMPARE(int(h.view.dragMode()), dragModeAfter);
    // The return to Select goes through the process bar, which is asked once, and not at all when
    // the tool is kept.
    QCOMPARE(h.processBar.selectCalls, editionMode == 3 ? 1 : 0);

    // Starts at (200, 100), the middle of the line from x 100 to x 300.
    h.drag({QPointF(200, 100), QPointF(200, 300)});
    QCOMPARE(h.items().size(), lines);
    QCOMPARE(DrawingHarness::rows().size(), lines);
    QCOMPARE(h.scene->mode(), modeAfter);
}

void TestSceneDrawing::unusableItemIsDropped_data()
{
    QTest::addColumn<int>("editionMode");
    QTest::addColumn<QString>("modeAfter");

    QTest::newRow("edition mode 1") << 1 << "LineItem";
    QTest::newRow("edition mode 3") << 3 << "Select";
}

void TestSceneDrawing::unusableItemIsDropped()
{
    QFETCH(int, editionMode);
    QFETCH(QString, modeAfter);

    DrawingHarness h;
    QVERIFY(h.shown);
    h.host.editionMode = editionMode;
    h.setMode(QStringLiteral("LineItem"));
    // A usable line first, whose row has to outlive the drop below. In edition mode 3 finishing it
    // returns the scene to Select, so the mode is set again before the next press.
    h.drag({QPointF(50, 50), QPointF(250, 50)});
    QCOMPARE(DrawingHarness::rows().size(), 1);

    // A line too short to keep, which already has a row of its own.
    h.setMode(QStringLiteral("LineItem"));
    h.press(QPointF(100, 200));
    // The press alone creates the item and makes it active. The QPointer turns null when the item
    // is deleted, which the end of the test relies on.
    QPointer<AbstractBaseItem> shortLine = h.scene->activeItem();
    QVERIFY(shortLine);
    // A row normally comes when the item is finished, so this one is asked for by hand.
    emit h.scene->addRow(shortLine);
    QCOMPARE(DrawingHarness::rows().size(), 2);
    h.move(QPointF(102, 200));
    // Only 2 pixels from the press: the line is given up on this release.
    h.release(QPointF(102, 200));

    QCOMPARE(h.host.statusTexts.count(QStringLiteral("AutoDelete : LineItem")), 1);
    QCOMPARE(h.scene->activeItem(), nullptr);
    QCOMPARE(h.scene->mode(), modeAfter);
    const QList<QStringList> rows = DrawingHarness::rows();
    QCOMPARE(rows.size(), 1);
    // The dropped item can still be read here, because its deletion waits until settle() below.
    QVERIFY(rows.at(0).at(tableview::ColGuid) != QString::number(shortLine->getGUID()));
    DrawingHarness::settle();
    QVERIFY(!shortLine);
    QCOMPARE(h.items().size(), 1);
}

void TestSceneDrawing::editionProtocol_data()
{
    // One row describes a whole edition: the kind of stub, its answers, whether it is kept, and
    // the state expected afterwards. The number of answers is also the number of drags.
    QTest::addColumn<quint32>("subType");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("rowBefore");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("modeAfter");

    // A dropped item starts with a row of its own, to see whether the row goes with it.
    const quint32 tool = ItemSubTypeTool;
    const quint32 annotation = ItemSubTypeAnnotation;
    QTest::newRow("tool asking for more input")
        << tool << QList<int>{2, 2, 1} << true << false << 1 << false << "NoSuchItem";
    // Annotations are not measured, so finishing one adds no row.
    QTest::newRow("finished annotation") << annotation << QList<int>{1} << true << false << 0 << false << "NoSuchItem";
    // The drop leaves rows alone for an annotation: the one added by hand is still there, while
    // the dropped tool below loses its row.
    QTest::newRow("dropped annotation") << annotation << QList<int>{1} << false << true << 1 << true << "NoSuchItem";
    // Answer 3 changes the mode even though the item is not kept.
    QTest::newRow("dropped tool, state 3") << tool << QList<int>{3} << false << true << 0 << true << "Select";
}

// No tool of the factory asks for more input or is an annotation yet: a stand-in is made the
// active item under a mode that the factory does not know, so no press replaces it.
void TestSceneDrawing::editionProtocol()
{
    QFETCH(quint32, subType);
    QFETCH(QList<int>, answers);
    QFETCH(bool, keep);
    QFETCH(bool, rowBefore);
    QFETCH(int, rowsAfter);
    QFETCH(bool, dropped);
    QFETCH(QString, modeAfter);

    DrawingHarness h;
    QVERIFY(h.shown);
    h.setMode(QStringLiteral("NoSuchItem"));
    // Watched through a QPointer, since the scene may delete the stub during the test.
    QPointer<StubItem> stub = new StubItem(subType, answers, keep);
    h.scene->addPrimitive(stub);
    // With an active item in place, the presses go to it and nothing new is asked of the factory.
    h.scene->setActiveItem(stub);
    if (rowBefore)
        emit h.scene->addRow(stub);

    const int clicks = int(answers.size());
    for (int i = 0; i < clicks; ++i) {
        // Checked before every click: as long as the answer was 2, the stub stays active and no
        // row has been added. With the answers 2, 2, 1 the row appears only after the third drag.
        QCOMPARE(h.scene->activeItem(), stub.data());
        QCOMPARE(DrawingHarness::rows().size(), rowBefore ? 1 : 0);
        // Two points make one press, one move and one release, so each drag uses up one answer.
        h.drag({QPointF(100 + 10 * i, 100), QPointF(120 + 10 * i, 110)});
    }

    // Read before settle(), while even a dropped stub still exists.
    QCOMPARE(stub->presses, clicks);
    QCOMPARE(stub->moves, clicks);
    QCOMPARE(h.scene->activeItem(), nullptr);
    QCOMPARE(DrawingHarness::rows().size(), rowsAfter);
    QCOMPARE(h.host.statusTexts.contains(QStringLiteral("AutoDelete : StubItem")), dropped);
    QCOMPARE(h.scene->mode(), modeAfter);
    DrawingHarness::settle();
    QCOMPARE(stub.isNull(), dropped);
}

// The tool bar may come after the scene, and every new tool is attached: the tool bar still hears
// once of each new tool.
void TestSceneDrawing::hardnessToolBarHearsEachNewToolOnce()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    FakeHardnessToolBar hardness;
    FakeWShadeToolBar wshade;
    // The pages are handed over after the scene was built, which is the late order this test is
    // about.
    h.useDockPages(&hardness, &wshade);
    h.host.editionMode = 1;
    h.setMode(QStringLiteral("LineItem"));

    for (int i = 0; i < 3; ++i)
        h.drag({QPointF(50, 50 + 40 * i), QPointF(300, 50 + 40 * i)});

    const QList<AbstractBaseItem*> lines = h.items();
    QCOMPARE(lines.size(), 3);
    // Same items in the same order: a second connection to the scene would list a line twice.
    QCOMPARE(hardness.newTools, lines);

    // Emitted by hand for the middle line. Attaching again with each new tool must not add
    // connections, or the change would be heard more than once.
    emit lines.at(1)->itemChanged(lines.at(1), QStringLiteral("moved"), nullptr);
    QCOMPARE(hardness.changes.size(), 1);
    QCOMPARE(hardness.changes.at(0).first, static_cast<void*>(lines.at(1)));
    QCOMPARE(wshade.changes.size(), 1);
    QCOMPARE(wshade.changes.at(0).second, QStringLiteral("moved"));
}

// With the table window gone, a finished item makes a new one; its row used to go nowhere.
void TestSceneDrawing::tableMadeAgainGetsTheRow()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    // The accessor has to notice the deletion and return null rather than a dangling pointer.
    delete resultsTable();
    QCOMPARE(resultsTable(), nullptr);

    h.setMode(QStringLiteral("LineItem"));
    h.drag({QPointF(10, 10), QPointF(110, 10)});
    QVERIFY(resultsTable());
    // The new table has no parent, so it stands as a window of its own.
    QCOMPARE(resultsTable()->parentWidget(), nullptr);
    const QList<QStringList> rows = DrawingHarness::rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(tableview::ColGuid), QString::number(h.items().first()->getGUID()));
}

void TestSceneDrawing::pressCreatesNothing_data()
{
    QTest::addColumn<bool>("underlay");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("idsTaken");

    // An empty mode means that setMode is not called, so the scene is tested as it starts, and
    // without a picture.
    QTest::newRow("right after start") << false << QString() << 0;
    QTest::newRow("selection") << true << "Select" << 0;
    // The factory was asked, with an id of its own.
    QTest::newRow("unknown name") << true << "NoSuchItem" << 1;
}

void TestSceneDrawing::pressCreatesNothing()
{
    QFETCH(bool, underlay);
    QFETCH(QString, mode);
    QFETCH(int, idsTaken);

    DrawingHarness h(underlay ? plainUnderlay(640, 480) : QImage());
    QVERIFY(h.shown);
    if (!mode.isEmpty())
        h.setMode(mode);
    // Taken from the scene, not from the row, because the first row does not name a mode.
    const QString before = h.scene->mode();
    setItemIdCounter(5);
    QSignalSpy newTool(h.scene.get(), &MesureScene::newToolOnMouseDown);

    h.drag({QPointF(100, 100), QPointF(200, 200)});

    QVERIFY(h.items().isEmpty());
    QVERIFY(DrawingHarness::rows().isEmpty());
    QCOMPARE(newTool.size(), 0);
    // An unknown name moves the counter from 5 to 6 although no item results; the other rows never
    // get as far as taking an id.
    QCOMPARE(currentItemId(), 5 + idsTaken);
    QCOMPARE(h.scene->mode(), before);
}

void TestSceneDrawing::crossHairFollowsTheMouse()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    h.setMode(QStringLiteral("LineItem"));
    h.move(QPointF(30, 40));
    // The lines cross at the mouse position and span the whole 640 by 480 picture.
    QCOMPARE(h.scene->crossHairLine1()->line(), QLineF(0, 40, 640, 40));
    QCOMPARE(h.scene->crossHairLine2()->line(), QLineF(30, 0, 30, 480));

    QColor unused;
    h.scene->SetCrossHair(false, unused);
    h.move(QPointF(60, 70));
    // Switched off, the cross hair no longer follows: the line stays at y 40 although the mouse
    // went to y 70.
    QCOMPARE(h.scene->crossHairLine1()->line(), QLineF(0, 40, 640, 40));
}

void TestSceneDrawing::ctrlDoubleClickReturnsToSelect()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    // A mode unknown to the factory, so the presses within the double clicks leave no item behind.
    h.setMode(QStringLiteral("NoSuchItem"));
    h.doubleClick(QPointF(100, 100));
    QCOMPARE(h.scene->mode(), QStringLiteral("NoSuchItem"));
    // Only the Ctrl modifier differs from the double click above, which changed nothing.
    h.doubleClick(QPointF(100, 100), Qt::ControlModifier);
    QCOMPARE(h.processBar.selectCalls, 1);
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
}

void TestSceneDrawing::createPrimitive_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("onLayer");

    // The record supplies the position, so the point is complete without any mouse input: it goes
    // on the layer and gets its row at once.
    QTest::newRow("point from a record") << "PointItem" << true << true << true;
    // A line made without points is not usable: returned to the caller, not kept.
    QTest::newRow("line without points") << "LineItem" << false << true << false;
    QTest::newRow("unknown name") << "NoSuchItem" << false << false << false;
}

void TestSceneDrawing::createPrimitive()
{
    QFETCH(QString, name);
    QFETCH(bool, withRecord);
    QFETCH(bool, created);
    QFETCH(bool, onLayer);

    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = 0.25;
    setItemIdCounter(3);
    // Cleared after the set-up, so the flag checked below can only come from createPrimitive.
    h.host.modified = false;

    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.point = QPointF(50, 60);
    // Owns an item that the scene did not keep. Declared after the harness, it is destroyed first,
    // while the scene still exists.
    std::unique_ptr<AbstractBaseItem> owned;
    AbstractBaseItem* item = h.scene->createPrimitive(name, nullptr, withRecord ? &record : nullptr);
    QCOMPARE(item != nullptr, created);
    // Every row takes one id, from 3 to 4, even when the name is unknown.
    QCOMPARE(currentItemId(), 4);
    // The document counts as changed as soon as an item is made, even one that does not reach the
    // layer.
    QCOMPARE(h.host.modified, created);
    QCOMPARE(h.items().size(), onLayer ? 1 : 0);
    QCOMPARE(DrawingHarness::rows().size(), onLayer ? 1 : 0);
    if (!item)
        return;
    if (!onLayer)
        owned.reset(item);
    // Scene, calibration and pen are set on an item that is handed back to the caller, too.
    QCOMPARE(item->LinkScene(), h.scene.get());
    QCOMPARE(item->calibrationFactor(), 0.25);
    QCOMPARE(item->pen().color(), h.scene->getPen().color());
}

// Creation as used when items are read in: the caller supplies the id and receives an item with
// the scene's style and calibration, but must place it itself, as it has no parent and belongs to
// the caller.
void TestSceneDrawing::creationForReaders()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = 2.0;
    FakeHardnessToolBar hardness;
    h.useDockPages(&hardness, nullptr);
    h.host.modified = false;

    std::unique_ptr<AbstractBaseItem> line(sceneToolCreate(QStringLiteral("LineItem"), nullptr, 42, nullptr));
    QVERIFY(line);
    QCOMPARE(line->LinkScene(), h.scene.get());
    QCOMPARE(line->calibrationFactor(), 2.0);
    QCOMPARE(line->pen().color(), h.scene->getPen().color());
    QCOMPARE(line->parentItem(), nullptr);
    QVERIFY(h.host.modified);
    // Shows that the item was attached to the tool bar on creation, although it was never drawn.
    emit line->itemChanged(line.get(), QStringLiteral("read"), nullptr);
    QCOMPARE(hardness.changes.size(), 1);

    // Unknown names give null, for tools and for measures alike, so a reader can test for it.
    QCOMPARE(sceneToolCreate(QStringLiteral("NoSuchItem"), nullptr, 43, nullptr), nullptr);
    QCOMPARE(sceneMesureCreate(QStringLiteral("NoSuchMeasure"), nullptr, 44, nullptr), nullptr);
}

// The operator's drawing, the scene's creation by name and a reader creating through
// sceneToolCreate, interleaved, each take the next value of the one counter, also when the counter
// was set after the scene was made.
void TestSceneDrawing::itemIdCounterIsShared()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    setItemIdCounter(20);
    h.setMode(QStringLiteral("LineItem"));

    h.drag({QPointF(100, 120), QPointF(200, 120)});
    QCOMPARE(h.items().size(), 1);
    QCOMPARE(currentItemId(), 21);

    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.point = QPointF(50, 60);
    QVERIFY(h.scene->createPrimitive(QStringLiteral("PointItem"), nullptr, &record));
    QCOMPARE(currentItemId(), 22);

    // nextItemId returns the current value and then advances, so the reader gets 22 and the
    // counter moves on to 23. sceneToolCreate takes no id of its own: the counter is still at 23
    // after it.
    const int readerId = nextItemId();
    QCOMPARE(readerId, 22);
    std::unique_ptr<AbstractBaseItem> read(sceneToolCreate(QStringLiteral("LineItem"), nullptr, readerId, nullptr));
    QVERIFY(read);
    QCOMPARE(currentItemId(), 23);

    // Set again between two drawings: the next line must start from 40, not from a value the scene
    // remembered.
    setItemIdCounter(40);
    h.setMode(QStringLiteral("LineItem"));
    h.drag({QPointF(100, 200), QPointF(200, 200)});
    // Two drawn lines and one point. The reader's line is not among them, since it was never put
    // on the layer.
    QCOMPARE(h.items().size(), 3);
    QCOMPARE(currentItemId(), 41);
    QVERIFY(h.scene->createPrimitive(QStringLiteral("PointItem"), nullptr, &record));
    QCOMPARE(currentItemId(), 42);
}

// The class with Q_OBJECT is declared in this source and not in a header, so the generated moc
// code has to be included after it.
QTEST_MAIN(TestSceneDrawing)
#include "tst_scenedrawing.moc"
