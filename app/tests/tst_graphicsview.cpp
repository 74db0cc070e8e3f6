/*
 * Drives a GraphicsView on a MesureScene with hand-made events and direct calls, and checks the
 * scale, scroll positions, signals and painted pixels that follow. Many tests start from Fixture,
 * which shows the view at scale one with a known picture and viewport size, so expected numbers
 * can be worked out by hand. The scene gets a FakeSceneHost, through which tests set options and
 * read back what the view reports. Events go out with sendEvent, which has finished on return;
 * only resizing, repainting and deferred deletion are waited for. The last two tests grab the
 * window's pixels and so need it exposed on screen.
 */
#include "views/graphicsview.h"
#include "videointerfacestub.h"
#include "scene/mesurescene.h"
#include "fakescenehost.h"
#include "testfiles.h"
#include "widgora/panwidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

namespace {

QImage picture(int w, int h)
{
    // RGB32 has no alpha, so the picture hides what lies beneath it, and the single colour lets
    // pixelsOf count its area.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// A shown view on a scene with a picture of the given size; the view's viewport gets the
// requested size (scroll bars are off).
struct Fixture
{
    explicit Fixture(QSize pictureSize = QSize(1000, 800), QSize viewportSize = QSize(400, 300))
    {
        host.watch(&scene);
        host.watch(&view);
        const QImage image = picture(pictureSize.width(), pictureSize.height());
        scene.setUnderlayImage(&image);
        view.setScene(&scene);
        setViewportSize(viewportSize);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A change of viewport height rescales the view, so the scale is put back to one only
        // after the window has its final size.
        view.resetScale();
    }

    void setViewportSize(QSize size)
    {
        // What the view's border takes up. It is added back so that the viewport, not the widget,
        // gets the size: with a border of one pixel a side, a 400 x 300 viewport needs a 402 x 302
        // view.
        const QSize frame = view.size() - view.maximumViewportSize();
        view.resize(size + frame);
    }

    QPoint viewportPoint(const QPointF& scenePoint) const { return view.mapFromScene(scenePoint); }

    FakeSceneHost host;
    MesureScene scene{&host};
    GraphicsView view;
};

// Only its presence matters to the view.
class FakeCamera : public VideoInterfaceStub
{
public:
    bool applyCameraSettings(void*, bool) override { return true; }
    bool runCommand(QString) override { return true; }
};

void sendWheel(QWidget* viewport, const QPoint& pos, const QPoint& angleDelta)
{
    // The pixel delta stays null, so the view has only the angle delta to go by.
    QWheelEvent e(QPointF(pos), QPointF(viewport->mapToGlobal(pos)), QPoint(), angleDelta, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    // The held buttons are those down after the event: a press names its button in both arguments,
    // a release only in the first, and a drag move has NoButton with the dragging button held.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// The class keeps no state: a test that needs a view builds its own, so each can be run alone. A
// slot ending in _data fills the table of rows for the test it is named after.
class TestGraphicsView : public QObject
{
    Q_OBJECT

private slots:
    void slotAndSignalOrder();
    void zoomStepsReturnToOne();
    void wheelZoomsAboutMouseWithoutScrolling_data();
    void wheelZoomsAboutMouseWithoutScrolling();
    void resizeFollowsHeight_data();
    void resizeFollowsHeight();
    void fitAndResetCentreTheScene();
    void workshopSceneRect_data();
    void workshopSceneRect();
    void scrollBarPolicy_data();
    void scrollBarPolicy();
    void dragEnter_data();
    void dragEnter();
    void dropReportsTheFile();
    void mousePositionText_data();
    void mousePositionText();
    void mouseLabelAndLeave();
    void clickAndMoveSignals();
    void panRegion_data();
    void panRegion();
    void panPopupScrollsTheView();
    void noPanInWorkshop();
    void backgroundWhereNoUnderlayIs();
    void transparentViewShowsTheWindowBehind();
};

// The main window and the second view connect to these by signature.
void TestGraphicsView::slotAndSignalOrder()
{
    // moc lists signals before slots and keeps the order of declaration within each group, so
    // moving a declaration in the header changes this list.
    const QMetaObject& mo = GraphicsView::staticMetaObject;
    const QStringList expected = {
        "mouseMoved(QPointF)",       "viewMouseClick(QPointF)",   "viewMouseMoved(QPointF)",
        "scaleChanged(double)",      "dragEnterEvent(QDragEnterEvent*)",
        "dragMoveEvent(QDragMoveEvent*)", "dropEvent(QDropEvent*)", "panning()",
        "panning(QPoint)",           "resetScale()",              "fitScale()",
        "zoomPlus()",                "zoomMinus()",               "setScrollBars()",
        "zoom(double)",              "updateSceneRect(QRectF,double)", "updateSceneRect(QRectF)",
        "PanSelectionMoved(QRect,bool)", "setCenter(QPointF)",    "getCenter()",
    };
    // Signals of our own follow the documented ones.
    const QStringList own = {"mousePositionShown(QString)", "fileDropped(QString)"};
    QStringList actual;
    // Starting at methodOffset skips what is inherited from the Qt base classes.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        actual << QString::fromLatin1(mo.method(i).methodSignature());
    // The view's own signals must exist but are taken out wherever they stand; what remains has to
    // match in both content and order.
    for (const QString& signature : own)
        QVERIFY2(actual.removeOne(signature), qPrintable(signature));
    QCOMPARE(actual, expected);
}

void TestGraphicsView::zoomStepsReturnToOne()
{
    Fixture f;
    QSignalSpy spy(&f.view, &GraphicsView::scaleChanged);

    // The expected scales are built by the same repeated steps: 1.1, 1.21 and so on up to 1.61051,
    // then back down to one. Each step must report the scale it has reached, not the factor
    // applied.
    QList<double> expected;
    double s = 1.0;
    for (int i = 0; i < 5; ++i) {
        f.view.zoomPlus();
        s *= 1.1;
        expected << s;
    }
    for (int i = 0; i < 5; ++i) {
        f.view.zoomMinus();
        s /= 1.1;
        expected << s;
    }

    QCOMPARE(spy.size(), 10);
    for (int i = 0; i < spy.size(); ++i)
        QVERIFY2(qAbs(spy.at(i).at(0).toDouble() - expected.at(i)) < 1e-12, qPrintable(QString::number(i)));
    // Multiplying and dividing by 1.1 need not come back to exactly one in floating point, hence
    // the tolerance. The scale the view remembers and the one in its transform are checked
    // separately because they must not drift apart.
    QVERIFY(qAbs(f.view.currentScale() - 1.0) < 1e-12);
    QVERIFY(qAbs(f.view.transform().m11() - 1.0) < 1e-12);
}

void TestGraphicsView::wheelZoomsAboutMouseWithoutScrolling_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<double>("factor");

    // 120 is one notch of an ordinary wheel.
    QTest::newRow("notch forward") << QPoint(0, 120) << 1.1;
    QTest::newRow("notch back") << QPoint(0, -120) << 1.0 / 1.1;
    // An eighth of a notch still gives a whole step: the sign of the vertical delta decides, not
    // its size.
    QTest::newRow("high-resolution forward") << QPoint(0, 15) << 1.1;
    // The vertical part decides even when the horizontal part is larger and points the other way.
    QTest::newRow("diagonal back") << QPoint(40, -30) << 1.0 / 1.1;
    // Touchpad sideways swipes and tilt wheels.
    QTest::newRow("horizontal only") << QPoint(120, 0) << 1.0;
    QTest::newRow("horizontal only, back") << QPoint(-120, 0) << 1.0;
}

void TestGraphicsView::wheelZoomsAboutMouseWithoutScrolling()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(double, factor);

    Fixture f;
    f.view.zoom(2.0);
    // At scale 2 the picture is 2000 x 1600 pixels. With its middle in a 400 x 300 viewport the
    // view can scroll in every direction, so no edge keeps the point under the mouse from being
    // held.
    f.view.setCenter(QPointF(500, 400));
    const QPoint mouse(100, 80);
    const QPointF underMouse = f.view.mapToScene(mouse);
    // The bar positions are kept for the horizontal rows, where a wheel event must neither zoom
    // nor scroll.
    const int h = f.view.horizontalScrollBar()->value();
    const int v = f.view.verticalScrollBar()->value();
    QSignalSpy spy(&f.view, &GraphicsView::scaleChanged);

    sendWheel(f.view.viewport(), mouse, angleDelta);

    QVERIFY(qAbs(f.view.currentScale() - 2.0 * factor) < 1e-12);
    // An exact comparison is enough, since the factor is the literal 1.0 from the table.
    if (factor == 1.0) {
        QCOMPARE(spy.size(), 0);
        QCOMPARE(f.view.horizontalScrollBar()->value(), h);
        QCOMPARE(f.view.verticalScrollBar()->value(), v);
        return;
    }
    QCOMPARE(spy.size(), 1);
    QVERIFY(qAbs(spy.at(0).at(0).toDouble() - 2.0 * factor) < 1e-12);
    // Whole viewport pixels: the point may move by one of them.
    const QPointF after = f.view.mapToScene(mouse);
    // At scale 2.2 one pixel is about 0.4545 scene units. The small addition absorbs rounding in
    // the mapping.
    const double tolerance = 1.0 / f.view.currentScale() + 1e-9;
    QVERIFY2(qAbs(after.x() - underMouse.x()) <= tolerance && qAbs(after.y() - underMouse.y()) <= tolerance,
             qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)")
                            .arg(underMouse.x()).arg(underMouse.y()).arg(after.x()).arg(after.y())));
}

