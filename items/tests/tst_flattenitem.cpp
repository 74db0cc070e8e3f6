/*
 * Checks that FlattenItem gathers the outlines of other items into one item, draws them in the
 * right place, and keeps them through scaling, rotation, reset, cloning and XML. Sources come from
 * the item factory, all made from one parameter record, and are handed to a composite whose lists
 * and drawing are then examined. Drawings are compared as ink masks through a distance transform,
 * so a shift of up to a pixel is accepted. Mouse drags are imitated by emitting the signals of a
 * handgrip, in the order initPos, moved, releasePos for a rotation. The tests share helpers but no
 * state.
 */
#include "annotations/flattenitem.h"
#include "flattenparams.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "paintrecorder.h"
#include "framework/simpletextitem.h"
#include "testscene.h"

#include <QDomDocument>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <memory>
#include <vector>

namespace {

using Items = std::vector<std::unique_ptr<AbstractBaseItem>>;

// One record serves every source kind: each reads the fields it needs.
_AUTOPOINTPARAMS sourceRecord()
{
    _AUTOPOINTPARAMS r;
    r.size = _AUTOPOINTPARAMS::FilledSize;
    r.point = QPointF(60, 50);
    r.radius1 = 20;
    r.radius2 = 12;
    // Spans x 20 to 100 and y 30 to 70. The test of the extremes and the hand-painted picture in
    // the rotation test repeat these numbers, so they have to change together.
    r.rect = QRectF(20, 30, 80, 40);
    // On the circle of radius 20 about the point, so an arc can be made from them.
    r.points = {QPointF(80, 50), QPointF(60, 30), QPointF(40, 50), QPointF(60, 70)};
    return r;
}

// The result may be null, which callers check, and it belongs to the caller. Everything that is
// not outline is hidden, so that render shows the ink of the shape alone.
AbstractBaseItem* makeSource(const QString& type)
{
    _AUTOPOINTPARAMS r = sourceRecord();
    AbstractBaseItem* item = XBaseItemToolCreate(type, nullptr, 1, &r);
    if (item) {
        item->setPen(QPen(Qt::black, 1));
        if (item->labelItem())
            item->labelItem()->hide();
        if (item->handgripCentroid())
            item->handgripCentroid()->hide();
        // Vertex markers are no part of the outline.
        for (HoverEventItem* h : item->handgripItems())
            h->hide();
    }
    return item;
}

// The sources are only lent to the composite; the tests go on owning them through their own
// pointers.
std::unique_ptr<FlattenItem> composite(const QList<AbstractBaseItem*>& sources, QRectF rect = QRectF(0, 0, 200, 150))
{
    FlattenParams record;
    record.rect = rect;
    record.items = sources;
    auto item = std::make_unique<FlattenItem>(nullptr, 7, &record);
    item->setPen(QPen(Qt::black, 1));
    return item;
}

// Serialises an item to text so that two items can be compared byte by byte, attributes and
// formatting included.
QString xmlOf(const AbstractBaseItem& item)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(item.getType());
    doc.appendChild(e);
    item.toXml(e);
    return doc.toString(1);
}

// The document is passed in by the caller so that it outlives the element returned from it.
QDomElement elementFrom(QDomDocument& doc, const QString& attributes)
{
    doc.setContent(QStringLiteral("<FlattenItem %1/>").arg(attributes));
    return doc.documentElement();
}

// Finds a handgrip by its number, or returns null. On the frame, 0 is the top left corner, 2 the
// top right and 7 the bottom right, which turn the item, while 4 in the middle of the right side
// and 6 in the middle of the bottom scale it.
HoverEventItem* handgrip(const AbstractBaseItem& item, int id)
{
    for (HoverEventItem* h : item.handgripItems())
        if (h->getId() == id)
            return h;
    return nullptr;
}

