/*
 * Follows a LineItem through its life: drawn by simulated mouse input, changed by menu choices and
 * handgrip signals, written to and read from XML, built from a record, and painted. Most tests let
 * tooldriver draw a line in an UnderlayScene, act on it, and compare its points, measures, label
 * or stored attributes; the painting tests render the scene and look at pixels. New lines take
 * over settings chosen on earlier ones, so init() empties the common parameters before each test
 * to make the order of tests irrelevant.
 */
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "tools/lineitem.h"
#include "framework/simpletextitem.h"
#include "testitem.h"
#include "tooldriver.h"
#include "underlayscene.h"

#include <QDomDocument>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

// The tool overrides computeMesures(void*) without hiding the other overloads.
static_assert(requires(LineItem& item, AbstractBaseItem* a) {
    // An override in a derived class hides the base overloads of the same name unless they are
    // brought back into scope. The calls are only checked by the compiler, never run.
    item.computeMesures(a, a, a, nullptr);
    item.computeMesures(QList<AbstractBaseItem*>{a}, nullptr);
});

class TestLineItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void drawing_data();
    void drawing();
    void calibratedLength();
    void editionModes();
    void arrowMenu();
    void missingArrowFactorReadsZero();
    void handgripAfterWholeDrag();
    void outlineFollowsLineAndPen();
    void segmentPaintsAsPlainLine_data();
    void segmentPaintsAsPlainLine();
    void measureMenu();
    void orthoRotatesUnderlay();
    void fromRecord_data();
    void fromRecord();
    void painting_data();
    void painting();
};

void TestLineItem::init()
{
    // Qt Test calls init() before every test function and every data row, so a measure chosen in
    // one does not become the starting value in the next.
    setCommonParams(CommonParamsMap());
}

void TestLineItem::drawing_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("control");
    // What endEdition() returns: false for a line too short to keep.
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("ang1");
    QTest::addColumn<double>("ang2");

    const QPointF s(50, 60);
    QTest::newRow("click without drag") << s << s << false << false << s << 0.0 << 0.0 << 0.0;
    QTest::newRow("3 px across") << s << s + QPointF(3, 0) << false << false << s + QPointF(3, 0) << 3.0 << 0.0 << 0.0;
    // 3 px is refused and 8 px is kept. The rows do not pin down where between them the limit
    // lies.
    QTest::newRow("8 px across") << s << s + QPointF(8, 0) << false << true << s + QPointF(8, 0) << 8.0 << 0.0 << 0.0;
    // Scene y grows downwards while angles count counterclockwise, so down is 270 and up is 90.
    // The second angle is 360 minus the first, except that 0 stays 0.
    QTest::newRow("8 px down") << s << s + QPointF(0, 8) << false << true << s + QPointF(0, 8) << 8.0 << 270.0 << 90.0;
    QTest::newRow("right") << QPointF(0, 0) << QPointF(100, 0) << false << true << QPointF(100, 0) << 100.0 << 0.0 << 0.0;
    QTest::newRow("up") << QPointF(0, 0) << QPointF(0, -100) << false << true << QPointF(0, -100) << 100.0 << 90.0 << 270.0;
    QTest::newRow("down") << QPointF(0, 0) << QPointF(0, 100) << false << true << QPointF(0, 100) << 100.0 << 270.0 << 90.0;
    // Sides of 30 and 40 give length 50, and atan(40 / 30) is 53.130102 degrees.
    QTest::newRow("diagonal") << QPointF(0, 0) << QPointF(30, -40) << false << true << QPointF(30, -40) << 50.0
                              << 53.130102 << 306.869898;
    QTest::newRow("ctrl tie is vertical") << s << s + QPointF(10, 10) << true << true << s + QPointF(0, 10) << 10.0
                                          << 270.0 << 90.0;
    // Width 10.9 and height 10.2 both truncate to 10, which counts as a tie and so as vertical,
    // although the width is larger. The end itself keeps the full 10.2.
    QTest::newRow("ctrl truncated tie is vertical") << s << s + QPointF(10.9, 10.2) << true << true
                                                    << s + QPointF(0, 10.2) << 10.2 << 270.0 << 90.0;
    QTest::newRow("ctrl wider is horizontal") << s << s + QPointF(12, 10) << true << true << s + QPointF(12, 0)
                                              << 12.0 << 0.0 << 0.0;
    // The longer side decides by its size, not its sign: 20 up beats 3 to the left, and the end
    // takes the x of the start.
    QTest::newRow("ctrl upwards") << s << s + QPointF(-3, -20) << true << true << s + QPointF(0, -20) << 20.0 << 90.0
                                  << 270.0;
}

