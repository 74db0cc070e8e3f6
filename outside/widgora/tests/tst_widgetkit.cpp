/*
 * Tests a set of small widgets: a spin box joined to a slider, a pie menu, pop-ups that slide out
 * beside a button, a pop-up holding a list of widgets, a two-handled slider and an editable name
 * box. Each test builds its widgets afresh, drives them with synthetic input or direct calls, and
 * checks visible state and signals. Hover tests place the real cursor before sending Enter or
 * Leave by hand, so pointer position and events agree. Where a change takes time, they wait with
 * QTRY_VERIFY or a spy instead of checking at once.
 */
#include "widgora/ctkpopupwidget.h"
#include "widgora/ctkrangeslider.h"
#include "widgora/logincombobox.h"
#include "widgora/qtpiemenu.h"
#include "widgora/spinslider.h"
#include "widgora/widgetpopup.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QtMath>

namespace {

// Records which of its slots the pie menu called.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Names in the order of the calls, so a second slot or a repeated call shows up as a longer
    // list and fails the comparison.
    QStringList calls;
public Q_SLOTS:
    void up() { calls << QStringLiteral("up"); }
    void right() { calls << QStringLiteral("right"); }
    void down() { calls << QStringLiteral("down"); }
    void left() { calls << QStringLiteral("left"); }
};

} // namespace

// QtTest calls the private slots in this order, and a slot ending in _data supplies the rows for
// the test of the same name.
class tst_WidgetKit : public QObject
{
    Q_OBJECT
private slots:
    void spinSliderReportsTheOperatorOnly();
    void spinSliderClampsProgramValuesSilently();
    void pieSectorsCallTheirSlots_data();
    void pieSectorsCallTheirSlots();
    void popupOpensOnHoverAndClosesAfterLeaving();
    void inactivePopupNeverOpens();
    void popupSlidesOverTheEffectDuration();
    void widgetPopupShowsItsWidgetsInOrder();
    void rangeSliderKeepsItsHandlesInOrder();
    void rangeSliderDrawsGrooveAndBothHandles_data();
    void rangeSliderDrawsGrooveAndBothHandles();
    void popupClosesWhenItsButtonIsDisabled();
    void loginBoxGivesTheTypedName();
};

void tst_WidgetKit::spinSliderReportsTheOperatorOnly()
{
    SpinSlider slider;
    slider.setMinimum(101);
    slider.setMaximum(111);
    slider.setStep(1);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy reported(&slider, &SpinSlider::_valueChanged);

    // A value set by the program must move the slider along but emit nothing. Only the operator's
    // input is reported, so a caller can write a value back without starting a loop.
    slider.spinBox->setValue(105);
    QCOMPARE(slider.slider()->value(), 105);
    QCOMPARE(reported.count(), 0);

    // Arrow key on the spin box, a typed value, a key on the slider: each is reported once.
    slider.spinBox->setFocus();
    QTest::keyClick(slider.spinBox, Qt::Key_Up);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.last().at(0).toInt(), 106);

    auto* edit = slider.spinBox->findChild<QLineEdit*>();
    QVERIFY(edit);
    edit->selectAll();
    // The limits are 101 to 111, so "1" and "10" are unfinished input and only "109" is a valid
    // value. The count is checked with >= because only the last reported value matters.
    QTest::keyClicks(edit, QStringLiteral("109"));
    QCOMPARE(slider.spinBox->value(), 109);
    QVERIFY(reported.count() >= 2);
    QCOMPARE(reported.last().at(0).toInt(), 109);

    const int before = int(reported.count());
    // Slider and spin box update each other. Exactly one more signal shows that the spin box
    // following to 108 is not reported a second time.
    QTest::keyClick(slider.slider(), Qt::Key_Left);
    QCOMPARE(reported.count(), before + 1);
    QCOMPARE(reported.last().at(0).toInt(), 108);
    QCOMPARE(slider.spinBox->value(), 108);
}

