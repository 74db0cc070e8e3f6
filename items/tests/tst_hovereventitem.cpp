/*
 * Tests the handgrips that graphics items carry: their look, cursor, ring, drag signals, and the
 * static helpers that turn a pointer position into a rotation or a new rectangle. Tests that need
 * a pointer build a HandgripInView and send mouse events to its viewport, so the events pass
 * through the view and the scene before they reach the handgrip. HoverEventItemSetup() changes
 * settings shared by the whole process, so the order of the tests matters, and those that change
 * the size put 8 back for the ones that follow.
 */
#include "framework/hovereventitem.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr double pi = std::numbers::pi;

// Looks through the direct children by item type. The cast compares type(), so a child of another
// class is passed over, and the result is null until the ring has been made.
QGraphicsEllipseItem* ringOf(HoverEventItem* h)
{
    for (QGraphicsItem* child : h->childItems())
        if (auto* ring = qgraphicsitem_cast<QGraphicsEllipseItem*>(child))
            return ring;
    return nullptr;
}

// A handgrip at handgripPos on a 100 x 100 owner placed at ownerPos, in a 400 x 400 scene that
// a view shows.
struct HandgripInView
{
    // The handgrip is a child of the owner, so handgripPos is in the owner's coordinates: {30, 40}
    // and {10, 10} put it at (40, 50) in the scene.
    HandgripInView(const QPointF& ownerPos, const QPointF& handgripPos, int type = HoverEventItem::Point)
    {
        owner->setPos(ownerPos);
        scene.addItem(owner);
        handgrip = new HoverEventItem(nullptr, owner, 0, type);
        handgrip->setPos(handgripPos);
    }

    // Members are destroyed in reverse order: the view goes before the scene it shows, and the
    // scene then deletes the owner together with its handgrip. Nothing here needs a delete.
    QGraphicsScene scene{0, 0, 400, 400};
    QGraphicsRectItem* owner = new QGraphicsRectItem(0, 0, 100, 100);
    HoverEventItem* handgrip = nullptr;
    QGraphicsView view{&scene};
};

// The handgrip's ring as the operator meets it: the view shown and the pointer brought onto the
// handgrip from beside it. Null when none shows.
QGraphicsEllipseItem* ringUnderPointer(HandgripInView& f)
{
    // Large enough for the whole 400 x 400 scene at zoom 1.
    f.view.resize(420, 420);
    f.view.show();
    if (!QTest::qWaitForWindowExposed(&f.view))
        return nullptr;
    // Mapped only once the window is shown, because the view's final size decides where the scene
    // lies in it.
    const QPoint at = f.view.mapFromScene(f.handgrip->scenePos());
    // Two moves make an entry: the first lands 60 pixels off on both axes, clear of the handle, so
    // that the second takes the pointer onto the handgrip and the ring is made or shown.
    QTest::mouseMove(f.view.viewport(), at + QPoint(60, 60));
    QTest::mouseMove(f.view.viewport(), at);
    QGraphicsEllipseItem* ring = ringOf(f.handgrip);
    // A ring that exists but is hidden counts as none.
    return ring && ring->isVisible() ? ring : nullptr;
}

// The three signals of a handgrip's drag.
struct DragSpies
{
    // A QSignalSpy counts from its construction on, so the spies must exist before the first mouse
    // event that matters.
    explicit DragSpies(HoverEventItem* h)
        : init(h, &HoverEventItem::initPos)
        , moved(h, &HoverEventItem::moved)
        , release(h, &HoverEventItem::releasePos)
    {
    }

    QSignalSpy init;
    QSignalSpy moved;
    QSignalSpy release;
};

// Pixels of the handle's square on the view's viewport.
QRectF onViewport(const HoverEventItem* h, const QGraphicsView& view)
{
    // deviceTransform() takes ItemIgnoresTransformations into account, which the scene transform
    // combined with the view's would not. Only the path is mapped, so the pen's width is not part
    // of the result.
    return h->deviceTransform(view.viewportTransform()).mapRect(h->path().boundingRect());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, each with the rows of its _data()
// slot. A new test that calls HoverEventItemSetup() must therefore stand below
// defaultsBeforeSetup().
class TestHoverEventItem : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: the settings are process-wide.
    void defaultsBeforeSetup();
    void setupSizeAndRing_data();
    void setupSizeAndRing();
    void lockedRingPen();
    void cursorsAndFill_data();
    void cursorsAndFill();
    void cursorAndCacheWhenFirstShown_data();
    void cursorAndCacheWhenFirstShown();
    void hiddenHandgripsStaySmall();
    void pointHandleLooksAsFromAPixmap_data();
    void pointHandleLooksAsFromAPixmap();
    void sizeOnScreenAtAnyZoom_data();
    void sizeOnScreenAtAnyZoom();
    void dragEmitsSceneCoordinates();
    void noDragSignals_data();
    void noDragSignals();
    void angleForPos_data();
    void angleForPos();
    void applyRotation_data();
    void applyRotation();
    void applyTranslation_data();
    void applyTranslation();
    void syncHandgrips();
    void checkVisibility_data();
    void checkVisibility();
    void tooltipAndFont();
    void outlineAsAPathItemHasIt_data();
    void outlineAsAPathItemHasIt();
};