void TestLineItem::drawing()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, control);
    QFETCH(bool, kept);
    QFETCH(QPointF, end);
    QFETCH(double, length);
    QFETCH(double, ang1);
    QFETCH(double, ang2);

    UnderlayScene scene;
    // Control is held at the press; the scene takes the constrained state from it.
    const Qt::KeyboardModifiers mods = control ? Qt::ControlModifier : Qt::NoModifier;
    AbstractBaseItem* created = tooldriver::create(scene, "LineItem");
    QVERIFY(created);
    auto* line = qobject_cast<LineItem*>(created);
    QVERIFY(line);
    tooldriver::press(line, from, mods);
    // An intermediate position first, so that the end has to follow later moves and not stay at
    // the first one.
    tooldriver::move(line, (from + to) / 2, mods);
    tooldriver::move(line, to, mods);
    QVERIFY(line->isEditing());
    QCOMPARE(tooldriver::release(line, to, mods), 1);
    QVERIFY(!line->isEditing());
    QVERIFY(!line->constrained());

    QCOMPARE(line->startPoint(), from);
    QCOMPARE(line->endPoint(), end);
    // Asked only after the release, when the end point is final.
    QCOMPARE(line->endEdition(), kept);
    // Sums such as 60 + 10.2 are not exact in binary, hence the small tolerance.
    QVERIFY(qAbs(line->accessmesureP(1) - length) < 1e-9);
    QVERIFY2(qAbs(line->accessmesureP(3) - ang1) < 1e-5, qPrintable(QString::number(line->accessmesureP(3))));
    QVERIFY2(qAbs(line->accessmesureP(4) - ang2) < 1e-5, qPrintable(QString::number(line->accessmesureP(4))));
    // Angles do not depend on the calibration, so the pixel value and the real value are the same.
    QCOMPARE(line->accessmesure(3), line->accessmesureP(3));
    QCOMPARE(line->accessmesure(4), line->accessmesureP(4));
    // Deleted while the scene still exists; a QGraphicsItem takes itself out of its scene when it
    // is destroyed.
    delete line;
}

void TestLineItem::calibratedLength()
{
    UnderlayScene scene;
    tooldriver::Context context;
    // Real length is pixel length times this factor: 200 px * 0.5 gives the 100.00 in the label.
    context.factor = 0.5;
    AbstractBaseItem* line = tooldriver::draw(scene, "LineItem", {{10, 10}, {210, 10}}, Qt::NoModifier, context);
    QVERIFY(line);
    QCOMPARE(line->accessmesureP(1), 200.0);
    QCOMPARE(line->accessmesure(1), 100.0);
    QCOMPARE(line->labelItem()->toPlainText(), QString("dist1:100.00*mm"));
    // The label sits on the centroid handgrip, which sits on the midpoint.
    QVERIFY(line->handgripCentroid());
    QCOMPARE(line->handgripCentroid()->pos(), QPointF(110, 10));
    QCOMPARE(line->centroid(), QPointF(110, 10));
    QCOMPARE(line->mesuresFlag(), 0x5);
    QCOMPARE(line->getType(), QString("LineItem"));
    QCOMPARE(line->getSubType(), quint32(1));
    delete line;
}

