#include "ctkpopupwidget.h"
#include "ctkrangeslider.h"
#include "logincombobox.h"
#include "qtpiemenu.h"
#include "spinslider.h"
#include "widgetpopup.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QtMath>

namespace {

// Records which of its slots the pie menu called.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void up() { calls << QStringLiteral("up"); }
    void right() { calls << QStringLiteral("right"); }
    void down() { calls << QStringLiteral("down"); }
    void left() { calls << QStringLiteral("left"); }
};

} // namespace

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
    QTest::keyClicks(edit, QStringLiteral("109"));
    QCOMPARE(slider.spinBox->value(), 109);
    QVERIFY(reported.count() >= 2);
    QCOMPARE(reported.last().at(0).toInt(), 109);

    const int before = int(reported.count());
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
    QTest::newRow("near the top edge of the right item") << QPoint(40, -38) << "right";
    QTest::newRow("centre") << QPoint(0, 0) << "";
    QTest::newRow("inside the inner radius") << QPoint(10, 10) << "";
    QTest::newRow("on the inner radius") << QPoint(15, 0) << "right";
    QTest::newRow("outside the outer radius") << QPoint(60, 60) << "";
}

void tst_WidgetKit::pieSectorsCallTheirSlots()
{
    QFETCH(QPoint, fromCentre);
    QFETCH(QString, called);
    Receiver receiver;
    QtPieMenu menu(QStringLiteral("Layers"), nullptr, "Layers Menu", 15, 75);
    menu.setOuterRadius(64);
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
    QVERIFY(popup->isVisible());
    QVERIFY(!popup->isOpen());
    // Part way: more than the first pixel but only a left part shows.
    QTRY_VERIFY_WITH_TIMEOUT(popup->mask().boundingRect().width() > 1 || popup->isOpen(), 30000);
    QVERIFY(!popup->isOpen());
    QVERIFY(!popup->mask().isEmpty());
    QVERIFY(popup->mask().boundingRect().width() < popup->width());
    QVERIFY(opened.wait(30000));
    QVERIFY(clock.elapsed() >= 990);
    QCOMPARE(opened.last().at(0).toBool(), true);
    QVERIFY(popup->isOpen());
    QVERIFY(popup->mask().isEmpty());
}

void tst_WidgetKit::widgetPopupShowsItsWidgetsInOrder()
{
    QWidget owner;
    WidgetPopup popup(&owner);
    auto* a = new QLabel(QStringLiteral("a"), &owner);
    auto* b = new QLabel(QStringLiteral("b"), &owner);
    auto* c = new QLabel(QStringLiteral("c"), &owner);
    a->hide();
    b->hide();
    c->hide();
    popup.setWidgets({b, a, c}, true);
    popup.show(QPoint(40, 50));
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    // The window system may add its frame around the point.
    QVERIFY((popup.pos() - QPoint(40, 50)).manhattanLength() <= 4);
    QVERIFY(a->isVisible() && b->isVisible() && c->isVisible());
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
    slider.setMinimumPosition(220);
    QCOMPARE(slider.minimumPosition(), 220);
    QCOMPARE(slider.maximumPosition(), 220);
    slider.setPositions(300, -5);
    QCOMPARE(slider.minimumPosition(), 0);
    QCOMPARE(slider.maximumPosition(), 255);
    slider.setRange(10, 100);
    QCOMPARE(slider.minimumValue(), 10);
    QCOMPARE(slider.maximumValue(), 100);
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
    QCOMPARE(box.count(), 2);
    QVERIFY(fresh.count() >= 1);
    QCOMPARE(fresh.first().at(0).toString(), QStringLiteral("Newcomer"));
}

QTEST_MAIN(tst_WidgetKit)
#include "tst_widgetkit.moc"