void TestHoverEventItem::defaultsBeforeSetup()
{
    // With no setup call yet the size is 8, so the square runs from -4 to 4 around the handgrip's
    // position, and the pen has no valid colour.
    HoverEventItem h(nullptr, nullptr, 0, 0);
    QCOMPARE(h.path().boundingRect(), QRectF(-4, -4, 8, 8));
    QVERIFY(!h.pen().color().isValid());
    QCOMPARE(h.font().family(), QStringLiteral("Courier"));
    QCOMPARE(h.font().pointSize(), 12);
    QCOMPARE(h.font().weight(), QFont::Normal);
    QVERIFY(!h.font().italic());
    QVERIFY(h.flags() & QGraphicsItem::ItemIgnoresTransformations);
    QVERIFY(h.acceptHoverEvents());
    // The ring is made when the pointer first reaches the handgrip.
    QVERIFY(!ringOf(&h));

    HandgripInView f({100, 100}, {10, 10});
    // The ring takes its colour from the settings in both lock states, so before a setup neither
    // state has a valid one.
    f.handgrip->setLockstate(true);
    QGraphicsEllipseItem* ring = ringUnderPointer(f);
    QVERIFY(ring);
    QVERIFY(!ring->pen().color().isValid());
    f.handgrip->setLockstate(false);
    QVERIFY(!ring->pen().color().isValid());
}

void TestHoverEventItem::setupSizeAndRing_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<QRectF>("handle");
    QTest::addColumn<QRectF>("ring");

    // The size is cut to a whole number, 10.9 to 10, and the square is centred on the origin. The
    // ring stands out by half the size on each side: 5 + 5 = 10, hence a width of 20.
    QTest::newRow("fraction truncated") << 10.9 << QRectF(-5, -5, 10, 10) << QRectF(-10, -10, 20, 20);
    // An odd size shows that the ring's margin is in whole pixels: the handle reaches 4.5 and the
    // ring 4 further, so 8.5 and a width of 17.
    QTest::newRow("odd size") << 9.0 << QRectF(-4.5, -4.5, 9, 9) << QRectF(-8.5, -8.5, 17, 17);
    QTest::newRow("default size") << 8.0 << QRectF(-4, -4, 8, 8) << QRectF(-8, -8, 16, 16);
}

void TestHoverEventItem::setupSizeAndRing()
{
    QFETCH(double, size);
    QFETCH(QRectF, handle);
    QFETCH(QRectF, ring);

    // The settings apply to handgrips made afterwards, so this comes before both h and the one in
    // the view.
    HoverEventItemSetup({size}, {Qt::blue, Qt::red, Qt::green});
    HoverEventItem h(nullptr, nullptr, 0, 0);
    QCOMPARE(h.path().boundingRect(), handle);
    HandgripInView f({100, 100}, {10, 10});
    QGraphicsEllipseItem* shown = ringUnderPointer(f);
    QVERIFY(shown);
    QCOMPARE(shown->rect(), ring);
    QCOMPARE(h.pen().color(), QColor(Qt::blue));
    // gradient() returns the base type; the cast needs a radial gradient in the brush. The radius
    // is the whole truncated size, 10 for 10.9, not half of it.
    const QRadialGradient* g = static_cast<const QRadialGradient*>(h.brush().gradient());
    QVERIFY(g);
    QCOMPARE(g->radius(), double(int(size)));
    // sizeOnScreenAtAnyZoom() counts on a size of 8.
    HoverEventItemSetup({8}, {Qt::blue, Qt::red, Qt::green});
}