// The item alone on a white picture of the scene area (0, 0, 200, 150), without smoothing.
QImage render(QGraphicsItem* item)
{
    QGraphicsScene scene(QRectF(0, 0, 200, 150));
    scene.addItem(item);
    QImage image(200, 150, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Scene area and image are both 200 by 150, so one scene unit is one pixel and distances
    // between masks read as scene units.
    scene.render(&painter, QRectF(image.rect()), scene.sceneRect());
    painter.end();
    // Adding the item gave its ownership to the scene. Without taking it back, the scene would
    // delete it on return and the caller's pointer would delete it a second time.
    scene.removeItem(item);
    return image;
}

cv::Mat inkMask(const QImage& image)
{
    // Wraps the image's own memory without copying it, so the row length must be the image's
    // bytesPerLine, which can exceed the width through padding. The const_cast does no harm, as
    // the matrix is only read and the mask gets memory of its own.
    cv::Mat grey(image.height(), image.width(), CV_8U, const_cast<uchar*>(image.constBits()),
                 size_t(image.bytesPerLine()));
    cv::Mat ink;
    // Inverted, so that pixels up to 128 become 255 and the white ground becomes 0. The mask can
    // then be counted and used directly as an OpenCV mask.
    cv::threshold(grey, ink, 128, 255, cv::THRESH_BINARY_INV);
    return ink;
}

// The largest distance from an ink pixel of `from` to the nearest ink pixel of `to`.
double farthest(const cv::Mat& from, const cv::Mat& to)
{
    cv::Mat background;
    // The distance transform measures to the nearest zero pixel, so the ink of `to` has to be
    // turned into the zeros first.
    cv::bitwise_not(to, background);
    cv::Mat distance;
    cv::distanceTransform(background, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
    double worst = 0;
    // The mask restricts the maximum to the ink of `from`, which makes the measure one-sided. If a
    // drawing lacks a whole edge, its remaining ink still lies on the expected outline, and only
    // the call with swapped arguments shows the gap. Callers therefore measure both ways.
    cv::minMaxLoc(distance, nullptr, &worst, nullptr, nullptr, from);
    return worst;
}

} // namespace

class TestFlattenItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourcesFillTheirLists_data();
    void sourcesFillTheirLists();
    void extremesCoverShapesButNotPoints();
    void outlinesLieOnTheSources_data();
    void outlinesLieOnTheSources();
    void smoothedPath_data();
    void smoothedPath();
    void shortLineEntryIsNotDrawn();
    void scaleDrags_data();
    void scaleDrags();
    void scaleIsWrittenInFullAndReadAsOne();
    void rotationByCornerTurnsTheOutline();
    void resetKeepsLocks_data();
    void resetKeepsLocks();
    void adjustSetsTheScaleFromTheUnderlay();
    void xmlRoundTripIsByteIdentical();
    void hugeListCountsBuildNothing_data();
    void hugeListCountsBuildNothing();
    void recordOfAnotherSizeBuildsNothing_data();
    void recordOfAnotherSizeBuildsNothing();
    void readLockedHasLockedHandgrips();
    void menuEntries();
};

void TestFlattenItem::sourcesFillTheirLists_data()
{
    QTest::addColumn<QString>("type");
    // Names the one list that should receive an entry. It is empty for sources the composite
    // leaves out.
    QTest::addColumn<QString>("list");
    for (const char* t : {"RectangleItem"})
        QTest::newRow(t) << t << "rects";
    for (const char* t : {"CircleItem", "CirclePItem", "EllipseItem", "PointItem", "AnchorPointItem"})
        QTest::newRow(t) << t << "circles";
    QTest::newRow("ArcItem") << "ArcItem" << "arcs";
    for (const char* t : {"PolygonItem", "PolylineItem", "PolygonShapeItem"})
        QTest::newRow(t) << t << "polys";
    QTest::newRow("CurveItem") << "CurveItem" << "curves";
    QTest::newRow("LineItem") << "LineItem" << "lines";
    QTest::newRow("a cross is skipped") << "CrossItem" << "";
    QTest::newRow("an annotation is skipped") << "StampItem" << "";
}

