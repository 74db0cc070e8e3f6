/*
 * Tests the point tool and its snapping variant, with points obtained in three ways: drawn by
 * simulated pointer events on an UnderlayScene, built from an _AUTOPOINTPARAMS record, or read
 * back from XML. Qt Test calls the private slots in the order they are declared, and a slot with a
 * _data partner runs once for each row of that table. Record tests fill a TestItem and a record on
 * the stack and pass the record's address to the constructor. Drawn items are deleted by the test
 * itself, before its scene goes out of scope.
 */
#include "tools/anchorpointitem.h"
#include "flattenparams.h"
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "tools/pointitem.h"
#include "framework/simpletextitem.h"
#include "testitem.h"
#include "tooldriver.h"
#include "underlayscene.h"
#include "vickerschargerecord.h"

#include <QDomDocument>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// The tool overrides computeMesures(void*) without hiding the other overloads.
static_assert(requires(PointItem& item, AbstractBaseItem* a) {
    // A member declared in a derived class hides the base overloads of the same name, so these
    // calls compile only while PointItem keeps them visible. They are never executed; a mismatch
    // stops the build.
    item.computeMesures(a, a, a, nullptr);
    item.computeMesures(QList<AbstractBaseItem*>{a}, nullptr);
});

namespace {

// The hover text of a handgrip, as it is drawn.
QString hoverText(const HoverEventItem* h)
{
    // The list serves as a queue, so the search goes level by level and the text nearest the
    // handgrip wins. An empty result means there is no simple text at any depth.
    QList<QGraphicsItem*> pending = h->childItems();
    while (!pending.isEmpty()) {
        QGraphicsItem* child = pending.takeFirst();
        // The cast goes by type(), so a QGraphicsTextItem does not match and only its children are
        // searched.
        if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(child))
            return text->text();
        pending << child->childItems();
    }
    return QString();
}

// Dark (20) on one side of a straight border, light (230) on the other.
QImage border(bool vertical)
{
    QImage image(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The light side starts exactly at 100 or 60: column 99 is dark and column 100 light.
            // The range check in anchorSnaps() measures from these two numbers.
            const bool dark = vertical ? x < 100 : y < 60;
            image.setPixel(x, y, dark ? qRgb(20, 20, 20) : qRgb(230, 230, 230));
        }
    return image;
}

} // namespace

class TestPointItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickedPoint();
    void pointFromRecord();
    void otherRecordIsNotRead_data();
    void otherRecordIsNotRead();
    void measureMenuChangesHoverTextOnly();
    void readPointIsNotFilled();
    void anchorSnaps_data();
    void anchorSnaps();
    void anchorWithoutUnderlay();
};

void TestPointItem::clickedPoint()
{
    UnderlayScene scene;
    auto* point = qobject_cast<PointItem*>(tooldriver::draw(scene, "PointItem", {{120.5, 80}}));
    QVERIFY(point);
    // The 18 by 18 marker is centred on the click: 120.5 - 9 = 111.5 and 80 - 9 = 71.
    QCOMPARE(point->markerRect(), QRectF(111.5, 71, 18, 18));
    QCOMPARE(point->centroid(), QPointF(120.5, 80));
    QCOMPARE(point->handgripCentroid()->pos(), QPointF(120.5, 80));
    QCOMPARE(point->labelItem()->toPlainText(), QString());
    QCOMPARE(point->mesuresFlag(), 0);
    QVERIFY(point->handgripItems().isEmpty());

    QDomDocument doc;
    QDomElement e = doc.createElement("PointItem");
    point->toXml(e);
    QCOMPARE(e.attribute("pos"), QString("120.5x80"));

    // Moves before the release follow the pointer; later presses change nothing.
    AbstractBaseItem* other = tooldriver::create(scene, "PointItem");
    tooldriver::press(other, {10, 10});
    tooldriver::move(other, {30, 40});
    tooldriver::press(other, {90, 90});
    QCOMPARE(other->centroid(), QPointF(30, 40));
    delete other;
    delete point;
}