void TestHoverEventItem::lockedRingPen()
{
    // The colours go, in this order, to the handle's outline, the ring while locked and the ring
    // while unlocked. Three different ones show which was used.
    HoverEventItemSetup({8}, {Qt::black, QColor(200, 0, 0), QColor(0, 0, 200)});
    HandgripInView f({100, 100}, {10, 10});
    HoverEventItem& h = *f.handgrip;

    // Locked before any ring exists, so the ring must pick up the state when the pointer first
    // makes it. The unlocking below then changes a ring already made.
    h.setLockstate(true);
    QVERIFY(h.lockstate());
    QGraphicsEllipseItem* ring = ringUnderPointer(f);
    QVERIFY(ring);
    QPen pen = ring->pen();
    QCOMPARE(pen.color(), QColor(200, 0, 0));
    QCOMPARE(pen.width(), 4);
    QVERIFY(pen.isCosmetic());
    QCOMPARE(pen.style(), Qt::SolidLine);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);

    h.setLockstate(false);
    QVERIFY(!h.lockstate());
    // pen() returned a copy, so it has to be read again after the change.
    pen = ring->pen();
    QCOMPARE(pen.color(), QColor(0, 0, 200));
    QCOMPARE(pen.width(), 1);
    QVERIFY(pen.isCosmetic());
}

void TestHoverEventItem::cursorsAndFill_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("cursor"); // -1: none set
    QTest::addColumn<QColor>("stop0");
    QTest::addColumn<QColor>("stop1");

    // With alpha 0 in both stops the gradient is there but cannot be seen, and such a handle shows
    // only its outline.
    const QColor clear0(200, 255, 255, 0), clear1(31, 197, 193, 0);
    QTest::newRow("point") << 0 << int(Qt::CrossCursor) << clear0 << clear1;
    QTest::newRow("horizontal") << 1 << int(Qt::SizeHorCursor) << clear0 << clear1;
    QTest::newRow("vertical") << 2 << int(Qt::SizeVerCursor) << clear0 << clear1;
    QTest::newRow("rotation") << 3 << int(Qt::BitmapCursor) << QColor(255, 50, 0) << QColor(255, 190, 0);
    QTest::newRow("centroid") << 4 << -1 << QColor(200, 255, 255) << QColor(255, 190, 0);
    // A type without a case of its own gets a picture as its cursor, like a rotation handle, but
    // keeps the transparent fill.
    QTest::newRow("unknown type") << 7 << int(Qt::BitmapCursor) << clear0 << clear1;
}

void TestHoverEventItem::cursorsAndFill()
{
    QFETCH(int, type);
    QFETCH(int, cursor);
    QFETCH(QColor, stop0);
    QFETCH(QColor, stop1);

    // The pointer brought onto the handgrip sets the view's cursor, as the operator meets it.
    HandgripInView f({100, 100}, {10, 10}, type);
    HoverEventItem& h = *f.handgrip;
    QCOMPARE(h.getType(), type);
    QWidget* viewport = f.view.viewport();
    // Read before the pointer arrives, since a handgrip with a cursor changes the viewport's.
    const Qt::CursorShape plain = viewport->cursor().shape();
    QVERIFY(ringUnderPointer(f));
    if (cursor < 0) {
        QVERIFY(!h.hasCursor());
        QCOMPARE(viewport->cursor().shape(), plain);
    } else {
        QVERIFY(h.hasCursor());
        QCOMPARE(int(viewport->cursor().shape()), cursor);
        QCOMPARE(int(h.cursor().shape()), cursor);
        if (cursor == Qt::BitmapCursor) {
            const QPixmap picture = viewport->cursor().pixmap();
            QVERIFY(!picture.isNull());
            // The hot spot is the middle of the picture by integer division: a width of 25 would
            // give 12.
            QCOMPARE(viewport->cursor().hotSpot(), QPoint(picture.width() / 2, picture.height() / 2));
        }
    }
    const QGradient* g = h.brush().gradient();
    QVERIFY(g);
    QCOMPARE(h.brush().style(), Qt::RadialGradientPattern);
    QCOMPARE(g->stops().size(), 2);
    QCOMPARE(g->stops().at(0), QGradientStop(0.0, stop0));
    QCOMPARE(g->stops().at(1), QGradientStop(1.0, stop1));
}

void TestHoverEventItem::cursorAndCacheWhenFirstShown_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hiddenWhenMade");
    // Only a handle whose gradient shows keeps its drawing in a pixmap.
    QTest::addColumn<bool>("cached");
    QTest::newRow("point, hidden until its item is selected") << int(HoverEventItem::Point) << true << false;
    QTest::newRow("rotation, hidden until its item is selected") << int(HoverEventItem::Rotation) << true << true;
    QTest::newRow("point, shown since made") << int(HoverEventItem::Point) << false << false;
    QTest::newRow("rotation, shown since made") << int(HoverEventItem::Rotation) << false << true;
}

