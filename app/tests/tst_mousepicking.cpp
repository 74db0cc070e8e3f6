// Picking finished items with the mouse in Select mode, with real presses on the view: a point
// (all handgrip), a one-pixel line beside its segment, any item by one of its handgrips, Control
// adding to the selection; and the measures built from what the mouse picked alone.

#include "drawingharness.h"

#include "questionlog.h"

#include <QTest>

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
// after the release, as the scene and the application's modifier state see it.
struct Click
{
    QPointF at;
    bool control = false;
};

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

void clickAll(DrawingHarness& h, const QList<Click>& clicks)
{
    for (const Click& c : clicks) {
        const Qt::KeyboardModifiers m = c.control ? Qt::ControlModifier : Qt::NoModifier;
        if (c.control)
            QTest::keyPress(&h.view, Qt::Key_Control, Qt::ControlModifier);
        h.move(c.at, m);
        h.press(c.at, m);
        h.release(c.at, m);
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
    clickAll(h, clicks);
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
    clickAll(h, clicks);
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
