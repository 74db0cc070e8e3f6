/*
 * Draws annotations into a scene with simulated mouse and key input and checks their geometry,
 * menus, dialogs and painting. Most tests go through drawn(), which picks a tool, drags a path and
 * returns the item that came out, or null when it was dropped. Handles are then dragged, or a menu
 * choice is applied directly, and PaintRecorder collects the lines and texts an item paints.
 * Dialogs and menus are answered by handlers that a test installs before the action that opens
 * them, and cleanup() removes them again. A fresh harness with a 1000 x 480 picture and factor 1
 * is made for each test, so a test that needs another calibration has to set it before it draws.
 */
#include "drawingharness.h"

#include "annotations/arrow2item.h"
#include "annotations/arrowitem.h"
#include "annotations/circlenote.h"
#include "annotations/crosshitem.h"
#include "annotations/crossvitem.h"
#include "annotations/custom1.h"
#include "annotations/etextitem.h"
#include "scene/fileparser.h"
#include "handgrips.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "tools/lineitem.h"
#include "annotations/operatordialogs.h"
#include "annotations/pixmapitem.h"
#include "paintrecorder.h"
#include "results/itemregistry.h"
#include "annotations/ruleritem.h"
#include "annotations/smileyitem.h"
#include "annotations/stampitem.h"
#include "annotations/textedit.h"
#include "annotations/textitem.h"
#include "annotations/textitemdialog.h"
#include "annotations/videoitem.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

// Sets what the scene hands every new item: unit, factor and decimals.
void calibrate(double factor, int decimals = 2)
{
    // A length is the number of pixels times this factor, whatever the name suggests: with 0.5, a
    // line of 200 px reads 100. Items that are already drawn keep the factor they were given.
    globalCalibration->pixelsPerCalibrationUnit = factor;
    globalCalibration->precisionNumber = decimals;
    globalCalibration->calibrationType = 1; // millimetre
}

// Returns the last item of the scene, or null if there is none or if it has another class. A null
// tells that the drawing was dropped only when the scene was empty before; otherwise an older item
// comes back.
template <class Item>
Item* drawn(DrawingHarness& h, const QString& mode, const QList<QPointF>& path,
            Qt::KeyboardModifiers m = Qt::NoModifier)
{
    h.setMode(mode);
    h.drag(path, m);
    DrawingHarness::settle();
    const QList<AbstractBaseItem*> items = h.items();
    return items.isEmpty() ? nullptr : qobject_cast<Item*>(items.last());
}

// Answers the next operator dialog with the value, and tells what the dialog offered.
struct ValueAnswer
{
    // The number to type. The dialog may limit it, and `entered` then holds what it became.
    double value = 0;
    bool accept = true;
    // Counts each dialog that opens, so a test can also prove that none did.
    int asked = 0;
    double minimum = 0;
    double maximum = 0;
    double shown = 0;
    double entered = 0;
};

// The handler keeps the pointer, so the answer has to live for as long as dialogs can open in the
// test. Fields can be changed between two dialogs, as crossHairPositionAndLock() does with `value`
// and `accept`.
void answerValues(ValueAnswer* answer)
{
    setExecOperatorDialogHandler([answer](QDialog& dialog) {
        ++answer->asked;
        auto* input = qobject_cast<QInputDialog*>(&dialog);
        // A dialog of another kind is counted but rejected, so it cannot pass for an answered
        // value.
        if (!input)
            return int(QDialog::Rejected);
        answer->minimum = input->doubleMinimum();
        answer->maximum = input->doubleMaximum();
        answer->shown = input->doubleValue();
        // The input clamps the number to its range. Reading it back afterwards gives the number
        // the item will get: 9 becomes 10 when the minimum is 10.
        input->setDoubleValue(answer->value);
        answer->entered = input->doubleValue();
        return int(answer->accept ? QDialog::Accepted : QDialog::Rejected);
    });
}

// The first element of the arrow's path is its tip, in the item's own coordinates, so it is mapped
// to the scene to compare it with mouse positions.
QPointF tipOf(const ArrowItem* arrow)
{
    const QPainterPath path = arrow->arrowPath();
    return arrow->mapToScene(QPointF(path.elementAt(0).x, path.elementAt(0).y));
}

double headLength(const ArrowItem* arrow)
{
    // The head's second corner lies at (-20 s, 10 s).
    return -arrow->arrowPath().elementAt(1).x;
}

} // namespace

class TestAnnotations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void factoryOffersTheAnnotations_data();
    void factoryOffersTheAnnotations();

    void shortArrowIsDropped_data();
    void shortArrowIsDropped();
    void arrowHeadShrinksWhenShort_data();
    void arrowHeadShrinksWhenShort();
    void arrowHeadScaleFollowsMenuAndPen();
    void arrowEndDragKeepsTipOnEnd();

    void blockArrowClickAndEdgeDrag();
    void blockArrowDoubleFormFits_data();
    void blockArrowDoubleFormFits();

    void circleNoteCornerDrag_data();
    void circleNoteCornerDrag();

    void protractorClickDragAndScale();

    void rulerGraduation_data();
    void rulerGraduation();
    void rulerNumberPastEdgeLeftOut();
    void turnedRulerLeftEdgeKeepsTopRight();

    void stampWidthLabelAndValue_data();
    void stampWidthLabelAndValue();
    void stampWithoutFactorIsNotPlaced();

    void crossHairMarkers_data();
    void crossHairMarkers();
    void crossHairPositionAndLock();
    void crossVerticalFollowsX();

    void magnifierShowsLiveUnderlay();

    void rightClickOnANewStampOpensItsMenu();
    void clickOnThePictureReachesTheItem_data();
    void clickOnThePictureReachesTheItem();
    void textPlacedAndErased();
    void newTextIsTypedInPlace_data();
    void newTextIsTypedInPlace();
    void selectedTextIsTypedWhereClicked();
    void linkedTextFollowsLine();
    void linkedNameShowsLiterally();
    void linkedTextOpensNoDialog();
    void textDialogOkAndTitle();
    void textItemTurnsOnlyWhenSelected();
    void renamedRowReachesLinkedText();

private:
    // Replaced for each test and each data row, so items and selection do not carry over.
    std::unique_ptr<DrawingHarness> h;
};

void TestAnnotations::init()
{
    // Many expected numbers below come from this size: a horizontal cross line ends at x = 1000, a
    // vertical one at y = 480, and the centre is (500, 240).
    h = std::make_unique<DrawingHarness>(plainUnderlay(1000, 480));
    // The tests send keys and clicks, which need an active window. A skip here leaves out the test
    // about to run.
    if (!h->shown)
        QSKIP("no active window");
    calibrate(1.0);
}

void TestAnnotations::cleanup()
{
    // The handlers hold references to local variables of the test that has just ended, so they are
    // removed before the harness is taken down and could open something.
    setExecOperatorDialogHandler({});
    setOpenOperatorDialogHandler({});
    setExecOperatorMenuHandler({});
    h.reset();
}