// Items hide their handgrips as they are made, and a document holds thousands that never show:
// the paint cache comes with the first showing, the cursor when the pointer first reaches the
// handgrip. Select All shows every item's handgrips at once, and each cursor set asks the window
// system where the pointer is (seconds for a large document in a real window).
void TestHoverEventItem::cursorAndCacheWhenFirstShown()
{
    QFETCH(int, type);
    QFETCH(bool, hiddenWhenMade);
    QFETCH(bool, cached);
    const QGraphicsItem::CacheMode shownMode = cached ? QGraphicsItem::DeviceCoordinateCache : QGraphicsItem::NoCache;

    HandgripInView f({100, 100}, {10, 10}, type);
    HoverEventItem& h = *f.handgrip;
    // Hidden before the view is shown, so it has never been painted when the checks below run.
    if (hiddenWhenMade)
        h.hide();
    QVERIFY(!h.hasCursor());
    QCOMPARE(h.cacheMode(), QGraphicsItem::NoCache);

    f.view.resize(420, 420);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    if (hiddenWhenMade) {
        QVERIFY(!h.hasCursor());
        h.show();
        // Compared straight after show(), with no turn of the event loop between, so the showing
        // itself must set the mode and not a later paint.
        QCOMPARE(h.cacheMode(), shownMode);
    } else {
        // Drawn before the pointer can reach it.
        QTRY_COMPARE(h.cacheMode(), shownMode);
    }
    QVERIFY(!h.hasCursor());
    const QPoint at = f.view.mapFromScene(h.scenePos());
    QTest::mouseMove(f.view.viewport(), at + QPoint(60, 60));
    // Being shown with the pointer near is not enough: the cursor comes only when the pointer is
    // on the handgrip.
    QVERIFY(!h.hasCursor());
    QTest::mouseMove(f.view.viewport(), at);
    QVERIFY(h.hasCursor());
    QCOMPARE(f.view.viewport()->cursor().shape(), h.cursor().shape());
}

// A handgrip made and hidden, as a document's items make two or more each, holds no cursor or
// paint cache it has not shown (they took some 190 bytes a handgrip).
void TestHoverEventItem::hiddenHandgripsStaySmall()
{
#ifdef __GLIBC__
    constexpr int count = 2000;
    // The owner deletes the handgrips as its children when the test ends. The one on the stack
    // below is declared later, so it is destroyed first and leaves the owner's child list in time.
    QGraphicsRectItem owner(0, 0, 100, 100);
    // The shared look is made by a first handgrip apart.
    HoverEventItem warm(nullptr, &owner, 0, HoverEventItem::Point);
    std::vector<HoverEventItem*> handgrips;
    // Reserved before the first reading, so the vector's own storage is not counted.
    handgrips.reserve(count);
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < count; ++i) {
        handgrips.push_back(new HoverEventItem(nullptr, &owner, i, HoverEventItem::Point));
        handgrips.back()->hide();
    }
    // uordblks is the number of bytes in use. Both readings are unsigned, so they become double
    // before the subtraction; a smaller second one would otherwise wrap round.
    const double perHandgrip = (double(mallinfo2().uordblks) - double(before)) / count;
    QVERIFY2(perHandgrip < 800, qPrintable(QStringLiteral("%1 bytes a hidden handgrip").arg(perHandgrip)));
#else
    QSKIP("heap figures are read from the C library's allocator");
#endif
}

void TestHoverEventItem::pointHandleLooksAsFromAPixmap_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<double>("zoom");
    QTest::newRow("whole pixels") << QPointF(10, 10) << 1.0;
    // The handgrip falls at (110.3, 110.7) in the scene, so its edges lie between pixels, where a
    // difference in rounding between the two ways of drawing would show.
    QTest::newRow("between pixels") << QPointF(10.3, 10.7) << 1.0;
    QTest::newRow("zoomed") << QPointF(12.25, 9.6) << 1.37;
    QTest::newRow("shrunk") << QPointF(7.5, 11.1) << 0.43;
}

