// Picking finished items with the mouse in Select mode, with real presses on the view: a point
// (all handgrip), also under an item drawn after it, a one-pixel line beside its segment, any
// item by one of its handgrips or by its label, Control adding to the selection; and the
// measures built from what the mouse picked alone.

#include "drawingharness.h"

#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "questionlog.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// A drawing, as the operator makes it with the tool of that name: the gesture's points.
struct Drawn
{
    QString tool;
    QList<QPointF> path;
};

Drawn point(double x, double y)
{
    return {QStringLiteral("PointItem"), {QPointF(x, y)}};
}

Drawn line(double x0, double y0, double x1, double y1)
{
    const QPointF a(x0, y0);
    const QPointF b(x1, y1);
    return {QStringLiteral("LineItem"), {a, (a + b) / 2, b}};
}

Drawn circle(double x, double y, double r)
{
    return {QStringLiteral("CircleItem"), {QPointF(x, y), QPointF(x + r / 2, y), QPointF(x + r, y)}};
}

// One click of the operator: Control, when used, is held down before the press and let go
// after the release, as the scene and the application's modifier state see it. A click on the
// label of a drawn item (its index) is on the item's own outline where the label covers it.
struct Click
{
    QPointF at;
    bool control = false;
    int label = -1;
};

Click onLabel(int drawn, bool control = false)
{
    return {QPointF(), control, drawn};
}

bool isHandgrip(const QGraphicsItem* item)
{
    for (; item; item = item->parentItem())
        if (dynamic_cast<const HoverEventItem*>(item))
            return true;
    return false;
}

// Where the item's label covers the item itself, away from any handgrip: the scene point nearest
// the label's centre whose topmost item on screen is the label and under which the item lies.
// Null when the label covers nothing of it.
std::optional<QPointF> labelOverItem(const DrawingHarness& h, AbstractBaseItem* item)
{
    SimpleTextItem* label = item->labelItem();
    if (!label || !label->isVisible())
        return std::nullopt;
    const QRectF area = label->sceneBoundingRect();
    std::optional<QPointF> best;
    double bestDistance = std::numeric_limits<double>::max();
    for (int y = int(std::ceil(area.top())); y < area.bottom(); ++y) {
        for (int x = int(std::ceil(area.left())); x < area.right(); ++x) {
            const QList<QGraphicsItem*> under = h.view.items(h.toView(QPointF(x, y)));
            // The label hangs on a handgrip: any other handgrip there is one the press would take.
            const bool itemBelow = std::any_of(under.cbegin(), under.cend(), [item](const QGraphicsItem* g) {
                return g == item || (item->isAncestorOf(g) && !isHandgrip(g));
            });
            const bool gripThere = std::any_of(under.cbegin(), under.cend(), [label](const QGraphicsItem* g) {
                return g != label && isHandgrip(g);
            });
            if (under.isEmpty() || under.first() != label || !itemBelow || gripThere)
                continue;
            const double d = QLineF(QPointF(x, y), area.center()).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = QPointF(x, y);
            }
        }
    }
    return best;
}

// Draws each item, then returns to Select with nothing selected.
QList<AbstractBaseItem*> drawAll(DrawingHarness& h, const QList<Drawn>& drawings)
{
    QList<AbstractBaseItem*> made;
    for (const Drawn& d : drawings) {
        const qsizetype before = h.items().size();
        h.setMode(d.tool);
        h.drag(d.path);
        DrawingHarness::settle();
        const QList<AbstractBaseItem*> items = h.items();
        made << (items.size() > before ? items.last() : nullptr);
    }
    h.setMode(QStringLiteral("Select"));
    h.scene->clearSelection();
    return made;
}