void TestFlattenItem::sourcesFillTheirLists()
{
    QFETCH(QString, type);
    QFETCH(QString, list);
    std::unique_ptr<AbstractBaseItem> source(makeSource(type));
    QVERIFY(source);
    // A position other than the origin shows that the record keeps the rectangle in the source's
    // own coordinates and the position separately.
    source->setPos(11, 13);
    const QRectF rect(0, 0, 300, 200);
    auto item = composite({source.get()}, rect);

    const QHash<QString, int> sizes{{"rects", int(item->rects().size())},     {"circles", int(item->circles().size())},
                                    {"arcs", int(item->arcs().size())},       {"polys", int(item->polys().size())},
                                    {"curves", int(item->curves().size())}, {"lines", int(item->lines().size())}};
    // All six lists are compared, so a source that lands in a second list fails as well. An empty
    // list name matches no key and thus expects zero everywhere.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        QCOMPARE(it.value(), it.key() == list ? 1 : 0);
    // The composite counts as generated even when its only source was skipped.
    QVERIFY(item->generated());
    QCOMPARE(item->frameRect(), rect);
    QCOMPARE(item->rectBase(), rect);
    QCOMPARE(item->getSubType(), quint32(ItemSubTypeAnnotation));

    const bool isPoint = type == QLatin1String("PointItem") || type == QLatin1String("AnchorPointItem");
    if (isPoint) {
        // A 6 x 6 ellipse whose top-left corner is the point, not one centred on it.
        QCOMPARE(item->circles().first().rect, QRectF(60, 50, 6, 6));
    } else if (list == QLatin1String("rects") || list == QLatin1String("circles")) {
        const FlattenItem::ShapeRecord& r = list == QLatin1String("rects") ? item->rects().first() : item->circles().first();
        QCOMPARE(r.rect, source->itemRectF(nullptr));
        QCOMPARE(r.pos, QPointF(11, 13));
    } else if (list == QLatin1String("arcs")) {
        const FlattenItem::ArcRecord& a = item->arcs().first();
        // The four points lie on a circle of radius 20 about (60, 50), whose bounding square
        // starts at (40, 30) and has sides of 40.
        QCOMPARE(a.shape.rect, QRectF(40, 30, 40, 40));
        QVERIFY(a.spanAngle != 0);
    } else if (!list.isEmpty()) {
        const QList<QList<QPointF>>& lists = list == QLatin1String("polys") ? item->polys()
                                             : list == QLatin1String("curves") ? item->curves()
                                                                               : item->lines();
        QCOMPARE(lists.first(), source->mline());
    }
}

void TestFlattenItem::extremesCoverShapesButNotPoints()
{
    std::unique_ptr<AbstractBaseItem> box(makeSource(QStringLiteral("RectangleItem")));
    std::unique_ptr<AbstractBaseItem> poly(makeSource(QStringLiteral("PolygonItem")));
    std::unique_ptr<AbstractBaseItem> point(makeSource(QStringLiteral("PointItem")));
    point->setPos(500, 500);
    auto item = composite({point.get()});
    // The minimum starts very high and the maximum very low, so that the first real shape replaces
    // both. A composite made of points alone still shows these starting values.
    QCOMPARE(item->oMin(), QPointF(1073741824.0, 1073741824.0));
    QCOMPARE(item->oMax(), QPointF(-1073741824.0, -1073741824.0));
    item = composite({box.get(), poly.get(), point.get()});
    // The limits are those of the rectangle, 20 to 100 by 30 to 70. The point moved to (500, 500)
    // would have pushed the maximum far out had it been counted.
    QCOMPARE(item->oMin(), QPointF(20, 30));
    QCOMPARE(item->oMax(), QPointF(100, 70));
}

// Each source is drawn, then moved away: the composite draws it where it was.
void TestFlattenItem::outlinesLieOnTheSources_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("turn");
    for (const char* t : {"RectangleItem", "CircleItem", "CirclePItem", "EllipseItem", "ArcItem", "PolygonItem",
                          "PolygonShapeItem", "LineItem", "CurveItem"})
        QTest::newRow(t) << t << 0.0;
    QTest::newRow("RectangleItem turned 30") << "RectangleItem" << 30.0;
    QTest::newRow("EllipseItem turned -50") << "EllipseItem" << -50.0;
}