void TestPointItem::pointFromRecord()
{
    TestItem source;
    source.setValue(1, 12.5);
    source.setPixelValue(1, 25);
    source.setValue(5, 300);
    source.setMesureIndex(1);
    // The figures agree with each other: 25 pixels times 0.5 is the 12.5 set for measure 1.
    source.setCalibrationFactor(0.5);
    source.setUnitName("um");
    _AUTOPOINTPARAMS record;
    // The size field also tells the kind of record; otherRecordIsNotRead() changes nothing but
    // this value to have the record refused.
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.sourceItem = &source;
    record.point = QPointF(40, 30);

    PointItem point(nullptr, 3, &record);
    QCOMPARE(point.markerBrush().color(), QColor(255, 0, 0, 255));
    QCOMPARE(point.markerBrush().style(), Qt::SolidPattern);
    QVERIFY(point.generated());
    QCOMPARE(point.getGUIDname(), QString("PointItem3"));
    QCOMPARE(point.mesureIndex(), 1);
    QCOMPARE(point.accessmesure(1), 12.5);
    QCOMPARE(point.accessmesureP(1), 25.0);
    QCOMPARE(point.accessmesure(5), 300.0);
    QCOMPARE(point.calibrationFactor(), 0.5);
    QCOMPARE(point.centroid(), QPointF(40, 30));
    QVERIFY(point.endEdition());
    // Index 1 is shown as dist1, with two decimals and then the unit after a star.
    QCOMPARE(hoverText(point.handgripCentroid()), QString(" dist1:12.50*um"));

    // An anchor made from a record is not filled.
    AnchorPointItem anchor(nullptr, 4, &record);
    QCOMPARE(anchor.markerBrush().style(), Qt::NoBrush);
    QCOMPARE(anchor.accessmesure(5), 300.0);
}

void TestPointItem::otherRecordIsNotRead_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("outline record") << int(FlattenParams::FilledSize);
    QTest::newRow("load record") << int(VickersChargeRecord::RecordSize);
}

// A record whose first field says it is another kind is left alone: the point is placed as if it
// had no record.
void TestPointItem::otherRecordIsNotRead()
{
    QFETCH(int, size);
    TestItem source;
    source.setValue(1, 12.5);
    _AUTOPOINTPARAMS record;
    record.size = size;
    // Source and point are filled in as for a valid record, so anything read from it by mistake
    // would show up in the checks below.
    record.sourceItem = &source;
    record.point = QPointF(40, 30);

    PointItem point(nullptr, 3, &record);
    QVERIFY(!point.generated());
    QCOMPARE(point.accessmesure(1), 0.0);
    // The default place is taken from a second item built without a record, so the test does not
    // fix its coordinates.
    QCOMPARE(point.centroid(), PointItem(nullptr, 4, nullptr).centroid());
}

void TestPointItem::measureMenuChangesHoverTextOnly()
{
    UnderlayScene scene;
    TestItem source;
    source.setValue(5, 42);
    // The size is left at its default, which must therefore mark a readable record: the 42 has to
    // reach the point for the hover text below.
    _AUTOPOINTPARAMS record;
    record.sourceItem = &source;
    PointItem point(nullptr, 1, &record);
    point.endEdition();

    QMenu menu;
    point.fillMeasureMenu(&menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text() + (a->isChecked() ? "*" : "");
    // A star would mark a checked action. None is expected, so the menu opens without showing a
    // current measure.
    QCOMPARE(texts, QStringList({"Distance1", "Distance2", "Angle1", "Angle2", "Area", "Perimeter"}));

    QSignalSpy ended(&point, &AbstractBaseItem::mesureChangedEND);
    // Choices count from 1 in menu order, so 5 is Area, the measure given the value 42.
    point.applyMenuChoice(5);
    QCOMPARE(point.mesureIndex(), 5);
    // No unit name was set on this source, and the text ends after the number.
    QCOMPARE(hoverText(point.handgripCentroid()), QString(" aera:42.00"));
    QCOMPARE(point.labelItem()->toPlainText(), QString());
    // Choosing what to show is not a change of the measures, so the signal must stay silent, and
    // the check after it wants no shared default stored either.
    QCOMPARE(ended.count(), 0);
    QVERIFY(!getCommonParams("point_mesureIndex").isValid());
}

void TestPointItem::readPointIsNotFilled()
{
    _AUTOPOINTPARAMS record;
    record.point = QPointF(7, 9);
    PointItem red(nullptr, 1, &record);
    QCOMPARE(red.markerBrush().style(), Qt::SolidPattern);

    QDomDocument doc;
    QDomElement e = doc.createElement("PointItem");
    red.toXml(e);
    PointItem read;
    QVERIFY(read.fromXml(e));
    // The fill does not survive the round trip through XML, while the position and the generated
    // state do.
    QCOMPARE(read.markerBrush().style(), Qt::NoBrush);
    QCOMPARE(read.point(), QPointF(7, 9));
    QCOMPARE(read.markerRect(), QRectF(-2, 0, 18, 18));
    QVERIFY(read.generated());

    // Pressing the centroid handgrip of a finished point selects it.
    read.setFlag(QGraphicsItem::ItemIsSelectable, true);
    read.endEdition();
    // Emitting the signal by hand stands in for a real press. QGraphicsItem ignores selection
    // unless ItemIsSelectable is set, hence the flag above.
    emit read.handgripCentroid()->initPos(QPointF());
    QVERIFY(read.isSelected());
}

void TestPointItem::anchorSnaps_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("verticalBorder");
    QTest::addColumn<QPointF>("released");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("snaps");

    const QPointF origin(0, 0);
    // Rows using this offset repeat earlier ones on a moved underlay: (232, 109) less (137, 59) is
    // (95, 50), the point of the first row. Reading the image at scene coordinates would miss the
    // border.
    const QPointF placed(137, 59);
    QTest::newRow("5 px left of a vertical border") << origin << true << QPointF(95, 50) << false << true;
    QTest::newRow("5 px right of a vertical border") << origin << true << QPointF(105, 50) << false << true;
    QTest::newRow("20 px left of a vertical border") << origin << true << QPointF(80, 50) << false << false;
    QTest::newRow("20 px right of a vertical border") << origin << true << QPointF(120, 50) << false << false;
    QTest::newRow("5 px above a horizontal border") << origin << false << QPointF(100, 55) << false << true;
    QTest::newRow("ctrl, 5 px above a horizontal border") << origin << false << QPointF(100, 55) << true << true;
    QTest::newRow("ctrl, 20 px above a horizontal border") << origin << false << QPointF(100, 40) << true << false;
    // The underlay at (137, 59): its vertical border shows at x 237, its horizontal one at y 119.
    QTest::newRow("placed, 5 px left of a vertical border") << placed << true << QPointF(232, 109) << false << true;
    QTest::newRow("placed, ctrl, 5 px above a horizontal border") << placed << false << QPointF(237, 114) << true << true;
    QTest::newRow("placed, 20 px right of a vertical border") << placed << true << QPointF(257, 109) << false << false;
}

