/*
 * Checks that an item's point list and its handgrips stay in step while points are inserted,
 * deleted or added on a segment, and pins down picking a point and measuring the distance to a
 * line. Rows from the _data functions feed the test of the same name, which builds a fresh item
 * for each row. Tests that change the list start from fill() or an empty item, and verifyInStep()
 * then compares handgrips and points pairwise, in refused cases too.
 */
#include "framework/hovereventitem.h"
#include "testitem.h"

#include <QTest>

#include <cmath>

using Points = QList<QPointF>;

namespace {

// Builds the item's points and handgrips through insertPoint, as editable items do.
void fill(TestItem& item, const Points& points)
{
    // The index is read from the current size on each pass, so three points go in at 0, 1 and 2
    // and keep their order.
    for (const QPointF& p : points)
        item.insertPoint(int(item.points().size()), p, item.points());
}

// Handgrip k has id k and stands on point k.
void verifyInStep(TestItem& item)
{
    // A failing QCOMPARE returns from this helper only: the failure is recorded, but the calling
    // test goes on with its next statement.
    const QList<HoverEventItem*> handgrips = item.handgripItems();
    // Compared before the loop, so that at(k) is in range for both lists.
    QCOMPARE(handgrips.size(), item.points().size());
    for (int k = 0; k < handgrips.size(); ++k) {
        QCOMPARE(handgrips.at(k)->getId(), k);
        QCOMPARE(handgrips.at(k)->getType(), int(HoverEventItem::Point));
        QCOMPARE(handgrips.at(k)->pos(), item.points().at(k));
    }
}

} // namespace

class TestItemPoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void insert_data();
    void insert();
    void insertedHandgripIsWired();
    void remove_data();
    void remove();
    void pointSelected_data();
    void pointSelected();
    void createPoint_data();
    void createPoint();
    void distanceToLine_data();
    void distanceToLine();
};

void TestItemPoints::initTestCase()
{
    HoverEventItemSetup({8}, {Qt::black, Qt::red, Qt::blue});
}

void TestItemPoints::insert_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("inserted");

    QTest::newRow("first of three") << 0 << true;
    QTest::newRow("middle") << 2 << true;
    QTest::newRow("append") << 3 << true;
    // The list holds three points, so 3 is the last index accepted, an append, and 4 is the first
    // one refused.
    QTest::newRow("past the end") << 4 << false;
    QTest::newRow("negative") << -1 << false;
}

void TestItemPoints::insert()
{
    QFETCH(int, index);
    QFETCH(bool, inserted);

    TestItem item;
    fill(item, {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)});
    // The others hidden and locked; the new handgrip is shown and free regardless.
    item.updateHandgrips();
    item.lockunlockHandgrips(true);

    // Differs from the three points already there, so finding it at index shows where it landed.
    const QPointF p(-5, 7);
    item.insertPoint(index, p, item.points());
    verifyInStep(item);
    if (!inserted) {
        QCOMPARE(item.points().size(), 3);
        return;
    }
    QCOMPARE(item.points().size(), 4);
    QCOMPARE(item.points().at(index), p);
    HoverEventItem* h = item.handgripItems().at(index);
    QVERIFY(h->isVisible());
    QVERIFY(!h->lockstate());
    // The graphics parent and the QObject parent are separate links in Qt, so each is compared.
    QCOMPARE(h->parentItem(), &item);
    QCOMPARE(h->parent(), &item);
}

void TestItemPoints::insertedHandgripIsWired()
{
    TestItem item;
    item.insertPoint(0, QPointF(1, 1), item.points());
    HoverEventItem* h = item.handgripItems().at(0);
    // The signals are emitted by hand, without mouse events. Each carries its own coordinates, so
    // a handler wired to the wrong signal would show in item.calls.
    emit h->initPos(QPointF(1, 2));
    emit h->moved(QPointF(3, 4));
    emit h->releasePos(QPointF(5, 6));
    QCOMPARE(item.calls, QStringList({"press 1,2", "update 3,4", "release 5,6"}));
}

void TestItemPoints::remove_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<int>("index");
    QTest::addColumn<Points>("left");

    const Points four{QPointF(0, 0), QPointF(1, 0), QPointF(2, 0), QPointF(3, 0)};
    QTest::newRow("second of four") << four << 1 << Points{QPointF(0, 0), QPointF(2, 0), QPointF(3, 0)};
    QTest::newRow("first") << four << 0 << Points{QPointF(1, 0), QPointF(2, 0), QPointF(3, 0)};
    QTest::newRow("last") << four << 3 << Points{QPointF(0, 0), QPointF(1, 0), QPointF(2, 0)};
    // Index 0 is already out of range in an empty list; like index 4 of four points in the next
    // row, it must leave the list as it was.
    QTest::newRow("empty list") << Points{} << 0 << Points{};
    QTest::newRow("past the end") << four << 4 << four;
}

void TestItemPoints::remove()
{
    QFETCH(Points, points);
    QFETCH(int, index);
    QFETCH(Points, left);

    TestItem item;
    fill(item, points);
    item.deletePoint(index, item.points());
    QCOMPARE(item.points(), left);
    verifyInStep(item);
    // Only the handgrips of the list remain as children beside the label.
    QCOMPARE(item.childItems().size(), left.size() + 1);
}