void TestGraphicsView::resizeFollowsHeight_data()
{
    QTest::addColumn<double>("ratio");

    QTest::newRow("height doubles") << 2.0;
    QTest::newRow("height halves") << 0.5;
}

void TestGraphicsView::resizeFollowsHeight()
{
    QFETCH(double, ratio);

    Fixture f(QSize(1000, 800), QSize(400, 300));
    f.view.zoom(1.5);
    QSignalSpy spy(&f.view, &GraphicsView::scaleChanged);

    // The width stays at 400, so only the height can account for the change: 600 takes the scale
    // from 1.5 to 3, and 150 takes it to 0.75.
    f.setViewportSize(QSize(400, int(300 * ratio)));
    // The new size may reach the viewport only after events are processed, so the test waits for
    // it before reading the scale.
    QTRY_COMPARE(f.view.viewport()->height(), int(300 * ratio));

    QVERIFY(qAbs(f.view.currentScale() - 1.5 * ratio) < 1e-12);
    // One resize must give one report, with the final scale.
    QCOMPARE(spy.size(), 1);
    QVERIFY(qAbs(spy.at(0).at(0).toDouble() - 1.5 * ratio) < 1e-12);
}

void TestGraphicsView::fitAndResetCentreTheScene()
{
    Fixture f(QSize(1000, 800), QSize(400, 300));
    QSignalSpy spy(&f.view, &GraphicsView::scaleChanged);

    f.view.fitScale();
    QCOMPARE(f.view.getCenter(), QPointF(500, 400));
    QCOMPARE(spy.size(), 1);
    // The whole picture is visible, and it fills the viewport's height.
    QVERIFY(f.view.mapToScene(f.view.viewport()->rect()).boundingRect().contains(QRectF(0, 0, 1000, 800)));
    // At 300 / 800 = 0.375 the picture is 375 pixels wide and fits into 400, so the height is the
    // limit. The tolerance leaves room for a margin of a few pixels: 296 / 800 = 0.37 still
    // passes.
    QVERIFY(qAbs(f.view.currentScale() - 300.0 / 800.0) < 0.01);

    f.view.zoom(3.0);
    f.view.resetScale();
    // The default QTransform is the identity, so resetting must discard the earlier fit and zoom
    // completely.
    QCOMPARE(f.view.transform(), QTransform());
    // One signal each for the fit, the zoom and the reset.
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.last().at(0).toDouble(), 1.0);

    // Without a scene there is nothing to fit or centre; both calls must return without reporting
    // a scale.
    GraphicsView sceneless;
    QSignalSpy none(&sceneless, &GraphicsView::scaleChanged);
    sceneless.fitScale();
    sceneless.resetScale();
    QCOMPARE(none.size(), 0);
}