void TestFlattenItem::outlinesLieOnTheSources()
{
    QFETCH(QString, type);
    QFETCH(double, turn);
    std::unique_ptr<AbstractBaseItem> source(makeSource(type));
    QVERIFY(source);
    if (turn != 0) {
        // Turned by a corner, as the operator does.
        HoverEventItem* corner = handgrip(*source, 0);
        QVERIFY(corner);
        const QPointF c = source->mapToScene(source->itemRectF(nullptr).center());
        const QPointF start = source->mapToScene(source->itemRectF(nullptr).topLeft());
        // The calls apply to a point from last to first: the centre moves to the origin, the turn
        // is made, and the centre moves back. The result is where the top left corner lands when
        // turned by −turn about the centre.
        const QPointF end = QTransform().translate(c.x(), c.y()).rotate(-turn).translate(-c.x(), -c.y()).map(start);
        emit corner->initPos(start);
        emit corner->moved(end);
        emit corner->releasePos(end);
        // Only makes sure that the drag had an effect. The sign and exact angle do not matter
        // here, since the expected picture is rendered from the turned source itself.
        QVERIFY(qAbs(source->rotation()) > 1);
    }
    const cv::Mat expected = inkMask(render(source.get()));
    // A mask without ink would leave farthest nothing to measure, so both pictures must first be
    // shown to contain some.
    QVERIFY(cv::countNonZero(expected) > 20);

    // The move comes before the composite is built, so the composite sees a source at (37, −21)
    // and must still draw the outline where it lay at the origin. A position added while drawing
    // would shift the ink far beyond the one pixel allowed.
    source->setPos(37, -21);
    auto item = composite({source.get()});
    const cv::Mat drawn = inkMask(render(item.get()));
    QVERIFY(cv::countNonZero(drawn) > 20);
    QVERIFY2(farthest(drawn, expected) <= 1.0, qPrintable(QString::number(farthest(drawn, expected))));
    QVERIFY2(farthest(expected, drawn) <= 1.0, qPrintable(QString::number(farthest(expected, drawn))));
}

void TestFlattenItem::smoothedPath_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<QPointF>>("elements");
    QTest::newRow("none") << QList<QPointF>{} << QList<QPointF>{};
    QTest::newRow("two: a segment") << QList<QPointF>{{0, 0}, {10, 4}} << QList<QPointF>{{0, 0}, {10, 4}};
    // Straight to the first midpoint (30, 0), a quadratic piece with control (60, 0) to (60, 30),
    // which a painter path keeps as the cubic with controls at 2/3 towards the control point,
    // then straight to the last point.
    QTest::newRow("three") << QList<QPointF>{{0, 0}, {60, 0}, {60, 60}}
                           << QList<QPointF>{{0, 0}, {30, 0}, {50, 0}, {60, 10}, {60, 30}, {60, 60}};
}

void TestFlattenItem::smoothedPath()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPointF>, elements);
    const QPainterPath path = FlattenItem::smoothedPath(points);
    QList<QPointF> got;
    // A painter path counts a cubic piece as three elements, so the three-point row has six: the
    // start, one line end, three for the curve and the last line end.
    for (int i = 0; i < path.elementCount(); ++i)
        got << QPointF(path.elementAt(i));
    QCOMPARE(got.size(), elements.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(QLineF(got.at(i), elements.at(i)).length() < 1e-9, qPrintable(QString::number(i)));
}

void TestFlattenItem::shortLineEntryIsNotDrawn()
{
    QDomDocument doc;
    FlattenItem item;
    // Points are written as XxY and closed by a semicolon, rectangles as XxY WxH. The three
    // entries hold one point, no point and three points.
    item.fromXml(elementFrom(doc, QStringLiteral("lineListCount=\"3\" linecoords0=\"5x5;\" linecoords1=\"\" "
                                                 "linecoords2=\"0x0;10x0;10x10;\" rectBase=\"0x0 50x50\"")));
    // Entries too short to draw are still kept in the list; they are passed over when painting. An
    // empty attribute counts as an entry, unlike a missing one, which ends the reading.
    QCOMPARE(item.lines().size(), 3);
    PaintRecorder recorder;
    recorder.record(&item);
    // Only the first segment of a longer entry, nothing of the short ones.
    QCOMPARE(recorder.lines, (QList<QLineF>{QLineF(0, 0, 10, 0)}));
}