void TestItemPoints::pointSelected_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<int>("index"); // -7: nothing found, index left alone

    const Points two{QPointF(0, 0), QPointF(3, 0)};
    // (3,4) is exactly 5 from the origin and is not picked, so the distance must be below the
    // tolerance. (3,3.99) is about 4.992 away and is.
    QTest::newRow("exactly at the tolerance") << Points{QPointF(0, 0)} << QPointF(3, 4) << 5.0 << -7;
    QTest::newRow("just inside") << Points{QPointF(0, 0)} << QPointF(3, 3.99) << 5.0 << 0;
    // The distances are 2 and 1: the first point within the tolerance wins, not the nearest.
    QTest::newRow("two inside, earlier wins") << two << QPointF(2, 0) << 5.0 << 0;
    QTest::newRow("only the second inside") << two << QPointF(6, 0) << 5.0 << 1;
    QTest::newRow("none") << two << QPointF(50, 50) << 5.0 << -7;
    QTest::newRow("empty list") << Points{} << QPointF(0, 0) << 5.0 << -7;
}

void TestItemPoints::pointSelected()
{
    QFETCH(Points, points);
    QFETCH(QPointF, p);
    QFETCH(double, tolerance);
    QFETCH(int, index);

    TestItem item;
    // Starts at a value that is neither an index nor the usual -1, so any write to it in a row
    // without a match would be noticed.
    int found = -7;
    QCOMPARE(item.isPointSelected(p, points, found, tolerance), index != -7);
    QCOMPARE(found, index);
}

void TestItemPoints::createPoint_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<int>("index"); // where p lands, -1 when no point is made

    // Segment (0,0)-(30,40): length 50, so the offsets below are exact distances from its line.
    const Points slanted{QPointF(0, 0), QPointF(30, 40)};
    // From the midpoint (15,20), 9.9 along the unit normal (0.8,-0.6) gives (22.92,14.06). At
    // 10.0, in the next row, no point is made, so the limit itself is excluded.
    QTest::newRow("9.9 from a slanted segment") << slanted << false << QPointF(22.92, 14.06) << 1;
    QTest::newRow("10.0 from a slanted segment") << slanted << false << QPointF(23, 14) << -1;
    // Distance 0 from the line but 5 past the end (30,40): being near the infinite line is not
    // enough.
    QTest::newRow("on the line beyond the segment") << slanted << false << QPointF(33, 44) << -1;
    QTest::newRow("on a horizontal segment")
        << Points{QPointF(0, 0), QPointF(100, 0)} << false << QPointF(50, 0) << -1;
    QTest::newRow("on a vertical segment")
        << Points{QPointF(0, 0), QPointF(0, 100)} << false << QPointF(0, 50) << -1;
    // (45,20) is the middle of the second segment and 24 from the line of the first, so the new
    // point goes between points 1 and 2.
    QTest::newRow("second segment")
        << Points{QPointF(0, 0), QPointF(30, 40), QPointF(60, 0)} << false << QPointF(45, 20) << 2;
    const Points triangle{QPointF(0, 0), QPointF(60, 10), QPointF(30, 40)};
    // (15,20) is the middle of the segment from the last point back to the first. The new point
    // takes index 0 and the others move up by one.
    QTest::newRow("closing segment becomes the first") << triangle << true << QPointF(15, 20) << 0;
    QTest::newRow("no closing segment when open") << triangle << false << QPointF(15, 20) << -1;
    QTest::newRow("single point") << Points{QPointF(0, 0)} << true << QPointF(0, 0) << -1;
}

void TestItemPoints::createPoint()
{
    QFETCH(Points, points);
    QFETCH(bool, closed);
    QFETCH(QPointF, p);
    QFETCH(int, index);

    TestItem item;
    fill(item, points);
    QCOMPARE(item.createPointIfNeeded(p, item.points(), closed), index >= 0);
    QCOMPARE(item.points().size(), points.size() + (index >= 0 ? 1 : 0));
    if (index >= 0)
        QCOMPARE(item.points().at(index), p);
    verifyInStep(item);
}

void TestItemPoints::distanceToLine_data()
{
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("distance");

    QTest::newRow("perpendicular") << QPointF(23, 14) << QPointF(0, 0) << QPointF(30, 40) << 10.0;
    QTest::newRow("on the line") << QPointF(15, 20) << QPointF(0, 0) << QPointF(30, 40) << 0.0;
    // The foot of the perpendicular is (20,0), beyond the end (10,0), yet the distance is 5: the
    // line is taken as infinite.
    QTest::newRow("line, not segment") << QPointF(20, -5) << QPointF(0, 0) << QPointF(10, 0) << 5.0;
    QTest::newRow("coincident ends") << QPointF(1, 1) << QPointF(2, 2) << QPointF(2, 2) << qQNaN();
}

void TestItemPoints::distanceToLine()
{
    QFETCH(QPointF, p);
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(double, distance);

    TestItem item;
    const double d = item.distancePointToLine(p, a, b);
    // NaN compares unequal even to itself, so the row with coincident ends needs its own check.
    if (std::isnan(distance))
        QVERIFY(std::isnan(d));
    else
        QVERIFY2(std::abs(d - distance) < 1e-5, qPrintable(QString::number(d)));
}

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestItemPoints)
#include "tst_itempoints.moc"