void TestAnnotations::factoryOffersTheAnnotations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("made");
    for (const char* name : {"eTextItem", "ArrowItem", "Arrow2Item", "CircleNote", "Custom1", "RulerItem", "StampItem",
                             "CrossHItem", "CrossVItem", "PixmapItem", "SmileyItem", "VideoItem"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
}

void TestAnnotations::factoryOffersTheAnnotations()
{
    QFETCH(QString, name);
    QFETCH(bool, made);
    // The third argument becomes the number in the item's name: "ArrowItem" and 7 give
    // "ArrowItem7". The item is made without a scene, so the unique_ptr owns it.
    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(name, nullptr, 7, nullptr));
    QCOMPARE(bool(item), made);
    if (!item)
        return;
    QCOMPARE(item->getType(), name);
    QCOMPARE(item->getSubType(), quint32(ItemSubTypeAnnotation));
    QCOMPARE(item->getGUIDname(), name + QStringLiteral("7"));
    // Annotations measure nothing, so their flag of measurements is 0.
    QCOMPARE(item->mesuresFlag(), 0);
}

void TestAnnotations::shortArrowIsDropped_data()
{
    // The limit is 8 px of straight distance. The point (104, 104) is 5.7 px away and dropped
    // although its x and y steps add up to 8; (106, 106) is 8.5 px away and kept.
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<bool>("kept");
    QTest::newRow("length 7") << QPointF(107, 100) << false;
    QTest::newRow("diagonal 5.7, manhattan 8") << QPointF(104, 104) << false;
    QTest::newRow("length 8") << QPointF(108, 100) << true;
    QTest::newRow("diagonal 8.5") << QPointF(106, 106) << true;
}

void TestAnnotations::shortArrowIsDropped()
{
    QFETCH(QPointF, end);
    QFETCH(bool, kept);
    auto* arrow = drawn<ArrowItem>(*h, QStringLiteral("ArrowItem"), {QPointF(100, 100), end});
    QCOMPARE(arrow != nullptr, kept);
}

void TestAnnotations::arrowHeadShrinksWhenShort_data()
{
    // Below 32 px the head shrinks as length * 0.85 / 32 + 0.15. This gives 1 at 32, so there is
    // no jump at the limit, 0.575 at 16, and 0.15 at 0, so the head does not vanish.
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("scale");
    QTest::newRow("long") << 200.0 << 1.0;
    QTest::newRow("32, the limit") << 32.0 << 1.0;
    QTest::newRow("16") << 16.0 << 16 * 0.85 / 32 + 0.15;
    QTest::newRow("0") << 0.0 << 0.15;
}

void TestAnnotations::arrowHeadShrinksWhenShort()
{
    QFETCH(double, length);
    QFETCH(double, scale);
    const QPainterPath path = ArrowItem::pathFor(QPointF(0, 0), QPointF(length, 0), 1.0);
    // At full size the head's corner lies 20 behind the tip and 10 to the side. With 16 px that is
    // 11.5 and 5.75.
    QVERIFY(qAbs(-path.elementAt(1).x - 20 * scale) < 1e-9);
    QVERIFY(qAbs(path.elementAt(1).y - 10 * scale) < 1e-9);
}

void TestAnnotations::arrowHeadScaleFollowsMenuAndPen()
{
    // About 206 px long, well over the 32 px below which the head would shrink, so the head's
    // length depends on the scale alone.
    auto* arrow = drawn<ArrowItem>(*h, QStringLiteral("ArrowItem"), {QPointF(100, 100), QPointF(300, 150)});
    QVERIFY(arrow);
    arrow->setPen(QPen(Qt::red, 3));
    // Setting a pen also sets the head scale to its width.
    QCOMPARE(arrow->headScale(), 3.0);

    // Choice 0 is 1:1 and gives the unit length. Choice 1 takes the pen width, here 3.
    arrow->applyScaleChoice(0);
    const double unit = headLength(arrow);
    QMenu menu;
    arrow->fillScaleMenu(&menu);
    QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("1:1"));
    QVERIFY(menu.actions().at(0)->isChecked());
    QVERIFY(!menu.actions().at(1)->isChecked());

    arrow->applyScaleChoice(1);
    QVERIFY(qAbs(headLength(arrow) - 3 * unit) < 1e-9);
    // The check marks are set while a menu is filled, so a new menu is needed to see the changed
    // choice.
    QMenu again;
    arrow->fillScaleMenu(&again);
    QVERIFY(again.actions().at(1)->isChecked());

    arrow->applyScaleChoice(0);
    // A new pen takes over the head scale again, even though 1:1 was chosen just before: the head
    // is now twice the unit length.
    arrow->setPen(QPen(Qt::blue, 2));
    QCOMPARE(arrow->headScale(), 2.0);
    QVERIFY(qAbs(headLength(arrow) - 2 * unit) < 1e-9);
}

void TestAnnotations::arrowEndDragKeepsTipOnEnd()
{
    auto* arrow = drawn<ArrowItem>(*h, QStringLiteral("ArrowItem"), {QPointF(100, 100), QPointF(250, 300)});
    QVERIFY(arrow);
    QVERIFY(QLineF(tipOf(arrow), QPointF(250, 300)).length() < 1e-9);
    // Handle 1 is the end of the arrow. The new direction points up where the old one pointed
    // down, so the turn of the item is tested along with its length.
    dragHandgrip(arrow, 1, QPointF(250, 300), QPointF(400, 50));
    QVERIFY(QLineF(tipOf(arrow), QPointF(400, 50)).length() < 1e-9);
    // The shaft reaches one unit beyond the start.
    const QPainterPath path = arrow->arrowPath();
    // In the item's coordinates the tip is at x = 0 and the shaft runs towards negative x, so the
    // smallest x of the path is the far end of the shaft.
    QPointF farthest;
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).x < farthest.x())
            farthest = QPointF(path.elementAt(i).x, path.elementAt(i).y);
    const double length = QLineF(QPointF(100, 100), QPointF(400, 50)).length();
    // The start is about 304.1 px from the tip, so the far end should lie at about -305.1.
    QVERIFY(qAbs(farthest.x() + length + 1) < 1e-9);
}