void clickAll(DrawingHarness& h, const QList<Click>& clicks, const QList<AbstractBaseItem*>& drawn = {})
{
    for (const Click& c : clicks) {
        QPointF at = c.at;
        if (c.label >= 0) {
            const std::optional<QPointF> onItem = labelOverItem(h, drawn.value(c.label));
            QVERIFY2(onItem, "the label covers nothing of its item");
            at = *onItem;
        }
        const Qt::KeyboardModifiers m = c.control ? Qt::ControlModifier : Qt::NoModifier;
        if (c.control)
            QTest::keyPress(&h.view, Qt::Key_Control, Qt::ControlModifier);
        h.move(at, m);
        h.press(at, m);
        h.release(at, m);
        if (c.control)
            QTest::keyRelease(&h.view, Qt::Key_Control, Qt::NoModifier);
    }
}

// The indexes, in drawing order, of the selected items among those drawn.
QList<int> selectedIndexes(const QList<AbstractBaseItem*>& drawn)
{
    QList<int> selected;
    for (int i = 0; i < drawn.size(); ++i)
        if (drawn.at(i) && drawn.at(i)->isSelected())
            selected << i;
    return selected;
}

} // namespace

Q_DECLARE_METATYPE(Drawn)
Q_DECLARE_METATYPE(Click)

class TestMousePicking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void clicksSelect_data();
    void clicksSelect();
    void lineBesideItPickedAtAnyZoom_data();
    void lineBesideItPickedAtAnyZoom();
    void measuresFromMouseSelections_data();
    void measuresFromMouseSelections();
    void pointsPickedUnderTheirCircle3();
    void handgripUnderItsLabelResizes_data();
    void handgripUnderItsLabelResizes();

private:
    QList<OperatorQuestion> m_asked;
};

void TestMousePicking::init()
{
    recordQuestions(m_asked);
}

void TestMousePicking::cleanup()
{
    setAskOperatorHandler({});
}

void TestMousePicking::clicksSelect_data()
{
    QTest::addColumn<QList<Drawn>>("drawings");
    QTest::addColumn<QList<Click>>("clicks");
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("a point") << QList<Drawn>{point(200, 200)} << QList<Click>{{QPointF(200, 200)}}
                             << QList<int>{0};
    QTest::newRow("a point, one pixel off") << QList<Drawn>{point(200, 200)} << QList<Click>{{QPointF(201, 199)}}
                                            << QList<int>{0};
    QTest::newRow("a point over a circle's inside")
        << QList<Drawn>{circle(200, 200, 80), point(210, 190)} << QList<Click>{{QPointF(210, 190)}}
        << QList<int>{1};
    QTest::newRow("a point on a line") << QList<Drawn>{line(100, 300, 400, 300), point(170, 300)}
                                       << QList<Click>{{QPointF(170, 300)}} << QList<int>{1};
    QTest::newRow("a line, 3 pixels beside it")
        << QList<Drawn>{line(100, 100, 400, 160)} << QList<Click>{{QPointF(150, 113)}} << QList<int>{0};
    QTest::newRow("a line by its centre handgrip")
        << QList<Drawn>{line(100, 100, 400, 160)} << QList<Click>{{QPointF(250, 130)}} << QList<int>{0};
    QTest::newRow("not a line's bounding box")
        << QList<Drawn>{line(100, 100, 400, 160)} << QList<Click>{{QPointF(350, 110)}} << QList<int>{};
    QTest::newRow("a plain click picks anew")
        << QList<Drawn>{point(100, 100), point(300, 100)}
        << QList<Click>{{QPointF(100, 100)}, {QPointF(300, 100)}} << QList<int>{1};
    QTest::newRow("Control adds a point")
        << QList<Drawn>{point(100, 100), point(300, 100)}
        << QList<Click>{{QPointF(100, 100)}, {QPointF(300, 100), true}} << QList<int>{0, 1};
    QTest::newRow("Control adds a line by its centre handgrip")
        << QList<Drawn>{point(100, 100), line(200, 200, 400, 200)}
        << QList<Click>{{QPointF(100, 100)}, {QPointF(300, 200), true}} << QList<int>{0, 1};
    QTest::newRow("Control adds a line beside its segment")
        << QList<Drawn>{line(100, 100, 300, 100), line(100, 200, 300, 260)}
        << QList<Click>{{QPointF(140, 102)}, {QPointF(150, 218), true}} << QList<int>{0, 1};
    QTest::newRow("Control adds a point over a circle")
        << QList<Drawn>{circle(300, 300, 80), point(310, 290), point(100, 100)}
        << QList<Click>{{QPointF(100, 100)}, {QPointF(310, 290), true}} << QList<int>{1, 2};
    // An item drawn after a point and through it: the point's handgrip comes first.
    QTest::newRow("a point under a circle's outline") << QList<Drawn>{point(280, 200), circle(200, 200, 80)}
                                                      << QList<Click>{{QPointF(280, 200)}} << QList<int>{0};
    QTest::newRow("a point under a line, two pixels off")
        << QList<Drawn>{point(150, 200), line(100, 200, 400, 200)} << QList<Click>{{QPointF(152, 198)}}
        << QList<int>{0};
    QTest::newRow("Control adds a point under a circle's outline")
        << QList<Drawn>{point(100, 100), point(200, 120), circle(200, 200, 80)}
        << QList<Click>{{QPointF(100, 100)}, {QPointF(200, 120), true}} << QList<int>{0, 1};
    QTest::newRow("the circle's outline away from the point")
        << QList<Drawn>{point(280, 200), circle(200, 200, 80)} << QList<Click>{{QPointF(200, 280)}}
        << QList<int>{1};
    // A label passes the click on to its item.
    QTest::newRow("a line by its label")
        << QList<Drawn>{line(100, 200, 400, 200)} << QList<Click>{onLabel(0)} << QList<int>{0};
    QTest::newRow("a circle by its label over the outline")
        << QList<Drawn>{circle(200, 200, 30)} << QList<Click>{onLabel(0)} << QList<int>{0};
    QTest::newRow("a label's click picks anew")
        << QList<Drawn>{line(100, 100, 400, 100), line(100, 300, 400, 300)}
        << QList<Click>{onLabel(0), onLabel(1)} << QList<int>{1};
    QTest::newRow("Control adds by the label")
        << QList<Drawn>{point(50, 50), line(100, 300, 400, 300)}
        << QList<Click>{{QPointF(50, 50)}, onLabel(1, true)} << QList<int>{0, 1};
    QTest::newRow("Control on the label takes the item out again")
        << QList<Drawn>{line(100, 100, 400, 100), line(100, 300, 400, 300)}
        << QList<Click>{onLabel(0), onLabel(1, true), onLabel(0, true)} << QList<int>{1};
}

