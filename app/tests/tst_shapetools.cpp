/*
 * Draws ellipses, rectangles, crosses, arcs and point collectors in a scene, or builds them from
 * parameter records, and checks their geometry, measures, labels and saved XML. A typical test
 * makes a DrawingHarness, sets the global calibration factor before the item exists, gets an item
 * from drawOne or createPrimitive, then pulls its handgrips and reads it again. Expected figures
 * come from plain geometry or, for a turned ellipse and a turned Feret box, from OpenCV's fits of
 * the same outline. Saving is tested by writing an item to XML, reading it into a new item through
 * the factory and comparing the two. The calibration factor and the common parameters are shared
 * by the tests, so init clears the latter before each one.
 */
#include "drawingharness.h"

#include "../../items/tests/nearness.h"
#include "tools/arcitem.h"
#include "autopointparams.h"
#include "framework/commonparams.h"
#include "tools/crossitem.h"
#include "tools/ellipseitem.h"
#include "geometry/geometry.h"
#include "handgrips.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "tools/pointcollectoritem.h"
#include "tools/rectangleitem.h"
#include "tools/rectangleitemferet.h"
#include "tools/rectcalibitem.h"
#include "framework/simpletextitem.h"
#include "testfiles.h"

#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// The text a handgrip shows beside itself; one that never had a text has no text item and shows
// none.
QString hoverText(const HoverEventItem* h)
{
    // The text lies two levels down: a child of the handgrip holds it as its own child. The first
    // simple text found wins, and a grip without one gives an empty string, which the calibration
    // test relies on.
    for (QGraphicsItem* child : h->childItems())
        for (QGraphicsItem* inner : child->childItems())
            if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(inner))
                return text->text();
    return QString();
}

// Turns an item by a drag of its corner handgrip about the centre, as the operator does.
void turn(AbstractBaseItem* item, int gripId, double degrees)
{
    HoverEventItem* h = handgrip(item, gripId);
    // A failed QVERIFY returns from this helper only. The failure is recorded, but the calling
    // test goes on with an item that was not turned.
    QVERIFY(h);
    turnThrough(h, item, degrees);
}

// Drags an edge handgrip to a scene position.
void dragGrip(AbstractBaseItem* item, int gripId, const QPointF& to)
{
    HoverEventItem* h = handgrip(item, gripId);
    QVERIFY(h);
    // The drag starts from where the grip stands in the scene at the moment of the call, so
    // earlier turns and stretches of the item are already taken into account.
    dragHandgrip(h, h->scenePos(), to);
}

// The one Item drawn by a drag along the path with its tool, which stays active; null when the
// drag made none.
template <class Item>
Item* drawOne(DrawingHarness& h, const QList<QPointF>& path, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    h.host.editionMode = 1;
    // The tool's mode name is the item's class name. Item therefore needs its own Q_OBJECT, since
    // without it staticMetaObject would be the base class's and name the wrong tool.
    h.setMode(QString::fromLatin1(Item::staticMetaObject.className()));
    h.drag(path, keys);
    // The lookup waits until the harness has settled after the drag. A refused drawing shows up
    // here as null, which the data rows for drawings that are too small or empty expect.
    DrawingHarness::settle();
    return h.only<Item>();
}

// The angle by which a transform turns, in degrees counter-clockwise on the screen.
double turnOf(const QTransform& t)
{
    // Qt's y axis points down, so a positive Qt rotation runs clockwise on the screen and the sign
    // is turned round. After rotate(-30), m11 is 0.866 and m12 is -0.5, which gives 30. The result
    // stays within half a turn either way, so a turn of 370 reads as 10.
    return -qRadiansToDegrees(std::atan2(t.m12(), t.m11()));
}

// Gives the item's saved form as text, under the same root name a document has, so that two items
// can be compared byte for byte and readBack can take the result.
QByteArray elementText(AbstractBaseItem* item)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("QuantivueData"));
    doc.appendChild(root);
    QDomElement e = doc.createElement(item->getType());
    item->toXml(e);
    root.appendChild(e);
    return doc.toByteArray(4);
}

// Builds a new item from saved text. The tag name picks the class in the factory and fromXml fills
// the item in. The caller owns the result, which is null when the text does not parse or the
// factory makes nothing. The item belongs to no scene.
AbstractBaseItem* readBack(const QByteArray& text)
{
    QDomDocument doc;
    if (!doc.setContent(text))
        return nullptr;
    // Only the first element under the root is read, so a whole document passed in from the
    // harness must hold the wanted item first.
    const QDomElement e = doc.documentElement().firstChildElement();
    AbstractBaseItem* item = XBaseItemToolCreate(e.tagName(), nullptr, 5, nullptr);
    if (item)
        item->fromXml(e);
    return item;
}

// A record for the box shapes. For the Feret box the text is its angle in degrees, clockwise on
// the screen: "30.000" gives an item whose rotation() is -30.
_AUTOPOINTPARAMS boxRecord(const QRectF& rect, const QString& text = QString())
{
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.rect = rect;
    record.text = text;
    return record;
}

// A record for an arc on the circle of radius 100 about (100, 100). The points passed in have to
// lie on that circle, such as (0, 100), (100, 0) and (200, 100). The first and last are the ends,
// and the middle one tells which way round the arc goes.
_AUTOPOINTPARAMS arcRecord(const QList<QPointF>& points)
{
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.point = QPointF(100, 100);
    record.radius1 = 100;
    record.points = points;
    return record;
}

} // namespace

// QtTest runs the private slots in the order declared. A slot whose name ends in _data supplies
// the rows for the slot of the same name without the ending, so the two must be renamed together.
class TestShapeTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void ellipseDrawing_data();
    void ellipseDrawing();
    void ellipseMatchesFitEllipse();
    void turnedEllipseKeepsOppositeSide();
    void ellipseConversions();
    void rectangleDrawing_data();
    void rectangleDrawing();
    void rectangleCircles();
    void feretBox_data();
    void feretBox();
    void feretKeepsItsTurn();
    void edgeDragStopsBeforeOppositeSide_data();
    void edgeDragStopsBeforeOppositeSide();
    void calibrationRectangle();
    void calibrationRectangleGoesFirst();
    void cross_data();
    void cross();
    void crossPenAndTurn();
    void arcFromRecord_data();
    void arcFromRecord();
    void arcTurns();
    void arcPoints();
    void collectors_data();
    void collectors();
    void roundTrip_data();
    void roundTrip();
    void lockedItemReadBack_data();
    void lockedItemReadBack();
    void recordsWithoutSource();
    void outOfRangeValuesRead_data();
    void outOfRangeValuesRead();
};

void TestShapeTools::init()
{
    // QtTest calls init before each test function and again before each data row. Starting from an
    // empty map keeps what one test leaves in the common parameters from changing the next.
    setCommonParams(CommonParamsMap());
}

// The radii are in pixels in each row, while area and perimeter are already calibrated. In the
// refused row only the kept flag counts, because the test stops before it reads the other figures.
void TestShapeTools::ellipseDrawing_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<double>("radius1");
    QTest::addColumn<double>("radius2");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("perimeter");

    // Expected values: area pi*a*b, perimeter by numerical integration of
    // sqrt(a^2 sin^2 t + b^2 cos^2 t) over a turn, worked out apart.
    QTest::newRow("10 x 40 refused") << QPointF(100, 100) << QPointF(90, 140) << 1.0 << false << 20.0 << 5.0
                                     << 0.0 << 0.0;
    // A circle is the case where both radii agree: with radius 8 the area is 64 pi and the
    // perimeter 2 * 8 * pi.
    QTest::newRow("16 x 16") << QPointF(100, 100) << QPointF(116, 116) << 1.0 << true << 8.0 << 8.0 << 64 * pi
                             << 16 * pi;
    QTest::newRow("100 x 40") << QPointF(100, 100) << QPointF(200, 140) << 1.0 << true << 50.0 << 20.0
                              << 3141.5926535897932 << 230.13112595664842;
    // The factor multiplies lengths once and areas twice: 230.13 becomes 2.3013 at 0.01, and
    // 3141.59 becomes 0.314159.
    QTest::newRow("100 x 40 at 0.01") << QPointF(100, 100) << QPointF(200, 140) << 0.01 << true << 50.0 << 20.0
                                      << 0.3141592653589793 << 2.3013112595664844;
    // The drag runs from the lower right corner to the upper left one. It must give the same
    // figures as the row drawn the other way.
    QTest::newRow("drawn up and left") << QPointF(200, 140) << QPointF(100, 100) << 1.0 << true << 50.0 << 20.0
                                       << 3141.5926535897932 << 230.13112595664842;
}

