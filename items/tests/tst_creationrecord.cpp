/*
 * Checks the creation record that describes a new item and the XML snapshot from which a deleted
 * item is rebuilt. fillAutoPointParams() overwrites a record with the centre, radii and rectangle
 * of an existing item, dropping what the record held before. snapshot() pairs an item's type name
 * with an element inside its own document, and fromXml() on a new item takes it from there.
 * Snapshots share their element when copied, so they can be kept in a list and taken out again
 * without losing the data.
 */
#include "autopointparams.h"
#include "framework/domundoobject.h"
#include "framework/fillautopointparams.h"
#include "framework/simpletextitem.h"
#include "testitem.h"
#include "testscene.h"

#include <QTest>

#include <memory>

namespace {

// An item with a chosen item rectangle and radii.
class RectItem : public TestItem
{
public:
    // Returned as it is by itemRectF(), so a data row can hand over empty or negative rectangles.
    QRectF rect;
    void setRadii(double r1, double r2)
    {
        m_radius1 = r1;
        m_radius2 = r2;
    }
    QRectF itemRectF(void*) override { return rect; }
};

// Stores the item as an element of a document that travels with it in the returned object. The
// element is attached to that document so that xmlOf() can print it. The name is the item's type,
// which tells an undelete what kind of item to build.
DomUndoObject snapshot(const AbstractBaseItem& item)
{
    DomUndoObject s;
    s.element = s.document.createElement(QStringLiteral("dummy"));
    s.document.appendChild(s.element);
    item.toXml(s.element);
    s.name = item.getType();
    return s;
}

QString xmlOf(const AbstractBaseItem& item)
{
    // Turns the state of an item into text, so two items can be compared as a whole by comparing
    // strings.
    return snapshot(item).document.toString(4);
}

} // namespace

class TestCreationRecord : public QObject
{
    Q_OBJECT

private slots:
    void recordDefaults();
    void fillFromItem_data();
    void fillFromItem();
    void fillFromNothing();
    void snapshotDefaults();
    void copiesShareTheElement();
    void deleteUndeleteRoundTrip();
};

void TestCreationRecord::recordDefaults()
{
    const _AUTOPOINTPARAMS r;
    // 0 tells an untouched record from a filled one, which has 128.
    QCOMPARE(r.size, 0);
    QVERIFY(!r.sourceItem);
    QVERIFY(r.firstPoints.isEmpty() && r.points.isEmpty() && r.rects.isEmpty() && r.values.isEmpty());
    QCOMPARE(r.point, QPointF());
    QCOMPARE(r.rect, QRectF());
    QCOMPARE(r.radius1, 0.0);
    QCOMPARE(r.radius2, 0.0);
    QVERIFY(r.text.isEmpty());
}

void TestCreationRecord::fillFromItem_data()
{
    QTest::addColumn<QRectF>("itemRect");
    QTest::addColumn<bool>("takesItemRect");

    // The item's own rectangle is taken when it has both width and height. In the other three rows
    // the record falls back to the bounding rectangle.
    QTest::newRow("item rectangle") << QRectF(10, 10, 50, 20) << true;
    QTest::newRow("empty item rectangle") << QRectF() << false;
    QTest::newRow("zero height") << QRectF(0, 0, 10, 0) << false;
    QTest::newRow("negative width") << QRectF(0, 0, -5, 10) << false;
}

void TestCreationRecord::fillFromItem()
{
    QFETCH(QRectF, itemRect);
    QFETCH(bool, takesItemRect);

    RectItem item;
    item.rect = itemRect;
    item.setRadii(7.5, 2.5);
    item.labelItem()->setPlainText(QStringLiteral("dist1:1.00*mm")); // gives the item a bounding rectangle
    QVERIFY(item.boundingRect().width() > 0);

    _AUTOPOINTPARAMS r;
    // Leftovers from an earlier use of the record. Filling it again must clear the lists and the
    // text instead of adding to them.
    r.firstPoints << QPointF(1, 1);
    r.points << QPointF(2, 2);
    r.rects << QRectF(0, 0, 1, 1);
    r.values.insert(QStringLiteral("AREA0"), 4);
    r.text = QStringLiteral("left over");

    fillAutoPointParams(r, &item);
    QCOMPARE(r.size, 128);
    QCOMPARE(r.sourceItem, &item);
    QVERIFY(r.firstPoints.isEmpty() && r.points.isEmpty() && r.rects.isEmpty() && r.values.isEmpty());
    QCOMPARE(r.point, item.centroid());
    QCOMPARE(r.radius1, 7.5);
    QCOMPARE(r.radius2, 2.5);
    QCOMPARE(r.rect, takesItemRect ? itemRect : item.boundingRect());
    QVERIFY(r.text.isEmpty());
}