// A point's handle is drawn as it is, not from a pixmap: the view shows it pixel for pixel as it
// did when each handle drew into a pixmap of its own, wherever it falls between pixels.
void TestHoverEventItem::pointHandleLooksAsFromAPixmap()
{
    QFETCH(QPointF, at);
    QFETCH(double, zoom);

    HandgripInView f({100, 100}, at);
    HoverEventItem& h = *f.handgrip;
    // A colour of its own makes the outline stand out in the grabs, whatever the settings hold.
    h.setPen(QPen(QColor(20, 200, 60)));
    f.view.setTransform(QTransform::fromScale(zoom, zoom));
    f.view.resize(420, 420);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QImage direct = f.view.viewport()->grab().toImage();
    QCOMPARE(h.cacheMode(), QGraphicsItem::NoCache);
    h.hide();
    // Proves that the handle is in the first grab. If it were not drawn at all, the comparison at
    // the end would hold for two pictures without it.
    QVERIFY(f.view.viewport()->grab().toImage() != direct);
    h.show();
    // Forced on after show(), because the first showing settles the cache mode by itself.
    h.setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    QCOMPARE(f.view.viewport()->grab().toImage(), direct);
}

void TestHoverEventItem::sizeOnScreenAtAnyZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("quarter") << 0.25;
    QTest::newRow("one") << 1.0;
    QTest::newRow("four") << 4.0;
}

void TestHoverEventItem::sizeOnScreenAtAnyZoom()
{
    QFETCH(double, zoom);

    HandgripInView f({50, 50}, {20, 30});
    QGraphicsView& view = f.view;
    view.setTransform(QTransform::fromScale(zoom, zoom));

    // The view is never shown here: the transforms can be worked out without a window.
    const QRectF handle = onViewport(f.handgrip, view);
    QCOMPARE(handle.width(), 8.0);
    QCOMPARE(handle.height(), 8.0);
    // Still centred on its position in the scene.
    const QPointF centre = view.viewportTransform().map(QPointF(70, 80));
    // The owner at (50, 50) and the handgrip at (20, 30) in it give (70, 80). The tolerance covers
    // floating-point rounding only.
    QVERIFY(qAbs(handle.center().x() - centre.x()) < 1e-9);
    QVERIFY(qAbs(handle.center().y() - centre.y()) < 1e-9);
}

void TestHoverEventItem::dragEmitsSceneCoordinates()
{
    HandgripInView f({30, 40}, {10, 10});
    // An item can hold the keyboard focus only with this flag, so the focus check after the drag
    // depends on it.
    f.owner->setFlag(QGraphicsItem::ItemIsFocusable);
    HoverEventItem* h = f.handgrip;
    QGraphicsView& view = f.view;
    view.setTransform(QTransform::fromScale(2, 2));
    view.resize(300, 300);
    // At zoom 2 the scene is larger than the view, so the handgrip is scrolled to the middle
    // before any position is mapped.
    view.centerOn(40, 50);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    DragSpies spies(h);

    const QPoint start = view.mapFromScene(QPointF(40, 50));
    // At zoom 2, 24 and -10 pixels are 12 and -5 scene units, so the drag runs from (40, 50) to
    // (52, 45).
    const QPoint end = start + QPoint(24, -10);
    QTest::mouseMove(view.viewport(), start + QPoint(40, 40));
    QTest::mouseMove(view.viewport(), start);
    QVERIFY(ringOf(h)->isVisible());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // The single move between press and release, so moved must be counted once; the hover moves
    // before the press must add nothing.
    QTest::mouseMove(view.viewport(), end);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);

    QCOMPARE(spies.init.size(), 1);
    QCOMPARE(spies.moved.size(), 1);
    QCOMPARE(spies.release.size(), 1);
    // One viewport pixel is half a scene unit at this zoom.
    const auto near = [](const QPointF& a, const QPointF& b) { return QLineF(a, b).length() <= 0.5; };
    // Each entry of a spy is the argument list of one emission, and its first argument is the
    // position.
    QVERIFY(near(spies.init.at(0).at(0).toPointF(), QPointF(40, 50)));
    QVERIFY(near(spies.moved.at(0).at(0).toPointF(), QPointF(52, 45)));
    QVERIFY(near(spies.release.at(0).at(0).toPointF(), QPointF(52, 45)));
    // The owner gets the keyboard after the drag.
    QVERIFY(f.owner->hasFocus());
    QTest::mouseMove(view.viewport(), end + QPoint(40, 40));
    // Leaving hides the ring but does not delete it, so ringOf() still finds it.
    QVERIFY(!ringOf(h)->isVisible());
}