void TestShapeTools::ellipseDrawing()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(double, factor);
    QFETCH(bool, kept);
    QFETCH(double, radius1);
    QFETCH(double, radius2);
    QFETCH(double, area);
    QFETCH(double, perimeter);

    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = factor;
    auto* ellipse = drawOne<EllipseItem>(h, {from, (from + to) / 2, to});
    QCOMPARE(ellipse != nullptr, kept);
    // A refused drawing must leave no row behind, not merely no item.
    QCOMPARE(DrawingHarness::rows().size(), kept ? 1 : 0);
    if (!ellipse)
        return;
    // QCOMPARE already allows doubles a tiny relative difference, about one part in 10^12. The
    // near checks are there where the arithmetic needs another tolerance.
    QCOMPARE(ellipse->radius1(), radius1);
    QCOMPARE(ellipse->radius2(), radius2);
    QVERIFY2(near(ellipse->accessmesure(5), area, 1e-9 * area), qPrintable(QString::number(ellipse->accessmesure(5), 'g', 17)));
    QVERIFY(near(ellipse->accessmesure(6), perimeter, 1e-12 * perimeter));
    // accessmesure gives calibrated values and accessmesureP the same measure in pixels. At a
    // factor of 0.01 the radius of 50 pixels reads as 0.5 here.
    QCOMPARE(ellipse->accessmesure(7), radius1 * factor);
    QCOMPARE(ellipse->accessmesure(8), radius2 * factor);
    // The axes in pixels, the major one first.
    QCOMPARE(ellipse->accessmesureP(Mesure::Distance1), 2 * radius1);
    QCOMPARE(ellipse->accessmesureP(Mesure::Distance2), 2 * radius2);
    // The two stored corners are put in order, upper left first, whichever way the drag went: from
    // (200, 140) to (100, 100) still stores (100, 100) and then (200, 140).
    QCOMPARE(ellipse->mline().at(0), QPointF(std::min(from.x(), to.x()), std::min(from.y(), to.y())));
    QCOMPARE(ellipse->mline().at(1), QPointF(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    // The centroid is in item coordinates and has to be mapped before it can be compared with
    // scene points. For the 100 x 40 rows it comes to (150, 120).
    QCOMPARE(ellipse->mapToScene(ellipse->centroid()), (from + to) / 2);
    // The perimeter is the label's value unless told otherwise.
    QCOMPARE(ellipse->labelItem()->toPlainText().section(':', 0, 0), QStringLiteral("perim"));
}

// The drawn outline, sampled and handed to OpenCV's ellipse fit, gives back the item's centre,
// axes and turn.
void TestShapeTools::ellipseMatchesFitEllipse()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    auto* ellipse = drawOne<EllipseItem>(h, {QPointF(100, 100), QPointF(200, 140)});
    QVERIFY(ellipse);
    turn(ellipse, 7, 30);
    QVERIFY(near(ellipse->rotation(), 30, 1e-9));

    const QRectF r = ellipse->outlineRect();
    std::vector<cv::Point2f> samples;
    // One sample every 5 degrees, spread evenly over the whole outline so that the fit is not
    // drawn towards one side.
    for (int k = 0; k < 72; ++k) {
        const double t = k * 2 * pi / 72;
        const QPointF local(r.center().x() + r.width() / 2 * std::cos(t), r.center().y() + r.height() / 2 * std::sin(t));
        // The outline rectangle is not turned; the turn sits in outlineTransform. The sample has
        // to go through that transform first and then to the scene, or the fit would find an
        // ellipse with no turn.
        const QPointF p = ellipse->mapToScene(ellipse->outlineTransform().map(local));
        samples.emplace_back(float(p.x()), float(p.y()));
    }
    const cv::RotatedRect fit = cv::fitEllipse(samples);
    const QPointF centre = ellipse->mapToScene(ellipse->centroid());
    QVERIFY(near(fit.center.x, centre.x(), 1e-3));
    QVERIFY(near(fit.center.y, centre.y(), 1e-3));
    // OpenCV may call either axis the width, so the sizes are matched as longer and shorter
    // instead of as width and height.
    QVERIFY(near(std::max(fit.size.width, fit.size.height), 2 * ellipse->radius1(), 1e-3));
    QVERIFY(near(std::min(fit.size.width, fit.size.height), 2 * ellipse->radius2(), 1e-3));
    // OpenCV gives the angle of the width axis, clockwise on the screen, in [0, 180).
    const double major = fit.size.width >= fit.size.height ? fit.angle : fit.angle + 90;
    // A turn of 30 degrees counter-clockwise is 150 clockwise for an axis, which looks the same
    // after half a turn. If OpenCV takes the short axis as width it reports 60, and the added 90
    // gives 150 again. Adding 360 before fmod keeps the value positive.
    QVERIFY2(near(std::fmod(major + 360, 180), 180 - 30, 1e-2), qPrintable(QString::number(fit.angle)));
}

// Stretching one side of a turned shape moves its centre, so the item must make up for the turn or
// the far side would drift in the scene. The test pins the far side, the new length and the
// unchanged height.
void TestShapeTools::turnedEllipseKeepsOppositeSide()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    auto* ellipse = drawOne<EllipseItem>(h, {QPointF(100, 100), QPointF(200, 140)});
    QVERIFY(ellipse);
    turn(ellipse, 0, 90);
    QVERIFY(near(ellipse->rotation(), 90, 1e-9));

    const QPointF left = handgrip(ellipse, 3)->scenePos();
    const QPointF right = handgrip(ellipse, 4)->scenePos();
    // A unit vector along the turned width. After the turn by 90 degrees the right-hand grip lies
    // above the left-hand one, so this is close to (0, -1).
    const QPointF outwards = (right - left) / QLineF(left, right).length();
    // The spy is made after the turn, so that it counts only what the stretch emits, which has to
    // be a single change for the whole drag.
    QSignalSpy changed(ellipse, &AbstractBaseItem::mesureChanged);
    dragGrip(ellipse, 4, right + 30 * outwards);
    QCOMPARE(changed.size(), 1);
    QVERIFY(nearPoint(handgrip(ellipse, 3)->scenePos(), left, 1e-6));
    QVERIFY(nearPoint(handgrip(ellipse, 4)->scenePos(), right + 30 * outwards, 1e-6));
    // The width grows from 100 to 130, which makes the half axis 65. The centre moves by 15, half
    // of the pull.
    QCOMPARE(ellipse->radius1(), 65.0);
    // Grips 0 and 5 are the two ends of one side, so their distance is the height, which must
    // still be 40 and at right angles to the pull. For a pull along (0, -1) the vector is (-40,
    // 0). Both signs are accepted because only the line and the length matter.
    QVERIFY(nearPoint(handgrip(ellipse, 0)->scenePos() - handgrip(ellipse, 5)->scenePos(), 40 * QPointF(outwards.y(), -outwards.x()), 1e-6)
            || nearPoint(handgrip(ellipse, 5)->scenePos() - handgrip(ellipse, 0)->scenePos(), 40 * QPointF(outwards.y(), -outwards.x()), 1e-6));
}