void TestMousePicking::clicksSelect()
{
    QFETCH(QList<Drawn>, drawings);
    QFETCH(QList<Click>, clicks);
    QFETCH(QList<int>, selected);
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> drawn = drawAll(h, drawings);
    QVERIFY(!drawn.contains(nullptr));
    clickAll(h, clicks, drawn);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(selectedIndexes(drawn), selected);
    QCOMPARE(h.scene->selectedItems().size(), selected.size());
    QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
}

void TestMousePicking::measuresFromMouseSelections_data()
{
    QTest::addColumn<QList<Drawn>>("drawings");
    QTest::addColumn<QList<Click>>("clicks");
    QTest::addColumn<QString>("mesure");
    QTest::addColumn<QStringList>("added");

    QTest::newRow("distance of two points")
        << QList<Drawn>{point(100, 100), point(130, 140)}
        << QList<Click>{{QPointF(100, 100)}, {QPointF(130, 140), true}} << "Distance" << QStringList{"Distance"};
    QTest::newRow("distance of two points in a busy scene")
        << QList<Drawn>{circle(200, 200, 120), line(60, 200, 340, 200), point(150, 200), point(250, 180)}
        << QList<Click>{{QPointF(150, 200)}, {QPointF(250, 180), true}} << "Distance" << QStringList{"Distance"};
    QTest::newRow("angle of two lines picked beside them")
        << QList<Drawn>{line(100, 100, 300, 100), line(100, 150, 300, 350)}
        << QList<Click>{{QPointF(150, 102)}, {QPointF(151, 199), true}} << "Angle" << QStringList{"Angle"};
    QTest::newRow("intersection, one line by its centre handgrip")
        << QList<Drawn>{line(100, 100, 300, 300), line(100, 300, 300, 140)}
        << QList<Click>{{QPointF(130, 132)}, {QPointF(200, 220), true}} << "Intersection"
        << QStringList{"PointItem"};
    QTest::newRow("angle of two lines picked by their labels")
        << QList<Drawn>{line(100, 100, 300, 100), line(100, 150, 300, 350)}
        << QList<Click>{onLabel(0), onLabel(1, true)} << "Angle" << QStringList{"Angle"};
    QTest::newRow("intersection of a line and a circle picked by their labels")
        << QList<Drawn>{line(100, 100, 400, 400), circle(260, 220, 40)}
        << QList<Click>{onLabel(0), onLabel(1, true)} << "Intersection"
        << QStringList{"PointItem", "PointItem"};
}