void TestHoverEventItem::noDragSignals_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("button");
    // The one combination left out, unlocked with the left button, is the real drag of
    // dragEmitsSceneCoordinates().
    QTest::newRow("right button") << false << int(Qt::RightButton);
    QTest::newRow("locked, left button") << true << int(Qt::LeftButton);
    QTest::newRow("locked, right button") << true << int(Qt::RightButton);
}

void TestHoverEventItem::noDragSignals()
{
    QFETCH(bool, locked);
    QFETCH(int, button);

    HandgripInView f({0, 0}, {50, 50});
    f.handgrip->setLockstate(locked);
    QGraphicsView& view = f.view;
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    DragSpies spies(f.handgrip);

    const QPoint start = view.mapFromScene(QPointF(50, 50));
    // A move with no press before it first.
    QTest::mouseMove(view.viewport(), start + QPoint(1, 1));
    QTest::mouseMove(view.viewport(), start);
    QTest::mousePress(view.viewport(), Qt::MouseButton(button), {}, start);
    // Had the handgrip accepted the press, it would hold the mouse and receive this move and the
    // release, even with the pointer 15 pixels off.
    QTest::mouseMove(view.viewport(), start + QPoint(15, 15));
    QTest::mouseRelease(view.viewport(), Qt::MouseButton(button), {}, start + QPoint(15, 15));

    QCOMPARE(spies.init.size(), 0);
    QCOMPARE(spies.moved.size(), 0);
    QCOMPARE(spies.release.size(), 0);
}

void TestHoverEventItem::angleForPos_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("angle");

    QTest::newRow("right") << QPointF(10, 0) << QPointF(0, 0) << 0.0;
    // y grows downwards in a scene, yet angles count counter-clockwise as seen on the screen, from
    // 0 at the right. A point below is therefore at 270 degrees and not at 90.
    QTest::newRow("below") << QPointF(0, 10) << QPointF(0, 0) << 3 * pi / 2;
    QTest::newRow("above") << QPointF(0, -10) << QPointF(0, 0) << pi / 2;
    QTest::newRow("left") << QPointF(-10, 0) << QPointF(0, 0) << pi;
    QTest::newRow("up right") << QPointF(1, -1) << QPointF(0, 0) << pi / 4;
    // One to the right and one down is -45 degrees; results run from 0 up to a full turn, so it is
    // given as 315 degrees, 7 * pi / 4.
    QTest::newRow("down right") << QPointF(1, 1) << QPointF(0, 0) << 7 * pi / 4;
    QTest::newRow("centre elsewhere") << QPointF(15, 5) << QPointF(5, 5) << 0.0;
    // There is no direction from a point to itself, and 0 is the answer callers can count on.
    QTest::newRow("on the centre") << QPointF(3, 4) << QPointF(3, 4) << 0.0;
}

void TestHoverEventItem::angleForPos()
{
    QFETCH(QPointF, pos);
    QFETCH(QPointF, centre);
    QFETCH(double, angle);

    const double got = HoverEventItem::angleForPos(pos, centre);
    // An absolute tolerance, because QCOMPARE's is relative for doubles and would accept no
    // deviation from 0. Seventeen digits print a double without loss.
    QVERIFY2(std::abs(got - angle) < 1e-12, qPrintable(QString::number(got, 'g', 17)));
}

void TestHoverEventItem::applyRotation_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<double>("degrees");

    // Around (0, 0) the start is at 0 and the pointer at pi / 2, so the result is +90 degrees.
    QTest::newRow("quarter turn") << 3 << QPointF(10, 0) << QPointF(0, -10) << 90.0;
    // The difference keeps its sign: 0 - 90 gives -90, not 270.
    QTest::newRow("back") << 3 << QPointF(0, -10) << QPointF(10, 0) << -90.0;
    QTest::newRow("point handle") << 0 << QPointF(10, 0) << QPointF(0, -10) << 0.0;
    QTest::newRow("centroid handle") << 4 << QPointF(10, 0) << QPointF(0, -10) << 0.0;
}

void TestHoverEventItem::applyRotation()
{
    QFETCH(int, type);
    QFETCH(QPointF, start);
    QFETCH(QPointF, pos);
    QFETCH(double, degrees);

    HoverEventItem h(nullptr, nullptr, 0, type);
    QCOMPARE(HoverEventItem::applyRotation(&h, pos, QPointF(0, 0), start), degrees);
    // Without a handle there is no rotation, whatever the positions.
    QCOMPARE(HoverEventItem::applyRotation(nullptr, pos, QPointF(0, 0), start), 0.0);
}

