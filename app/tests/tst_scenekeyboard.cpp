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
    void ctrlSwitchesToRubberBandInSelect_data();
    void ctrlSwitchesToRubberBandInSelect();
};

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

    const QStringList none;
    QTest::newRow("camera End") << 1 << true << false << 0 << int(Qt::Key_End) << QStringList{"AUTO"} << none << 0;
    QTest::newRow("camera Left") << 1 << true << false << 0 << int(Qt::Key_Left) << QStringList{"LEFT"} << none << 0;
    QTest::newRow("camera Up") << 1 << true << false << 0 << int(Qt::Key_Up) << QStringList{"UP"} << none << 0;
    QTest::newRow("camera Right") << 1 << true << false << 0 << int(Qt::Key_Right) << QStringList{"RIGHT"} << none << 0;
    QTest::newRow("camera Down") << 1 << true << false << 0 << int(Qt::Key_Down) << QStringList{"DOWN"} << none << 0;
    QTest::newRow("camera Space") << 1 << true << false << 0 << int(Qt::Key_Space) << none << none << 1;
    QTest::newRow("camera Escape, second display") << 1 << true << true << 0 << int(Qt::Key_Escape) << none
                                                   << QStringList{"secondDisplay"} << 0;
    QTest::newRow("camera Escape, no second display") << 1 << true << false << 0 << int(Qt::Key_Escape) << none
                                                      << none << 0;
    QTest::newRow("camera PageDown, image") << 1 << true << true << 0 << int(Qt::Key_PageDown) << none
                                            << QStringList{"opInstantSaveImage"} << 0;
    QTest::newRow("camera PageDown, document") << 1 << true << true << 1 << int(Qt::Key_PageDown) << none
                                               << QStringList{"opSaveDoc"} << 0;
    QTest::newRow("camera PageDown, no second display") << 1 << true << false << 1 << int(Qt::Key_PageDown) << none
                                                        << none << 0;
    // Without a camera, or with keyboard mode off, the arrows stay the scene's.
    QTest::newRow("no camera Up") << 1 << false << false << 0 << int(Qt::Key_Up) << none << none << 0;
    QTest::newRow("keyboard off Left") << 0 << true << false << 0 << int(Qt::Key_Left) << none << none << 0;
    QTest::newRow("keyboard off End") << 0 << true << false << 0 << int(Qt::Key_End) << none << none << 0;
    QTest::newRow("Space") << 0 << false << false << 0 << int(Qt::Key_Space) << none << none << 1;
    QTest::newRow("Escape, second display") << 0 << false << true << 0 << int(Qt::Key_Escape) << none
                                            << QStringList{"secondDisplay"} << 0;
    // Outside keyboard mode PageDown always saves the document.
    QTest::newRow("PageDown, second display") << 0 << false << true << 0 << int(Qt::Key_PageDown) << none
                                              << QStringList{"opSaveDoc"} << 0;
    QTest::newRow("PageDown, no second display") << 0 << false << false << 0 << int(Qt::Key_PageDown) << none
                                                 << none << 0;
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

    DrawingHarness h;
    QVERIFY(h.shown);
    FakeCamera cam;
    h.host.keyboard = keyboardMode;
    h.host.camera = camera ? &cam : nullptr;
    h.host.secondOpen = secondDisplay;
    h.host.settings.insert(QStringLiteral("DefaultImageDoc"), defaultImageDoc);

    h.keyPress(Qt::Key(key));

    QCOMPARE(cam.commands, commands);
    QCOMPARE(h.host.calls, hostCalls);
    QCOMPARE(h.processBar.keyboardCalls, keyboardToggles);
    // Space goes through the tool bar, which switches the main window's keyboard mode.
    QCOMPARE(h.host.keyboard, keyboardToggles ? 1 - keyboardMode : keyboardMode);
}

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

void TestSceneKeyboard::ctrlSwitchesToRubberBandInSelect_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("whileHeld");
    QTest::addColumn<int>("afterRelease");

    QTest::newRow("Select") << "Select" << int(QGraphicsView::RubberBandDrag) << int(QGraphicsView::ScrollHandDrag);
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
    h.keyPress(Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(int(h.view.dragMode()), whileHeld);
    // A key pressed while Ctrl is down keeps the rubber band.
    h.keyRelease(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(int(h.view.dragMode()), whileHeld);
    h.keyRelease(Qt::Key_Control);
    QCOMPARE(int(h.view.dragMode()), afterRelease);
}

QTEST_MAIN(TestSceneKeyboard)
#include "tst_scenekeyboard.moc"