// The measure takes what the mouse picked: no "Invalid Selection", a new item.
void TestMousePicking::measuresFromMouseSelections()
{
    QFETCH(QList<Drawn>, drawings);
    QFETCH(QList<Click>, clicks);
    QFETCH(QString, mesure);
    QFETCH(QStringList, added);
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> drawn = drawAll(h, drawings);
    QVERIFY(!drawn.contains(nullptr));
    clickAll(h, clicks, drawn);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(h.scene->selectedItems().size(), 2);

    emit h.processBar.setMesure(mesure, 0);
    DrawingHarness::settle();
    QStringList asked;
    for (const OperatorQuestion& q : std::as_const(m_asked))
        asked << q.title + QStringLiteral(": ") + q.text;
    QCOMPARE(asked, QStringList());
    QStringList types;
    for (AbstractBaseItem* item : h.items())
        if (!drawn.contains(item))
            types << item->getType();
    QCOMPARE(types, added);
    if (mesure == QLatin1String("Distance")) {
        AbstractBaseItem* d = h.items().last();
        const QLineF expected(clicks.at(0).at, clicks.at(1).at);
        QCOMPARE(d->accessmesureP(1), expected.length());
    }
}

namespace {

QStringList askedTexts(const QList<OperatorQuestion>& asked)
{
    QStringList texts;
    for (const OperatorQuestion& q : asked)
        texts << q.title + QStringLiteral(": ") + q.text;
    return texts;
}

} // namespace

// The circle through three points is drawn after them and over them; each point is still picked
// where it is, and measured.
void TestMousePicking::pointsPickedUnderTheirCircle3()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<QPointF> at{QPointF(200, 120), QPointF(280, 200), QPointF(200, 280)};
    const QList<AbstractBaseItem*> drawn = drawAll(h, {point(200, 120), point(280, 200), point(200, 280)});
    QVERIFY(!drawn.contains(nullptr));
    clickAll(h, {{at[0]}, {at[1], true}, {at[2], true}});
    QCOMPARE(selectedIndexes(drawn), (QList<int>{0, 1, 2}));
    emit h.processBar.setMesure(QStringLiteral("Circle3"), 0);
    DrawingHarness::settle();
    QCOMPARE(askedTexts(m_asked), QStringList());
    AbstractBaseItem* circle = h.items().last();
    QCOMPARE(circle->getType(), QStringLiteral("CircleItem"));
    QCOMPARE(circle->radius1(), 80.0);
    // The circle shows over each of its points.
    for (int i = 0; i < at.size(); ++i) {
        const QList<QGraphicsItem*> under = h.view.items(h.toView(at[i]));
        const auto depth = [&under](const AbstractBaseItem* item) {
            return std::find_if(under.cbegin(), under.cend(),
                                [item](const QGraphicsItem* g) { return g == item || item->isAncestorOf(g); })
                - under.cbegin();
        };
        QVERIFY(depth(circle) < depth(drawn[i]));
    }

    clickAll(h, {{at[1]}, {at[0] + QPointF(2, -1), true}});
    QCOMPARE(selectedIndexes(drawn), (QList<int>{0, 1}));
    QCOMPARE(h.scene->selectedItems().size(), 2);
    emit h.processBar.setMesure(QStringLiteral("Distance"), 0);
    DrawingHarness::settle();
    QCOMPARE(askedTexts(m_asked), QStringList());
    AbstractBaseItem* distance = h.items().last();
    QCOMPARE(distance->getType(), QStringLiteral("Distance"));
    QCOMPARE(distance->accessmesureP(1), QLineF(at[0], at[1]).length());
}

