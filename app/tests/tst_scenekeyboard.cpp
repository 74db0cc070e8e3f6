/*
 * Sends key presses and releases through a drawing harness and checks who reacts: the fake camera,
 * the host, the process bar, the view's drag mode, or the scene with its selection and grid. The
 * outcome depends on the host's keyboard mode and on whether a camera is attached, so tests set
 * these on the host before sending the key. With both present, arrows steer the camera; otherwise
 * they reach the scene, which moves the selected items or, without any, the grid. Each test builds
 * its own harness and shares no state with the others.
 */
#include "drawingharness.h"

#include <QTest>

class TestSceneKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyPress_data();
    void keyPress();
    void keyRelease_data();
    void keyRelease();
    void arrowsMoveTheSelection_data();
    void arrowsMoveTheSelection();
    void ctrlSwitchesToRubberBandInSelect_data();
    void ctrlSwitchesToRubberBandInSelect();
};

// Each row names everything a key may set off, so a row also fails when a key reaches a second
// receiver, for example when an arrow steers the camera and shifts the grid as well.
void TestSceneKeyboard::keyPress_data()
{
    QTest::addColumn<int>("keyboardMode");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("secondDisplay");
    QTest::addColumn<int>("defaultImageDoc");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("hostCalls");
    QTest::addColumn<int>("keyboardToggles");
    QTest::addColumn<QPoint>("gridOffset");

    const QStringList none;
    const QPoint still(0, 0);
    // Ties the values to the column order declared above: Qt Test checks streamed values by
    // position and type. The key is turned into an int because its column is declared as one.
    auto row = [&](const char* name, int keyboard, bool camera, bool second, int imageDoc, Qt::Key key,
                   const QStringList& commands, const QStringList& calls, int toggles, QPoint grid) {
        QTest::newRow(name) << keyboard << camera << second << imageDoc << int(key) << commands << calls << toggles
                            << grid;
    };
    row("camera End", 1, true, false, 0, Qt::Key_End, {"AUTO"}, none, 0, still);
    row("camera Left", 1, true, false, 0, Qt::Key_Left, {"LEFT"}, none, 0, still);
    row("camera Up", 1, true, false, 0, Qt::Key_Up, {"UP"}, none, 0, still);
    row("camera Right", 1, true, false, 0, Qt::Key_Right, {"RIGHT"}, none, 0, still);
    row("camera Down", 1, true, false, 0, Qt::Key_Down, {"DOWN"}, none, 0, still);
    // Space is not a camera command: even with a camera attached it goes to the process bar.
    row("camera Space", 1, true, false, 0, Qt::Key_Space, none, none, 1, still);
    row("camera Escape, second display", 1, true, true, 0, Qt::Key_Escape, none, {"secondDisplay"}, 0, still);
    row("camera Escape, no second display", 1, true, false, 0, Qt::Key_Escape, none, none, 0, still);
    // In keyboard mode the DefaultImageDoc setting chooses what PageDown saves, 0 for the image
    // and 1 for the document.
    row("camera PageDown, image", 1, true, true, 0, Qt::Key_PageDown, none, {"opInstantSaveImage"}, 0, still);
    row("camera PageDown, document", 1, true, true, 1, Qt::Key_PageDown, none, {"opSaveDoc"}, 0, still);
    // Without a second display PageDown saves nothing, whatever the setting.
    row("camera PageDown, no second display", 1, true, false, 1, Qt::Key_PageDown, none, none, 0, still);
    // Without a camera, or with keyboard mode off, the arrows move the grid (nothing is selected).
    row("no camera Down", 1, false, false, 0, Qt::Key_Down, none, none, 0, QPoint(0, 1));
    // An attached camera is not enough; with the mode at 0 the arrow goes to the scene, and the
    // grid moves one unit right.
    row("keyboard off Right", 0, true, false, 0, Qt::Key_Right, none, none, 0, QPoint(1, 0));
    row("keyboard off End", 0, true, false, 0, Qt::Key_End, none, none, 0, still);
    row("Space", 0, false, false, 0, Qt::Key_Space, none, none, 1, still);
    row("Escape, second display", 0, false, true, 0, Qt::Key_Escape, none, {"secondDisplay"}, 0, still);
    // Outside keyboard mode PageDown always saves the document.
    row("PageDown, second display", 0, false, true, 0, Qt::Key_PageDown, none, {"opSaveDoc"}, 0, still);
    row("PageDown, no second display", 0, false, false, 0, Qt::Key_PageDown, none, none, 0, still);
}

void TestSceneKeyboard::keyPress()
{
    QFETCH(int, keyboardMode);
    QFETCH(bool, camera);
    QFETCH(bool, secondDisplay);
    QFETCH(int, defaultImageDoc);
    QFETCH(int, key);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, hostCalls);
    QFETCH(int, keyboardToggles);
    QFETCH(QPoint, gridOffset);

    DrawingHarness h;
    QVERIFY(h.shown);
    // The host keeps a plain pointer to this local object, so it has to exist for as long as keys
    // are sent.
    FakeCamera cam;
    h.host.keyboard = keyboardMode;
    h.host.camera = camera ? &cam : nullptr;
    h.host.secondOpen = secondDisplay;
    // The mode, camera, display and setting are all in place before the key is sent, since they
    // decide where it goes.
    h.host.settings.insert(QStringLiteral("DefaultImageDoc"), defaultImageDoc);

    h.keyPress(Qt::Key(key));

    // Also checked when the camera was not attached; the list must then have stayed empty.
    QCOMPARE(cam.commands, commands);
    QCOMPARE(h.host.calls, hostCalls);
    // A press of Space counts as one call, after which the mode checked below has flipped: 1 - 1 =
    // 0, or 1 - 0 = 1.
    QCOMPARE(h.processBar.keyboardCalls, keyboardToggles);
    // Space goes through the tool bar, which switches the main window's keyboard mode.
    QCOMPARE(h.host.keyboard, keyboardToggles ? 1 - keyboardMode : keyboardMode);
    QCOMPARE(h.scene->gridOffset(), gridOffset);
}