void TestLineItem::editionModes()
{
    UnderlayScene scene;
    // Releasing the mouse returns the edition mode the item was created with.
    for (int mode : {1, 3}) {
        tooldriver::Context context;
        context.mode = mode;
        AbstractBaseItem* line = tooldriver::create(scene, "LineItem", context);
        tooldriver::press(line, {0, 0});
        tooldriver::move(line, {20, 0});
        QCOMPARE(tooldriver::release(line, {20, 0}), mode);
        delete line;
    }
    // The start is fixed by the first press only.
    AbstractBaseItem* line = tooldriver::draw(scene, "LineItem", {{0, 0}, {20, 0}});
    tooldriver::press(line, {5, 5});
    QCOMPARE(line->mline().first(), QPointF(0, 0));
    delete line;
}

void TestLineItem::arrowMenu()
{
    UnderlayScene scene;
    auto* line = qobject_cast<LineItem*>(tooldriver::draw(scene, "LineItem", {{0, 0}, {40, 0}}));
    QVERIFY(line);
    QVERIFY(!line->arrowHead() && !line->arrowTail());
    QCOMPARE(line->arrowFactor(), 2);

    // Fills a new menu on each call, so the check marks reflect the item's current state and not
    // the one when an earlier menu was built.
    const auto checked = [line]() {
        QMenu menu;
        line->fillContextMenu(&menu);
        QStringList texts;
        for (QAction* a : menu.actions())
            if (a->isChecked())
                texts << a->text();
        return texts;
    };
    QCOMPARE(checked(), QStringList({"Distance1", "noArrow"}));
    // The choices used in these tests are -1 for no arrow, -2 for the head, -3 for the tail and -4
    // for both. With both on, the entries for head and tail are checked as well.
    line->applyMenuChoice(-4);
    QCOMPARE(checked(), QStringList({"Distance1", "ArrowHead", "ArrowTail", "ArrowBoth"}));

    // Coming from both arrows, this must also switch the tail off: a choice replaces the arrows
    // and does not add to them.
    line->applyMenuChoice(-2);
    QDomDocument doc;
    QDomElement e = doc.createElement("LineItem");
    line->toXml(e);
    QCOMPARE(e.attribute("arrowTail"), QString("0"));
    QCOMPARE(e.attribute("arrowHead"), QString("1"));
    QCOMPARE(e.attribute("arrowFactor"), QString("2"));

    // The next line starts with the same arrows.
    LineItem next;
    QVERIFY(next.arrowHead());
    QVERIFY(!next.arrowTail());
    QCOMPARE(next.arrowFactor(), 2);
    delete line;
}

void TestLineItem::missingArrowFactorReadsZero()
{
    QDomDocument doc;
    QDomElement e = doc.createElement("LineItem");
    e.setAttribute("start", "10x20");
    e.setAttribute("end", "110x20");
    // Any doubt about the flag's text is settled here: 5 reads as set, not just 1. arrowTail and
    // arrowFactor are left out on purpose.
    e.setAttribute("arrowHead", "5");
    LineItem line;
    QVERIFY(line.fromXml(e));
    // A missing factor gives 0, not the 2 that a newly drawn line starts with.
    QCOMPARE(line.arrowFactor(), 0);
    QVERIFY(line.arrowHead());
    QVERIFY(!line.arrowTail());
    QCOMPARE(line.startPoint(), QPointF(10, 20));
    QCOMPARE(line.endPoint(), QPointF(110, 20));
    // A stored line is finished: it does not show the drawing guide.
    QVERIFY(!line.isEditing());
    // Read values stay as stored until the scene asks for the measures.
    QCOMPARE(line.accessmesureP(1), 0.0);
    // Works the measures out from the points just read: 110 - 10 = 100.
    QVERIFY(line.computeMesures(nullptr));
    QCOMPARE(line.accessmesureP(1), 100.0);

    // A malformed point reads as the origin.
    e.setAttribute("start", "10;20");
    LineItem other;
    QVERIFY(other.fromXml(e));
    QCOMPARE(other.startPoint(), QPointF(0, 0));
}