void TestHoverEventItem::applyTranslation_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<QPointF>("p"); // in the item's coordinates
    QTest::addColumn<QRectF>("expected");

    // Rectangle (0, 0, 100, 50) throughout.
    QTest::newRow("0 top left") << 0 << 0 << QPointF(10, 5) << QRectF(10, 5, 90, 45);
    QTest::newRow("1 top") << 1 << 0 << QPointF(30, 10) << QRectF(0, 10, 100, 40);
    QTest::newRow("2 top right") << 2 << 0 << QPointF(80, 5) << QRectF(0, 5, 80, 45);
    // A handle in the middle of a side moves that side alone, so the y of 99 has no effect.
    QTest::newRow("3 left") << 3 << 0 << QPointF(20, 99) << QRectF(20, 0, 80, 50);
    QTest::newRow("4 right") << 4 << 0 << QPointF(130, 99) << QRectF(0, 0, 130, 50);
    QTest::newRow("5 bottom left") << 5 << 0 << QPointF(20, 60) << QRectF(20, 0, 80, 60);
    QTest::newRow("6 bottom") << 6 << 0 << QPointF(99, 70) << QRectF(0, 0, 100, 70);
    QTest::newRow("7 bottom right") << 7 << 0 << QPointF(120, 70) << QRectF(0, 0, 120, 70);
    // The centre handle moves no side, and the rectangle comes back unchanged, as it does for an
    // unknown id or a rotation handle.
    QTest::newRow("8 centre") << 8 << 0 << QPointF(120, 70) << QRectF(0, 0, 100, 50);
    QTest::newRow("unknown id") << 12 << 0 << QPointF(120, 70) << QRectF(0, 0, 100, 50);
    QTest::newRow("rotation handle") << 7 << 3 << QPointF(120, 70) << QRectF(0, 0, 100, 50);
    // The result is not normalized: the left side stays at 0 and the right goes to -20, which
    // gives a width of -20.
    QTest::newRow("past the opposite side") << 4 << 0 << QPointF(-20, 0) << QRectF(0, 0, -20, 50);
}

void TestHoverEventItem::applyTranslation()
{
    QFETCH(int, id);
    QFETCH(int, type);
    QFETCH(QPointF, p);
    QFETCH(QRectF, expected);

    // The item is moved in the scene so the mapping from scene coordinates matters.
    QGraphicsRectItem item(0, 0, 100, 50);
    item.setPos(10, 20);
    HoverEventItem h(nullptr, &item, id, type);
    // The helper takes scene coordinates: (10, 5) is passed as (20, 25) and has to be mapped back
    // through the item's position.
    const QPointF scenePos = p + QPointF(10, 20);
    QCOMPARE(HoverEventItem::applyTranslation(&h, QRectF(0, 0, 100, 50), scenePos, &item), expected);
    QCOMPARE(HoverEventItem::applyTranslation(nullptr, QRectF(0, 0, 100, 50), scenePos, &item),
             QRectF(0, 0, 100, 50));
}

void TestHoverEventItem::syncHandgrips()
{
    QGraphicsRectItem owner;
    QList<HoverEventItem*> grips;
    // Ids 0 to 8 have a place on the rectangle and 9 has none. All start at (-1, -1), which is no
    // expected place, so a handgrip left alone can be told from one that was moved.
    for (int id = 0; id <= 9; ++id) {
        grips << new HoverEventItem(nullptr, &owner, id, 0);
        grips.last()->setPos(-1, -1);
    }
    // Unlocked, id 4 would go to the middle of the right side, (110, 45).
    grips[4]->setLockstate(true);

    HoverEventItem::syncHandgrips(QRectF(10, 20, 100, 50), grips);

    // Indexed by id. The right side is at 10 + 100 = 110, the bottom at 20 + 50 = 70 and the
    // centre at (60, 45).
    const QList<QPointF> expected = {{10, 20},  {60, 20}, {110, 20}, {10, 45},  {-1, -1},
                                     {10, 70},  {60, 70}, {110, 70}, {60, 45},  {-1, -1}};
    for (int i = 0; i < grips.size(); ++i)
        QCOMPARE(grips[i]->pos(), expected[i]);
}

void TestHoverEventItem::checkVisibility_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<bool>("visible");
    QTest::newRow("transparent") << 0.0 << false;
    QTest::newRow("barely visible") << 0.01 << true;
    QTest::newRow("opaque") << 1.0 << true;
}