// Covers what an ellipse hands over when it becomes a circle, how its turn is saved, and how a
// chosen measure lasts. The conversions come first because the record is compared with the box as
// it was drawn.
void TestShapeTools::ellipseConversions()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    auto* ellipse = drawOne<EllipseItem>(h, {QPointF(100, 100), QPointF(200, 140)});
    QVERIFY(ellipse);
    // transformIndex is an overloaded signal, so the three-argument form has to be named for the
    // spy.
    QSignalSpy asked(ellipse, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex));
    // For the 100 x 40 ellipse code 4104 gives the circle inside, with half the height as radius,
    // and 8200 the one around it, with half the width. Both radii of the record carry the same
    // value, and its centre and box stay those of the ellipse.
    for (const auto& [code, radius] : {std::pair{4104, 20.0}, std::pair{8200, 50.0}}) {
        ellipse->applyTransformChoice(code);
        _AUTOPOINTPARAMS record;
        ellipse->fixupForTransform(record, code, nullptr);
        QCOMPARE(record.radius1, radius);
        QCOMPARE(record.radius2, radius);
        QCOMPARE(record.point, QPointF(150, 120));
        QCOMPARE(record.rect, QRectF(100, 100, 100, 40));
    }
    // Each choice emits one signal. Its second argument is the code chosen, and its third is false
    // here, unlike the true that the point collectors send.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).at(1).toInt(), 8200);
    QCOMPARE(asked.at(1).at(2).toBool(), false);

    // The turn is written in full and read back as it was.
    turn(ellipse, 7, 12.345);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ellipse.xml"));
    QVERIFY(h.writeXml(path));
    const double written = xpath(path, QStringLiteral("string(/QuantivueData/EllipseItem/@rotation)")).toDouble();
    QVERIFY(near(written, 12.345, 1e-9));
    // A rectangle is saved as its corner and then its size. It stays the box as drawn even after
    // the turn, which has its own attribute, and the position stays zero because turning does not
    // move the item.
    QCOMPARE(xpath(path, QStringLiteral("string(/QuantivueData/EllipseItem/@rect)")), QStringLiteral("100x100 100x40"));
    QCOMPARE(xpath(path, QStringLiteral("string(/QuantivueData/EllipseItem/@pos)")), QStringLiteral("0x0"));
    std::unique_ptr<AbstractBaseItem> read(readBack(h.xml()));
    auto* back = qobject_cast<EllipseItem*>(read.get());
    QVERIFY(back);
    // The value is compared with what the file holds, not with 12.345, so a reader that rounds
    // would be caught even though the drag itself only comes near the angle.
    QCOMPARE(back->rotation(), written);
    QVERIFY(near(turnOf(back->outlineTransform()), written, 1e-9));

    // The measure chosen is what the next ellipse starts with.
    ellipse->applyMeasureChoice(7);
    QCOMPARE(ellipse->labelItem()->toPlainText().section(':', 0, 0), QStringLiteral("rad1"));
    // A stretch computes the measures and the label afresh. The chosen measure must survive that
    // and not fall back to the perimeter.
    dragGrip(ellipse, 4, handgrip(ellipse, 4)->scenePos() + QPointF(5, 0));
    QCOMPARE(ellipse->labelItem()->toPlainText().section(':', 0, 0), QStringLiteral("rad1"));
    // Built without a scene or a record, so the only place the 7 can come from is the choice made
    // on the other ellipse.
    EllipseItem next;
    QCOMPARE(next.mesureIndex(), 7);
}

// An empty box in the last column means that no item is expected. The two plain drags cover the
// same box in opposite directions.
void TestShapeTools::rectangleDrawing_data()
{
    QTest::addColumn<QList<QPointF>>("path");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<QRectF>("box");

    QTest::newRow("down and right") << QList<QPointF>{{100, 100}, {150, 120}, {200, 150}}
                                    << Qt::KeyboardModifiers() << QRectF(100, 100, 100, 50);
    QTest::newRow("up and left") << QList<QPointF>{{200, 150}, {150, 120}, {100, 100}} << Qt::KeyboardModifiers()
                                 << QRectF(100, 100, 100, 50);
    // With Ctrl the longer side of the drag sets the square: 60 by 30 becomes 60 by 60.
    QTest::newRow("Ctrl keeps a square") << QList<QPointF>{{100, 100}, {160, 130}}
                                         << Qt::KeyboardModifiers(Qt::ControlModifier) << QRectF(100, 100, 60, 60);
    // The square grows from the starting corner towards the pointer. A drag of 30 by 80 up and to
    // the left from (200, 200) gives side 80 and so an upper left corner at (120, 120).
    QTest::newRow("Ctrl up and left") << QList<QPointF>{{200, 200}, {170, 120}}
                                      << Qt::KeyboardModifiers(Qt::ControlModifier) << QRectF(120, 120, 80, 80);
    QTest::newRow("click without a move") << QList<QPointF>{{300, 200}} << Qt::KeyboardModifiers() << QRectF();
}

void TestShapeTools::rectangleDrawing()
{
    QFETCH(QList<QPointF>, path);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(QRectF, box);

    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = 0.5;
    auto* rect = drawOne<RectangleItem>(h, path, keys);
    QCOMPARE(rect != nullptr, !box.isNull());
    QCOMPARE(DrawingHarness::rows().size(), box.isNull() ? 0 : 1);
    if (!rect)
        return;
    QCOMPARE(rect->outlineRect(), box);
    QCOMPARE(rect->mline().at(0), box.topLeft());
    QCOMPARE(rect->mline().at(1), box.bottomRight());
    QCOMPARE(rect->accessmesureP(1), box.width());
    QCOMPARE(rect->accessmesureP(2), box.height());
    QCOMPARE(rect->accessmesureP(5), box.width() * box.height());
    // The factor of 0.5 counts twice in an area: 100 x 50 pixels is 5000, and a quarter of that is
    // 1250.
    QCOMPARE(rect->accessmesure(5), box.width() * box.height() / 4);
    // The perimeter is twice the sum of the sides, and the factor of 0.5 cancels the two: 300
    // pixels reads as 150.
    QCOMPARE(rect->accessmesure(6), box.width() + box.height());
    // The corners run clockwise on the screen from the upper left one, and the order is part of
    // what is checked.
    QCOMPARE(rect->getRotPoints(), QList<QPointF>({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}));
    QList<QPointF> byName;
    // The method must stay callable by name through the meta-object system, with this exact return
    // type. A call by name fails only at run time, so the compiler would not notice if it were no
    // longer invokable.
    QVERIFY(QMetaObject::invokeMethod(rect, "getRotPoints", Q_RETURN_ARG(QList<QPointF>, byName)));
    QCOMPARE(byName, rect->getRotPoints());
}

// For a 30 x 40 rectangle the circle around it has half the diagonal as radius, sqrt(900 + 1600) /
// 2 = 25, and the circle inside it half the shorter side, 15. Here 4104 is the outer circle and
// 8200 the inner one.
void TestShapeTools::rectangleCircles()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    auto* rect = drawOne<RectangleItem>(h, {QPointF(100, 100), QPointF(130, 140)});
    QVERIFY(rect);
    _AUTOPOINTPARAMS out;
    rect->fixupForTransform(out, 4104, nullptr);
    QCOMPARE(out.radius1, 25.0);
    QCOMPARE(out.point, QPointF(115, 120));
    _AUTOPOINTPARAMS in;
    rect->fixupForTransform(in, 8200, nullptr);
    QCOMPARE(in.radius1, 15.0);

    QMenu menu;
    rect->fillTransformMenu(&menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + '=' + a->data().toString());
    // Each entry is written as its text and the code it carries, with a dash for a separator. The
    // codes are what applyTransformChoice takes, so a changed number matters as much as a changed
    // order.
    QCOMPARE(texts, QStringList({"none=-1", "toInCircle=8200", "toOutCircle=4104", "-", "imageMatching=16416",
                                 "pixmapMatching=24608", "-", "snapImageSelection...=1", "snapPixMapSelection...=2",
                                 "-", "transfert2PixMap=3"}));
    QSignalSpy asked(rect, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex));
    // Choosing "none" is still passed on as a signal with -1, and not swallowed as no choice at
    // all.
    rect->applyTransformChoice(-1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(1).toInt(), -1);
}