void TestLineItem::handgripAfterWholeDrag()
{
    UnderlayScene scene;
    auto* line = qobject_cast<LineItem*>(tooldriver::draw(scene, "LineItem", {{10, 10}, {110, 10}}));
    QVERIFY(line);
    // Moves the item as a drag of the whole line does: its points stay in item coordinates and
    // only pos() changes. Writing has to add the two, so 10 + 30 and 10 + 40 give 40x50.
    line->setPos(30, 40);

    QDomDocument doc;
    QDomElement moved = doc.createElement("LineItem");
    line->toXml(moved);
    QCOMPARE(moved.attribute("start"), QString("40x50"));
    QCOMPARE(moved.attribute("end"), QString("140x50"));

    QSignalSpy changed(line, &AbstractBaseItem::mesureChanged);
    HoverEventItem* endGrip = line->handgripItems().at(1);
    // The signal carries scene coordinates. The item first has to fold its offset into the points
    // and return to (0,0); otherwise the untouched start would jump or the end would be off by
    // (30,40).
    emit endGrip->moved(QPointF(140, 90));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(line->pos(), QPointF(0, 0));
    QCOMPARE(line->startPoint(), QPointF(40, 50));
    QCOMPARE(line->endPoint(), QPointF(140, 90));
    QCOMPARE(line->handgripItems().at(0)->scenePos(), QPointF(40, 50));
    QCOMPARE(endGrip->scenePos(), QPointF(140, 90));
    QVERIFY(!line->isEditing());

    QDomElement dragged = doc.createElement("LineItem");
    line->toXml(dragged);
    QCOMPARE(dragged.attribute("start"), QString("40x50"));
    QCOMPARE(dragged.attribute("end"), QString("140x90"));

    // A signal from anything but a handgrip changes nothing.
    QMetaObject::invokeMethod(line, "updatePoint", Q_ARG(QPointF, QPointF(0, 0)));
    QCOMPARE(line->endPoint(), QPointF(140, 90));
    delete line;
}

// The segment's extent and hit area must follow every change of the line and of the pen, as a
// plain QGraphicsLineItem's do.
void TestLineItem::outlineFollowsLineAndPen()
{
    UnderlayScene scene;
    scene.setSceneRect(0, 0, 400, 400);
    auto* line = qobject_cast<LineItem*>(tooldriver::draw(scene, "LineItem", {{10, 10}, {110, 10}}));
    QVERIFY(line);
    QGraphicsLineItem* outline = nullptr;
    // Compares type(), so a subclass that keeps QGraphicsLineItem::Type is found too.
    for (QGraphicsItem* child : line->childItems())
        if (child->type() == QGraphicsLineItem::Type)
            outline = static_cast<QGraphicsLineItem*>(child);
    QVERIFY(outline);

    // Run after each change, with the step named in the failure message. A failing QVERIFY2 leaves
    // only this lambda, so the later steps still run.
    const auto check = [&](const char* step) {
        // A plain line item with the current line and pen serves as reference, so no rectangle or
        // shape is written down by hand.
        QGraphicsLineItem plain(outline->line());
        plain.setPen(outline->pen());
        QVERIFY2(outline->boundingRect() == plain.boundingRect(), step);
        QVERIFY2(outline->shape() == plain.shape(), step);
        // The hit area is the segment widened to the pick tolerance (at this 1:1 scene) or to
        // the pen, whichever is wider: in reach along the whole segment, not beyond it.
        const QLineF segment = outline->line();
        // Half the width of the wider band. With the 4 pixels that painting() takes for the
        // picking band, the pen of 9 beats 2 * 4 = 8 and the reach is 4.5.
        const double reach = std::max(outline->pen().widthF(), 2 * LineItem::pickTolerance) / 2;
        const QPainterPath hit = line->shape();
        QVERIFY2(hit.contains(segment.p1()) && hit.contains(segment.p2()), step);
        // A segment without length has no normal, so a vertical unit vector stands in for it.
        const QLineF normal = segment.length() > 0 ? segment.normalVector().unitVector() : QLineF(0, 0, 0, 1);
        const QPointF n = normal.p2() - normal.p1();
        // Tested half a pixel inside and half a pixel outside the edge, at both ends and in the
        // middle; the edge itself is left open to rounding.
        for (double t : {0.0, 0.5, 1.0}) {
            const QPointF on = segment.pointAt(t);
            QVERIFY2(hit.contains(on + n * (reach - 0.5)) && hit.contains(on - n * (reach - 0.5)), step);
            QVERIFY2(!hit.contains(on + n * (reach + 0.5)) && !hit.contains(on - n * (reach + 0.5)), step);
        }
    };
    check("drawn");
    line->setPen(QPen(QBrush(Qt::black), 9));
    check("wide pen");
    // Kept from before the move, to show below that the rectangle really grew and did not contain
    // the new point already.
    const QRectF wide = outline->boundingRect();
    emit line->handgripItems().at(1)->moved(QPointF(200, 300));
    check("end moved");
    // Half of the 9 wide pen reaches 4.5 past the end at x = 200, so 204 must lie inside.
    QVERIFY(outline->boundingRect().contains(QPointF(200 + 4, 300)));
    QVERIFY(!wide.contains(QPointF(200 + 4, 300)));
    // Qt's own setter, past the item.
    outline->setPen(QPen(QBrush(Qt::black), 0));
    check("cosmetic pen");
    outline->setLine(QLineF(20, 20, 20, 20));
    check("no length");
    outline->setLine(QLineF(0, 0, 50, 50));
    check("set again");
    delete line;
}