void TestAnnotations::blockArrowClickAndEdgeDrag()
{
    auto* arrow = drawn<Arrow2Item>(*h, QStringLiteral("Arrow2Item"), {QPointF(300, 200)});
    QVERIFY(arrow);
    const QRectF r = arrow->shapePath()->path().boundingRect();
    // A click without a drag gives a default square of 176 px, 88 to either side of the point
    // clicked.
    QCOMPARE(r, QRectF(212, 112, 176, 176));

    // Turn it by a corner, then drag the right edge outwards.
    const QPointF centre = arrow->shapePath()->sceneBoundingRect().center();
    // Handle 2 turns the item about its centre. Going from the right of the centre to straight
    // above it is a quarter turn counter-clockwise on screen, and rotation() counts that as +90.
    dragHandgrip(arrow, 2, centre + QPointF(100, 0), centre + QPointF(0, -100));
    QVERIFY(qAbs(arrow->rotation() - 90) < 1e-9);
    const QPointF topLeft = arrow->shapePath()->mapToScene(r.topLeft());
    const QPointF rightMiddle = arrow->shapePath()->mapToScene(QPointF(r.right(), r.center().y()));
    // After the turn the right edge faces up, so moving it 40 px up in the scene widens the item
    // from 176 to 216.
    dragHandgrip(arrow, 4, rightMiddle, rightMiddle + QPointF(0, -40));
    const QRectF after = arrow->shapePath()->path().boundingRect();
    QVERIFY(qAbs(after.width() - 216) < 1e-6);
    // The opposite corner must stay put in the scene. Widening moves the centre of the rectangle,
    // so with a turned item the corner would shift unless the position were corrected.
    const QPointF topLeftAfter = arrow->shapePath()->mapToScene(after.topLeft());
    QVERIFY2(QLineF(topLeft, topLeftAfter).length() < 1e-6, qPrintable(QStringLiteral("moved to %1,%2")
                                                                              .arg(topLeftAfter.x())
                                                                              .arg(topLeftAfter.y())));
}

void TestAnnotations::blockArrowDoubleFormFits_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::newRow("square") << QRectF(10, 20, 90, 90);
    QTest::newRow("wide") << QRectF(-50, 5, 300, 40);
    QTest::newRow("tall") << QRectF(0, 0, 3, 400);
    QTest::newRow("zero") << QRectF(5, 5, 0, 0);
}

void TestAnnotations::blockArrowDoubleFormFits()
{
    QFETCH(QRectF, rect);
    Arrow2Item arrow;
    // Form 1 is the arrow with a head at both ends. formPath() works from the rectangle alone, so
    // no scene is needed.
    arrow.applyFormChoice(1);
    const QPainterPath path = arrow.formPath(rect);
    // A rectangle without area gives an empty path, so there is nothing more to measure.
    if (rect.isEmpty()) {
        QVERIFY(path.isEmpty());
        return;
    }
    QCOMPARE(path.elementCount(), 11);
    const QRectF box = path.boundingRect();
    // Grows with the rectangle, since rounding errors do: 3.4e-7 for the 300 x 40 one.
    const double tolerance = 1e-9 * (rect.width() + rect.height());
    QVERIFY(qAbs(box.left() - rect.left()) < tolerance && qAbs(box.right() - rect.right()) < tolerance);
    QVERIFY(qAbs(box.top() - rect.top()) < tolerance && qAbs(box.bottom() - rect.bottom()) < tolerance);
    // Shaft edges at one and two thirds of the width.
    QVERIFY(qAbs(path.elementAt(2).x - (rect.x() + 2 * rect.width() / 3)) < tolerance);
    QVERIFY(qAbs(path.elementAt(8).x - (rect.x() + rect.width() / 3)) < tolerance);
}

void TestAnnotations::circleNoteCornerDrag_data()
{
    // The note starts as a square from 170 to 230, and its corner is dragged against the opposite
    // corner (170, 170). The expected radius is half the whole-number width: 25.4 gives 25 and so
    // 12.5, although the height is 30. Going past the corner to x = 100 gives a width of 70 and a
    // radius of 35.
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("radius");
    QTest::newRow("25.4 x 30") << QPointF(170 + 25.4, 170 + 30) << 12.5;
    QTest::newRow("past the opposite corner") << QPointF(100, 110) << 35.0;
}

void TestAnnotations::circleNoteCornerDrag()
{
    QFETCH(QPointF, to);
    QFETCH(double, radius);
    auto* note = drawn<CircleNote>(*h, QStringLiteral("CircleNote"), {QPointF(200, 200), QPointF(230, 200)});
    QVERIFY(note);
    QCOMPARE(note->circleRect(), QRectF(170, 170, 60, 60));
    dragHandgrip(note, 7, QPointF(230, 230), to);
    QCOMPARE(note->radius1(), radius);
    // The corner is measured from the opposite one, but the circle is redrawn round its old
    // centre, so the note does not wander.
    QCOMPARE(note->circleRect().center(), QPointF(200, 200));
}

void TestAnnotations::protractorClickDragAndScale()
{
    auto* protractor = drawn<Custom1>(*h, QStringLiteral("Custom1"), {QPointF(400, 250), QPointF(450, 300)});
    QVERIFY(protractor);
    // The start of the drag is the centre and the radius is 160 at first, wherever the drag ends.
    QCOMPARE(protractor->halfCircle()->rect(), QRectF(240, 90, 320, 320));
    dragHandgrip(protractor, 4, QPointF(560, 250), QPointF(600, 250));
    // The edge moves 40 px but the radius grows by 20: the added width is shared between both
    // sides because the centre stays.
    QCOMPARE(protractor->radius1(), 180.0);
    QCOMPARE(protractor->halfCircle()->rect().center(), QPointF(400, 250));

    PaintRecorder recorder;
    recorder.record(protractor);
    QStringList outer;
    // Seventeen numbers, from 10 to 170. Both scales show them, which makes the 34 texts counted
    // below.
    for (int m = 10; m <= 170; m += 10)
        outer << QString::number(m);
    QStringList texts = recorder.textStrings();
    // Each number appears twice: counting up outside and down inside.
    for (const QString& n : outer)
        QCOMPARE(texts.count(n), 2);
    QCOMPARE(texts.size(), 34);
    // Looks for the one line that starts in the centre, is 15 long and runs vertically: the mark
    // at 90 degrees.
    int fromCentre = 0;
    for (const QLineF& l : std::as_const(recorder.lines))
        if (QLineF(l.p1(), QPointF(400, 250)).length() < 1e-9 && qAbs(l.length() - 15) < 1e-9
            && qAbs(l.p2().x() - 400) < 1e-9)
            ++fromCentre;
    QCOMPARE(fromCentre, 1);
    // 179 ticks outside, 179 inside, the line at 90.
    QCOMPARE(recorder.lines.size(), 179 * 2 + 1);
}

void TestAnnotations::rulerGraduation_data()
{
    // A graduation line stands at each unit unless the units are too close. With factor 0.1 a unit
    // is 10 px, so the tenth line is 10 units. With factor 1 the lines stay 10 px apart, each
    // worth 10 units, and the tenth is 100. The label choice divides the number: 10 / 10 gives
    // "1".
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("labelChoice");
    QTest::addColumn<QString>("number");
    QTest::newRow("x10") << 0.1 << 1 << QStringLiteral("10");
    QTest::newRow("x1") << 0.1 << 10 << QStringLiteral("1");
    // One unit per pixel: every 10th unit drawn, in the same pattern.
    QTest::newRow("factor 1, thinned") << 1.0 << 1 << QStringLiteral("100");
}