// The scale is the dragged side divided by the same side of the base frame, 100 by 80, not by its
// size before the step. Dragging the width to 50 and then 25 therefore gives 0.25. Up to a scale
// of 1 only the dragged side changes. Above 1 the other side grows by the same number of pixels: a
// width of 200 adds 100 to the height, giving 200 by 180.
void TestFlattenItem::scaleDrags_data()
{
    QTest::addColumn<int>("grip");
    QTest::addColumn<QList<double>>("sizes"); // the dragged side after each step, from 100
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSizeF>("frame");
    QTest::newRow("halving, then widening back") << 4 << QList<double>{50, 100} << 1.0 << QSizeF(100, 80);
    QTest::newRow("widening to twice from 1") << 4 << QList<double>{200} << 2.0 << QSizeF(200, 180);
    QTest::newRow("halving") << 4 << QList<double>{50} << 0.5 << QSizeF(50, 80);
    QTest::newRow("halving twice never reaches 0") << 4 << QList<double>{50, 25} << 0.25 << QSizeF(25, 80);
    // Above 1, the other side grows by as many pixels.
    QTest::newRow("above 1, widening by 20") << 4 << QList<double>{120} << 1.2 << QSizeF(120, 100);
    // Height 80 becomes 100, which is 1.25, and the width gains the same 20 pixels.
    QTest::newRow("above 1, heightening by 20") << 6 << QList<double>{100} << 1.25 << QSizeF(120, 100);
    QTest::newRow("halving the height") << 6 << QList<double>{40} << 0.5 << QSizeF(100, 40);
}

void TestFlattenItem::scaleDrags()
{
    QFETCH(int, grip);
    QFETCH(QList<double>, sizes);
    QFETCH(double, scale);
    QFETCH(QSizeF, frame);
    auto item = composite({}, QRectF(10, 20, 100, 80));
    item->setPos(5, 5);
    HoverEventItem* h = handgrip(*item, grip);
    QVERIFY(h);
    for (double size : sizes) {
        // The frame is read again for each step, because the step before has changed it. The new
        // size is counted from the left or top edge, which stays in place.
        const QRectF r = item->frameRect();
        const QPointF to = grip == 4 ? QPointF(r.left() + size, r.center().y()) : QPointF(r.center().x(), r.top() + size);
        // The signal carries scene coordinates, so the item's position of (5, 5) has to be mapped
        // in. For scaling, moved alone is enough, without initPos or releasePos.
        emit h->moved(item->mapToScene(to));
    }
    QCOMPARE(item->scaleFactor(), scale);
    QCOMPARE(item->frameRect().size(), frame);
    // The top-left corner stays where it was on the screen.
    QCOMPARE(item->mapToScene(item->frameRect().topLeft()), QPointF(15, 25));
}

void TestFlattenItem::scaleIsWrittenInFullAndReadAsOne()
{
    auto item = composite({}, QRectF(0, 0, 100, 100));
    // The width goes from 100 to 104, so the scale is 1.04 and the height gains 4 as well, which
    // is the 104x104 expected in the XML.
    emit handgrip(*item, 4)->moved(QPointF(104, 50));
    QCOMPARE(item->scaleFactor(), 1.04);
    QDomDocument doc;
    doc.setContent(xmlOf(*item));
    QCOMPARE(doc.documentElement().attribute(QStringLiteral("scaleFactor")), QStringLiteral("1.04"));
    QCOMPARE(doc.documentElement().attribute(QStringLiteral("rect")), QStringLiteral("0x0 104x104"));
    FlattenItem read;
    QVERIFY(read.fromXml(doc.documentElement()));
    // The scale factor and the scaled rectangle are written but not taken over on reading: the
    // item comes back at scale 1 with its base frame. Whoever saves a scaled composite gets it
    // back unscaled.
    QCOMPARE(read.scaleFactor(), 1.0);
    QCOMPARE(read.frameRect(), QRectF(0, 0, 100, 100));
}