void TestLineItem::measureMenu()
{
    UnderlayScene scene;
    auto* line = qobject_cast<LineItem*>(tooldriver::draw(scene, "LineItem", {{0, 0}, {0, -100}}));
    QVERIFY(line);
    QSignalSpy ended(line, &AbstractBaseItem::mesureChangedEND);
    // Positive choices select the measure of that index. Number 3 is the first angle, 90 for a
    // line drawn upwards.
    line->applyMenuChoice(3);
    QCOMPARE(line->mesureIndex(), 3);
    QCOMPARE(line->labelItem()->toPlainText(), QString("ang1:90.00"));
    QCOMPARE(getCommonParams("line_mesureIndex", 0).toInt(), 3);
    // This choice empties the label's text but leaves the label visible.
    line->applyMenuChoice(100);
    QCOMPARE(line->labelItem()->toPlainText(), QString());
    QVERIFY(line->labelItem()->isVisible());
    // One signal for each of the two choices.
    QCOMPARE(ended.count(), 2);

    LineItem next;
    // The measure chosen last is kept in the common parameters, where a new line picks it up.
    QCOMPARE(next.mesureIndex(), 100);
    delete line;
}

void TestLineItem::orthoRotatesUnderlay()
{
    UnderlayScene scene;
    // Rises 30 over 30, so the line stands at 45 degrees, the angle that choice -6 hands to the
    // scene; choice -7 hands over 0.
    auto* line = qobject_cast<LineItem*>(tooldriver::draw(scene, "LineItem", {{0, 0}, {30, -30}}));
    QVERIFY(line);
    line->applyMenuChoice(-6);
    line->applyMenuChoice(-7);
    QCOMPARE(scene.rotations.size(), 2);
    QVERIFY(qAbs(scene.rotations.at(0) - 45.0) < 1e-9);
    QCOMPARE(scene.rotations.at(1), 0.0);
    // Unlinked, the entries do nothing.
    LineItem loose;
    loose.applyMenuChoice(-6);
    QCOMPARE(scene.rotations.size(), 2);
    delete line;
}

void TestLineItem::fromRecord_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");

    // With two or more points the first two are the ends; the third point and the rectangle are
    // ignored.
    QTest::newRow("point list") << QList<QPointF>{{5, 6}, {65, 86}, {1, 1}} << QRectF(0, 0, 9, 9) << QPointF(5, 6)
                                << QPointF(65, 86);
    // One point is not enough, so the rectangle gives the ends: its origin (10,20), and that plus
    // its size (30,-40), which is (40,-20). The negative height is kept as it is.
    QTest::newRow("rectangle") << QList<QPointF>{{5, 6}} << QRectF(10, 20, 30, -40) << QPointF(10, 20)
                               << QPointF(40, -20);
}