void TestCreationRecord::fillFromNothing()
{
    _AUTOPOINTPARAMS r;
    r.point = QPointF(3, 3);
    // Without a source item the record is still reset and marked as filled: the size is 128 and
    // the old point (3, 3) is back at (0, 0).
    fillAutoPointParams(r, nullptr);
    QCOMPARE(r.size, 128);
    QVERIFY(!r.sourceItem);
    QCOMPARE(r.point, QPointF());
}

void TestCreationRecord::snapshotDefaults()
{
    const DomUndoObject s;
    QVERIFY(s.document.documentElement().isNull());
    QVERIFY(s.element.isNull());
    QVERIFY(s.name.isNull());
}

void TestCreationRecord::copiesShareTheElement()
{
    TestItem item;
    DomUndoObject a = snapshot(item);
    const DomUndoObject copied(a);
    DomUndoObject assigned;
    assigned = a;
    QCOMPARE(copied.name, QStringLiteral("TestItem"));

    // QDomElement is a handle to a shared node, so copying a snapshot does not copy its content.
    // Whoever needs an independent state has to write the item out again.
    a.element.setAttribute(QStringLiteral("note"), QStringLiteral("changed through a"));
    QCOMPARE(copied.element.attribute(QStringLiteral("note")), QStringLiteral("changed through a"));
    QCOMPARE(assigned.element.attribute(QStringLiteral("note")), QStringLiteral("changed through a"));
    QVERIFY(copied.element.ownerDocument() == a.document);

    // A copy outlives the original and keeps the element alive.
    auto held = std::make_unique<DomUndoObject>(a);
    // Drops this object's document and element. The copy in held still refers to both, so the
    // attribute can still be read through it.
    a = DomUndoObject();
    QCOMPARE(held->element.attribute(QStringLiteral("note")), QStringLiteral("changed through a"));
}

void TestCreationRecord::deleteUndeleteRoundTrip()
{
    // Delete keeps a snapshot; undelete rebuilds the item from it; the XML stays the same
    // through repeated delete and undelete.
    TestScene scene;
    auto* item = new TestItem(nullptr, 3);
    scene.addPrimitive(item);
    item->setGUIDname(QStringLiteral("Line 3"));
    item->setPen(QPen(QBrush(Qt::darkCyan), 2, Qt::DashDotLine, Qt::RoundCap, Qt::RoundJoin));
    item->setMesureIndex(1);
    item->setValue(1, 12.3456789012345);
    item->setPixelValue(1, 123.456789012345);
    item->labelItem()->setPos(4, 5);
    item->note = QStringLiteral("kept");
    // Taken after all the properties are set, as the reference for both rounds.
    const QString original = xmlOf(*item);

    QList<DomUndoObject> undeleteList;
    // The second round takes its snapshot from the rebuilt item, so a property that is read but
    // not written again would show there.
    for (int round = 0; round < 2; ++round) {
        undeleteList.clear();
        // The snapshot has to come before the delete, as it reads the living item.
        undeleteList << snapshot(*item);
        delete item;
        // The item's destructor takes it out of the scene, so nothing may be left here.
        QVERIFY(scene.items().isEmpty());

        const DomUndoObject s = undeleteList.takeFirst();
        QCOMPARE(s.name, QStringLiteral("TestItem"));
        // A number other than the 3 used at first, so the XML comparison fails if anything derived
        // from it is not restored by fromXml().
        item = new TestItem(nullptr, 10 + round);
        QVERIFY(item->fromXml(s.element));
        scene.addPrimitive(item);
        QCOMPARE(xmlOf(*item), original);
    }
    QCOMPARE(item->getGUIDname(), QStringLiteral("Line 3"));
    // The label text rounds to two decimals, 12.3456789012345 to 12.35, while the comparison above
    // uses the values as the XML holds them.
    QCOMPARE(item->formatTextMesure(1), QStringLiteral("dist1:12.35*mm"));
}

QTEST_MAIN(TestCreationRecord)
#include "tst_creationrecord.moc"