void TestGraphicsView::workshopSceneRect_data()
{
    QTest::addColumn<bool>("workshop");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<QRectF>("expected");

    // The margin on each side is the rectangle's size times the multiplier. For 100 x 50 and 0.5
    // that is 50 and 25, so the corner moves to (-50, -25) and the size grows to 200 x 100.
    // Outside the workshop the multiplier has no effect.
    QTest::newRow("workshop, half") << true << QRectF(0, 0, 100, 50) << 0.5 << QRectF(-50, -25, 200, 100);
    QTest::newRow("workshop, one") << true << QRectF(0, 0, 640, 480) << 1.0 << QRectF(-640, -480, 1920, 1440);
    QTest::newRow("plain") << false << QRectF(0, 0, 100, 50) << 0.5 << QRectF(0, 0, 100, 50);
}

void TestGraphicsView::workshopSceneRect()
{
    QFETCH(bool, workshop);
    QFETCH(QRectF, rect);
    QFETCH(double, multiplier);
    QFETCH(QRectF, expected);

    Fixture f(rect.size().toSize());
    f.view.setWorkshopMode(workshop);

    // The rectangle returned must also be the one the view has taken as its scene rectangle.
    QCOMPARE(f.view.updateSceneRect(rect, multiplier), expected);
    QCOMPARE(f.view.sceneRect(), expected);
    QCOMPARE(f.view.cornerButton()->isEnabled(), !workshop);
    // The view stays on the picture, not on the margin around it.
    QCOMPARE(f.view.getCenter(), f.scene.sceneRect().center());
}