// Releasing Up or Down sends the camera "NONE", while releasing Left, Right or End sends nothing.
// With keyboard mode off no command goes out at all.
void TestSceneKeyboard::keyRelease_data()
{
    QTest::addColumn<int>("keyboardMode");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("Up") << 1 << int(Qt::Key_Up) << false << QStringList{"NONE"};
    QTest::newRow("Down") << 1 << int(Qt::Key_Down) << false << QStringList{"NONE"};
    QTest::newRow("Left") << 1 << int(Qt::Key_Left) << false << QStringList();
    QTest::newRow("Right") << 1 << int(Qt::Key_Right) << false << QStringList();
    QTest::newRow("End") << 1 << int(Qt::Key_End) << false << QStringList();
    // While a key is held down, the system can report releases flagged as auto-repeat. Answering
    // them would send "NONE" although the key is still down.
    QTest::newRow("Up, auto-repeat") << 1 << int(Qt::Key_Up) << true << QStringList();
    QTest::newRow("Up, keyboard off") << 0 << int(Qt::Key_Up) << false << QStringList();
}

void TestSceneKeyboard::keyRelease()
{
    QFETCH(int, keyboardMode);
    QFETCH(int, key);
    QFETCH(bool, autoRepeat);
    QFETCH(QStringList, commands);

    DrawingHarness h;
    QVERIFY(h.shown);
    FakeCamera cam;
    h.host.keyboard = keyboardMode;
    h.host.camera = &cam;

    h.keyRelease(Qt::Key(key), Qt::NoModifier, autoRepeat);
    QCOMPARE(cam.commands, commands);
}

void TestSceneKeyboard::arrowsMoveTheSelection_data()
{
    QTest::addColumn<int>("keyboardMode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("Down") << 0 << int(Qt::NoModifier) << QPointF(0, 1) << QStringList();
    QTest::newRow("Shift+Down") << 0 << int(Qt::ShiftModifier) << QPointF(0, 10) << QStringList();
    // The same key with Shift goes to the camera as a plain "DOWN", and the selected line stays
    // where it is.
    QTest::newRow("camera keys") << 1 << int(Qt::ShiftModifier) << QPointF(0, 0) << QStringList{"DOWN"};
}

void TestSceneKeyboard::arrowsMoveTheSelection()
{
    QFETCH(int, keyboardMode);
    QFETCH(int, modifiers);
    QFETCH(QPointF, moved);
    QFETCH(QStringList, commands);

    DrawingHarness h;
    QVERIFY(h.shown);
    FakeCamera cam;
    h.host.camera = &cam;
    h.host.editionMode = 3;
    // The line is drawn with the mouse through the tool, which has to be chosen before the drag.
    // The scene is then expected to have gone back to "Select" by itself.
    h.setMode(QStringLiteral("LineItem"));
    h.drag({QPointF(100, 100), QPointF(200, 100)});
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
    AbstractBaseItem* line = h.items().first();
    // Selected explicitly, because without a selection the arrow would move the grid and the test
    // would measure the wrong thing.
    line->setSelected(true);
    QVERIFY(line->isSelected());
    // The position after drawing is up to the item, so the move is checked as a difference from
    // it.
    const QPointF before = line->pos();

    // Switched on after the drawing is done, just before the key it is meant to affect.
    h.host.keyboard = keyboardMode;
    h.keyPress(Qt::Key_Down, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(line->pos() - before, moved);
    QCOMPARE(cam.commands, commands);
    // With a line selected the grid must not take the arrow too, nor may it when the camera does.
    QCOMPARE(h.scene->gridOffset(), QPoint(0, 0));
}

// Drag modes are carried as int and compared with the view's mode cast the same way. In "Select"
// the rubber band is expected to stay after Ctrl is released; with a drawing tool Ctrl must not
// switch it on.
void TestSceneKeyboard::ctrlSwitchesToRubberBandInSelect_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("whileHeld");
    QTest::addColumn<int>("afterRelease");

    QTest::newRow("Select") << "Select" << int(QGraphicsView::RubberBandDrag) << int(QGraphicsView::RubberBandDrag);
    QTest::newRow("tool") << "LineItem" << int(QGraphicsView::NoDrag) << int(QGraphicsView::NoDrag);
}

void TestSceneKeyboard::ctrlSwitchesToRubberBandInSelect()
{
    QFETCH(QString, mode);
    QFETCH(int, whileHeld);
    QFETCH(int, afterRelease);

    DrawingHarness h;
    QVERIFY(h.shown);
    h.setMode(mode);
    // The press carries the Ctrl modifier as well as the key, as does the release of A that
    // follows, which stands for another key let go while Ctrl is still held.
    h.keyPress(Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(int(h.view.dragMode()), whileHeld);
    // A key pressed while Ctrl is down keeps the rubber band.
    h.keyRelease(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(int(h.view.dragMode()), whileHeld);
    // Sent without the Ctrl modifier, unlike the release of A, so this one marks the end of the
    // hold.
    h.keyRelease(Qt::Key_Control);
    QCOMPARE(int(h.view.dragMode()), afterRelease);
}

QTEST_MAIN(TestSceneKeyboard)
#include "tst_scenekeyboard.moc"