// Measures 1 and 2 are the longer and the shorter side, whichever way the box lies, while 7 and 8
// stay width and height. The two rows swap the sides to tell these pairs apart.
void TestShapeTools::feretBox_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<double>("longer");
    QTest::addColumn<double>("shorter");

    QTest::newRow("taller than wide") << QRectF(100, 100, 30, 40) << 40.0 << 30.0;
    QTest::newRow("wider than tall") << QRectF(100, 100, 40, 30) << 40.0 << 30.0;
}

void TestShapeTools::feretBox()
{
    QFETCH(QRectF, box);
    QFETCH(double, longer);
    QFETCH(double, shorter);

    DrawingHarness h;
    QVERIFY(h.shown);
    _AUTOPOINTPARAMS record = boxRecord(box, QStringLiteral("0.000"));
    auto* feret = qobject_cast<RectangleItemFeret*>(h.scene->createPrimitive("RectangleItemFeret", nullptr, &record));
    QVERIFY(feret);
    QCOMPARE(h.items().size(), 1);
    // The Feret box starts on measure 1, its longer side.
    QCOMPARE(feret->mesureIndex(), 1);
    QCOMPARE(feret->accessmesureP(1), longer);
    QCOMPARE(feret->accessmesureP(2), shorter);
    QCOMPARE(feret->accessmesureP(7), box.width());
    QCOMPARE(feret->accessmesureP(8), box.height());
}

// The turned box's corners, handed to OpenCV's minimum-area rectangle, give back its sides and
// its angle, after a stretch and after a save and a read.
void TestShapeTools::feretKeepsItsTurn()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    _AUTOPOINTPARAMS record = boxRecord(QRectF(200, 150, 80, 40), QStringLiteral("30.000"));
    auto* feret = qobject_cast<RectangleItemFeret*>(h.scene->createPrimitive("RectangleItemFeret", nullptr, &record));
    QVERIFY(feret);

    // Checks the turn and the sides of one item. The macros inside return from the lambda only, so
    // a failed check does not stop the test from going on to the next step.
    const auto check = [](RectangleItemFeret* item, double width) {
        QVERIFY(near(turnOf(item->outlineTransform()), -30, 1e-9));
        QCOMPARE(item->rotation(), -30.0);
        std::vector<cv::Point2f> corners;
        for (const QPointF& p : item->getRotPoints())
            corners.emplace_back(float(p.x()), float(p.y()));
        QCOMPARE(corners.size(), size_t(4));
        const cv::RotatedRect box = cv::minAreaRect(corners);
        // The second side stays 40 throughout, so the expected sizes are sorted in the same way as
        // the found ones. A width of 80 or 100 is then the longer side.
        QVERIFY(near(std::max(box.size.width, box.size.height), std::max(width, 40.0), 1e-3));
        QVERIFY(near(std::min(box.size.width, box.size.height), std::min(width, 40.0), 1e-3));
        // Sides at 30 degrees (or 120) clockwise on the screen.
        QVERIFY2(near(std::fmod(box.angle + 360, 90), 30, 1e-2), qPrintable(QString::number(box.angle)));
    };
    check(feret, 80);
    const QPointF left = handgrip(feret, 3)->scenePos();
    const QPointF right = handgrip(feret, 4)->scenePos();
    // A quarter of the distance between the two edge grips is 20 for a width of 80, which makes
    // the box 100 wide. The pull runs along the turned width, so the height is not touched.
    dragGrip(feret, 4, right + (right - left) / 4);
    check(feret, 100);
    QVERIFY(nearPoint(handgrip(feret, 3)->scenePos(), left, 1e-6));

    // The stretched and turned box is read back from its saved form and has to pass the same
    // checks, so neither the turn nor the new width may be lost or applied twice.
    std::unique_ptr<AbstractBaseItem> read(readBack(elementText(feret)));
    auto* back = qobject_cast<RectangleItemFeret*>(read.get());
    QVERIFY(back);
    check(back, 100);
}

// An edge pulled onto or past the opposite one stops one pixel short of it, so the box neither
// flips over nor becomes empty.
void TestShapeTools::edgeDragStopsBeforeOppositeSide_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("gripId");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("box");

    const QRectF start(100, 100, 100, 50);
    // The left side stays at 100 and the right one stops at 101, although the pointer goes on to
    // 60.
    QTest::newRow("rectangle right past left") << "RectangleItem" << 4 << QPointF(60, 125) << QRectF(100, 100, 1, 50);
    // Here the right side at 200 is the fixed one, so the left side stops at 199.
    QTest::newRow("rectangle left past right") << "RectangleItem" << 3 << QPointF(260, 125) << QRectF(199, 100, 1, 50);
    QTest::newRow("rectangle top past bottom") << "RectangleItem" << 1 << QPointF(150, 400) << QRectF(100, 149, 100, 1);
    // Landing exactly on the opposite side counts as too far as well and leaves a height of 1.
    QTest::newRow("rectangle bottom onto top") << "RectangleItem" << 6 << QPointF(150, 100) << QRectF(100, 100, 100, 1);
    QTest::newRow("Feret right past left") << "RectangleItemFeret" << 4 << QPointF(60, 125) << QRectF(100, 100, 1, 50);
    QTest::newRow("ellipse right past left") << "EllipseItem" << 4 << QPointF(60, 125) << QRectF(100, 100, 1, 50);
    QTest::newRow("calibration right past left") << "RectCalibItem" << 4 << QPointF(60, 125) << QRectF(100, 100, 1, 50);
    // A plain stretch for comparison, which must not be limited: from 100 to 230 is a width of
    // 130.
    QTest::newRow("calibration right outwards") << "RectCalibItem" << 4 << QPointF(230, 125) << QRectF(100, 100, 130, 50);
    Q_UNUSED(start);
}

void TestShapeTools::edgeDragStopsBeforeOppositeSide()
{
    QFETCH(QString, name);
    QFETCH(int, gripId);
    QFETCH(QPointF, to);
    QFETCH(QRectF, box);

    DrawingHarness h;
    QVERIFY(h.shown);
    // One record serves the four kinds of shape. The rectangles take rect, the Feret box also
    // reads the text as an angle of zero, and the centre (150, 125) with radii 50 and 25 describes
    // the same box for the ellipse.
    _AUTOPOINTPARAMS record = boxRecord(QRectF(100, 100, 100, 50), QStringLiteral("0"));
    record.point = QPointF(150, 125);
    record.radius1 = 50;
    record.radius2 = 25;
    auto* item = qobject_cast<BoxShapeItem*>(h.scene->createPrimitive(name, nullptr, &record));
    QVERIFY(item);
    // Makes sure the shapes start from the same box, since the expected boxes in the rows are
    // worked out from it.
    QCOMPARE(item->outlineRect(), QRectF(100, 100, 100, 50));
    dragGrip(item, gripId, to);
    QCOMPARE(item->mapRectToScene(item->outlineRect()), box);
    // A box that had flipped would show itself as a negative length or area in one of these
    // measures.
    for (int i = 1; i < 12; ++i)
        QVERIFY2(item->accessmesureP(i) >= 0, qPrintable(QString::number(i)));
    QVERIFY(item->accessmesureP(5) > 0);
}

