/*
 * Tests the second view window, which shows the same scene as the main view and can move along
 * with clicks or mouse moves made there. Each test builds a Fixture with a fake host, one scene,
 * both views and a large picture, starting at scale 1 with the centre at (1000, 800). Input then
 * comes as button presses looked up by object name, as signals of the main view or as real mouse
 * and wheel events. The results are read from the view's transform and visible centre and from the
 * scale that the scene stores for the second view. Zooming has to update that stored scale, while
 * resizing and following must leave it alone.
 */
#include "camerainfos.h"
#include "views/alternateview.h"
#include "views/customgraphicsview.h"
#include "views/graphicsview.h"
#include "scene/mesurescene.h"
#include "fakescenehost.h"
#include "../../items/tests/nearness.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The main view and the second view on one scene with a picture much larger than the views.
struct Fixture
{
    Fixture()
        : dialog(nullptr, &mainView, &scene)
    {
        host.watch(&scene);
        QObject::connect(&dialog, &alternateView::selectToolRequested, &host.receiver,
                         [this] { host.calls << QStringLiteral("selectTool"); });
        // Far larger than the 400 x 300 main view, so a view at scale 1 has room to scroll to the
        // points the tests use.
        QImage image(2000, 1600, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        scene.setUnderlayImage(&image);
        mainView.setScene(&scene);
        mainView.resize(400, 300);
        dialog.show();
        mainView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(QTest::qWaitForWindowExposed(&mainView));
        // A known start, set after the windows are exposed and have their final size: scale 1 with
        // the middle of the picture in the centre.
        view()->resetScale();
        view()->setCenter(QPointF(1000, 800));
    }

    customgraphicsview* view() const { return dialog.graphicsView(); }
    // Measures what is really in the middle of the viewport. getCenter() returns the centre that
    // was set, which following does not change, so the two can differ.
    QPointF secondCentre() const
    {
        return view()->mapToScene(view()->viewport()->rect().center());
    }
    // Clicks the real button, so its connection to the slot is tested too. A wrong object name
    // fails the check and nothing is clicked.
    void press(const char* name)
    {
        auto* button = dialog.findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Calls the slots by name with the argument types of their signatures. The camera pointers are
    // null, since the tests need just the running or stopped state.
    void setVideo(bool running)
    {
        if (running)
            QVERIFY(QMetaObject::invokeMethod(&dialog, "videoStarted", Q_ARG(void*, nullptr),
                                              Q_ARG(cameraInfos*, nullptr)));
        else
            QVERIFY(QMetaObject::invokeMethod(&dialog, "videoStopped", Q_ARG(void*, nullptr)));
    }

    // The order of these members matters: the scene takes the host, and the dialog takes the main
    // view and the scene. They are built from top to bottom and destroyed in reverse, so the
    // dialog goes first.
    FakeSceneHost host;
    MesureScene scene{&host};
    GraphicsView mainView;
    alternateView dialog;
};

} // namespace

class TestAlternateView : public QObject
{
    Q_OBJECT

private slots:
    void slotOrder_data();
    void slotOrder();
    void dialogForm();
    void attachModeFromCombo();
    void follows_data();
    void follows();
    void followsRealClicksInTheMainView();
    void zoomWritesSceneScale();
    void resizeLeavesSceneScale();
    void wheelZoomsWithoutScrolling_data();
    void wheelZoomsWithoutScrolling();
    void selectButtonAsksForSelection();
    void scrollBarsFollowOption();
};

void TestAlternateView::slotOrder_data()
{
    // moc lists signals before slots and adds an extra entry for a default argument, which is why
    // updateSceneRect appears with and without its double.
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("signatures");

    QTest::newRow("view") << &customgraphicsview::staticMetaObject
                          << QStringList{"setScrollBars()", "resetScale()", "fitScale()", "zoomPlus()",
                                         "zoomMinus()", "zoom(double)", "updateSceneRect(QRectF,double)",
                                         "updateSceneRect(QRectF)", "MouseClick(QPointF)", "MouseMove(QPointF)"};
    QTest::newRow("dialog") << &alternateView::staticMetaObject
                            << QStringList{"selectToolRequested()", "opAttaching(int)", "resetScale()", "setSelect()", "opLock()",
                                           "setScrollBars()", "videoStarted(void*,cameraInfos*)",
                                           "videoStopped(void*)"};
}

// The main window connects the camera signals and the menu actions by these signatures.
void TestAlternateView::slotOrder()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, signatures);
    QStringList actual;
    // Starting at methodOffset() leaves out the methods inherited from the base classes, so the
    // list holds the class's own methods in the order of declaration.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        actual << QString::fromLatin1(meta->method(i).methodSignature());
    QCOMPARE(actual, signatures);
}