void tst_WidgetKit::spinSliderClampsProgramValuesSilently()
{
    SpinSlider slider;
    slider.setMinimum(2);
    slider.setMaximum(4096);
    QSignalSpy reported(&slider, &SpinSlider::_valueChanged);
    slider.spinBox->setValue(5000);
    QCOMPARE(slider.value(), 4096);
    // Lowering the maximum below the current value pulls it from 4096 down to 100, again without a
    // signal.
    slider.setMaximum(100);
    QCOMPARE(slider.value(), 100);
    QCOMPARE(reported.count(), 0);
}

void tst_WidgetKit::pieSectorsCallTheirSlots_data()
{
    QTest::addColumn<QPoint>("fromCentre");
    QTest::addColumn<QString>("called");
    // Four items: the first at the top, then clockwise. Radii 15 and 64.
    QTest::newRow("top") << QPoint(0, -40) << "up";
    QTest::newRow("right") << QPoint(40, 0) << "right";
    QTest::newRow("bottom") << QPoint(0, 40) << "down";
    QTest::newRow("left") << QPoint(-40, 0) << "left";
    // The angle is atan(38 / 40) = 43.5 degrees above the horizontal, just short of the 45-degree
    // border with the top item. The distance, 55.2, is within the outer radius.
    QTest::newRow("near the top edge of the right item") << QPoint(40, -38) << "right";
    QTest::newRow("centre") << QPoint(0, 0) << "";
    // The distance counts, not the single coordinates: sqrt(10 * 10 + 10 * 10) = 14.1 is below 15.
    // The next row shows that exactly 15 already belongs to the item.
    QTest::newRow("inside the inner radius") << QPoint(10, 10) << "";
    QTest::newRow("on the inner radius") << QPoint(15, 0) << "right";
    QTest::newRow("outside the outer radius") << QPoint(60, 60) << "";
}

void tst_WidgetKit::pieSectorsCallTheirSlots()
{
    QFETCH(QPoint, fromCentre);
    QFETCH(QString, called);
    // The slots are connected by name through SLOT(), which is why Receiver needs Q_OBJECT.
    // Declared before the menu, it outlives it.
    Receiver receiver;
    QtPieMenu menu(QStringLiteral("Layers"), nullptr, "Layers Menu", 15, 75);
    menu.setOuterRadius(64);
    // Index -1 appends, so the order of these calls is the clockwise order of the sectors,
    // starting at the top.
    menu.insertItem(QIcon(), &receiver, SLOT(up()), -1);
    menu.insertItem(QIcon(), &receiver, SLOT(right()), -1);
    menu.insertItem(QIcon(), &receiver, SLOT(down()), -1);
    menu.insertItem(QIcon(), &receiver, SLOT(left()), -1);
    QCOMPARE(menu.objectName(), QStringLiteral("Layers Menu"));
    menu.popup(QPoint(300, 300));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QPoint centre(menu.width() / 2, menu.height() / 2);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, centre + fromCentre);
    QCOMPARE(receiver.calls, called.isEmpty() ? QStringList() : QStringList{called});
    // The menu closes after a click anywhere, also when the click hits no item and calls no slot.
    QVERIFY(!menu.isVisible());
}