void TestLineItem::fromRecord()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QRectF, rect);
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);

    TestItem source;
    // Index 7 is not among the measures a line computes in these tests, so finding these values in
    // the new line shows that they were copied from the source item.
    source.setPixelValue(7, 12.5);
    source.setValue(7, 25.0);
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.sourceItem = &source;
    record.points = points;
    record.rect = rect;
    // The number 12 ends up in the name, as LineItem12.
    LineItem line(nullptr, 12, &record);
    QCOMPARE(line.getGUIDname(), QString("LineItem12"));
    QVERIFY(line.generated());
    QVERIFY(!line.isEditing());
    QCOMPARE(line.startPoint(), start);
    QCOMPARE(line.endPoint(), end);
    QCOMPARE(line.accessmesureP(7), 12.5);
    QCOMPARE(line.accessmesure(7), 25.0);
    // The length is available at once, without a call to computeMesures(): sides of 60 and 80 give
    // 100 in the first row, 30 and 40 give 50 in the second.
    QCOMPARE(line.accessmesureP(1), QLineF(start, end).length());
    // Placed: a press does not restart it.
    tooldriver::press(&line, {0, 0});
    QCOMPARE(line.startPoint(), start);
}

namespace {

// Whether a dark pixel lies within the square of the given half side around p.
bool darkNear(const QImage& image, QPointF p, int half)
{
    // Both bounds are included, so a half side of 1 looks at 3 x 3 pixels. Positions outside the
    // image are skipped.
    for (int y = int(p.y()) - half; y <= int(p.y()) + half; ++y)
        for (int x = int(p.x()) - half; x <= int(p.x()) + half; ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

void TestLineItem::painting_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("arrows");
    QTest::addColumn<bool>("guide");
    QTest::addColumn<bool>("tail");
    QTest::addColumn<bool>("head");

    QTest::newRow("plain") << false << -1 << false << false << false;
    QTest::newRow("selected shows the guide") << true << -1 << true << false << false;
    QTest::newRow("tail arrow") << false << -3 << false << true << false;
    QTest::newRow("head arrow") << false << -2 << false << false << true;
    QTest::newRow("both arrows") << false << -4 << false << true << true;
}

void TestLineItem::painting()
{
    QFETCH(bool, selected);
    QFETCH(int, arrows);
    QFETCH(bool, guide);
    QFETCH(bool, tail);
    QFETCH(bool, head);

    UnderlayScene scene;
    scene.setSceneRect(0, 0, 200, 200);
    auto* line = qobject_cast<LineItem*>(tooldriver::draw(scene, "LineItem", {{50, 100}, {150, 100}}));
    QVERIFY(line);
    line->setPen(QPen(QBrush(Qt::black), 3, Qt::SolidLine));
    // Together with hiding the label, this keeps text out of the pixels examined below.
    line->setTextUsage(false);
    line->labelItem()->hide();
    line->applyMenuChoice(arrows);
    // Qt ignores setSelected() on an item that is not selectable, so the flag has to come first.
    line->setFlag(QGraphicsItem::ItemIsSelectable, true);
    line->setSelected(selected);

    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Source and target are the same size, so scene coordinates can be used as pixel
        // coordinates.
        scene.render(&painter, QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200));
    }
    // The guide crosses the start, 100 / 24 * 4 + 24 pixels to each side; dashed, so look along it.
    bool guidePainted = false;
    // The guide reaches about 40.7 pixels from y = 100, up to about 59. Steps of 3 with squares 3
    // high cover every row from 61 to 89, so a gap between dashes cannot hide it, and (50,50)
    // below lies past its end.
    for (int y = 62; y <= 88; y += 3)
        guidePainted = guidePainted || darkNear(image, QPointF(50, y), 1);
    QCOMPARE(guidePainted, guide);
    QVERIFY(!darkNear(image, QPointF(50, 50), 2));
    // Arrow corners 20 pixels from the tip, 30 degrees off the segment.
    const double dx = 20 * std::cos(M_PI / 6);
    QCOMPARE(darkNear(image, QPointF(50 + dx, 110), 1), tail);
    QCOMPARE(darkNear(image, QPointF(50 + dx, 90), 1), tail);
    QCOMPARE(darkNear(image, QPointF(150 - dx, 110), 1), head);
    QCOMPARE(darkNear(image, QPointF(150 - dx, 90), 1), head);
    // The painted extent lies inside the bounding rectangles of the item and its parts (the
    // handgrips and the drawn segment), and the item's own rectangle holds little more than what
    // it paints and its picking band, 4 pixels either side at this zoom.
    QRect painted;
    // The limit of 250 counts faint pixels as painted too, so nothing drawn outside the bounds
    // goes unnoticed. Painting outside them would leave traces when the item moves.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 250)
                painted |= QRect(x, y, 1, 1);
    const QRectF bounds = line->sceneBoundingRect() | line->mapRectToScene(line->childrenBoundingRect());
    QVERIFY2(bounds.adjusted(-1, -1, 1, 1).contains(QRectF(painted)),
             qPrintable(QStringLiteral("painted %1,%2 %3x%4").arg(painted.x()).arg(painted.y()).arg(painted.width()).arg(painted.height())));
    const QRectF own = line->sceneBoundingRect();
    const QRectF band = QRectF(QPointF(50, 100), QPointF(150, 100)).adjusted(-4, -4, 4, 4);
    // The opposite direction: a rectangle far too large would pass the check above but cost
    // needless repaints, so only 4 pixels of slack are allowed.
    QVERIFY2((QRectF(painted) | band).adjusted(-4, -4, 4, 4).contains(own),
             qPrintable(QStringLiteral("own %1,%2 %3x%4").arg(own.x()).arg(own.y()).arg(own.width()).arg(own.height())));
    delete line;
}