void TestMousePicking::handgripUnderItsLabelResizes_data()
{
    QTest::addColumn<Drawn>("drawing");
    QTest::newRow("ellipse") << Drawn{QStringLiteral("EllipseItem"),
                                      {QPointF(100, 100), QPointF(130, 115), QPointF(160, 130)}};
    QTest::newRow("rectangle") << Drawn{QStringLiteral("RectangleItem"),
                                        {QPointF(100, 100), QPointF(130, 115), QPointF(160, 130)}};
}

// The item's right handgrip lies partly under its own label: a drag from there takes the
// handgrip and widens the item; the label stays where it hangs.
void TestMousePicking::handgripUnderItsLabelResizes()
{
    QFETCH(Drawn, drawing);
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> drawn = drawAll(h, {drawing});
    AbstractBaseItem* item = drawn.first();
    QVERIFY(item);
    clickAll(h, {{QPointF(130, 100)}});
    QVERIFY(item->isSelected());
    HoverEventItem* right = nullptr;
    for (HoverEventItem* g : item->handgripItems())
        if (g->getId() == 4)
            right = g;
    QVERIFY(right && right->isVisible());
    QCOMPARE(right->scenePos(), QPointF(160, 115));

    // A pixel of the handgrip that the label covers.
    std::optional<QPointF> covered;
    const QRectF grip = right->sceneBoundingRect();
    for (int y = int(std::ceil(grip.top())); y < grip.bottom() && !covered; ++y)
        for (int x = int(std::ceil(grip.left())); x < grip.right() && !covered; ++x) {
            const QList<QGraphicsItem*> under = h.view.items(h.toView(QPointF(x, y)));
            const bool gripBelow = std::any_of(under.cbegin(), under.cend(), [right](QGraphicsItem* g) {
                return g == right || right->isAncestorOf(g);
            });
            if (!under.isEmpty() && under.first() == item->labelItem() && gripBelow)
                covered = QPointF(x, y);
        }
    QVERIFY2(covered, "the label covers nothing of the handgrip");

    const QPointF labelAt = item->labelItem()->pos();
    // The right edge follows the pointer.
    h.drag({*covered, *covered + QPointF(20, 0), *covered + QPointF(40, 0)});
    QCOMPARE(right->scenePos(), QPointF(covered->x() + 40, 115));
    QCOMPARE(item->mapToScene(item->centroid()), QPointF((100 + covered->x() + 40) / 2, 115));
    QCOMPARE(item->labelItem()->pos(), labelAt);
    QVERIFY(item->isSelected());
}

void TestMousePicking::lineBesideItPickedAtAnyZoom_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("beside");
    QTest::newRow("natural size, 3 pixels beside") << 1.0 << 3.0;
    QTest::newRow("half size, 3 screen pixels beside") << 0.5 << 6.0;
    QTest::newRow("quarter size, 3 screen pixels beside") << 0.25 << 12.0;
}

// A line is picked a few screen pixels beside it at any zoom: its bounding rectangle, which the
// scene searches first, follows the picking band when the zoom changes.
void TestMousePicking::lineBesideItPickedAtAnyZoom()
{
    QFETCH(double, scale);
    QFETCH(double, beside);
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> drawn = drawAll(h, {line(100, 100, 300, 100)});
    QVERIFY(!drawn.contains(nullptr));
    // The zoom, and what the main window's view tells the scene of it (this view is a plain one).
    h.view.setTransform(QTransform::fromScale(scale, scale));
    h.scene->ScaleChanged(scale);
    DrawingHarness::settle();
    clickAll(h, {{QPointF(200, 100 + beside)}});
    QCOMPARE(selectedIndexes(drawn), QList<int>{0});
}

QTEST_MAIN(TestMousePicking)
#include "tst_mousepicking.moc"