void tst_WidgetKit::popupOpensOnHoverAndClosesAfterLeaving()
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new QToolButton(&window);
    button->setGeometry(10, 10, 48, 48);
    auto* popup = new ctkPopupWidget(button);
    auto* grid = new QGridLayout(popup);
    grid->addWidget(new QLabel(QStringLiteral("inside"), popup), 0, 0);
    popup->setOrientation(Qt::Horizontal);
    // With no slide the pop-up opens within the Enter event, so its visibility can be checked
    // straight after sending it.
    popup->setEffectDuration(0);
    popup->setAutoShow(true);
    popup->setAutoHide(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!popup->isVisible());

    QCursor::setPos(button->mapToGlobal(QPoint(20, 20)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    QVERIFY(popup->isVisible());
    // Horizontal: beside the button, its top level with the button's.
    QCOMPARE(popup->geometry().left(), button->mapToGlobal(QPoint(48, 0)).x());
    QCOMPARE(popup->geometry().top(), button->mapToGlobal(QPoint(0, 0)).y());

    // Leaving the button for the pop-up keeps it open; leaving both closes it.
    QCursor::setPos(popup->geometry().center());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    QTest::qWait(ctkPopupWidget::hideDelay + 100);
    QVERIFY(popup->isVisible());
    QCursor::setPos(window.mapToGlobal(QPoint(250, 180)));
    QCoreApplication::sendEvent(popup, &leave);
    QTRY_VERIFY(!popup->isVisible());
}

void tst_WidgetKit::inactivePopupNeverOpens()
{
    QToolButton button;
    button.resize(48, 48);
    auto* popup = new ctkPopupWidget(&button);
    new QGridLayout(popup);
    popup->setEffectDuration(0);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    popup->setActive(false);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    // Neither hovering nor a direct call may open an inactive pop-up. Activating it does not open
    // it by itself either: the test sends a new Enter event for that.
    popup->showPopup();
    QVERIFY(!popup->isVisible());
    popup->setActive(true);
    QCoreApplication::sendEvent(&button, &enter);
    QVERIFY(popup->isVisible());
    popup->setActive(false);
    QVERIFY(!popup->isVisible());
}

void tst_WidgetKit::popupSlidesOverTheEffectDuration()
{
    QToolButton button;
    button.resize(48, 48);
    auto* popup = new ctkPopupWidget(&button);
    auto* grid = new QGridLayout(popup);
    grid->addWidget(new QLabel(QStringLiteral("a wide label inside"), popup), 0, 0);
    popup->setOrientation(Qt::Horizontal);
    // Long enough that even a loaded machine shows a step part way.
    popup->setEffectDuration(1000);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy opened(popup, &ctkBasePopupWidget::popupOpened);
    QElapsedTimer clock;
    clock.start();
    popup->showPopup();
    // During the slide the pop-up is visible but not yet open; isOpen() turns true only when the
    // slide has ended.
    QVERIFY(popup->isVisible());
    QVERIFY(!popup->isOpen());
    // Part way: more than the first pixel but only a left part shows.
    QTRY_VERIFY_WITH_TIMEOUT(popup->mask().boundingRect().width() > 1 || popup->isOpen(), 30000);
    QVERIFY(!popup->isOpen());
    // An empty mask means that no mask is set and the whole widget shows. Its width of 0 would
    // satisfy the next check, so it has to be ruled out first.
    QVERIFY(!popup->mask().isEmpty());
    QVERIFY(popup->mask().boundingRect().width() < popup->width());
    QVERIFY(opened.wait(30000));
    // Allows 10 ms less than the 1000 ms set, for the granularity of the timers.
    QVERIFY(clock.elapsed() >= 990);
    QCOMPARE(opened.last().at(0).toBool(), true);
    QVERIFY(popup->isOpen());
    QVERIFY(popup->mask().isEmpty());
}

void tst_WidgetKit::widgetPopupShowsItsWidgetsInOrder()
{
    QWidget owner;
    // Declared after its parent, the pop-up is destroyed first. In the other order the parent
    // would try to delete an object that lives on the stack.
    WidgetPopup popup(&owner);
    auto* a = new QLabel(QStringLiteral("a"), &owner);
    auto* b = new QLabel(QStringLiteral("b"), &owner);
    auto* c = new QLabel(QStringLiteral("c"), &owner);
    // Explicitly hidden widgets do not appear along with a parent that is shown, so the pop-up has
    // to show them itself.
    a->hide();
    b->hide();
    c->hide();
    popup.setWidgets({b, a, c}, true);
    popup.show(QPoint(40, 50));
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    // The window system may add its frame around the point.
    QVERIFY((popup.pos() - QPoint(40, 50)).manhattanLength() <= 4);
    QVERIFY(a->isVisible() && b->isVisible() && c->isVisible());
    // The order from top to bottom follows the list {b, a, c}, not the order in which the labels
    // were created.
    QVERIFY(b->y() < a->y());
    QVERIFY(a->y() < c->y());
}

void tst_WidgetKit::rangeSliderKeepsItsHandlesInOrder()
{
    ctkRangeSlider slider(Qt::Horizontal);
    slider.setRange(0, 255);
    QSignalSpy positions(&slider, &ctkRangeSlider::positionsChanged);
    slider.setPositions(30, 200);
    QCOMPARE(slider.minimumPosition(), 30);
    QCOMPARE(slider.maximumPosition(), 200);
    QCOMPARE(slider.minimumValue(), 30);
    QCOMPARE(positions.count(), 1);
    // Moving the lower handle past the upper one, 220 against 200, pushes the upper one along, so
    // the minimum never exceeds the maximum.
    slider.setMinimumPosition(220);
    QCOMPARE(slider.minimumPosition(), 220);
    QCOMPARE(slider.maximumPosition(), 220);
    // Swapped and out-of-range arguments are put in order and clamped: -5 becomes the minimum 0
    // and 300 the maximum 255.
    slider.setPositions(300, -5);
    QCOMPARE(slider.minimumPosition(), 0);
    QCOMPARE(slider.maximumPosition(), 255);
    // A narrower range pulls both values in: 0 rises to 10 and 255 falls to 100.
    slider.setRange(10, 100);
    QCOMPARE(slider.minimumValue(), 10);
    QCOMPARE(slider.maximumValue(), 100);
}

void tst_WidgetKit::rangeSliderDrawsGrooveAndBothHandles_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("Fusion") << QString();
    // A style sheet style paints the background before every control it draws.
    QTest::newRow("Fusion under a background rule") << QStringLiteral("QWidget { background-color: lightgray }");
}