// The segment shows pixel for pixel as a plain line of the same pen, at every zoom.
void TestLineItem::segmentPaintsAsPlainLine_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<double>("zoom");
    QTest::newRow("thin") << QPen(QBrush(Qt::red), 1) << 1.0;
    QTest::newRow("wide, round ends") << QPen(QBrush(Qt::blue), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) << 1.0;
    QTest::newRow("dashed, zoomed in") << QPen(QBrush(Qt::darkGreen), 3, Qt::DashLine) << 2.5;
    QTest::newRow("cosmetic, zoomed out") << QPen(QBrush(Qt::black), 0) << 0.4;
}

void TestLineItem::segmentPaintsAsPlainLine()
{
    QFETCH(QPen, pen);
    QFETCH(double, zoom);
    const QRectF area(0, 0, 200, 200);
    // Both scenes go through this one function, so size, background and render hints cannot differ
    // between the two images.
    const auto render = [&](QGraphicsScene& scene) {
        // The image grows with the zoom while the area stays: 500 x 500 pixels at 2.5 and 80 x 80
        // at 0.4.
        QImage image((area.size() * zoom).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(image.rect()), area);
        return image;
    };
    UnderlayScene scene;
    scene.setSceneRect(area);
    auto* line = qobject_cast<LineItem*>(tooldriver::draw(scene, "LineItem", {{30, 40}, {170, 155}}));
    QVERIFY(line);
    line->setPen(pen);
    line->setTextUsage(false);
    // A selected line would show its guide, which the plain line does not have.
    line->setSelected(false);
    // The handgrips and the label under the centroid's handgrip are the item's other parts.
    for (QGraphicsItem* child : line->childItems())
        if (dynamic_cast<HoverEventItem*>(child))
            child->hide();
    QGraphicsScene plain;
    plain.setSceneRect(area);
    // Uses the ends the item reports, so the comparison is about painting alone and not about how
    // the line was drawn.
    plain.addLine(QLineF(line->startPoint(), line->endPoint()), pen);
    QCOMPARE(render(scene), render(plain));
    delete line;
}

QTEST_MAIN(TestLineItem)
#include "tst_lineitem.moc"