void TestAnnotations::rulerGraduation()
{
    QFETCH(double, factor);
    QFETCH(int, labelChoice);
    QFETCH(QString, number);
    calibrate(factor);
    auto* ruler = drawn<RulerItem>(*h, QStringLiteral("RulerItem"), {QPointF(100, 100)});
    QVERIFY(ruler);
    // The click sets the left end and the middle of the height: 36 px high means 18 above and 18
    // below y = 100.
    QCOMPARE(ruler->frameRect(), QRectF(100, 82, 200, 36));
    ruler->applyLabelChoice(labelChoice);

    PaintRecorder recorder;
    recorder.record(ruler);
    // Lines from 0 to 190 px make 20. The one at 200 would fall exactly on the right edge and is
    // not drawn.
    QCOMPARE(recorder.lines.size(), 20);
    QList<int> medium;
    for (int i = 0; i < recorder.lines.size(); ++i) {
        const QLineF l = recorder.lines.at(i);
        // Each line hangs from the top edge of the frame at y = 82, 10 px after the one before.
        QCOMPARE(l.p1(), QPointF(100 + 10 * i, 82));
        if (qAbs(l.length() - 10) < 1e-9)
            medium << i;
        else if (i == 10)
            QCOMPARE(l.length(), 15.0);
        else
            QCOMPARE(l.length(), 5.0);
    }
    QCOMPARE(medium, QList<int>({0, 5, 15}));
    QCOMPARE(recorder.textStrings(), QStringList{number});
    // The number belongs to the tenth line, at x = 200. The margin of 20 leaves room for centring
    // the text, whose width depends on the font.
    QVERIFY(qAbs(recorder.texts.at(0).at.x() - 200) < 20);
}

void TestAnnotations::rulerNumberPastEdgeLeftOut()
{
    calibrate(0.1);
    auto* ruler = drawn<RulerItem>(*h, QStringLiteral("RulerItem"), {QPointF(100, 100)});
    QVERIFY(ruler);
    // Handle 4 is the right edge. At 205 px wide the line at 200 px now fits, as the twenty-first.
    dragHandgrip(ruler, 4, QPointF(300, 100), QPointF(305, 100));
    QCOMPARE(ruler->frameRect().width(), 205.0);
    PaintRecorder recorder;
    recorder.record(ruler);
    QCOMPARE(recorder.lines.size(), 21);
    // It is a long line and would carry "20", but that number would stick out over the edge 5 px
    // further on. The line is drawn and its number is left out.
    QCOMPARE(recorder.lines.last().length(), 15.0);
    QCOMPARE(recorder.textStrings(), QStringList{QStringLiteral("10")});
}

void TestAnnotations::turnedRulerLeftEdgeKeepsTopRight()
{
    auto* ruler = drawn<RulerItem>(*h, QStringLiteral("RulerItem"), {QPointF(300, 200)});
    QVERIFY(ruler);
    const QPointF centre = ruler->frame()->sceneBoundingRect().center();
    // Handle 0 turns the ruler. The mouse goes from straight right of the centre to up and right
    // at equal distances, which is 45 degrees.
    dragHandgrip(ruler, 0, centre + QPointF(100, 0), centre + QPointF(100, -100));
    QVERIFY(qAbs(ruler->rotation() - 45) < 1e-9);
    const QRectF r = ruler->frameRect();
    const QPointF topRight = ruler->frame()->mapToScene(r.topRight());
    const QPointF leftMiddle = ruler->frame()->mapToScene(QPointF(r.left(), r.center().y()));
    // On the turned ruler the left end points down and left, so this step goes straight outwards.
    // The top right corner is at the other end and must not move in the scene.
    dragHandgrip(ruler, 3, leftMiddle, leftMiddle + QPointF(-30, 30));
    const QRectF after = ruler->frameRect();
    QVERIFY(after.width() > r.width());
    QVERIFY(QLineF(topRight, ruler->frame()->mapToScene(after.topRight())).length() < 1e-6);
}

void TestAnnotations::stampWidthLabelAndValue_data()
{
    // At 0.01 mm per pixel the width is the value divided by 0.01, so 25 mm gives 2500 px. The
    // dialog takes 10 to 1000, so 9 is entered as 10 and 1001 as 1000, and the width and label
    // follow the entered number.
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("entered");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("label");
    QTest::newRow("25") << 25.0 << 25.0 << 2500.0 << QStringLiteral("25.00mm");
    QTest::newRow("9 below the range") << 9.0 << 10.0 << 1000.0 << QStringLiteral("10.00mm");
    QTest::newRow("1001 above the range") << 1001.0 << 1000.0 << 100000.0 << QStringLiteral("1000.00mm");
}

void TestAnnotations::stampWidthLabelAndValue()
{
    QFETCH(double, typed);
    QFETCH(double, entered);
    QFETCH(double, width);
    QFETCH(QString, label);
    calibrate(0.01, 2);
    auto* stamp = drawn<StampItem>(*h, QStringLiteral("StampItem"), {QPointF(50, 100)});
    QVERIFY(stamp);
    // A new stamp starts at 10 mm, which is 1000 px, with the click at its left end.
    QCOMPARE(stamp->frameRect(), QRectF(50, 82, 1000, 36));
    QCOMPARE(stamp->label(), QStringLiteral("10.00mm"));
    PaintRecorder recorder;
    recorder.record(stamp);
    QCOMPARE(recorder.textStrings(), QStringList{QStringLiteral("10.00mm")});

    ValueAnswer answer;
    answer.value = typed;
    answerValues(&answer);
    QMenu menu;
    stamp->fillValueMenu(&menu);
    QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("Value?"));
    // The choice is passed as the data of the menu entry, as it would be on a click, so the test
    // does not rely on a fixed number.
    stamp->applyValueChoice(menu.actions().at(0)->data().toInt());
    QCOMPARE(answer.asked, 1);
    QCOMPARE(answer.minimum, 10.0);
    QCOMPARE(answer.maximum, 1000.0);
    QCOMPARE(answer.shown, 10.0);
    QCOMPARE(answer.entered, entered);
    // Dividing by 0.01 is not exact in floating point, so the width is compared with a small
    // tolerance.
    QVERIFY(qAbs(stamp->frameRect().width() - width) < 1e-6);
    QCOMPARE(stamp->label(), label);
}

void TestAnnotations::stampWithoutFactorIsNotPlaced()
{
    // The width is the value divided by the factor, so with a factor of 0 there is no width to
    // draw and the item is not placed.
    calibrate(0.0);
    h->setMode(QStringLiteral("StampItem"));
    h->drag({QPointF(50, 100)});
    DrawingHarness::settle();
    QVERIFY(h->items().isEmpty());

    StampItem stamp;
    // An item that loses its factor later must not ask for a value either, for the same reason.
    stamp.setCalibrationFactor(0);
    ValueAnswer answer;
    answerValues(&answer);
    stamp.applyValueChoice(0);
    QCOMPARE(answer.asked, 0);
}

void TestAnnotations::crossHairMarkers_data()
{
    // With 0.01 per pixel the marks are 100 px apart: 10 long at every fifth, 15 at the tenth. A
    // mark at the far edge needs a pixel to stand on, so 1000 px ends with the mark at 900 and
    // 1001 px adds the long one at 1000.
    QTest::addColumn<int>("sceneWidth");
    QTest::addColumn<QList<double>>("ticks");
    QTest::addColumn<QList<double>>("lengths");
    QTest::newRow("1000 px") << 1000 << QList<double>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}
                             << QList<double>{10, 5, 5, 5, 5, 10, 5, 5, 5, 5};
    QTest::newRow("1001 px") << 1001 << QList<double>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}
                             << QList<double>{10, 5, 5, 5, 5, 10, 5, 5, 5, 5, 15};
}