// Each handle looks as a plain slider's handle at that value, and beyond the upper handle lies the
// plain groove; the lower handle follows a drag.
void tst_WidgetKit::rangeSliderDrawsGrooveAndBothHandles()
{
    QFETCH(QString, styleSheet);
    // setStyle does not take ownership, so the style is declared before the window and is
    // destroyed after it.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(fusion);
    QWidget window;
    window.setStyle(fusion.get());
    window.setStyleSheet(styleSheet);
    auto* range = new ctkRangeSlider(Qt::Horizontal, &window);
    auto* plain = new QSlider(Qt::Horizontal, &window);
    for (QSlider* slider : {static_cast<QSlider*>(range), plain}) {
        // A style set on a window is not passed on to its children, so each slider gets it
        // separately.
        slider->setStyle(fusion.get());
        slider->setRange(4, 255);
    }
    const int height = plain->sizeHint().height();
    range->setGeometry(0, 0, 240, height);
    // Same width, height and range as the other slider, so a handle rect computed for the plain
    // one fits both in their own coordinates.
    plain->setGeometry(0, height + 10, 240, height);
    range->setPositions(50, 200);
    window.resize(240, 2 * height + 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Moves the plain slider to `value` and returns the inner part of its handle with the pixels
    // drawn there. It leaves the plain slider at that value, so anything that needs another value
    // must set it afterwards.
    auto handleAt = [plain](int value) {
        plain->setValue(value);
        QStyleOptionSlider option;
        option.initFrom(plain);
        option.orientation = Qt::Horizontal;
        option.minimum = plain->minimum();
        option.maximum = plain->maximum();
        option.sliderPosition = option.sliderValue = value;
        // Inside the rounded corners, where the groove beneath does not show.
        const QRect rect = plain->style()
                               ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, plain)
                               .adjusted(3, 3, -3, -3);
        return std::make_pair(rect, plain->grab().toImage().copy(rect));
    };
    auto checkHandles = [&](int low, int high) {
        const QImage drawn = range->grab().toImage();
        for (int value : {low, high}) {
            const auto [rect, expected] = handleAt(value);
            if (drawn.copy(rect) != expected)
                return false;
        }
        return true;
    };
    QVERIFY(checkHandles(50, 200));
    // The groove right of the upper handle, as a plain slider at its minimum shows it.
    const auto [highRect, highImage] = handleAt(200);
    // Puts the plain slider's handle at the far left, so that its groove on the right is drawn as
    // the part beyond the handle.
    plain->setValue(4);
    const QImage plainGroove = plain->grab().toImage();
    const QImage drawn = range->grab().toImage();
    // highRect was shrunk by 3, so the handle really ends at right() + 3 and this strip starts 3
    // columns further on. Its width makes it end at column 236 of 0 to 239, clear of the groove's
    // rounded end.
    const QRect beyond(highRect.right() + 6, 0, range->width() - highRect.right() - 9, height);
    QVERIFY(beyond.width() > 10);
    QCOMPARE(drawn.copy(beyond), plainGroove.copy(beyond));
    // Something is drawn there: a groove has its edges, not the background alone.
    QSet<QRgb> colours;
    for (int y = 0; y < height; ++y)
        colours.insert(drawn.pixel(beyond.center().x(), y));
    QVERIFY(colours.size() > 2);

    // The lower handle is taken at its centre and dragged.
    const QPoint grip = handleAt(50).first.center();
    // The drag goes 40 pixels right, well short of the upper handle. The lower value must grow and
    // the upper one stay at 200, and both handles are then compared again at their new places.
    QTest::mousePress(range, Qt::LeftButton, {}, grip);
    QTest::mouseMove(range, grip + QPoint(40, 0));
    QTest::mouseRelease(range, Qt::LeftButton, {}, grip + QPoint(40, 0));
    QVERIFY(range->minimumPosition() > 50);
    QCOMPARE(range->maximumPosition(), 200);
    QCOMPARE(range->minimumValue(), range->minimumPosition());
    QVERIFY(checkHandles(range->minimumPosition(), 200));
}