void TestShapeTools::calibrationRectangle()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = 0.1;
    _AUTOPOINTPARAMS record = boxRecord(QRectF(100, 100, 30, 40));
    auto* calib = qobject_cast<RectCalibItem*>(h.scene->createPrimitive("RectCalibItem", nullptr, &record));
    QVERIFY(calib);
    // Measure 10 is the diagonal: sides of 30 and 40 give 50 pixels, and 5 at a factor of 0.1.
    // Measures 7 and 8 are the width and the height.
    QCOMPARE(calib->accessmesureP(10), 50.0);
    QCOMPARE(calib->accessmesure(10), 5.0);
    QCOMPARE(calib->accessmesureP(7), 30.0);
    QCOMPARE(calib->mesureIndex(), 7);
    // Text use is off at first, so neither the label nor the handgrips may show a text, even after
    // a stretch has changed the measures.
    QVERIFY(!calib->textusage());
    QVERIFY(calib->labelItem()->toPlainText().isEmpty());
    QCOMPARE(calib->handgripItems().size(), 4);

    QSignalSpy changed(calib, &AbstractBaseItem::mesureChanged);
    // Only the x of the target counts for the right edge: the box becomes 50 wide, and the height
    // stays 40 although the pointer is at y = 120.
    dragGrip(calib, 4, QPointF(150, 120));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(calib->mapRectToScene(calib->outlineRect()), QRectF(100, 100, 50, 40));
    QCOMPARE(calib->accessmesureP(7), 50.0);
    QCOMPARE(calib->accessmesureP(8), 40.0);
    QCOMPARE(hoverText(handgrip(calib, 4)), QString());
    QVERIFY(calib->labelItem()->toPlainText().isEmpty());
    // With text use on, the label shows the calibrated width and the hover text the height.
    calib->setTextUsage(true);
    dragGrip(calib, 4, QPointF(160, 120));
    // The width of 60 pixels reads as 6 at a factor of 0.1, and the height of 40 as 4. The hover
    // text begins with a space, which belongs to the compared string.
    QCOMPARE(calib->labelItem()->toPlainText(), QStringLiteral("rad1:%1*mm").arg(6.0, 0, 'f', calib->decimals()));
    QCOMPARE(hoverText(handgrip(calib, 4)), QStringLiteral(" rad2:%1*mm").arg(4.0, 0, 'f', calib->decimals()));

    // The state passes through the stored form, which holds nothing.
    std::unique_ptr<AbstractBaseItem> copy(calib->clone(4));
    auto* clone = qobject_cast<RectCalibItem*>(copy.get());
    QVERIFY(clone);
    // A clone is made by way of the saved form, and this item saves no geometry. The copy
    // therefore has two corners at the origin, an empty outline and measures of zero, although the
    // source is 60 x 40 by now.
    QCOMPARE(clone->mline(), QList<QPointF>({QPointF(0, 0), QPointF(0, 0)}));
    QVERIFY(clone->outlineRect().isNull());
    for (int i = 0; i < 12; ++i)
        QCOMPARE(clone->accessmesureP(i), 0.0);
    // The two items differ in size and still save the same text, which shows that the box is not
    // written.
    QCOMPARE(elementText(calib), elementText(clone));
}

// The item has to announce its deletion while its children still exist. QGraphicsItem's destructor
// deletes the children, so objectDeleted must be emitted from a destructor that runs before that
// one.
void TestShapeTools::calibrationRectangleGoesFirst()
{
    auto* calib = new RectCalibItem(nullptr, 3, nullptr);
    QGraphicsItem* outline = nullptr;
    for (QGraphicsItem* child : calib->childItems())
        if (qgraphicsitem_cast<QGraphicsRectItem*>(child))
            outline = child;
    QVERIFY(outline);
    bool outlineThere = false;
    // These start out as failing values, so a signal that is not emitted at all makes the test
    // fail too.
    QString type;
    QObject::connect(calib, &AbstractBaseItem::objectDeleted, [&](void* params, QString t, quint32) {
        QCOMPARE(params, nullptr);
        type = t;
        // The children are looked at inside the slot because the answer only counts at the moment
        // of the signal. Once delete has returned, the outline pointer must not be used any more.
        outlineThere = calib->childItems().contains(outline);
    });
    delete calib;
    QCOMPARE(type, QStringLiteral("RectCalibItem"));
    QVERIFY(outlineThere);
}

// A click makes a cross of 176 x 176 about the point, 88 to each side, so (200, 200) gives an
// upper left corner at (112, 112). A drag then moves the lower right corner only.
void TestShapeTools::cross_data()
{
    QTest::addColumn<QList<QPointF>>("path");
    QTest::addColumn<QRectF>("box");

    QTest::newRow("click") << QList<QPointF>{{200, 200}} << QRectF(112, 112, 176, 176);
    QTest::newRow("drag right and down") << QList<QPointF>{{200, 200}, {300, 250}} << QRectF(112, 112, 188, 138);
    // The drag ends at x = 112, which is the left side of the cross, so the width is zero and the
    // drawing is refused.
    QTest::newRow("no width") << QList<QPointF>{{200, 200}, {112, 300}} << QRectF();
}

void TestShapeTools::cross()
{
    QFETCH(QList<QPointF>, path);
    QFETCH(QRectF, box);

    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = 0.5;
    auto* cross = drawOne<CrossItem>(h, path);
    QCOMPARE(cross != nullptr, !box.isNull());
    if (!cross)
        return;
    QCOMPARE(QRectF(cross->mline().at(0), cross->mline().at(1)), box);
    // The bars end at the middle of the box's sides, not at its corners.
    QCOMPARE(cross->internals().top, QPointF(box.center().x(), box.top()));
    QCOMPARE(cross->internals().right, QPointF(box.right(), box.center().y()));
    QCOMPARE(cross->accessmesureP(1), box.height());
    QCOMPARE(cross->accessmesureP(2), box.width());
    // This and the next line expect the same figure for different reasons: here the full height
    // times the factor of 0.5, there half the height in pixels.
    QCOMPARE(cross->accessmesure(1), box.height() / 2);
    QCOMPARE(cross->accessmesureP(10), box.height() / 2);
    // Half bars: the vertical one in the first radius slot and in the last slot (documents keep
    // it), the horizontal one in the second radius slot.
    QCOMPARE(cross->accessmesureP(Mesure::Radius1), box.height() / 2);
    // Half of the horizontal bar, and the factor of 0.5 on top: a width of 176 reads as 44.
    QCOMPARE(cross->accessmesure(Mesure::Radius2), box.width() / 4);
    QCOMPARE(cross->accessmesureP(Mesure::HalfDistance1), box.height() / 2);
    QCOMPARE(cross->labelItem()->toPlainText().section(':', 0, 0), QStringLiteral("dist1"));
    QCOMPARE(cross->mapToScene(cross->centroid()), box.center());

    // A side drag lengthens one bar; its handgrip tells the new horizontal length.
    HoverEventItem* right = handgrip(cross, 4);
    dragGrip(cross, 4, right->scenePos() + QPointF(20, 0));
    QCOMPARE(cross->accessmesureP(2), box.width() + 20);
    QCOMPARE(cross->accessmesureP(1), box.height());
    // The grip tells the length of the bar it changes, calibrated. After a click the width goes
    // from 176 to 196, which reads as 98. The label goes on showing the vertical bar.
    QCOMPARE(hoverText(right), QStringLiteral(" dist2:%1*mm").arg((box.width() + 20) / 2, 0, 'f', cross->decimals()));
    QCOMPARE(cross->labelItem()->toPlainText().section(':', 0, 0), QStringLiteral("dist1"));
}

void TestShapeTools::crossPenAndTurn()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    auto* cross = drawOne<CrossItem>(h, {QPointF(200, 200)});
    QVERIFY(cross);
    cross->setPen(QPen(QBrush(Qt::blue), 3));
    // The outline is drawn twice as wide as the item's pen. The file and pen() keep the width as
    // set, so the doubling must not be applied again when the item is read.
    QCOMPARE(cross->internals().outline->pen().width(), 6);
    turn(cross, 0, 45);
    QVERIFY(near(cross->rotation(), 45, 1e-9));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cross.xml"));
    QVERIFY(h.writeXml(path));
    QCOMPARE(xpath(path, QStringLiteral("string(/QuantivueData/CrossItem/@width)")), QStringLiteral("3"));
    // Written in full: the angle the turn left, not a rounded one.
    QVERIFY(near(xpath(path, QStringLiteral("string(/QuantivueData/CrossItem/@rotation)")).toDouble(), 45, 1e-9));
    // The saved box is the one from before the turn, as the angle is saved apart from it.
    QCOMPARE(xpath(path, QStringLiteral("string(/QuantivueData/CrossItem/@rect)")), QStringLiteral("112x112 176x176"));

    std::unique_ptr<AbstractBaseItem> read(readBack(h.xml()));
    auto* back = qobject_cast<CrossItem*>(read.get());
    QVERIFY(back);
    QCOMPARE(back->rotation(), 45.0);
    // Reading must carry the angle over to the outline as well. An item that only remembered the
    // number would draw a cross with no turn.
    QVERIFY(near(turnOf(back->internals().outline->transform()), 45, 1e-9));
    QCOMPARE(back->internals().outline->pen().width(), 6);
    QCOMPARE(back->pen().width(), 3);
}