void TestAlternateView::dialogForm()
{
    Fixture f;
    const Qt::WindowFlags flags = f.dialog.windowFlags();
    // Qt puts the system-menu hint back for as long as the window keeps its close button.
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("SecondView"));
    QCOMPARE(f.dialog.objectName(), QStringLiteral("SecondView"));
    QVERIFY(!f.dialog.hasMouseTracking());
    QCOMPARE(f.view()->scene(), &f.scene);
    QCOMPARE(f.view()->styleSheet(), QStringLiteral("background: transparent"));

    auto* visibility = f.dialog.findChild<QToolButton*>(QStringLiteral("toolButtonVisibility"));
    QVERIFY(visibility);
    QVERIFY(!visibility->isEnabled());
    auto* combo = f.dialog.findChild<QComboBox*>(QStringLiteral("comboBoxATTACHMODE"));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("Click&Move"));
}

void TestAlternateView::attachModeFromCombo()
{
    Fixture f;
    auto* combo = f.dialog.findChild<QComboBox*>(QStringLiteral("comboBoxATTACHMODE"));
    // Mode 1, following clicks, is the start setting. The combo index is the mode itself: 0
    // follows nothing, 1 follows clicks, 2 follows clicks and moves.
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(f.view()->getAttachMode(), 1);
    combo->setCurrentIndex(2);
    QCOMPARE(f.view()->getAttachMode(), 2);
    combo->setCurrentIndex(0);
    QCOMPARE(f.view()->getAttachMode(), 0);
}

void TestAlternateView::follows_data()
{
    // The lock holds back moves, not clicks, and just while video runs: in mode 2 a locked move is
    // ignored with video but followed without it, and a locked click is followed in either case.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<bool>("click"); // else a move
    QTest::addColumn<bool>("followed");

    QTest::newRow("none, click") << 0 << false << false << true << false;
    QTest::newRow("none, move") << 0 << false << false << false << false;
    QTest::newRow("click, click") << 1 << false << false << true << true;
    QTest::newRow("click, move") << 1 << false << false << false << false;
    QTest::newRow("click&move, move") << 2 << false << false << false << true;
    QTest::newRow("click&move, video, move") << 2 << true << false << false << true;
    QTest::newRow("click&move, video, locked move") << 2 << true << true << false << false;
    QTest::newRow("click&move, video, locked click") << 2 << true << true << true << true;
    // Without live video the lock has no effect.
    QTest::newRow("click&move, no video, locked move") << 2 << false << true << false << true;
}

void TestAlternateView::follows()
{
    QFETCH(int, mode);
    QFETCH(bool, video);
    QFETCH(bool, lock);
    QFETCH(bool, click);
    QFETCH(bool, followed);

    Fixture f;
    f.dialog.findChild<QComboBox*>(QStringLiteral("comboBoxATTACHMODE"))->setCurrentIndex(mode);
    // The video state is set before the lock is pressed, because stopping the video releases the
    // lock.
    f.setVideo(video);
    if (lock)
        f.press("toolButtonLOCK");
    QCOMPARE(f.view()->isLocked(), lock);
    const QPointF before = f.secondCentre();
    const QTransform transform = f.view()->transform();

    const QPointF target(500, 400);
    // The signals are emitted directly, so the rows do not depend on where the mouse is or on the
    // main view's own scroll position.
    if (click)
        emit f.mainView.viewMouseClick(target);
    else
        emit f.mainView.viewMouseMoved(target);

    // Scroll bars move in whole pixels, and at scale 1 a pixel is one scene unit, hence the
    // tolerance of 1.
    QVERIFY(nearPoint(f.secondCentre(), followed ? target : before, 1.0));
    // The point is remembered even when the view does not go there.
    QCOMPARE(f.view()->getFollowPoint(), target);
    // Following moves the picture only.
    QCOMPARE(f.view()->transform(), transform);
    QCOMPARE(f.view()->getCenter(), QPointF(1000, 800));

    // The camera stopping frees a locked view.
    if (video && lock && !click) {
        // The same kind of move that was ignored a moment ago must be followed once the video has
        // stopped.
        f.setVideo(false);
        emit f.mainView.viewMouseMoved(QPointF(700, 600));
        QVERIFY(nearPoint(f.secondCentre(), QPointF(700, 600), 1.0));
    }
}