// A run button disabled by its click closes its pop-up, which would cover the buttons beside it.
void tst_WidgetKit::popupClosesWhenItsButtonIsDisabled()
{
    QWidget window;
    window.resize(300, 200);
    auto* button = new QToolButton(&window);
    button->setGeometry(10, 10, 48, 48);
    auto* neighbour = new QToolButton(&window);
    // Starts at x = 58, where the button ends, which is just where a horizontal pop-up opens.
    neighbour->setGeometry(58, 10, 48, 48);
    connect(button, &QToolButton::clicked, button, [button] { button->setEnabled(false); });
    auto* popup = new ctkPopupWidget(button);
    auto* grid = new QGridLayout(popup);
    grid->addWidget(new QLabel(QStringLiteral("settings of the run"), popup), 0, 0);
    popup->setOrientation(Qt::Horizontal);
    popup->setEffectDuration(20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCursor::setPos(button->mapToGlobal(QPoint(20, 20)));
    QTest::mouseMove(button, QPoint(20, 20));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    QTRY_VERIFY(popup->isOpen());
    const QPoint neighbourCentre = neighbour->mapToGlobal(neighbour->rect().center());
    // Makes sure that the pop-up really covers the neighbour. Otherwise the final widgetAt() check
    // would pass without proving anything.
    QVERIFY(popup->geometry().contains(neighbourCentre));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!button->isEnabled());
    // The pointer has not moved: the pop-up closes all the same, and the neighbour is reachable.
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(QApplication::widgetAt(neighbourCentre), neighbour);
}

void tst_WidgetKit::loginBoxGivesTheTypedName()
{
    LoginComboBox box;
    box.insertItems(0, {QStringLiteral("Operator"), QStringLiteral("Administrator")});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy fresh(&box, &LoginComboBox::newNameSelected);
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), QStringLiteral("Newcomer"));
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QCOMPARE(box.currentText(), QStringLiteral("Newcomer"));
    // The typed name becomes the current text and is reported, but it is not added to the two
    // items in the list.
    QCOMPARE(box.count(), 2);
    QVERIFY(fresh.count() >= 1);
    QCOMPARE(fresh.first().at(0).toString(), QStringLiteral("Newcomer"));
}

QTEST_MAIN(tst_WidgetKit)
#include "tst_widgetkit.moc"