void TestGraphicsView::scrollBarPolicy_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("policy");

    QTest::newRow("option off") << 0 << false << int(Qt::ScrollBarAlwaysOff);
    QTest::newRow("option on") << 1 << false << int(Qt::ScrollBarAlwaysOn);
    // Hiding the bars wins over the option.
    QTest::newRow("option on, bars hidden") << 1 << true << int(Qt::ScrollBarAlwaysOff);
}

void TestGraphicsView::scrollBarPolicy()
{
    QFETCH(int, option);
    QFETCH(bool, hidden);
    QFETCH(int, policy);

    FakeSceneHost host;
    // The option is set on the host before the scene and the view exist, and the view is handed
    // only the scene.
    host.scrollBars = option;
    MesureScene scene(&host);
    GraphicsView view;
    view.setScene(&scene);
    view.setScrollBarsHidden(hidden);
    // The policies are compared after this call, which has to combine the option with the view's
    // hidden flag.
    view.setScrollBars();
    QCOMPARE(int(view.horizontalScrollBarPolicy()), policy);
    QCOMPARE(int(view.verticalScrollBarPolicy()), policy);

    // A new view takes the option as it is once it shows the scene.
    GraphicsView fresh;
    fresh.setScene(&scene);
    fresh.setScrollBars();
    // Hiding belongs to one view: in the row with hidden bars, this second view still shows them.
    QCOMPARE(int(fresh.verticalScrollBarPolicy()), int(option ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff));
}

void TestGraphicsView::dragEnter_data()
{
    QTest::addColumn<QStringList>("files"); // names under a folder that holds a.png, b.dxf, C.DXF and sub/
    QTest::addColumn<bool>("sceneVideo");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("picture, no video") << QStringList{"a.png"} << false << false << true;
    QTest::newRow("document, no video") << QStringList{"d.cvn"} << false << false << true;
    QTest::newRow("two files") << QStringList{"a.png", "b.dxf"} << false << false << false;
    QTest::newRow("folder") << QStringList{"sub"} << false << false << false;
    QTest::newRow("missing file") << QStringList{"gone.png"} << false << false << false;
    QTest::newRow("no files") << QStringList{} << false << false << false;
    // A running scene video and an open camera each bar a picture on their own, while a DXF file
    // passes even with both.
    QTest::newRow("picture while streaming") << QStringList{"a.png"} << true << false << false;
    QTest::newRow("picture while a camera is open") << QStringList{"a.png"} << false << true << false;
    QTest::newRow("dxf while streaming") << QStringList{"b.dxf"} << true << true << true;
    QTest::newRow("upper-case DXF while streaming") << QStringList{"C.DXF"} << true << false << true;
}