void TestAnnotations::crossHairMarkers()
{
    QFETCH(int, sceneWidth);
    QFETCH(QList<double>, ticks);
    QFETCH(QList<double>, lengths);
    // The old harness goes before the new one is built, so that two of them do not exist at the
    // same time.
    h.reset();
    h = std::make_unique<DrawingHarness>(plainUnderlay(sceneWidth, 480));
    calibrate(0.01);
    auto* line = drawn<CrossHItem>(*h, QStringLiteral("CrossHItem"), {QPointF(300, 200)});
    QVERIFY(line);
    // The line crosses the whole picture at the height of the click; the x of the click plays no
    // part.
    QCOMPARE(line->line(), QLineF(0, 200, sceneWidth, 200));
    line->applyPositionChoice(CrossHItem::Markers);
    QVERIFY(line->markers());
    PaintRecorder recorder;
    recorder.record(line);
    QList<double> xs;
    QList<double> ls;
    for (const QLineF& l : std::as_const(recorder.lines)) {
        // Each mark starts on the cross line itself and goes off to one side.
        QCOMPARE(l.y1(), 200.0);
        xs << l.x1();
        ls << l.length();
    }
    QCOMPARE(xs, ticks);
    QCOMPARE(ls, lengths);
}

void TestAnnotations::crossHairPositionAndLock()
{
    auto* line = drawn<CrossHItem>(*h, QStringLiteral("CrossHItem"), {QPointF(300, 100)});
    QVERIFY(line);
    QCOMPARE(line->line().y1(), 100.0);

    ValueAnswer answer;
    // Below the range on purpose: the dialog raises it to 1, and the line goes to y = 1.
    answer.value = 0;
    answerValues(&answer);
    line->applyPositionChoice(CrossHItem::PixelPosition);
    QCOMPARE(answer.minimum, 1.0);
    // The height is 480, and the range leaves out both borders: 1 to 479.
    QCOMPARE(answer.maximum, 479.0);
    QCOMPARE(answer.shown, 100.0);
    QCOMPARE(line->line().y1(), 1.0);

    // The first line was drawn with factor 1, so a second one is needed to get the new factor.
    calibrate(0.5);
    auto* calibrated = drawn<CrossHItem>(*h, QStringLiteral("CrossHItem"), {QPointF(300, 300)});
    QVERIFY(calibrated);
    answer.value = 100;
    calibrated->applyPositionChoice(CrossHItem::CalibPosition);
    // The range is the pixel range times the factor: 1 and 479 become 0.5 and 239.5. The line at y
    // = 300 is offered as 150, and the answer 100 goes back to pixels as 100 / 0.5 = 200.
    QCOMPARE(answer.minimum, 0.5);
    QCOMPARE(answer.maximum, 239.5);
    QCOMPARE(answer.shown, 150.0);
    QCOMPARE(calibrated->line().y1(), 200.0);

    // A cancelled dialog leaves the line where it is, although the value was already typed into
    // it.
    answer.accept = false;
    calibrated->applyPositionChoice(CrossHItem::PixelPosition);
    QCOMPARE(calibrated->line().y1(), 200.0);

    // Without a positive factor there is no calibrated position to ask for.
    const int asked = answer.asked;
    calibrated->setCalibrationFactor(0);
    calibrated->applyPositionChoice(CrossHItem::CalibPosition);
    QCOMPARE(answer.asked, asked);
    QCOMPARE(calibrated->line().y1(), 200.0);

    // Ctrl+click centres wherever the click is.
    auto* centred = drawn<CrossHItem>(*h, QStringLiteral("CrossHItem"), {QPointF(300, 50)}, Qt::ControlModifier);
    QVERIFY(centred);
    QCOMPARE(centred->line().y1(), 240.0);

    centred->setLockstate(true);
    // The same drag is made twice, so the lock is the one thing that differs between staying at
    // 240 and going to 300.
    dragHandgrip(centred, 0, QPointF(0, 240), QPointF(0, 300));
    QCOMPARE(centred->line().y1(), 240.0);
    centred->setLockstate(false);
    dragHandgrip(centred, 0, QPointF(0, 240), QPointF(0, 300));
    QCOMPARE(centred->line().y1(), 300.0);
}

void TestAnnotations::crossVerticalFollowsX()
{
    auto* line = drawn<CrossVItem>(*h, QStringLiteral("CrossVItem"), {QPointF(300, 100)});
    QVERIFY(line);
    QCOMPARE(line->line(), QLineF(300, 0, 300, 480));
    // Just the x of the drag counts: y goes from 480 to 10, but the line still spans the full
    // height.
    dragHandgrip(line, 1, QPointF(300, 480), QPointF(420, 10));
    QCOMPARE(line->line(), QLineF(420, 0, 420, 480));
    line->applyPositionChoice(CrossVItem::AutoCenter);
    QCOMPARE(line->line(), QLineF(500, 0, 500, 480));
}

// Placing a stamp opens its picture chooser. A right-click on the stamp meanwhile closes the
// chooser and opens the stamp's own menu at once, not only at the next right-click.
void TestAnnotations::rightClickOnANewStampOpensItsMenu()
{
    QStringList chooser;
    QStringList menu;
    QTimer driver;
    // The timer acts while the menus are open and their event loops run. The first menu it meets
    // is the chooser, the next one the stamp's own; which of the two it is follows from whether
    // `chooser` is filled.
    connect(&driver, &QTimer::timeout, this, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup || !popup->isVisible())
            return;
        QStringList texts;
        for (QAction* action : popup->actions())
            if (!action->isSeparator())
                texts << action->text();
        if (chooser.isEmpty()) {
            chooser = texts;
            // A point of the stamp that the chooser does not cover, pressed through the window
            // system as the operator's button is.
            const QList<AbstractBaseItem*> items = h->items();
            QVERIFY(!items.isEmpty());
            const QRectF stamp = items.last()->sceneBoundingRect();
            QPointF onStamp;
            for (const QPointF& candidate : {stamp.topLeft() + QPointF(3, 3), stamp.bottomLeft() + QPointF(3, -3),
                                             stamp.topRight() + QPointF(-3, 3)}) {
                // Popup geometry is in global coordinates, so the candidate point is converted
                // before it is compared.
                const QPoint global = h->view.viewport()->mapToGlobal(h->toView(candidate));
                if (!popup->geometry().contains(global)) {
                    onStamp = candidate;
                    break;
                }
            }
            // Stays null when the chooser covers the three points tried, and then there would be
            // no place to press.
            QVERIFY(!onStamp.isNull());
            QWidget* top = h->view.window();
            const QPoint at = h->view.viewport()->mapTo(top, h->toView(onStamp));
            // Events sent to the window handle pass through Qt's popup handling, which closes the
            // chooser and passes the press on. An event sent straight to the viewport would bypass
            // that step.
            QTest::mousePress(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        } else if (menu.isEmpty()) {
            menu = texts;
            // Closing ends the menu's event loop and lets the test go on.
            popup->close();
        }
    });
    driver.start(20);
    auto* stamp = drawn<SmileyItem>(*h, QStringLiteral("SmileyItem"), {QPointF(200, 150)});
    QVERIFY(stamp);
    QTRY_VERIFY_WITH_TIMEOUT(!menu.isEmpty(), 20000);
    driver.stop();
    QCOMPARE(chooser.last(), QStringLiteral("..."));
    // An entry list that differs from the chooser's shows that the second popup really is the
    // stamp's menu and not the chooser opened again.
    QCOMPARE(menu, (QStringList{"1:1", "16x16", "32x32", "64x64", "128x128", "transparence"}));
}