void TestHoverEventItem::checkVisibility()
{
    QFETCH(double, opacity);
    QFETCH(bool, visible);

    HoverEventItem h(nullptr, nullptr, 0, 0);
    // Hidden at first, so the rows that expect it visible prove that checkVisibility() shows it.
    h.hide();
    // setProperty() returns true only for a property the class declares. The property and the
    // method below are found by name at run time, so renaming either compiles and fails here.
    QVERIFY(h.setProperty("opacity", opacity));
    QCOMPARE(h.opacity(), opacity);
    QVERIFY(QMetaObject::invokeMethod(&h, "checkVisibility"));
    QCOMPARE(h.isVisible(), visible);
}

void TestHoverEventItem::tooltipAndFont()
{
    QObject owner;
    auto* h = new HoverEventItem(&owner, nullptr, 3, 0);
    QCOMPARE(h->getId(), 3);
    h->setId(5);
    QCOMPARE(h->getId(), 5);
    QVERIFY(qobject_cast<QObject*>(h));
    // qt_metacast() finds a base by its name. With two bases the QObject part and the path item
    // part can have different addresses, and the latter has to come back.
    QCOMPARE(static_cast<void*>(h->qt_metacast("QGraphicsPathItem")),
             static_cast<void*>(static_cast<QGraphicsPathItem*>(h)));

    h->setTooltip(QStringLiteral("P1"));
    // No pointer has been near, so setTooltip() itself must have made the ring that carries the
    // text. value(0) gives null instead of failing when there is no child.
    auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(ringOf(h)->childItems().value(0));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral(" P1"));

    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    // A text already made takes the new font and colour at once; its colour is that of its pen.
    h->setFont(font, Qt::magenta);
    QCOMPARE(h->font(), font);
    QCOMPARE(text->font(), font);
    QCOMPARE(text->pen().color(), QColor(Qt::magenta));
    h->setFontColor(Qt::cyan);
    QCOMPARE(text->pen().color(), QColor(Qt::cyan));
    // Destroyed with its QObject parent.
}

void TestHoverEventItem::outlineAsAPathItemHasIt_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<QPen>("pen"); // set after construction; NoPen keeps the handgrip's own
    QTest::newRow("as made") << 8.0 << QPen(Qt::NoPen);
    QTest::newRow("odd size") << 9.0 << QPen(Qt::NoPen);
    QTest::newRow("thick pen") << 8.0 << QPen(QBrush(Qt::red), 3);
    QTest::newRow("cosmetic pen") << 8.0 << QPen(QBrush(Qt::red), 0);
}

// Handgrips share the stroke of their outline: each still picks and paints as a path item of its
// own path and pen does, whatever the others were made or changed to.
void TestHoverEventItem::outlineAsAPathItemHasIt()
{
    QFETCH(double, size);
    QFETCH(QPen, pen);
    HoverEventItemSetup({8}, {Qt::blue, Qt::red, Qt::green});
    HoverEventItem other(nullptr, nullptr, 0, 0);
    // Kept to show that a later change of size, and another handgrip's outline, leave this one
    // alone.
    const QRectF otherBefore = other.boundingRect();
    HoverEventItemSetup({size}, {Qt::blue, Qt::red, Qt::green});
    HoverEventItem h(nullptr, nullptr, 0, HoverEventItem::Centroid);
    if (pen.style() != Qt::NoPen)
        h.setPen(pen);
    // Qt's own path item with the same path and pen serves as the measure for bounds and shape.
    QGraphicsPathItem reference(h.path());
    reference.setPen(h.pen());
    QCOMPARE(h.boundingRect(), reference.boundingRect());
    QCOMPARE(h.shape(), reference.shape());
    // For size 8, (3.9, 0) lies just inside the square and (10, 0) outside it, even with the pen
    // of width 3, whose stroke ends at 4 + 1.5 = 5.5.
    QVERIFY(h.contains(QPointF(size / 2 - 0.1, 0)));
    QVERIFY(!h.contains(QPointF(size + 2, 0)));
    // The first handgrip answers as before, after the second one's outline was worked out.
    QCOMPARE(other.boundingRect(), otherBefore);
    QGraphicsPathItem otherReference(other.path());
    otherReference.setPen(other.pen());
    QCOMPARE(other.shape(), otherReference.shape());
    HoverEventItemSetup({8}, {Qt::blue, Qt::red, Qt::green});
}

// Creates the QApplication that the views, cursors and pixmaps need, then runs the slots.
QTEST_MAIN(TestHoverEventItem)
#include "tst_hovereventitem.moc"