void TestGraphicsView::dragEnter()
{
    QFETCH(QStringList, files);
    QFETCH(bool, sceneVideo);
    QFETCH(bool, camera);
    QFETCH(bool, accepted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.png", "b.dxf", "C.DXF", "d.cvn"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // Empty files will do, because acceptance is expected to depend on the name and on what
        // exists, not on the content.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    Fixture f;
    f.scene.setVideoRunning(sceneVideo);
    FakeCamera openCamera;
    if (camera)
        f.host.camera = &openCamera;

    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& name : files)
        urls << QUrl::fromLocalFile(dir.filePath(name));
    // The row without files still carries data, so it tests a drag of plain text rather than an
    // empty one.
    if (urls.isEmpty())
        mime.setText(QStringLiteral("plain text"));
    else
        mime.setUrls(urls);

    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted event can only be the view's doing.
    enter.setAccepted(false);
    // Sent to the viewport, since that is the widget under the cursor; the scroll area passes such
    // events on to the view's handlers.
    QApplication::sendEvent(f.view.viewport(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // The source offers copy and move. The view has to settle on copy, so that the source is not
    // told to remove the file.
    if (accepted)
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
}

// A drop delivered as Qt delivers it: the drag enters the viewport, which takes it, and the drop
// follows to the same viewport. Opening the file is the main window's business.
void TestGraphicsView::dropReportsTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.dxf"));
    writeFile(path, QByteArray());

    Fixture f;
    QSignalSpy dropped(&f.view, &GraphicsView::fileDropped);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(f.view.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    // Entering only announces the drag; the file is reported once it is dropped.
    QVERIFY(dropped.isEmpty());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.view.viewport(), &drop);
    QCOMPARE(dropped.size(), 1);
    // The signal carries a local path, not the file URL from the mime data.
    QCOMPARE(dropped.first().first().toString(), path);
}

void TestGraphicsView::mousePositionText_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QString>("text");

    // Trailing zeros are left out: 10, not 10.00.
    QTest::newRow("quarter") << QPointF(10, 20.25) << "X:10 Y:20.25";
    QTest::newRow("half") << QPointF(12.5, 0) << "X:12.5 Y:0";
    // Six significant digits, not six decimals, with an exponent for large numbers.
    QTest::newRow("six digits") << QPointF(1234567, -0.000123456789) << "X:1.23457e+06 Y:-0.000123457";
}

void TestGraphicsView::mousePositionText()
{
    QFETCH(QPointF, pos);
    QFETCH(QString, text);
    QCOMPARE(GraphicsView::mousePositionText(pos), text);
}

void TestGraphicsView::mouseLabelAndLeave()
{
    Fixture f;
    // Four viewport pixels per scene unit, so a quarter is a whole pixel.
    f.view.zoom(4.0);
    f.view.setCenter(QPointF(40, 40));
    const QPoint at = f.viewportPoint(QPointF(10, 20.25));
    // Guards the setup: at scale 4, 20.25 becomes 81 whole pixels, so mapping there and back loses
    // nothing and the exact comparisons below are fair.
    QCOMPARE(f.view.mapToScene(at), QPointF(10, 20.25));
    QSignalSpy moved(&f.view, &GraphicsView::mouseMoved);

    sendMouse(f.view.viewport(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QCOMPARE(f.host.mouseText, QStringLiteral("X:10 Y:20.25"));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).at(0).toPointF(), QPointF(10, 20.25));

    QEvent leave(QEvent::Leave);
    // Leaving is sent to the view itself. It reports the origin through mouseMoved, but the text
    // already shown by the host stays as it was.
    QApplication::sendEvent(&f.view, &leave);
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved.at(1).at(0).toPointF(), QPointF(0, 0));
    QCOMPARE(f.host.mouseText, QStringLiteral("X:10 Y:20.25"));
}

void TestGraphicsView::clickAndMoveSignals()
{
    Fixture f;
    QSignalSpy clicks(&f.view, &GraphicsView::viewMouseClick);
    QSignalSpy moves(&f.view, &GraphicsView::viewMouseMoved);
    const QPoint at = f.viewportPoint(QPointF(321, 123));

    sendMouse(f.view.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(f.view.viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // At scale one, five pixels are five scene units, so 321 becomes 326.
    sendMouse(f.view.viewport(), QEvent::MouseMove, at + QPoint(5, 0), Qt::NoButton, Qt::NoButton);

    // Press and release together make one click and no move; the single move comes from the last
    // event.
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toPointF(), QPointF(321, 123));
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.at(0).at(0).toPointF(), QPointF(326, 123));
}