void TestFlattenItem::rotationByCornerTurnsTheOutline()
{
    std::unique_ptr<AbstractBaseItem> box(makeSource(QStringLiteral("RectangleItem")));
    auto item = composite({box.get()}, QRectF(0, 0, 200, 150));
    HoverEventItem* corner = handgrip(*item, 2);
    const QPointF start(200, 0);
    // The top right corner turned by −20 degrees about the frame's centre (100, 75), which is
    // counter-clockwise on the screen because y points down.
    const QPointF end = QTransform().translate(100, 75).rotate(-20).translate(-100, -75).map(start);
    emit corner->initPos(start);
    emit corner->moved(end);
    emit corner->releasePos(end);
    // rotation() counts the other way from QPainter: a turn the painter calls −20 is reported as
    // 20.
    QVERIFY(qAbs(item->rotation() - 20) < 1e-6);
    // A click on a corner without a drag turns nothing further.
    emit corner->initPos(end);
    emit corner->releasePos(end);
    QVERIFY(qAbs(item->rotation() - 20) < 1e-6);

    const cv::Mat drawn = inkMask(render(item.get()));
    QImage expected(200, 150, QImage::Format_Grayscale8);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setPen(QPen(Qt::black, 1));
    // The turn is about the centre of the frame, not the centre of the rectangle, which lies at
    // (60, 50). Turning about the latter would put the outline elsewhere.
    painter.translate(100, 75);
    painter.rotate(-20);
    painter.translate(-100, -75);
    painter.drawRect(QRectF(20, 30, 80, 40));
    painter.end();
    QVERIFY(farthest(drawn, inkMask(expected)) <= 1.0);
    QVERIFY(farthest(inkMask(expected), drawn) <= 1.0);
}

void TestFlattenItem::resetKeepsLocks_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("scaleLocked");
    QTest::newRow("unlocked") << false << false;
    QTest::newRow("locked") << true << false;
    QTest::newRow("scale locked") << false << true;
}

void TestFlattenItem::resetKeepsLocks()
{
    QFETCH(bool, locked);
    QFETCH(bool, scaleLocked);
    auto item = composite({}, QRectF(10, 10, 100, 50));
    item->setPos(3, 4);
    // The right side goes from x = 110 to 160, so the width is 150 and the scale 1.5.
    emit handgrip(*item, 4)->moved(item->mapToScene(QPointF(160, 30)));
    HoverEventItem* corner = handgrip(*item, 0);
    // The frame's top left corner (10, 10) lies at (13, 14) in the scene, since the item stands at
    // (3, 4).
    emit corner->initPos(QPointF(13, 14));
    emit corner->moved(QPointF(40, 0));
    emit corner->releasePos(QPointF(40, 0));
    // Without these two checks the reset could pass with nothing to undo.
    QVERIFY(item->scaleFactor() != 1.0);
    QVERIFY(item->rotation() != 0);
    // The locks are set after the drags, so that the drags act on an unlocked item.
    item->setLockstate(locked);
    if (scaleLocked)
        item->applyContextChoice(0);

    // The numbers are those of the menu entries: 0 locks the scale, 1 unlocks it, 2 resets and 3
    // adjusts to the underlay.
    item->applyContextChoice(2);
    QCOMPARE(item->scaleFactor(), 1.0);
    QCOMPARE(item->rotation(), 0.0);
    QCOMPARE(item->frameRect(), QRectF(10, 10, 100, 50));
    QCOMPARE(item->pos(), item->posBase());
    QCOMPARE(item->locked(), locked);
    for (HoverEventItem* h : item->handgripItems()) {
        const bool scaleGrip = h->getId() == 4 || h->getId() == 6;
        // A full lock covers every handgrip, a scale lock just 4 and 6. The reset must leave
        // either as it was.
        QCOMPARE(h->lockstate(), locked || (scaleLocked && scaleGrip));
    }
    // The handgrips sit on the reset frame.
    QCOMPARE(handgrip(*item, 7)->pos(), QPointF(110, 60));
    // Unlocking the scale frees both scale grips in each row, including the one where the whole
    // item is locked.
    item->applyContextChoice(1);
    QVERIFY(!handgrip(*item, 4)->lockstate());
    QVERIFY(!handgrip(*item, 6)->lockstate());
}