void TestAnnotations::clickOnThePictureReachesTheItem_data()
{
    // Both kinds of picture go through the same four cases: right-click just after placing, when
    // selected and after reading from a document, and double-click. The expected text differs
    // because a stamp chooses its picture from a menu and a pixmap from a file dialog.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("opened");   // the first entry of the menu, or the dialog's class
    for (const char* kind : {"SmileyItem", "PixmapItem"}) {
        const bool stamp = QLatin1String(kind) == QLatin1String("SmileyItem");
        const QString menu = stamp ? QStringLiteral("1:1") : QStringLiteral("100%");
        const QString chooser = stamp ? QStringLiteral("menu ending in ...") : QStringLiteral("QFileDialog");
        QTest::addRow("%s right-click after placing", kind) << kind << false << false << false << menu;
        QTest::addRow("%s right-click when selected", kind) << kind << true << false << false << menu;
        QTest::addRow("%s right-click when read", kind) << kind << false << true << false << menu;
        QTest::addRow("%s double-click", kind) << kind << false << false << true << chooser;
    }
}

// The operator clicks the picture itself, not the thin frame around it: an opaque picture, pressed
// at its centre through the window system as the operator's buttons are.
void TestAnnotations::clickOnThePictureReachesTheItem()
{
    QFETCH(QString, kind);
    QFETCH(bool, selected);
    QFETCH(bool, read);
    QFETCH(bool, doubleClick);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    const QString picturePath = dir.filePath(QStringLiteral("opaque.png"));
    QImage opaque(60, 40, QImage::Format_RGB32);
    opaque.fill(QColor(30, 90, 160));
    QVERIFY(opaque.save(picturePath));

    QStringList seen;
    // Returning null stands for a menu closed without a choice, so the item stays unchanged.
    setExecOperatorMenuHandler([&seen](QMenu& menu) -> QAction* {
        QStringList texts;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                texts << action->text();
        // The chooser is known by its last entry and other menus by their first. value() gives an
        // empty string for an index out of range, so an empty menu does no harm.
        seen << (texts.value(texts.size() - 1) == QLatin1String("...") ? QStringLiteral("menu ending in ...")
                                                                       : texts.value(0));
        return nullptr;
    });
    setExecOperatorDialogHandler([&seen](QDialog& dialog) {
        seen << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    // The kind is known just at run time, so drawn() is asked for the base class and the cast to
    // PictureItem follows.
    auto* item = dynamic_cast<PictureItem*>(drawn<AbstractBaseItem>(*h, kind, {QPointF(300, 200)}));
    QVERIFY(item);
    item->loadPicture(picturePath);
    // Scaled to twice the picture's size, so the later check of naturalRect() can tell the
    // picture's own 60 x 40 from the size shown.
    item->scaleToSize(QSizeF(120, 80));
    // With the drawing tool still active, a click could place another item instead of reaching
    // this one.
    h->setMode(QStringLiteral("select"));
    if (read) {
        const QString document = dir.filePath(QStringLiteral("stamp.cvn"));
        QVERIFY(FileParser().saveDocument(document, h->scene.get()));
        // The placed item has to be gone before the document is loaded, so that the item found
        // afterwards is the one that was read.
        item->deleteLater();
        DrawingHarness::settle();
        FileParser parser;
        QVERIFY2(parser.loadDocument(document, h->scene.get()), qPrintable(parser.errorString()));
        item = h->items().isEmpty() ? nullptr : dynamic_cast<PictureItem*>(h->items().last());
        QVERIFY(item);
        QCOMPARE(item->naturalRect().size(), QSizeF(60, 40));
    }
    if (selected)
        item->setSelected(true);
    // Placing the item has already opened its chooser; just what the click opens should be
    // compared.
    seen.clear();

    const QPointF centre = item->mapToScene(item->boundingRect().center());
    QVERIFY(item->sceneBoundingRect().contains(centre));
    QWidget* top = h->view.window();
    const QPoint at = h->view.viewport()->mapTo(top, h->toView(centre));
    if (doubleClick) {
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        QTest::mousePress(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(top->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    }
    setExecOperatorMenuHandler({});
    // One entry and no more: a click that opened the menu twice, or a dialog as well, would fail
    // here.
    QCOMPARE(seen, QStringList{opened});
}

void TestAnnotations::textPlacedAndErased()
{
    auto* text = drawn<eTextItem>(*h, QStringLiteral("eTextItem"), {QPointF(120, 80)});
    QVERIFY(text);
    // A new text holds one blank rather than nothing, because an empty text is removed when it
    // loses the focus.
    QCOMPARE(text->text(), QStringLiteral(" "));
    QCOMPARE(text->scenePos(), QPointF(120, 80));
    // The item deletes itself later in this test, so its end is watched through a QPointer and the
    // plain pointer is not used after that.
    QPointer<eTextItem> watch(text);

    // A blank stays; an erased text goes when it loses the focus.
    emit text->textChild()->lostFocus();
    DrawingHarness::settle();
    QVERIFY(watch);
    text->textChild()->setPlainText(QString());
    emit text->textChild()->lostFocus();
    DrawingHarness::settle();
    QVERIFY(!watch);
}

void TestAnnotations::newTextIsTypedInPlace_data()
{
    QTest::addColumn<int>("editionMode");
    QTest::newRow("tool stays") << 1;
    QTest::newRow("back to select") << 3;
}

// Keys typed after placing a note go into it, the scene's one-key commands included, until
// Escape; then those keys are the scene's again.
void TestAnnotations::newTextIsTypedInPlace()
{
    QFETCH(int, editionMode);
    // Set before drawing, because it decides what happens to the tool once an item is placed.
    h->host.editionMode = editionMode;
    auto* note = drawn<eTextItem>(*h, QStringLiteral("eTextItem"), {QPointF(120, 80)});
    QVERIFY(note);
    const QPointF placed = note->scenePos();

    QTest::keyClicks(&h->view, QStringLiteral("Hello World"));
    QCOMPARE(note->text(), QStringLiteral("Hello World"));
    // The blank in "Hello World" is also a key of the scene, as the end of this test shows. A
    // count of 0 means that it went into the text alone.
    QCOMPARE(h->processBar.keyboardCalls, 0);
    // Left and Delete edit the text: they neither move nor delete the note.
    QTest::keyClick(&h->view, Qt::Key_Left);
    // Left puts the caret before the "d" and Delete removes it, which gives "Hello Worl".
    QTest::keyClick(&h->view, Qt::Key_Delete);
    QCOMPARE(note->text(), QStringLiteral("Hello Worl"));
    QCOMPARE(note->scenePos(), placed);
    QVERIFY(h->items().contains(note));

    QTest::keyClick(&h->view, Qt::Key_Escape);
    QVERIFY(!note->textChild()->isEditing());
    QTest::keyClicks(&h->view, QStringLiteral("x"));
    QCOMPARE(note->text(), QStringLiteral("Hello Worl"));
    // The editing has ended, so the same key is now taken as a command of the scene and counted
    // once.
    QTest::keyClick(&h->view, Qt::Key_Space);
    QCOMPARE(h->processBar.keyboardCalls, 1);
}

// A click outside ends the typing; the first click on a note selects it, the next one types in
// it where it was clicked.
void TestAnnotations::selectedTextIsTypedWhereClicked()
{
    // Counts dialogs to show at the end that typing in place opened none.
    int dialogs = 0;
    setExecOperatorDialogHandler([&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    // Goes back to selecting after the note is placed, so the clicks below select or leave the
    // note and do not place another one.
    h->host.editionMode = 3;
    auto* note = drawn<eTextItem>(*h, QStringLiteral("eTextItem"), {QPointF(120, 80)});
    QVERIFY(note);
    QTest::keyClicks(&h->view, QStringLiteral("Hello"));
    QCOMPARE(note->text(), QStringLiteral("Hello"));

    h->press(QPointF(600, 300));
    h->release(QPointF(600, 300));
    // The click beside the note has ended the typing, so this letter must not arrive.
    QTest::keyClicks(&h->view, QStringLiteral("x"));
    QCOMPARE(note->text(), QStringLiteral("Hello"));

    // Inside the text, just before its last letter.
    const QRectF box = note->textChild()->sceneBoundingRect();
    const QPointF inside(box.left() + box.width() * 0.75, box.center().y());
    h->press(inside);
    h->release(inside);
    QVERIFY(note->isSelected());
    QVERIFY(!note->textChild()->isEditing());
    // One click selects the note without starting to edit, so a letter typed now is not added.
    QTest::keyClicks(&h->view, QStringLiteral("y"));
    QCOMPARE(note->text(), QStringLiteral("Hello"));

    h->press(inside);
    h->release(inside);
    QVERIFY(note->textChild()->isEditing());
    // Moves the caret to the end, so the result does not depend on which letter the click hit,
    // which varies with the font.
    QTest::keyClick(&h->view, Qt::Key_End);
    QTest::keyClicks(&h->view, QStringLiteral("!"));
    QCOMPARE(note->text(), QStringLiteral("Hello!"));
    QCOMPARE(dialogs, 0);

    h->press(QPointF(600, 300));
    h->release(QPointF(600, 300));
    QVERIFY(!note->textChild()->isEditing());
    QTest::keyClick(&h->view, Qt::Key_Space);
    QCOMPARE(h->processBar.keyboardCalls, 1);
}

void TestAnnotations::linkedTextFollowsLine()
{
    calibrate(0.5, 3);
    auto* line = drawn<LineItem>(*h, QStringLiteral("LineItem"), {QPointF(100, 100), QPointF(300, 100)});
    QVERIFY(line);
    // The record names the line as the source, so the text made with it is linked from the start.
    // Its size is filled in because it is handed to the factory as a plain pointer.
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.sourceItem = line;
    record.point = QPointF(50, 50);
    // The text is made without a scene, so the unique_ptr deletes it.
    std::unique_ptr<AbstractBaseItem> made(XBaseItemToolCreate(QStringLiteral("eTextItem"), nullptr, 3, &record));
    auto* text = qobject_cast<eTextItem*>(made.get());
    QVERIFY(text);
    // Built anew on each call from the line's current name and length, with the three decimals set
    // above.
    const auto expected = [line] {
        return QStringLiteral("%1 dist1:%2*mm").arg(line->getGUIDname()).arg(line->accessmesure(1), 0, 'f', 3);
    };
    QCOMPARE(text->text(), expected());
    // The line is 200 px long and the factor 0.5, hence 100.000. This fixed text guards against
    // the text and the line being wrong in the same way.
    QCOMPARE(text->text(), line->getGUIDname() + QStringLiteral(" dist1:100.000*mm"));
    QCOMPARE(text->getLinkName(), line->getGUIDname());
    QVERIFY(text->generated());

    // Moving the end to x = 500 makes 400 px, so the text changes to 200.000 without a call from
    // the test.
    dragHandgrip(line, 1, QPointF(300, 100), QPointF(500, 100));
    QCOMPARE(text->text(), line->getGUIDname() + QStringLiteral(" dist1:200.000*mm"));

    text->unassociate(line, nullptr);
    QVERIFY(text->getLinkName().isEmpty());
    dragHandgrip(line, 1, QPointF(500, 100), QPointF(400, 100));
    // Once unlinked, the text keeps its last content: the line is now 300 px long, which would
    // read 150.000.
    QCOMPARE(text->text(), line->getGUIDname() + QStringLiteral(" dist1:200.000*mm"));
}

void TestAnnotations::linkedNameShowsLiterally()
{
    auto* line = drawn<LineItem>(*h, QStringLiteral("LineItem"), {QPointF(100, 100), QPointF(300, 100)});
    QVERIFY(line);
    // The name looks like markup, and the text child holds rich text. It has to be inserted as
    // plain characters, or the name would turn bold and load a picture.
    const QString name = QStringLiteral("<b>x</b><img src=\"/etc/hostname\">");
    line->setGUIDname(name);
    eTextItem text;
    // The scene links by name, so the slot's signature is part of the contract.
    QVERIFY(QMetaObject::invokeMethod(&text, "associate", Qt::DirectConnection, Q_ARG(AbstractBaseItem*, line),
                                      Q_ARG(void*, nullptr)));
    QVERIFY(text.text().startsWith(name + QStringLiteral(" dist1:")));
    QVERIFY(!text.textChild()->toHtml().contains(QStringLiteral("<img")));
    // The first stretch of the text must have the normal weight: a <b> that was taken as markup
    // would show here as bold.
    const QTextCharFormat format = text.textChild()->document()->begin().begin().fragment().charFormat();
    QVERIFY(format.fontWeight() < QFont::DemiBold);
}

void TestAnnotations::linkedTextOpensNoDialog()
{
    auto* line = drawn<LineItem>(*h, QStringLiteral("LineItem"), {QPointF(100, 100), QPointF(300, 100)});
    QVERIFY(line);
    int dialogs = 0;
    setExecOperatorDialogHandler([&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    eTextItem text;
    text.associate(line, nullptr);
    // A linked text is written by its source, so editing it opens no dialog. The same call after
    // unlinking does open one, which shows that the link made the difference.
    text.textChild()->edit();
    QCOMPARE(dialogs, 0);
    text.unassociate(line, nullptr);
    text.textChild()->edit();
    QCOMPARE(dialogs, 1);
}

void TestAnnotations::textDialogOkAndTitle()
{
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));
    eTextItem text;
    text.textChild()->setPlainText(QStringLiteral("note"));
    // The signal tells that the text was really changed, so it must stay silent after the first
    // run and come once after the second.
    QSignalSpy dirty(text.textChild(), &TextItem::dirty);

    int runs = 0;
    setExecOperatorDialogHandler([&runs](QDialog& dialog) {
        auto* editor = qobject_cast<TextItemDialog*>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        ++runs;
        // The checks sit in a lambda without a result because a failing QVERIFY returns without a
        // value, which the outer handler cannot do. The handler then still returns the dialog's
        // result.
        [&] {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Optrix - Edit Text Item"));
            QPushButton* ok = editor->buttonBox()->button(QDialogButtonBox::Ok);
            QVERIFY(ok->isEnabled());
            if (runs == 1) {
                // OK without a change counts as Cancel.
                ok->click();
                return;
            }
            // OK needs some text: it is disabled when the editor is empty and comes back with the
            // first letter.
            editor->editor()->textEdit()->clear();
            QVERIFY(!ok->isEnabled());
            // The "b" is typed in normal weight and "old" in bold. Together they read "bold", and
            // the last letter shows whether the format came through.
            QTest::keyClicks(editor->editor()->textEdit(), QStringLiteral("b"));
            QVERIFY(ok->isEnabled());
            editor->editor()->boldAction()->setChecked(true);
            QTest::keyClicks(editor->editor()->textEdit(), QStringLiteral("old"));
            ok->click();
        }();
        return dialog.result();
    });
    text.textChild()->edit();
    QCOMPARE(runs, 1);
    QCOMPARE(dirty.size(), 0);
    text.textChild()->edit();
    QCOMPARE(runs, 2);
    QCOMPARE(dirty.size(), 1);
    QCOMPARE(text.text(), QStringLiteral("bold"));
    QTextCursor cursor(text.textChild()->document());
    // At the end of the document the cursor reports the format of the letter before it, here the
    // bold "d".
    cursor.movePosition(QTextCursor::End);
    QVERIFY(cursor.charFormat().fontWeight() >= QFont::DemiBold);

    // Without an item to edit, the dialog is in its adding form, which the title shows.
    TextItemDialog add(nullptr, nullptr);
    QCOMPARE(add.windowTitle(), QStringLiteral("Optrix - Add Text Item"));
}

void TestAnnotations::textItemTurnsOnlyWhenSelected()
{
    // Inside a note the selection passes to the note, so the text child never turns itself.
    eTextItem note;
    note.setFlag(QGraphicsItem::ItemIsSelectable, true); // as the scene makes every placed item
    h->scene->addItem(&note);
    note.textChild()->setSelected(true);
    QVERIFY(!note.textChild()->isSelected());
    QVERIFY(note.isSelected());
    // The angle is ignored for a text that is not selected, and this one cannot be selected inside
    // a note.
    note.textChild()->setProperty("angle", 30.0);
    QCOMPARE(note.textChild()->angle(), 0.0);
    // The note is a local variable, so it is taken out of the scene, which would otherwise own it.
    h->scene->removeItem(&note);

    TextItem alone;
    // QGraphicsItem::UserType is 65536, so this is UserType + 3.
    QCOMPARE(alone.type(), 65539);
    h->scene->addItem(&alone);
    alone.setSelected(true);
    alone.setProperty("angle", 30.0);
    alone.setShear(0.5, 0);
    QCOMPARE(alone.angle(), 30.0);
    // The order counts, since shearing and rotating cannot be swapped: the shear comes first here
    // although the angle was set first.
    QTransform expected;
    expected.shear(0.5, 0);
    expected.rotate(30);
    QCOMPARE(alone.transform(), expected);
    h->scene->removeItem(&alone);
}

void TestAnnotations::renamedRowReachesLinkedText()
{
    auto* line = drawn<LineItem>(*h, QStringLiteral("LineItem"), {QPointF(100, 100), QPointF(300, 100)});
    QVERIFY(line);
    tableview* table = resultsTable();
    QVERIFY(table);
    QCOMPARE(table->tableWidget()->rowCount(), 1);
    eTextItem text;
    text.associate(line, nullptr);
    // Registers the text under the line, so that a change of the line's row in the table finds it.
    setLinkedText(line, &text);
    // Writing to the first cell of the row acts like the operator typing a new name there.
    table->tableWidget()->item(0, 0)->setText(QStringLiteral("gauge"));
    QCOMPARE(text.getLinkName(), QStringLiteral("gauge"));
    QVERIFY(text.text().startsWith(QStringLiteral("gauge dist1:")));
    // The text is a local variable, so its registration is removed before it is destroyed.
    removeLinkedText(line);
}

void TestAnnotations::magnifierShowsLiveUnderlay()
{
    // Grey x / 8 across; the view shows the scene at zoom 1.
    QImage ramp(1000, 480, QImage::Format_RGB32);
    // The grey tells the x position: x = 250 gives 31 and x = 350 gives 43. A shifted or wrongly
    // scaled picture therefore shows wrong values.
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(std::min(255, x / 8), std::min(255, x / 8), std::min(255, x / 8)));
    h->scene->setUnderlayImage(&ramp);
    auto* magnifier = drawn<VideoItem>(*h, QStringLiteral("VideoItem"), {QPointF(200, 100), QPointF(400, 260)});
    QVERIFY(magnifier);
    // The drag spans 200 x 160, but the window becomes a square with the larger side.
    QCOMPARE(magnifier->window(), QRectF(200, 100, 200, 200));
    QVERIFY(h->rows().isEmpty()); // an annotation has no row
    // A selected item shows its handles, which could cover the pixels measured below.
    h->scene->clearSelection();
    DrawingHarness::settle();
    // Factor 4: the central 100 px (250 to 350) twice enlarged.
    auto grey = [this](int x, int y) { return qGray(h->view.grab().toImage().pixel(x, y)); };
    // A pixel c from the window's left edge shows the scene at 250 + c / 2. For c = 100 that is x
    // = 300 and grey 37; without the enlargement, c = 10 and c = 190 would give 26 and 48 instead
    // of 31 and 43.
    for (int c : {10, 100, 190})
        QVERIFY2(std::abs(grey(200 + c, 200) - (250 + c / 2) / 8) <= 2, qPrintable(QString::number(c)));
    // A new frame shows at the next repaint.
    QImage next = ramp;
    next.fill(QColor(30, 30, 30));
    h->scene->updateUnderlayImage(&next);
    DrawingHarness::settle();
    // One even grey over the whole new picture, so the position does not matter: 30 in the window
    // means that the magnifier drew the new frame and not a stored copy of the ramp, which has 37
    // there.
    QCOMPARE(grey(300, 200), 30);
}

QTEST_MAIN(TestAnnotations)
#include "tst_annotations.moc"