void TestGraphicsView::panRegion_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QRect>("region");

    // Scroll position and viewport are divided by the scale: 400 / 2 = 200 and 300 / 2 = 150 give
    // the corner, 400 x 300 the size. QRect built from two points includes both, so the far corner
    // is 200 + 400 - 1 = 599 and 150 + 300 - 1 = 449.
    QTest::newRow("scale 2") << 2.0 << QPoint(400, 300) << QSize(800, 600) << QRect(QPoint(200, 150), QPoint(599, 449));
    QTest::newRow("scale 1") << 1.0 << QPoint(0, 0) << QSize(800, 600) << QRect(0, 0, 800, 600);
    // Quotients are cut towards zero: 333 / 1.5 = 222, 640 / 1.5 = 426.67.
    QTest::newRow("scale 1.5") << 1.5 << QPoint(333, 100) << QSize(640, 480)
                               << QRect(QPoint(222, 66), QPoint(222 + 426 - 1, 66 + 320 - 1));
}

void TestGraphicsView::panRegion()
{
    QFETCH(double, scale);
    QFETCH(QPoint, scroll);
    QFETCH(QSize, viewport);
    QFETCH(QRect, region);
    QCOMPARE(GraphicsView::panRegion(scale, scroll.x(), scroll.y(), viewport), region);
}

void TestGraphicsView::panPopupScrollsTheView()
{
    Fixture f(QSize(1000, 800), QSize(800, 600));
    f.view.zoom(2.0);
    // The view and its host are both at scale 2 here, so scroll positions are twice the picture
    // coordinates throughout.
    f.host.scale = 2.0;
    f.view.horizontalScrollBar()->setValue(400);
    f.view.verticalScrollBar()->setValue(300);
    QCOMPARE(f.view.maximumViewportSize(), QSize(800, 600));

    f.view.panning(f.view.mapToGlobal(QPoint(20, 20)));
    // A QPointer turns null when the popup is destroyed, which is what the end of the drag is
    // checked by.
    QPointer<PanWidget> pan = f.view.panWidget();
    QVERIFY(pan);
    QVERIFY(pan->isVisible());
    QCOMPARE(pan->regionSelection(), QRect(QPoint(200, 150), QPoint(599, 449)));
    QCOMPARE(pan->imageSize(), QSize(1000, 800));

    // Drag the region by 25 thumbnail pixels to the left and 10 up: the picture is shown at 0.2.
    const QRect thumb = pan->thumbnailRect();
    QCOMPARE(thumb.size(), QSize(200, 160));
    const QPoint start = thumb.topLeft() + QPoint(80, 60); // inside the region (40..120, 30..90)
    sendMouse(pan, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(pan, QEvent::MouseMove, start - QPoint(25, 10), Qt::NoButton, Qt::LeftButton);
    // 25 and 10 thumbnail pixels at 0.2 are 125 and 50 picture pixels, so the corner goes from
    // (200, 150) to (75, 100). Times 2, that puts the scroll bars at 150 and 200.
    QCOMPARE(pan->regionSelection().topLeft(), QPoint(75, 100));
    QCOMPARE(f.view.horizontalScrollBar()->value(), 150);
    QCOMPARE(f.view.verticalScrollBar()->value(), 200);

    sendMouse(pan, QEvent::MouseButtonRelease, start - QPoint(25, 10), Qt::LeftButton, Qt::NoButton);
    // The view forgets the popup at once, but the object itself may be destroyed later by the
    // event loop, so its end is waited for.
    QCOMPARE(f.view.panWidget(), nullptr);
    QTRY_VERIFY(pan.isNull());

    // The selection's corner in picture pixels, times the stored scale.
    f.view.PanSelectionMoved(QRect(100, 50, 400, 300), false);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 200);
    QCOMPARE(f.view.verticalScrollBar()->value(), 100);
}

void TestGraphicsView::noPanInWorkshop()
{
    Fixture f;
    f.view.setWorkshopMode(true);
    // Invoked by name and without arguments this reaches panning(); the next line takes the
    // overload with a point. Neither may open a popup.
    QMetaObject::invokeMethod(&f.view, "panning");
    f.view.panning(QPoint(10, 10));
    QCOMPARE(f.view.panWidget(), nullptr);
    // Looks among the children too, in case a popup was made without the view remembering it.
    QVERIFY(f.view.findChildren<PanWidget*>().isEmpty());
}