// Angles count counter-clockwise from three o'clock. With a radius of 100 the perimeter is 100
// times the span in radians and the area 5000 times it, so a half turn gives 100 pi and 5000 pi.
void TestShapeTools::arcFromRecord_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("perimeter");
    QTest::addColumn<double>("area");
    QTest::addColumn<QPointF>("label");

    // The label hangs at the centre of the drawn sector's bounds.
    QTest::newRow("half, left to right") << QList<QPointF>{{0, 100}, {100, 0}, {200, 100}} << 1.0 << 0.0 << 180.0
                                         << 100 * pi << 5000 * pi << QPointF(100, 50);
    // The points come in the opposite order, yet start and span are the same as above: the arc is
    // always described counter-clockwise.
    QTest::newRow("half, right to left") << QList<QPointF>{{200, 100}, {100, 0}, {0, 100}} << 1.0 << 0.0 << 180.0
                                         << 100 * pi << 5000 * pi << QPointF(100, 50);
    // The point halfway along the quarter, at 45 degrees: 100 / sqrt(2) is 70.71, which puts it at
    // about (170.71, 29.29).
    const double h = 100 / std::sqrt(2.0);
    QTest::newRow("quarter") << QList<QPointF>{{200, 100}, {100 + h, 100 - h}, {100, 0}} << 1.0 << 0.0 << 90.0
                             << 157.07963267948966 << 7853.981633974483 << QPointF(150, 50);
    QTest::newRow("quarter at 0.01") << QList<QPointF>{{200, 100}, {100 + h, 100 - h}, {100, 0}} << 0.01 << 0.0
                                     << 90.0 << 1.5707963267948966 << 0.7853981633974483 << QPointF(150, 50);
    // From (100, 0) at 90 degrees by way of (0, 100) at 180 to (200, 100) at 360, which is a span
    // of 270. Its sector touches the four sides of the circle's box, so the label is at the
    // centre.
    QTest::newRow("three quarters") << QList<QPointF>{{100, 0}, {0, 100}, {200, 100}} << 1.0 << 90.0 << 270.0
                                    << 150 * pi << 7500 * pi << QPointF(100, 100);
}

void TestShapeTools::arcFromRecord()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, factor);
    QFETCH(double, start);
    QFETCH(double, span);
    QFETCH(double, perimeter);
    QFETCH(double, area);
    QFETCH(QPointF, label);

    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = factor;
    _AUTOPOINTPARAMS record = arcRecord(points);
    auto* arc = qobject_cast<ArcItem*>(h.scene->createPrimitive("ArcItem", nullptr, &record));
    QVERIFY(arc);
    QCOMPARE(DrawingHarness::rows().size(), 1);
    QVERIFY(near(arc->startAngle(), start, 1e-9));
    QVERIFY(near(arc->spanAngle(), span, 1e-9));
    // ptA and ptB keep the order of the record, even where start and span are put the other way
    // round.
    QCOMPARE(arc->ptA(), points.first());
    QCOMPARE(arc->ptB(), points.last());
    QCOMPARE(arc->outlineStartAngle(), int(start * 16));
    // The outline counts in whole sixteenths of a degree, and the conversion cuts off the
    // fraction. The item's own span is used because one that falls a hair below 90 would give 1439
    // and not 1440.
    QCOMPARE(arc->outlineSpanAngle(), int(arc->spanAngle() * 16));
    QCOMPARE(arc->mesuresFlag(), 0x6C);
    QVERIFY(near(arc->accessmesure(6), perimeter, 1e-9 * perimeter));
    QVERIFY(near(arc->accessmesure(5), area, 1e-9 * area));
    // Measure 3 is the span and 4 what is left of the full turn. Both are angles, so the
    // calibration factor does not touch them.
    QVERIFY(near(arc->accessmesure(3), span, 1e-9));
    QVERIFY(near(arc->accessmesure(4), 360 - span, 1e-9));
    QCOMPARE(arc->accessmesure(7), 100 * factor);
    QCOMPARE(arc->accessmesureP(Mesure::Distance1), 200.0);
    QCOMPARE(arc->accessmesure(Mesure::Distance2), 200 * factor);
    QCOMPARE(arc->accessmesure(Mesure::Diameter), 200 * factor);
    QVERIFY(nearPoint(arc->mapToScene(arc->centroid()), label, 1e-9));
    QCOMPARE(arc->handgripCentroid()->pos(), arc->centroid());

    // The ends as the arc tells them lie on the points it was built through.
    QPointF first;
    QPointF second;
    arc->getPoints(first, second);
    // The sum comes to the centre plus the polar point at the start angle. With start 90 that is
    // (200, 100) + (0, -100) - (100, 0) = (100, 0). getPoints gives the end of the span first and
    // its start second.
    QVERIFY(nearPoint(second, QLineF(QPointF(100, 100), QPointF(200, 100)).pointAt(1) +
                                  (QLineF::fromPolar(100, start).p2() - QPointF(100, 0)), 1e-9));
    QVERIFY(nearPoint(first, QPointF(100, 100) + QLineF::fromPolar(100, start + span).p2(), 1e-9));
}

// Two turns of 30 and 340 degrees add up to 370. rotation() keeps the full sum, while the start
// angle is brought back to 10 and the drawn turn is 10 as well.
void TestShapeTools::arcTurns()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    _AUTOPOINTPARAMS record = arcRecord({{0, 100}, {100, 0}, {200, 100}});
    auto* arc = qobject_cast<ArcItem*>(h.scene->createPrimitive("ArcItem", nullptr, &record));
    QVERIFY(arc);
    turn(arc, 0, 30);
    turn(arc, 2, 340);
    QVERIFY(near(arc->startAngle(), 10, 1e-9));
    QVERIFY(near(arc->rotation(), 370, 1e-9));
    QVERIFY(near(turnOf(arc->outlineTransform()), 10, 1e-9));

    // Read back, the stored start angle carries the turn and the radius feeds both radius values.
    std::unique_ptr<AbstractBaseItem> read(readBack(elementText(arc)));
    auto* back = qobject_cast<ArcItem*>(read.get());
    QVERIFY(back);
    // The saved start angle already holds the turn. Restoring the 370 as well would turn the arc
    // twice, so the item read back has no rotation of its own.
    QCOMPARE(back->rotation(), 0.0);
    QCOMPARE(back->outlineStartAngle(), int(back->startAngle() * 16));
    QVERIFY(near(back->startAngle(), 10, 1e-9));
    QCOMPARE(back->radius2(), back->radius1());
    // The measures are computed before they are read, since this item came from XML. Measure 8 is
    // the second radius, which the file gives no value of its own.
    QVERIFY(back->computeMesures(nullptr));
    QCOMPARE(back->accessmesureP(8), 100.0);
}