void TestFlattenItem::adjustSetsTheScaleFromTheUnderlay()
{
    // A subclass is used to set the scene's underlay member directly, without loading a picture.
    struct PixmapScene : TestScene
    {
        void setUnderlay(QGraphicsPixmapItem* item) { m_underlayItem = item; }
    } scene;
    auto item = composite({}, QRectF(0, 0, 100, 50));
    item->applyContextChoice(3);
    QCOMPARE(item->scaleFactor(), 1.0); // no scene: nothing
    // The scene is declared before the item and therefore outlives it, so the link does not dangle
    // when the test ends.
    item->setLinkScene(&scene);
    item->applyContextChoice(3);
    QCOMPARE(item->frameRect(), QRectF(0, 0, 100, 50)); // no underlay: nothing

    QPixmap picture(300, 120);
    picture.fill(Qt::gray);
    auto* underlay = scene.addPixmap(picture);
    scene.setUnderlay(underlay);
    item->setLockstate(true);
    // The second pass shows that the scale is worked out from the base frame and not from the
    // current one: 300 / 100 stays 3 instead of building up.
    for (int i = 0; i < 2; ++i) {
        item->applyContextChoice(3);
        QCOMPARE(item->scaleFactor(), 3.0);
        // The frame takes the size of the picture. Its height is 120 and not 50 × 3 = 150, so the
        // scale follows from the width alone.
        QCOMPARE(item->frameRect(), QRectF(0, 0, 300, 120));
    }
    QVERIFY(item->locked());
}

void TestFlattenItem::xmlRoundTripIsByteIdentical()
{
    // Owns the sources, while the list next to it holds plain pointers to the same items for the
    // record.
    Items sources;
    QList<AbstractBaseItem*> list;
    for (const char* type : {"RectangleItem", "CircleItem", "ArcItem", "PolygonItem", "CurveItem", "LineItem", "PointItem"}) {
        sources.emplace_back(makeSource(QString::fromLatin1(type)));
        list << sources.back().get();
    }
    auto item = composite(list, QRectF(-5, 2.5, 210, 160));
    // Angle brackets, an ampersand and quotes have to be escaped in an attribute and come back
    // unchanged.
    item->setGUIDname(QStringLiteral("template <1> & \"x\""));
    // The bottom right corner of the frame, (−5 + 210, 2.5 + 160), is dragged to get an angle with
    // many digits. The text can only match again if the angle is written with enough of them. The
    // item is not scaled, because the scale is not restored on reading.
    HoverEventItem* corner = handgrip(*item, 7);
    emit corner->initPos(QPointF(205, 162.5));
    emit corner->moved(QPointF(180, 190));
    emit corner->releasePos(QPointF(180, 190));
    item->setLockstate(true);
    const QString written = xmlOf(*item);

    QDomDocument doc;
    QVERIFY(doc.setContent(written));
    FlattenItem read;
    QVERIFY(read.fromXml(doc.documentElement()));
    QCOMPARE(xmlOf(read), written);
    // The copy is given another number than the original's 7, and the text must be the same all
    // the same.
    std::unique_ptr<AbstractBaseItem> copy(item->clone(9));
    QCOMPARE(xmlOf(*copy), written);
    QCOMPARE(read.rects().size(), 1);
    // The circle and the point, since points are kept among the circles.
    QCOMPARE(read.circles().size(), 2);
    QCOMPARE(read.arcs().size(), 1);
    QCOMPARE(read.curves().first(), item->curves().first());
    QCOMPARE(read.rotation(), item->rotation());
}

void TestFlattenItem::recordOfAnotherSizeBuildsNothing_data()
{
    QTest::addColumn<qint32>("size");
    QTest::newRow("zero") << qint32(0);
    QTest::newRow("one short") << qint32(FlattenParams::FilledSize - 1);
    // The size of the record that ordinary items are created from, the likeliest mix-up, because
    // both kinds pass through the same factory call.
    QTest::newRow("creation record") << qint32(_AUTOPOINTPARAMS::FilledSize);
}