namespace {

// The view's viewport as the window system shows it: the window's backing store, not a fresh
// rendering, so pixels left from an earlier frame show.
QImage shownViewport(GraphicsView& view)
{
    // Lets pending paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage window = view.screen()->grabWindow(view.window()->winId()).toImage();
    const QPoint at = view.viewport()->mapTo(view.window(), QPoint(0, 0));
    // Widget coordinates are used as image pixels, which holds at a device pixel ratio of one.
    return window.copy(QRect(at, view.viewport()->size()));
}

int pixelsOf(const QImage& image, QColor colour)
{
    int n = 0;
    // Counts exact matches only, which suits flat fills; a comparison that holds adds one.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

// The viewport is not cleared before each paint: the view fills what the underlay leaves
// uncovered, including what an earlier, larger underlay covered. (The scene marks the picture's
// origin with one pixel of its own.)
void TestGraphicsView::backgroundWhereNoUnderlayIs()
{
    Fixture f(QSize(300, 200), QSize(400, 300));
    const QColor background =
        f.view.viewport()->palette().brush(f.view.viewport()->backgroundRole()).color();
    const int all = 400 * 300;
    QImage shown = shownViewport(f.view);
    // At scale one the whole 300 x 200 picture is visible, leaving 120000 - 60000 = 60000
    // background pixels. This count can be exact because the scene's own pixel lies on the
    // picture.
    QCOMPARE(pixelsOf(shown, background), all - 300 * 200);
    QVERIFY(pixelsOf(shown, QColor(Qt::darkCyan)) >= 300 * 200 - 1);

    QImage smaller(120, 80, QImage::Format_RGB32);
    smaller.fill(Qt::red);
    f.scene.setUnderlayImage(&smaller);
    f.view.viewport()->update();
    // update() only schedules a paint, so the grab is repeated until the new picture appears.
    QTRY_VERIFY(pixelsOf(shownViewport(f.view), QColor(Qt::red)) >= 120 * 80 - 1);
    shown = shownViewport(f.view);
    // Old picture pixels would remain here if the view did not paint the area the smaller picture
    // no longer covers.
    QCOMPARE(pixelsOf(shown, QColor(Qt::darkCyan)), 0);
    QCOMPARE(pixelsOf(shown, background), all - 120 * 80);

    // A picture with an alpha channel shows the background through it.
    QImage translucent(120, 80, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    f.scene.setUnderlayImage(&translucent);
    f.view.viewport()->update();
    QTRY_COMPARE(pixelsOf(shownViewport(f.view), QColor(Qt::red)), 0);
    // One pixel less than all, for the scene's mark at the origin, which no longer lies on an
    // opaque picture.
    QVERIFY(pixelsOf(shownViewport(f.view), background) >= all - 1);
}

// Under a transparent style sheet, as the main window gives its view, what the picture leaves
// uncovered shows the window behind, not what an earlier, larger picture left there.
void TestGraphicsView::transparentViewShowsTheWindowBehind()
{
    QWidget window;
    QPalette palette = window.palette();
    // A colour used by neither picture, so that pixels of the window can be told from leftovers.
    palette.setColor(QPalette::Window, QColor(Qt::darkYellow));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    FakeSceneHost host;
    MesureScene scene{&host};
    auto* view = new GraphicsView(&window);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    host.watch(&scene);
    host.watch(view);
    const QImage large = picture(300, 200);
    scene.setUnderlayImage(&large);
    view->setScene(&scene);
    // The same border correction as in Fixture, giving a viewport of 400 x 300.
    view->resize(QSize(400, 300) + view->size() - view->maximumViewportSize());
    window.resize(view->size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->resetScale();
    QTRY_VERIFY(pixelsOf(shownViewport(*view), QColor(Qt::darkCyan)) >= 300 * 200 - 1);

    QImage smaller(120, 80, QImage::Format_RGB32);
    smaller.fill(Qt::red);
    scene.setUnderlayImage(&smaller);
    view->viewport()->update();
    QTRY_VERIFY(pixelsOf(shownViewport(*view), QColor(Qt::red)) >= 120 * 80 - 1);
    const QImage shown = shownViewport(*view);
    QCOMPARE(pixelsOf(shown, QColor(Qt::darkCyan)), 0);
    // All that the 120 x 80 picture leaves free, 120000 - 9600 = 110400 pixels, must show the
    // window's colour.
    QCOMPARE(pixelsOf(shown, QColor(Qt::darkYellow)), 400 * 300 - 120 * 80);
}

QTEST_MAIN(TestGraphicsView)
#include "tst_graphicsview.moc"