void TestPointItem::anchorSnaps()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, verticalBorder);
    QFETCH(QPointF, released);
    QFETCH(bool, control);
    QFETCH(bool, snaps);

    UnderlayScene scene;
    scene.underlay = border(verticalBorder);
    scene.offset = offset;
    const Qt::KeyboardModifiers mods = control ? Qt::ControlModifier : Qt::NoModifier;
    // The pointer starts 30 up and left of the release point; only the last position counts for
    // the result.
    auto* anchor = qobject_cast<AnchorPointItem*>(
        tooldriver::draw(scene, "AnchorPointItem", {released - QPointF(30, 30), released}, mods));
    QVERIFY(anchor);
    const QPointF p = anchor->point();
    if (!snaps) {
        QCOMPARE(p, released);
        delete anchor;
        return;
    }
    QVERIFY(p != released);
    // Onto the border, within the reach of the edge filter.
    const double off = verticalBorder ? p.x() - offset.x() - 100 : p.y() - offset.y() - 60;
    // With the offset removed, one range serves both placings: a point at x 235 over an underlay
    // at 137 gives 235 - 137 - 100 = -2 and passes. A release left 5 px away would give -5 or 5
    // and fail.
    QVERIFY2(off >= -3 && off <= 2, qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    if (control) {
        // Found along the diagonal from the upper left.
        QCOMPARE(p.x() - released.x(), p.y() - released.y());
    } else if (verticalBorder) {
        // Without control the point moves straight across the border, so the coordinate along it
        // stays as released.
        QCOMPARE(p.y(), released.y());
    } else {
        QCOMPARE(p.x(), released.x());
    }
    // The marker follows the point.
    QCOMPARE(anchor->markerRect().center(), p);
    delete anchor;
}

void TestPointItem::anchorWithoutUnderlay()
{
    UnderlayScene scene;
    AbstractBaseItem* anchor = tooldriver::draw(scene, "AnchorPointItem", {{95, 50}});
    QVERIFY(anchor);
    // With no underlay set there is nothing to snap to, and the point stays where it was clicked.
    QCOMPARE(anchor->centroid(), QPointF(95, 50));
    delete anchor;

    // This anchor is never added to a scene, so press and release must also work while scene() is
    // null.
    AnchorPointItem loose;
    tooldriver::press(&loose, {95, 50});
    QCOMPARE(tooldriver::release(&loose, {95, 50}), 1);
    QCOMPARE(loose.point(), QPointF(95, 50));
}

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it or
// the program does not link.
QTEST_MAIN(TestPointItem)
#include "tst_pointitem.moc"