void TestShapeTools::arcPoints()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    const double d = 100 / std::sqrt(2.0);
    _AUTOPOINTPARAMS record = arcRecord({{200, 100}, {100 + d, 100 - d}, {100, 0}});
    auto* arc = qobject_cast<ArcItem*>(h.scene->createPrimitive("ArcItem", nullptr, &record));
    QVERIFY(arc);

    _AUTOPOINTPARAMS ends;
    // Code 2 asks for the two ends of the arc, the end of the span first. The record gets the
    // centre, the radius and the box of the whole circle, not that of the quarter.
    arc->fixupForTransform(ends, 2, nullptr);
    QCOMPARE(ends.radius1, 100.0);
    QCOMPARE(ends.point, QPointF(100, 100));
    QCOMPARE(ends.rect, QRectF(0, 0, 200, 200));
    QCOMPARE(arc->constructedPoints().size(), 2);
    QVERIFY(nearPoint(arc->constructedPoints().at(0), QPointF(100, 0), 1e-9));
    QVERIFY(nearPoint(arc->constructedPoints().at(1), QPointF(200, 100), 1e-9));

    _AUTOPOINTPARAMS along;
    // Code 16386 asks for points along the arc. They must be those geo::GetPoints gives from the
    // start point over 90 degrees with 22 as its fourth argument.
    arc->fixupForTransform(along, 16386, nullptr);
    const QVector<QPointF> expected = geo::GetPoints(QPointF(100, 100), QPointF(200, 100), 90, 22, false);
    QCOMPARE(arc->constructedPoints().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY(nearPoint(arc->constructedPoints().at(i), expected.at(i), 1e-9));
    // Guards the comparison above: if 4 and 22 gave equally many points, the size check could not
    // tell which of them the arc had used.
    QVERIFY(expected.size() != geo::GetPoints(QPointF(100, 100), QPointF(200, 100), 90, 4, false).size());
}

// The three-point tools finish by themselves at the third click, while the others take points
// until a right click. The codes say what is asked for: 64 for the arcs and 8 for the circles.
void TestShapeTools::collectors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QPointF>>("clicks");
    QTest::addColumn<bool>("rightClickEnds");
    QTest::addColumn<int>("code");

    const QList<QPointF> three{{100, 200}, {200, 100}, {300, 200}};
    QTest::newRow("arc through 3") << "Arc3PointsItem" << three << false << 64;
    QTest::newRow("circle through 3") << "Circle3PointsItem" << three << false << 8;
    QTest::newRow("arc through 5") << "ArcPointsItem" << QList<QPointF>{{100, 200}, {130, 140}, {200, 100}, {270, 140}, {300, 200}}
                                   << true << 64;
    QTest::newRow("circle through 2") << "CirclePointsItem" << QList<QPointF>{{100, 200}, {200, 100}} << true << 8;
}

void TestShapeTools::collectors()
{
    QFETCH(QString, name);
    QFETCH(QList<QPointF>, clicks);
    QFETCH(bool, rightClickEnds);
    QFETCH(int, code);

    DrawingHarness h;
    QVERIFY(h.shown);
    h.host.editionMode = 1;
    h.setMode(name);
    QList<QPointF> handed;
    QList<int> codes;
    QList<bool> removals;
    QList<bool> measurable;
    // The collector is created by the first press, so the connection to its signal has to be made
    // from the scene's signal, set up before any click.
    QObject::connect(h.scene.get(), &MesureScene::newToolOnMouseDown, [&](AbstractBaseItem* item) {
        QObject::connect(item, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex), [&](void* it, int c, bool remove) {
            auto* collector = static_cast<AbstractBaseItem*>(it);
            // The points are copied inside the slot. The last argument asks for the item's
            // removal, so it may not be there to ask after the clicks.
            handed = collector->mline();
            codes << c;
            removals << remove;
        });
        QObject::connect(item, &AbstractBaseItem::mesureChangedSTART, [] {});
        measurable.clear();
    });
    for (const QPointF& p : clicks) {
        h.press(p);
        h.release(p);
        // Records after each click whether the points so far can be measured. A three-point tool
        // may have no active item left after its last click, so the list can be shorter than the
        // clicks.
        if (AbstractBaseItem* active = h.scene->activeItem())
            measurable << active->computeMesures(static_cast<void*>(nullptr));
    }
    if (rightClickEnds) {
        // However many points have been clicked, nothing is handed over before the right click.
        QVERIFY(codes.isEmpty());
        h.press(QPointF(400, 400), Qt::NoModifier, Qt::RightButton);
        h.release(QPointF(400, 400), Qt::NoModifier, Qt::RightButton);
    }
    QCOMPARE(codes, QList<int>{code});
    QCOMPARE(removals, QList<bool>{true});
    // The right click at (400, 400) only ends the collection and must not be added as a point.
    QCOMPARE(handed, clicks);
    if (!rightClickEnds)
        QCOMPARE(measurable.mid(0, 2), QList<bool>({false, false}));
    else if (clicks.size() >= 3)
        QCOMPARE(measurable.mid(2).count(false), 0);
}

// The mode tells how the item is made: "draw" uses its tool, "turn" does the same and then turns
// it, and "record" builds it from a parameter record.
void TestShapeTools::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<QPointF>>("path");

    QTest::newRow("ellipse") << "EllipseItem" << "draw" << QList<QPointF>{{100, 100}, {200, 140}};
    QTest::newRow("turned ellipse") << "EllipseItem" << "turn" << QList<QPointF>{{100, 100}, {200, 140}};
    QTest::newRow("rectangle") << "RectangleItem" << "draw" << QList<QPointF>{{100, 100}, {230, 140}};
    QTest::newRow("turned rectangle") << "RectangleItem" << "turn" << QList<QPointF>{{100, 100}, {230, 140}};
    QTest::newRow("Feret") << "RectangleItemFeret" << "record" << QList<QPointF>{{100, 100}, {130, 140}};
    QTest::newRow("calibration") << "RectCalibItem" << "record" << QList<QPointF>{{100, 100}, {130, 140}};
    QTest::newRow("cross") << "CrossItem" << "draw" << QList<QPointF>{{200, 200}, {260, 230}};
    QTest::newRow("turned cross") << "CrossItem" << "turn" << QList<QPointF>{{200, 200}};
    QTest::newRow("arc") << "ArcItem" << "record" << QList<QPointF>{{0, 100}, {100, 0}, {200, 100}};
    // Two points keep even the three-point tools collecting, so there is still an active item to
    // save.
    for (const char* collector : {"Arc3PointsItem", "ArcPointsItem", "Circle3PointsItem", "CirclePointsItem"})
        QTest::newRow(collector) << collector << "draw" << QList<QPointF>{{100, 200}, {200, 100}};
}