// A record whose size is not the flatten record's is something else behind the pointer.
void TestFlattenItem::recordOfAnotherSizeBuildsNothing()
{
    QFETCH(qint32, size);
    std::unique_ptr<AbstractBaseItem> source(makeSource(QStringLiteral("RectangleItem")));
    QVERIFY(source);
    FlattenParams record;
    record.size = size;
    record.rect = QRectF(0, 0, 200, 150);
    record.items = {source.get()};
    // The factory still returns an item when the size does not fit, but an empty one: it is not
    // generated, has no shapes and has no base frame. The source in the record must leave no
    // trace.
    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(QStringLiteral("FlattenItem"), nullptr, 7, &record));
    auto* flatten = qobject_cast<FlattenItem*>(item.get());
    QVERIFY(flatten);
    QVERIFY(!flatten->generated());
    QVERIFY(flatten->rects().isEmpty());
    QCOMPARE(flatten->rectBase(), QRectF());
}

// The count in the file is an upper limit, not a promise. Reading stops at the first missing
// entry, so a huge count costs neither time nor memory.
void TestFlattenItem::hugeListCountsBuildNothing_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("entries");
    QTest::newRow("curves") << "curveListCount=\"2000000000\"" << 0;
    QTest::newRow("polys, one there") << "polyListCount=\"2000000000\" polycoords0=\"1x1;2x2;3x1;\"" << 1;
    // The count allows three, but entry 1 is missing, so entry 2 behind the gap is not reached and
    // one remains.
    QTest::newRow("lines, a gap ends them") << "lineListCount=\"3\" linecoords0=\"1x1;2x2;\" linecoords2=\"1x1;2x2;\"" << 1;
    QTest::newRow("rects") << "rectListCount=\"2000000000\" rectcoords0=\"1x1 2x2\"" << 1;
    QTest::newRow("circles") << "circleListCount=\"2147483647\"" << 0;
    QTest::newRow("arcs") << "arcListCount=\"2000000000\"" << 0;
    // The entry is there, but a negative count admits none.
    QTest::newRow("negative") << "arcListCount=\"-5\" arccoords0=\"1x1 2x2\"" << 0;
}

void TestFlattenItem::hugeListCountsBuildNothing()
{
    QFETCH(QString, attributes);
    QFETCH(int, entries);
    QDomDocument doc;
    FlattenItem item;
    // A wrong count is not an error, and reading still reports success.
    QVERIFY(item.fromXml(elementFrom(doc, attributes)));
    // Summing over all six lists also catches an entry that ends up in the wrong one.
    const qsizetype total = item.curves().size() + item.polys().size() + item.lines().size() + item.rects().size()
                            + item.circles().size() + item.arcs().size();
    QCOMPARE(int(total), entries);
}

void TestFlattenItem::readLockedHasLockedHandgrips()
{
    QDomDocument doc;
    FlattenItem item;
    // The lock has to reach each handgrip and not just the item's own flag, or a locked item could
    // still be dragged after loading.
    QVERIFY(item.fromXml(elementFrom(doc, QStringLiteral("locked=\"1\" rectBase=\"0x0 40x40\" posBase=\"7x8\""))));
    QVERIFY(item.locked());
    // The element gives no position of its own, so the item is placed at posBase.
    QCOMPARE(item.pos(), QPointF(7, 8));
    for (HoverEventItem* h : item.handgripItems())
        QVERIFY(h->lockstate());
}

void TestFlattenItem::menuEntries()
{
    FlattenItem item;
    QMenu menu;
    item.fillContextMenu(&menu);
    QStringList texts;
    QList<int> data;
    for (QAction* a : menu.actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (!a->isSeparator()) {
            // This number is what applyContextChoice acts on, so it has to stay with its entry
            // when the menu is reordered. The separator carries none.
            data << a->data().toInt();
            QVERIFY(a->isCheckable() && !a->isChecked());
        }
    }
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE(texts, (QStringList{"lock-scale", "unlock-scale", "-", "reset", "adjust"}));
    QCOMPARE(data, (QList<int>{0, 1, 2, 3}));
}

// Pixmaps and the menu need a full widget application, so the plain core application is not enough
// here.
QTEST_MAIN(TestFlattenItem)
#include "tst_flattenitem.moc"