void TestAlternateView::followsRealClicksInTheMainView()
{
    Fixture f;
    f.mainView.resetScale();
    f.mainView.setCenter(QPointF(450, 350));
    // The main view is centred on (450, 350), so the scene point (400, 300) lies inside it, and
    // mapFromScene finds the pixel to click. The attach mode is still the start setting, which
    // follows clicks.
    const QPoint at = f.mainView.mapFromScene(QPointF(400, 300));
    QTest::mouseClick(f.mainView.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(nearPoint(f.secondCentre(), QPointF(400, 300), 1.0));
}

void TestAlternateView::zoomWritesSceneScale()
{
    Fixture f;
    f.press("toolButtonZOOMPLUS");
    f.press("toolButtonZOOMPLUS");
    // Two steps of 1.1 give 1.21. The tolerance is there for floating-point rounding; the main
    // view's stored scale must not move.
    QVERIFY(qAbs(f.scene.secondViewScale() - 1.21) < 1e-12);
    QCOMPARE(f.scene.mainViewScale(), 1.0);

    f.press("toolButtonZOOMMINUS");
    QVERIFY(qAbs(f.scene.secondViewScale() - 1.1) < 1e-12);

    f.press("toolButtonFULL");
    // Returning to full size restores exactly 1, not the product of earlier steps, and goes back
    // to the centre that was set.
    QCOMPARE(f.scene.secondViewScale(), 1.0);
    QCOMPARE(f.view()->getCenter(), QPointF(1000, 800));

    f.press("toolButtonFITIN");
    QVERIFY(f.scene.secondViewScale() < 1.0);
    QCOMPARE(f.scene.secondViewScale(), f.view()->transform().m22());
    // Fitting means that the visible part of the scene covers the whole 2000 x 1600 picture.
    QVERIFY(f.view()->mapToScene(f.view()->viewport()->rect()).boundingRect().contains(QRectF(0, 0, 2000, 1600)));
}

void TestAlternateView::resizeLeavesSceneScale()
{
    Fixture f;
    f.view()->zoomPlus();
    const double stored = f.scene.secondViewScale();
    const int before = f.view()->viewport()->height();
    f.dialog.resize(f.dialog.width(), f.dialog.height() + before);
    // The new size arrives through the event loop, so the check is repeated until the viewport has
    // grown.
    QTRY_VERIFY(f.view()->viewport()->height() > before);

    // The layout decides how much of the added height reaches the viewport, so the ratio is
    // measured rather than assumed to be 2. The picture grows by that ratio, but the stored scale
    // keeps the value the operator chose.
    const double ratio = double(f.view()->viewport()->height()) / before;
    QVERIFY(qAbs(f.view()->transform().m22() - stored * ratio) < 1e-9);
    QCOMPARE(f.scene.secondViewScale(), stored);
}

void TestAlternateView::wheelZoomsWithoutScrolling_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<double>("factor");

    // 120 is one notch of a common wheel. Turning back divides by 1.1, so a notch forward and a
    // notch back cancel out.
    QTest::newRow("notch forward") << QPoint(0, 120) << 1.1;
    QTest::newRow("notch back") << QPoint(0, -120) << 1.0 / 1.1;
    QTest::newRow("horizontal only") << QPoint(120, 0) << 1.0;
}

void TestAlternateView::wheelZoomsWithoutScrolling()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(double, factor);

    Fixture f;
    f.view()->zoom(2.0);
    f.view()->setCenter(QPointF(1000, 800));
    const QPoint mouse(60, 40);
    const QPointF underMouse = f.view()->mapToScene(mouse);
    const int h = f.view()->horizontalScrollBar()->value();
    const int v = f.view()->verticalScrollBar()->value();

    QWheelEvent e(QPointF(mouse), QPointF(f.view()->viewport()->mapToGlobal(mouse)), QPoint(), angleDelta,
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events.
    QApplication::sendEvent(f.view()->viewport(), &e);

    QVERIFY(qAbs(f.view()->transform().m22() - 2.0 * factor) < 1e-12);
    QVERIFY(qAbs(f.scene.secondViewScale() - 2.0 * factor) < 1e-12);
    // A horizontal turn must neither zoom nor scroll, so both scroll bars keep their values.
    if (factor == 1.0) {
        QCOMPARE(f.view()->horizontalScrollBar()->value(), h);
        QCOMPARE(f.view()->verticalScrollBar()->value(), v);
        return;
    }
    const QPointF after = f.view()->mapToScene(mouse);
    // The point under the mouse stays in place to within one view pixel. In scene units that is 1
    // / scale, about 0.45 after zooming from 2 to 2.2.
    const double tolerance = 1.0 / f.view()->transform().m22() + 1e-9;
    QVERIFY(qAbs(after.x() - underMouse.x()) <= tolerance);
    QVERIFY(qAbs(after.y() - underMouse.y()) <= tolerance);
}

void TestAlternateView::selectButtonAsksForSelection()
{
    Fixture f;
    f.press("toolButtonSELECT");
    // The fixture notes the request in the host's list. Comparing the whole list also shows that
    // the button asked for nothing else of the host.
    QCOMPARE(f.host.calls, QStringList{QStringLiteral("selectTool")});
}

void TestAlternateView::scrollBarsFollowOption()
{
    Fixture f;
    QCOMPARE(f.view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    f.host.scrollBars = 1;
    // The view does not watch the option: the policy changes when this slot runs, after the option
    // has been set.
    f.dialog.setScrollBars();
    QCOMPARE(f.view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(f.view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

QTEST_MAIN(TestAlternateView)
#include "tst_alternateview.moc"