void TestShapeTools::roundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, mode);
    QFETCH(QList<QPointF>, path);

    DrawingHarness h;
    QVERIFY(h.shown);
    globalCalibration->pixelsPerCalibrationUnit = 0.25;
    h.host.editionMode = 1;
    AbstractBaseItem* item = nullptr;
    if (mode == QLatin1String("record")) {
        _AUTOPOINTPARAMS record = name == QLatin1String("ArcItem") ? arcRecord(path)
                                                                   : boxRecord(QRectF(path.at(0), path.at(1)), "12.5");
        item = h.scene->createPrimitive(name, nullptr, &record);
    } else if (name.contains(QLatin1String("Points"))) {
        // A collector still collecting: too few points to hand over.
        h.setMode(name);
        for (const QPointF& p : path) {
            h.press(p);
            h.release(p);
        }
        item = h.scene->activeItem();
    } else {
        h.setMode(name);
        // A two-point path gets a point halfway, as a real drag moves in steps. A single point
        // stays a click, which is how the second cross is made.
        h.drag(path.size() == 2 ? QList<QPointF>{path.at(0), (path.at(0) + path.at(1)) / 2, path.at(1)} : path);
        item = h.only<AbstractBaseItem>();
    }
    QVERIFY(item);
    QCOMPARE(item->getType(), name);
    if (mode == QLatin1String("turn"))
        turn(item, 0, 33.33);
    // Pen and position are changed from what the item was made with, so that a value lost in
    // saving cannot pass unseen because it equals the default.
    item->setPen(QPen(QBrush(QColor(10, 200, 30)), 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    item->setPos(item->pos() + QPointF(7, -3));

    const QByteArray first = elementText(item);
    std::unique_ptr<AbstractBaseItem> read(readBack(first));
    QVERIFY(read);
    const QByteArray second = elementText(read.get());
    // Saving, reading and saving again must give the same bytes, and so must a clone. A value that
    // is rounded once more on the way, or an attribute that is skipped in reading, breaks this.
    QCOMPARE(second, first);
    std::unique_ptr<AbstractBaseItem> copy(item->clone(8));
    QCOMPARE(elementText(copy.get()), first);

    QTemporaryDir dir;
    const QString file = dir.filePath("item.xml");
    writeFile(file, first);
    // The calibration rectangle and the collectors do not save their geometry. An attribute that
    // is missing gives an empty string in XPath, which is what these items are expected to yield.
    const bool stored = name != QLatin1String("RectCalibItem") && !name.contains("Points");
    const QString at = QStringLiteral("string(/QuantivueData/%1/@%2)").arg(name);
    QCOMPARE(xpath(file, at.arg("pos")), stored ? QStringLiteral("7x-3") : QString());
    if (stored) {
        QCOMPARE(xpath(file, at.arg("rotation")).toDouble(), item->rotation());
        QVERIFY(!xpath(file, at.arg("rect")).isEmpty());
    }
    if (stored && mode != QLatin1String("turn")) {
        // Equal text alone does not prove an equal drawing, so the bounds in the scene are
        // compared too, for the items that were not turned.
        QCOMPARE(read->sceneBoundingRect(), item->sceneBoundingRect());
        QCOMPARE(copy->sceneBoundingRect(), item->sceneBoundingRect());
    } else if (!stored) {
        // The calibration rectangle comes back with two corners, and a collector with no points
        // although two had been clicked.
        QCOMPARE(read->mline().size(), name == QLatin1String("RectCalibItem") ? 2 : 0);
    }
}

void TestShapeTools::lockedItemReadBack_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"EllipseItem", "RectangleItem", "RectangleItemFeret", "CrossItem", "ArcItem"})
        QTest::newRow(name) << name;
}

void TestShapeTools::lockedItemReadBack()
{
    QFETCH(QString, name);
    _AUTOPOINTPARAMS record = name == QLatin1String("ArcItem") ? arcRecord({{0, 100}, {100, 0}, {200, 100}})
                                                               : boxRecord(QRectF(100, 100, 50, 40), "0");
    // The centre and radii serve the ellipse. They also replace the arc's own, which does no harm
    // as only the lock is looked at and not the shape.
    record.point = QPointF(120, 120);
    record.radius1 = 25;
    record.radius2 = 20;
    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(name, nullptr, 1, &record));
    QVERIFY(item);
    // No scene passes events on here, so the cross gets its press directly, as the click that
    // draws it would give.
    if (name == QLatin1String("CrossItem")) {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setScenePos(QPointF(200, 200));
        item->mousePress(&press);
    }
    item->setLockstate(true);
    std::unique_ptr<AbstractBaseItem> read(readBack(elementText(item.get())));
    std::unique_ptr<AbstractBaseItem> copy(item->clone(3));
    for (AbstractBaseItem* other : {read.get(), copy.get()}) {
        QVERIFY(other);
        QVERIFY(other->locked());
        // Without this check an item that came back with no handgrips would pass, since the loop
        // below would have nothing to look at.
        QVERIFY(!other->handgripItems().isEmpty());
        for (HoverEventItem* h : other->handgripItems())
            QVERIFY(h->lockstate());
    }
}

void TestShapeTools::recordsWithoutSource()
{
    // An ellipse record names no source item: the record's centre and radii alone.
    _AUTOPOINTPARAMS ellipseRecord;
    ellipseRecord.point = QPointF(50, 60);
    ellipseRecord.radius1 = 30;
    ellipseRecord.radius2 = 10;
    EllipseItem ellipse(nullptr, 1, &ellipseRecord);
    // The box is the centre less and plus the radii: 50 - 30 = 20 and 60 - 10 = 50, with a size of
    // 60 x 20.
    QCOMPARE(ellipse.outlineRect(), QRectF(20, 50, 60, 20));
    QCOMPARE(ellipse.mline(), QList<QPointF>({QPointF(20, 50), QPointF(80, 70)}));
    QVERIFY(ellipse.endEdition());

    // A source item with a single point still leaves both corners.
    _AUTOPOINTPARAMS source;
    source.point = QPointF(5, 5);
    std::unique_ptr<AbstractBaseItem> point(XBaseItemToolCreate("PointItem", nullptr, 1, &source));
    QVERIFY(point);
    // Confirms that the source really has too few points to supply two corners, which is the case
    // under test.
    QVERIFY(point->mline().size() < 2);
    _AUTOPOINTPARAMS rectRecord = boxRecord(QRectF(10, 20, 30, 40));
    rectRecord.sourceItem = point.get();
    RectangleItem rect(nullptr, 1, &rectRecord);
    QCOMPARE(rect.mline().size(), 2);
    // The corners come from the record's own box: (10, 20) and, with the size of 30 x 40 added,
    // (40, 60). The source's point at (5, 5) plays no part.
    QCOMPARE(rect.mline().at(0), QPointF(10, 20));
    QCOMPARE(rect.mline().at(1), QPointF(40, 60));
    QVERIFY(rect.endEdition());
}

void TestShapeTools::outOfRangeValuesRead_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("span");
    QTest::addColumn<int>("outlineStart");
    QTest::addColumn<int>("outlineSpan");

    // The outline counts in sixteenths of a degree, so 30 becomes 480 and 90.5 becomes 1448.
    QTest::newRow("as written") << "30" << "90.5" << 480 << 1448;
    // Start and span are treated differently. A start of 370 wraps to 10 and gives 160, while a
    // span of -400 is held at one full turn backwards, -5760, and does not shrink to -40.
    QTest::newRow("turned past a turn") << "370" << "-400" << 160 << -5760;
    QTest::newRow("huge") << "-1.6e+301" << "1e300" << 0 << 5760;
    // Text that parses to nan or infinity has no angle to draw and counts as zero.
    QTest::newRow("not numbers") << "nan" << "inf" << 0 << 0;
}

// Angles and widths beyond what the outline counts in an int are brought back to what they draw.
void TestShapeTools::outOfRangeValuesRead()
{
    QFETCH(QString, start);
    QFETCH(QString, span);
    QFETCH(int, outlineStart);
    QFETCH(int, outlineSpan);

    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("ArcItem"));
    e.setAttribute(QStringLiteral("radius1"), QStringLiteral("100.00"));
    e.setAttribute(QStringLiteral("rect"), QStringLiteral("0x0 200x200"));
    e.setAttribute(QStringLiteral("startAngle"), start);
    e.setAttribute(QStringLiteral("spanAngle"), span);
    ArcItem arc;
    QVERIFY(arc.fromXml(e));
    QCOMPARE(arc.outlineStartAngle(), outlineStart);
    QCOMPARE(arc.outlineSpanAngle(), outlineSpan);
    _AUTOPOINTPARAMS record;
    arc.fixupForTransform(record, 16386, nullptr);
    // The number of points must follow the limited span. Stepping along a span of 1e300 as written
    // would not come to an end in any useful time.
    QVERIFY(arc.constructedPoints().size() < 400);

    QDomElement c = doc.createElement(QStringLiteral("CrossItem"));
    // The largest int. The cross draws its outline at twice the pen width, and that product no
    // longer fits an int, yet the width must be saved again exactly as it was read.
    c.setAttribute(QStringLiteral("width"), QStringLiteral("2147483647"));
    c.setAttribute(QStringLiteral("rect"), QStringLiteral("112x112 176x176"));
    CrossItem cross;
    QVERIFY(cross.fromXml(c));
    QDomElement written = doc.createElement(QStringLiteral("CrossItem"));
    cross.toXml(written);
    QCOMPARE(written.attribute(QStringLiteral("width")), QStringLiteral("2147483647"));
}

// Supplies main with an application object, which the graphics items and menus need. The moc
// output is included after it because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(TestShapeTools)
#include "tst_shapetools.moc"
