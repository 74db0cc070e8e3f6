/*
 * Drives the point-by-point drawing tools (curve, polyline, polygon, polygon shape and Vickers
 * mark) and checks what they measure, store and convert. Items are built in two ways: by synthetic
 * clicks through the press and release handlers, or from a filled creation record. The expected
 * values come from hand-worked numbers, OpenCV or small reference formulas here, not from the
 * items' own code. Measures are read by index, in pixels through accessmesureP and calibrated
 * through accessmesure. The XML tests write an item to text, read it into another one and compare.
 */
#include "framework/commonparams.h"
#include "tools/curveitem.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "tools/polygonitem.h"
#include "tools/polygonshapeitem.h"
#include "tools/polylineitem.h"
#include "framework/simpletextitem.h"
#include "testscene.h"
#include "vickerschargerecord.h"
#include "tools/vickerspitem.h"

#include <QDomDocument>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <numbers>

using Points = QList<QPointF>;

namespace {

// Calls the item's handler directly, so no view or scene dispatch is involved. Presses and moves
// are passed on from here; releases go through release(), because their return code matters to the
// callers.
void send(AbstractBaseItem* item, QEvent::Type type, const QPointF& p, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(p);
    e.setPos(p);
    e.setButton(button);
    // Qt's buttons() is the state after the event, so a release reports no button held while
    // button() still names the one let go.
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    e.setModifiers(modifiers);
    if (type == QEvent::GraphicsSceneMousePress)
        item->mousePress(&e);
    else if (type == QEvent::GraphicsSceneMouseMove)
        item->mouseMove(&e);
}

// Returns the tool's own verdict on the click. The tests expect 2 while more points are wanted, 1
// after the right click that ends a chain, and 3 after the fourth tip of a Vickers mark.
int release(AbstractBaseItem* item, const QPointF& p, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMouseRelease);
    e.setScenePos(p);
    e.setButton(button);
    return item->mouseRelease(&e);
}

// Left clicks at every point, then a right click, as the scene hands them over; null when the
// tool is refused at the end.
template <class Item>
std::unique_ptr<Item> clickChain(TestScene& scene, const Points& clicks, double factor = 1.0)
{
    // The scene must outlive the returned pointer: a graphics scene deletes the items it still
    // holds, while an item deleted first takes itself out. Callers therefore declare the scene
    // before the item.
    auto item = std::make_unique<Item>(nullptr, 1, nullptr);
    item->setLinkScene(&scene);
    // Factor and scene size are set before the first click, so whatever the item measures while it
    // is being drawn already uses them.
    item->setCalibrationFactor(factor);
    item->setSceneWidth(640);
    item->setSceneHeight(480);
    scene.addItem(item.get());
    for (const QPointF& p : clicks) {
        send(item.get(), QEvent::GraphicsSceneMousePress, p);
        // A chain that ends early or rejects a point gives null here, the same result as a refusal
        // at the end, so a test that expects null cannot tell the two apart.
        if (release(item.get(), p) != 2)
            return nullptr;
    }
    // The closing right click lands on the last point. With no clicks at all it falls back to the
    // origin.
    const QPointF last = clicks.isEmpty() ? QPointF() : clicks.last();
    send(item.get(), QEvent::GraphicsSceneMousePress, last, Qt::RightButton);
    if (release(item.get(), last, Qt::RightButton) != 1 || !item->endEdition())
        return nullptr;
    return item;
}

// Builds a finished item with no clicks, the way a conversion does. Nothing is checked here, so
// the caller gets an item even when the record does not suit it.
template <class Item>
std::unique_ptr<Item> fromRecord(TestScene& scene, const Points& points, double factor = 1.0)
{
    // The record is a local that dies on return while the item lives on, so the item's constructor
    // has to take over the points and must not keep the pointer.
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.points = points;
    auto item = std::make_unique<Item>(nullptr, 1, &record);
    item->setLinkScene(&scene);
    item->setCalibrationFactor(factor);
    item->setSceneWidth(640);
    scene.addItem(item.get());
    return item;
}

// Arc length of the quadratic Bezier p0, c, p1 by Simpson's rule.
double bezierLength(QPointF p0, QPointF c, QPointF p1)
{
    // Simpson's rule needs an even number of intervals, so keep n even if it is changed.
    const int n = 20000;
    const auto speed = [&](double t) {
        // The derivative of the quadratic Bezier; its length is the speed that is integrated. For
        // (50,0), (100,0), (100,50) it is 100 at both ends and 70.71 in the middle.
        const QPointF d = 2 * (1 - t) * (c - p0) + 2 * t * (p1 - c);
        return std::hypot(d.x(), d.y());
    };
    // The end points weigh 1, odd samples 4 and even ones 2. With n = 2 the example above would
    // give (100 + 4 * 70.71 + 100) / 6 = 80.47, already near the 81.16 reached with the full n.
    double sum = speed(0) + speed(1);
    for (int i = 1; i < n; ++i)
        sum += speed(double(i) / n) * (i % 2 ? 4 : 2);
    return sum / (3.0 * n);
}

// The item's stored form as one string, under a root element named after its type. Comparing such
// strings catches a change in any attribute, not just in those a test thinks of.
QString elementText(AbstractBaseItem* item)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(item->getType());
    doc.appendChild(e);
    item->toXml(e);
    // An indent of -1 leaves out all added white space, so the text can be compared and searched
    // as it is.
    return doc.toString(-1);
}

// The caller passes the document in and keeps it alive, because the returned element is a handle
// into that document's tree and not a copy of it.
QDomElement elementOf(const QString& text, QDomDocument& doc)
{
    doc.setContent(text);
    return doc.documentElement();
}

// Casts cut towards zero where rounding would not: (10.6, 5.9) becomes (10, 5), not (11, 6). The
// expected areas and lengths depend on this, so it must stay in step with how the items measure.
std::vector<cv::Point> truncated(const Points& points)
{
    std::vector<cv::Point> out;
    for (const QPointF& p : points)
        out.emplace_back(int(p.x()), int(p.y()));
    return out;
}

// The closed outline's length in double, or NaN should it not be OpenCV's (which sums in single
// precision, so agrees to its own rounding only).
double closedLength(const std::vector<cv::Point>& points)
{
    double length = 0;
    // The index wraps round, so the last step runs from the final point back to the first and
    // closes the outline.
    for (size_t i = 0; i < points.size(); ++i) {
        const cv::Point d = points[(i + 1) % points.size()] - points[i];
        length += std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    }
    // The tolerance is relative, a millionth of the length. On a mismatch the NaN equals no finite
    // measure, so the caller's comparison fails instead of passing on a wrong reference.
    return std::abs(length - cv::arcLength(points, true)) <= 1e-6 * length ? length : qQNaN();
}

// A Vickers mark made from a creation record with the given tips, as the conversions make it.
std::unique_ptr<VickersPItem> markFrom(const Points& tips)
{
    _AUTOPOINTPARAMS record;
    record.points = tips;
    return std::make_unique<VickersPItem>(nullptr, 1, &record);
}

// Vickers hardness from its definition: 2 sin(68 deg) F / d^2 with F in kgf and d in mm.
double vickersReference(double loadN, double dmm)
{
    // Dividing by 9.80665 turns newtons into kgf. For 0.98 N and 0.05 mm this is 1.854368 *
    // 0.0999322 / 0.0025 = 74.1244.
    return 2 * std::sin(68.0 * std::numbers::pi / 180.0) * (loadN / 9.80665) / (dmm * dmm);
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. Measure 5 is the area, 6 the length or perimeter and 10 the hardness; for
// a Vickers mark 1 and 2 are the diagonals and 4 the load in kgf.
class TestPointChainTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. Some choices outlive the item they were
    // made on, as perimeterChoiceCarriesToTheNextPolygon shows, so shared settings are emptied to
    // keep the tests independent of their order.
    void init() { setCommonParams(CommonParamsMap()); }

    void factoryAnswersTheNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("builder");
        QTest::addColumn<int>("flags");
        // The rows mix hexadecimal and decimal. In the flags column the bit for measure n is bit n
        // - 1: 0x20 for measure 6, 48 = 16 + 32 for measures 5 and 6, 0x200 for measure 10.
        QTest::newRow("curve") << "CurveItem" << 0x3420 << 0x20;
        QTest::newRow("polyline") << "PolylineItem" << 13368 << 32;
        QTest::newRow("polygon") << "PolygonItem" << 12344 << 48;
        QTest::newRow("shape") << "PolygonShapeItem" << 384 << 48;
        QTest::newRow("vickers") << "VickersPItem" << 0 << 0x200;
    }
    void factoryAnswersTheNames()
    {
        QFETCH(QString, name);
        QFETCH(int, builder);
        QFETCH(int, flags);
        // The caller owns what the factory returns, so it goes straight into a unique_ptr. The id
        // 7 comes back as the tail of the GUID name checked below.
        std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(name, nullptr, 7, nullptr));
        QVERIFY(item);
        QCOMPARE(item->getType(), name);
        QCOMPARE(QString::fromLatin1(item->metaObject()->className()), name);
        // Checks the direct base class, so putting another QObject class with its own meta-object
        // between a tool and AbstractBaseItem fails here.
        QCOMPARE(QString::fromLatin1(item->metaObject()->superClass()->className()), QStringLiteral("AbstractBaseItem"));
        QCOMPARE(item->getGUIDname(), name + "7");
        QCOMPARE(item->getSubType(), quint32(1));
        QCOMPARE(item->isBuilder(), builder);
        QCOMPARE(item->mesuresFlag(), flags);
        // The slots in the documented order, after the base's.
        const QMetaObject* mo = item->metaObject();
        QStringList own;
        // Starting at methodOffset() skips the inherited methods. The comparison covers names,
        // argument types and order, so adding, renaming or moving a slot or signal in a tool
        // breaks it.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            own << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(own, QStringList({"itemRectF(void*)", "computeMesures(void*)",
                                   "fixupForTransform(_AUTOPOINTPARAMS&,int,void*)", "pressPoint(QPointF)",
                                   "releasePoint(QPointF)", "updatePoint(QPointF)"}));
    }

    // ---- curve ------------------------------------------------------------------------------

    void curveLength()
    {
        TestScene scene;
        auto curve = clickChain<CurveItem>(scene, {{0, 0}, {100, 0}, {100, 100}}, 0.5);
        QVERIFY(curve);
        // The curve runs straight to the middle of the first segment, bends round the corner point
        // to the middle of the second, and runs straight to the end. That is 50 + 81.16 + 50 =
        // 181.16 pixels, hence the 100 added to the Bezier's length.
        const double quadratic = bezierLength({50, 0}, {100, 0}, {100, 50});
        QVERIFY(std::fabs(quadratic - 81.16) < 0.005);
        QVERIFY2(std::fabs(curve->accessmesureP(6) - (100 + quadratic)) < 1e-9,
                 qPrintable(QString::number(curve->accessmesureP(6), 'f', 6)));
        QCOMPARE(QString::number(curve->accessmesureP(6), 'f', 2), QStringLiteral("181.16"));
        QCOMPARE(curve->accessmesure(6), curve->accessmesureP(6) * 0.5);
        QCOMPARE(curve->path().pointAtPercent(0), QPointF(0, 0));
        QCOMPARE(curve->path().pointAtPercent(1), QPointF(100, 100));
        QVERIFY(curve->labelItem()->isVisible());
        QVERIFY(curve->labelItem()->toPlainText().startsWith("perim:"));
    }

    // With two points there is no inner point to bend round. A polyline accepts the same number,
    // see polylineLength_data.
    void curveOfTwoPointsIsRefused()
    {
        TestScene scene;
        QVERIFY(!clickChain<CurveItem>(scene, {{0, 0}, {100, 0}}));
    }

    void curveEditPresses_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("points");
        // The point is at (100, 20), so this press is 4 pixels below it and the next row's is 6.
        // The two rows pin the reach of a removal between those distances.
        QTest::newRow("middle 4 px from a point removes it") << int(Qt::MiddleButton) << QPointF(100, 24) << 2;
        QTest::newRow("middle 6 px away keeps it") << int(Qt::MiddleButton) << QPointF(100, 26) << 3;
        // (50, 10) is the middle of the first segment, so it lies on the curve and 51 pixels from
        // the nearest point. The new point must go between the first two, at index 1.
        QTest::newRow("right on the curve inserts") << int(Qt::RightButton) << QPointF(50, 10) << 4;
        // This press is on the segment too, since 92 * 0.2 = 18.4, but 8.2 pixels from (100, 20).
        // Being too near an existing point has to win over being on the curve.
        QTest::newRow("right 8 px from a point inserts nothing") << int(Qt::RightButton) << QPointF(92, 18.4) << 3;
        QTest::newRow("left does nothing") << int(Qt::LeftButton) << QPointF(50, 10) << 3;
    }
    void curveEditPresses()
    {
        QFETCH(int, button);
        QFETCH(QPointF, at);
        QFETCH(int, points);
        TestScene scene;
        auto curve = clickChain<CurveItem>(scene, {{0, 0}, {100, 20}, {200, 0}});
        QVERIFY(curve);
        send(curve.get(), QEvent::GraphicsSceneMousePress, at, Qt::MouseButton(button));
        QCOMPARE(curve->mline().size(), points);
        QCOMPARE(curve->handgripItems().size(), points);
        // Handgrips find their point by id, so after an insertion or a removal the ids must again
        // run from 0 without gaps.
        for (int i = 0; i < points; ++i)
            QCOMPARE(curve->handgripItems().at(i)->getId(), i);
        if (points == 4)
            QCOMPARE(curve->mline().at(1), at);
    }

    void curveMiddleWhileDrawingRemovesTheLast()
    {
        TestScene scene;
        CurveItem curve;
        scene.addItem(&curve);
        send(&curve, QEvent::GraphicsSceneMousePress, {0, 0}, Qt::MiddleButton); // nothing to remove
        QVERIFY(curve.mline().isEmpty());
        send(&curve, QEvent::GraphicsSceneMousePress, {0, 0});
        send(&curve, QEvent::GraphicsSceneMousePress, {10, 0});
        // The tool is still drawing, as endEdition has not been called, so the middle button takes
        // back the last point, unlike the removal by distance in curveEditPresses.
        send(&curve, QEvent::GraphicsSceneMousePress, {10, 0}, Qt::MiddleButton);
        QCOMPARE(curve.mline(), Points({{0, 0}}));
        send(&curve, QEvent::GraphicsSceneMousePress, {10, 0}, Qt::RightButton); // ignored while drawing
        QCOMPARE(curve.mline().size(), 1);
        // The curve is a local variable, so it is taken out of the scene, which would otherwise
        // count it among the items it has to delete.
        scene.removeItem(&curve);
    }

    void curveCoordsSkipEmptyParts()
    {
        QDomDocument doc;
        const QDomElement e = elementOf(
            "<CurveItem guidname=\"c\" coords=\"1x2;;30x40;50.5x60;\" color=\"#ff0000\" width=\"2\" style=\"1\"/>", doc);
        CurveItem curve;
        QVERIFY(curve.fromXml(e));
        // The doubled semicolon and the one at the end give empty parts, and neither may turn into
        // a point at the origin.
        QCOMPARE(curve.mline(), Points({{1, 2}, {30, 40}, {50.5, 60}}));
        QCOMPARE(curve.handgripItems().size(), 3);
        // An item read from a document has its handgrips built but hidden; they are not on show
        // until it is edited.
        for (HoverEventItem* h : curve.handgripItems())
            QVERIFY(!h->isVisible());
        QCOMPARE(curve.mesureIndex(), 6);
        QVERIFY(curve.accessmesureP(6) > 0);
    }

    // Far-off and non-finite points end their length at once (refining them never converged).
    void curveOfWildPointsEnds()
    {
        QDomDocument doc;
        CurveItem curve;
        // Six parts must give six points, even for "inf", which has no second coordinate. The
        // length is not checked, because the gap between 1e308 and -1e308 already overflows a
        // double.
        QVERIFY(curve.fromXml(elementOf(
            "<CurveItem coords=\"0x0;1e308x1e308;-1e308x5;3e9x-2e9;inf;nanx1;\" color=\"#000000\"/>", doc)));
        QCOMPARE(curve.mline().size(), 6);
        // These coordinates are huge but their distances fit a double, so here the length has to
        // come out finite as well as ending in time.
        QVERIFY(curve.fromXml(elementOf("<CurveItem coords=\"0x0;4e12x1;8e12x3e12;\"/>", doc)));
        QVERIFY(std::isfinite(curve.accessmesureP(6)));
    }

    void curveBestLineRecord_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<Points>("line");
        // The fitted line is y = x, taken at the two edges of the 640 pixel wide scene, which
        // gives (0, 0) and (640, 640) although the points stop at 200.
        QTest::newRow("diagonal") << Points{{0, 0}, {100, 100}, {200, 200}} << Points{{0, 0}, {640, 640}};
        // All points share x = 5, so there is no slope to work out and the record must be left
        // without points.
        QTest::newRow("vertical run") << Points{{5, 0}, {5, 10}, {5, 20}} << Points{};
    }
    void curveBestLineRecord()
    {
        QFETCH(Points, points);
        QFETCH(Points, line);
        TestScene scene;
        auto curve = fromRecord<CurveItem>(scene, points);
        _AUTOPOINTPARAMS record;
        curve->fixupForTransform(record, 1024, nullptr);
        QCOMPARE(record.points, line);
        if (!line.isEmpty())
            QCOMPARE(record.rect, QRectF(line.at(0), line.at(1)));
        // Code 1024 asks for the line. Any other code, here 32, must not fill in its points, so a
        // fresh record shows whether the curve looks at the code.
        _AUTOPOINTPARAMS other;
        curve->fixupForTransform(other, 32, nullptr);
        QVERIFY(other.points.isEmpty());
    }

    // ---- polyline ---------------------------------------------------------------------------

    void polylineLength_data()
    {
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<double>("length");
        // Cut to (0, 0), (10, 0), (10, 5), the length is 10 + 5 = 15. The unrounded clicks would
        // give 10.2 + 5.9 = 16.1.
        QTest::newRow("truncated to whole pixels") << Points{{0.4, 0}, {10.6, 0}, {10.6, 5.9}} << 15.0;
        // Steps of 30 and 40 make a 3-4-5 triangle, so the length is exactly 50.
        QTest::newRow("two points measure their segment") << Points{{10, 10}, {40, 50}} << 50.0;
    }
    void polylineLength()
    {
        QFETCH(Points, clicks);
        QFETCH(double, length);
        TestScene scene;
        auto polyline = clickChain<PolylineItem>(scene, clicks, 0.1);
        QVERIFY(polyline);
        QCOMPARE(polyline->accessmesureP(6), length);
        QCOMPARE(polyline->accessmesure(6), length * 0.1);
        QVERIFY(polyline->labelItem()->isVisible());
        // The label shows the calibrated value with two decimals: 15 pixels at 0.1 read
        // "perim:1.50*mm".
        QCOMPARE(polyline->labelItem()->toPlainText(), QStringLiteral("perim:%1*mm").arg(length * 0.1, 0, 'f', 2));
    }

    void polylineOfOneClickIsRefused()
    {
        TestScene scene;
        QVERIFY(!clickChain<PolylineItem>(scene, {{3, 3}}));
    }

    void polylineEditPresses()
    {
        TestScene scene;
        auto polyline = clickChain<PolylineItem>(scene, {{0, 0}, {100, 0}, {100, 100}});
        QVERIFY(polyline);
        // On a polyline, Ctrl with the right button removes a point, where a curve uses the middle
        // button. A miss must not fall through to the insertion that a plain right press makes.
        send(polyline.get(), QEvent::GraphicsSceneMousePress, {100, 6}, Qt::RightButton, Qt::ControlModifier);
        QCOMPARE(polyline->mline().size(), 3); // 6 from the point: not within 5
        send(polyline.get(), QEvent::GraphicsSceneMousePress, {100, 4}, Qt::RightButton, Qt::ControlModifier);
        QCOMPARE(polyline->mline(), Points({{0, 0}, {100, 100}}));
        // The press is 1.4 pixels off the segment from (0, 0) to (100, 100). The new point keeps
        // the pressed position and is not pulled onto the line.
        send(polyline.get(), QEvent::GraphicsSceneMousePress, {50, 52}, Qt::RightButton);
        QCOMPARE(polyline->mline(), Points({{0, 0}, {50, 52}, {100, 100}}));
        send(polyline.get(), QEvent::GraphicsSceneMousePress, {50, 50}, Qt::MiddleButton);
        QCOMPARE(polyline->mline().size(), 3);
    }

    // The right click that ends a chain goes through the same press handler as the others, so it
    // must not leave an extra point at the cursor.
    void polylineRightPressAddsNoPoint()
    {
        TestScene scene;
        PolylineItem polyline;
        scene.addItem(&polyline);
        send(&polyline, QEvent::GraphicsSceneMousePress, {1, 1});
        QCOMPARE(release(&polyline, {1, 1}), 2);
        send(&polyline, QEvent::GraphicsSceneMousePress, {9, 9}, Qt::RightButton);
        QCOMPARE(polyline.mline().size(), 1);
        scene.removeItem(&polyline);
    }

    // ---- polygon ----------------------------------------------------------------------------

    void polygonMeasures_data()
    {
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("areaCalibrated");
        QTest::addColumn<double>("perimeter");
        // The area scales with the square of the factor, 100 * 0.5 * 0.5 = 25, while the perimeter
        // of 40 scales with the factor itself and becomes 20.
        QTest::newRow("square, factor 0.5") << Points{{10, 10}, {20, 10}, {20, 20}, {10, 20}} << 0.5 << 100.0 << 25.0
                                            << 40.0;
        QTest::newRow("triangle clockwise on screen") << Points{{0, 0}, {40, 0}, {0, 30}} << 1.0 << 600.0 << 600.0
                                                      << 120.0;
        // The same triangle as above, clicked the other way round. The area is later compared with
        // OpenCV's signed area of the stored points, which is -600 for this order, so the polygon
        // must store its points in one winding whichever way they were clicked.
        QTest::newRow("triangle counter-clockwise") << Points{{0, 0}, {0, 30}, {40, 0}} << 1.0 << 600.0 << 600.0
                                                    << 120.0;
    }
    void polygonMeasures()
    {
        QFETCH(Points, clicks);
        QFETCH(double, factor);
        QFETCH(double, area);
        QFETCH(double, areaCalibrated);
        QFETCH(double, perimeter);
        TestScene scene;
        auto polygon = clickChain<PolygonItem>(scene, clicks, factor);
        QVERIFY(polygon);
        QCOMPARE(polygon->accessmesureP(5), area);
        QCOMPARE(polygon->accessmesure(5), areaCalibrated);
        QCOMPARE(polygon->accessmesureP(6), perimeter);
        QCOMPARE(polygon->accessmesure(6), perimeter * factor);
        // Against OpenCV on the stored points.
        QCOMPARE(polygon->accessmesureP(5), cv::contourArea(truncated(polygon->mline()), true));
        QCOMPARE(polygon->accessmesureP(6), closedLength(truncated(polygon->mline())));
    }

    // The choice made on one polygon becomes the starting measure of the next one drawn. The first
    // polygon starting at 5 relies on init() having cleared earlier choices.
    void perimeterChoiceCarriesToTheNextPolygon()
    {
        TestScene scene;
        auto first = clickChain<PolygonItem>(scene, {{0, 0}, {10, 0}, {10, 10}});
        QVERIFY(first);
        QCOMPARE(first->mesureIndex(), 5);
        QMenu menu;
        first->fillMeasureMenu(&menu);
        QCOMPARE(menu.actions().size(), 2);
        QVERIFY(menu.actions().at(0)->isChecked());
        // The spy is set up after the drawing is finished, so the count of one belongs to the
        // choice alone.
        QSignalSpy edited(first.get(), &AbstractBaseItem::mesureChangedEND);
        first->applyMeasureChoice(6);
        QCOMPARE(edited.count(), 1);
        QVERIFY(first->labelItem()->toPlainText().startsWith("perim:"));
        auto second = clickChain<PolygonItem>(scene, {{0, 0}, {10, 0}, {10, 10}});
        QVERIFY(second);
        QCOMPARE(second->mesureIndex(), 6);
        QVERIFY(second->labelItem()->toPlainText().startsWith("perim:"));
    }

    void polygonConversionRecords()
    {
        TestScene scene;
        auto polygon = fromRecord<PolygonItem>(scene, {{0, 0}, {50, 0}, {50, 20}});
        QMenu menu;
        polygon->fillTransformMenu(&menu);
        QStringList texts;
        // The conversion code travels in the action's data, and it is the same number that
        // applyTransformChoice and fixupForTransform take.
        for (QAction* a : menu.actions())
            texts << a->text() + "=" + a->data().toString();
        QCOMPARE(texts, QStringList({"none=0", "toCircle=8", "toRect=32", "toCurve=512"}));
        QSignalSpy asked(polygon.get(), qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex));
        polygon->applyTransformChoice(512);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(1).toInt(), 512);
        // The last argument tells whether the source is removed after the conversion. A polygon
        // stays, whereas the shape in shapeToPolygonKeepsApproxPolyDP passes true.
        QCOMPARE(asked.first().at(2).toBool(), false);
        _AUTOPOINTPARAMS record;
        polygon->fixupForTransform(record, 512, nullptr);
        QCOMPARE(record.points, polygon->mline());
        // The record's rectangle is in scene coordinates, so the item's own rectangle is mapped
        // before the comparison.
        QCOMPARE(record.rect, polygon->mapRectToScene(polygon->itemRectF(nullptr)));
    }

    // ---- polygon shape ----------------------------------------------------------------------

    void shapeToPolygonKeepsApproxPolyDP()
    {
        // A wobbly outline of many points.
        Points outline;
        for (int i = 0; i < 180; ++i) {
            const double t = 2 * std::numbers::pi * i / 180;
            // Five lobes of 6 pixels on a circle of radius 80, plus a jitter of 0, 0.4 or 0.8. The
            // jitter is well inside the 3 pixel tolerance of the reduction, so most of the 180
            // points should go.
            const double r = 80 + 6 * std::sin(5 * t) + 0.4 * (i % 3);
            // The fractions 0.3 and 0.7 keep the points off whole pixels, so rounding instead of
            // cutting would change the input of approxPolyDP.
            outline << QPointF(200 + r * std::cos(t) + 0.3, 150 + r * std::sin(t) + 0.7);
        }
        TestScene scene;
        auto shape = fromRecord<PolygonShapeItem>(scene, outline);
        _AUTOPOINTPARAMS record;
        record.points << QPointF(1, 1); // emptied first
        shape->fixupForTransform(record, 128, nullptr);
        std::vector<cv::Point> expected;
        // Tolerance 3.0 and a closed outline have to match what the shape uses. The vertices are
        // then compared in order, so the starting vertex counts as well.
        cv::approxPolyDP(truncated(outline), expected, 3.0, true);
        QCOMPARE(record.points.size(), qsizetype(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(record.points.at(qsizetype(i)), QPointF(expected[i].x, expected[i].y));
        QSignalSpy asked(shape.get(), qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex));
        shape->applyTransformChoice(128);
        QCOMPARE(asked.first().at(2).toBool(), true); // the shape goes after its conversion

        // The record builds a polygon with handgrips at the reduced vertices only.
        auto polygon = fromRecord<PolygonItem>(scene, record.points);
        QCOMPARE(polygon->handgripItems().size(), record.points.size());
    }

    void shapeAreaWithoutOneFromItsCreator()
    {
        const Points outline{{10.5, 10}, {60, 12.9}, {55, 70}, {12, 40.2}};
        TestScene scene;
        auto shape = fromRecord<PolygonShapeItem>(scene, outline, 2.0);
        shape->computeMesures(nullptr);
        // The points are cut to (10, 10), (60, 12), (55, 70), (12, 40), which enclose 2070 square
        // pixels. Without the sign flag contourArea is positive for either winding.
        QCOMPARE(shape->accessmesureP(5), cv::contourArea(truncated(outline)));
        QCOMPARE(shape->accessmesureP(6), closedLength(truncated(outline)));
        QCOMPARE(shape->accessmesure(6), shape->accessmesureP(6) * 2.0);
        QVERIFY(shape->labelItem()->isVisible());
        QVERIFY(shape->labelItem()->toPlainText().startsWith("aera:"));

        // A saved area stays what it was.
        const QString saved = elementText(shape.get()).replace(
            QRegularExpression(QStringLiteral("mesureP5=\"[^\"]*\"")), QStringLiteral("mesureP5=\"1234.5\""));
        QDomDocument doc;
        PolygonShapeItem read;
        // The stored area was replaced by 1234.5, which these points cannot give, so finding it
        // after reading proves that it was taken from the document and not computed again.
        QVERIFY(read.fromXml(elementOf(saved, doc)));
        QCOMPARE(read.accessmesureP(5), 1234.5);
        QCOMPARE(read.mline(), outline);
        // A shape has no handgrips, unlike a polygon built from the same kind of record.
        QVERIFY(read.handgripItems().isEmpty());
    }

    // ---- Vickers ----------------------------------------------------------------------------

    void vickersHardness_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("counterClockwise");
        // Each factor below describes the same mark: 100 pixels are 0.05 mm, written as 50
        // microns, 0.05 mm, or that length divided by the size of the unit in mm. The hardness
        // must therefore agree in all rows.
        const double mmPerPixel = 0.0005;
        QTest::newRow("micron") << 0 << 0.5 << false;
        QTest::newRow("micron, counter-clockwise") << 0 << 0.5 << true;
        QTest::newRow("millimetre") << 1 << mmPerPixel << false;
        QTest::newRow("inch") << 3 << mmPerPixel / 25.4 << false;
        QTest::newRow("points") << 5 << mmPerPixel / 0.352 << false;
    }
    void vickersHardness()
    {
        QFETCH(int, unit);
        QFETCH(double, factor);
        QFETCH(bool, counterClockwise);
        // Left, top, right, bottom: the diagonals join tips 0 and 2 and tips 1 and 3, each 100
        // pixels long. Reversing the list keeps those pairs opposite.
        Points tips{{0, 50}, {50, 0}, {100, 50}, {50, 100}};
        if (counterClockwise)
            std::reverse(tips.begin(), tips.end());
        TestScene scene;
        VickersPItem mark;
        mark.setUnit(unit);
        mark.setCalibrationFactor(factor);
        scene.addItem(&mark);
        QSignalSpy announced(&mark, &AbstractBaseItem::itemChanged);
        for (int i = 0; i < 4; ++i) {
            send(&mark, QEvent::GraphicsSceneMousePress, tips.at(i));
            // The fourth tip completes the mark, so its release gives 3 and no closing right click
            // is needed.
            QCOMPARE(release(&mark, tips.at(i)), i < 3 ? 2 : 3);
        }
        QVERIFY(mark.endEdition());
        QCOMPARE(mark.accessmesureP(1), 100.0);
        QCOMPARE(mark.accessmesureP(2), 100.0);
        QCOMPARE(QString::number(mark.accessmesure(10), 'f', 4), QStringLiteral("74.1244"));
        QVERIFY(std::fabs(mark.accessmesure(10) - vickersReference(0.98, 0.05)) < 1e-9 * mark.accessmesure(10));
        // Measure 4 is the load in kgf, here the default 0.98 N / 9.80665.
        QCOMPARE(QString::number(mark.accessmesureP(4), 'f', 7), QStringLiteral("0.0999322"));
        QVERIFY(!announced.isEmpty());
        QCOMPARE(announced.last().at(1).toString(), QStringLiteral("VICKERS"));
        // The signal carries the address of a double and not its value, so it is read while the
        // mark still exists and shows what is stored there at that moment.
        QCOMPARE(*static_cast<double*>(announced.last().at(2).value<void*>()), mark.accessmesure(10));

        mark.applyPrecisionChoice(1);
        QCOMPARE(QString::number(mark.accessmesure(10), 'f', 3), QStringLiteral("74.088"));
        // Choice 1 uses the rounded constant: 0.189 * 0.98 / 0.0025 = 74.088, with the load in
        // newtons. Choice 0 must bring back the full formula, so switching may not lose the
        // unrounded result.
        QCOMPARE(mark.accessmesure(10), 0.189 * 0.98 / (0.05 * 0.05));
        mark.applyPrecisionChoice(0);
        QCOMPARE(mark.accessmesure(10), mark.accessmesureP(10));
        QVERIFY(std::fabs(mark.accessmesure(10) - vickersReference(0.98, 0.05)) < 1e-9 * mark.accessmesure(10));
        QCOMPARE(mark.accessmesureP(1), 100.0);
        scene.removeItem(&mark);
    }

    void vickersRandomMarks()
    {
        // The seed is fixed, so a failing round comes up again in the next run.
        QRandomGenerator rng(4105);
        for (int round = 0; round < 300; ++round) {
            Points tips;
            const QPointF c(rng.bounded(300.0) + 50, rng.bounded(300.0) + 50);
            for (int k = 0; k < 4; ++k) {
                // Each tip may turn by less than 0.2 radians from its quarter, so the four stay in
                // order round the centre. With radii of at least 5 no diagonal falls much below 10
                // pixels, which keeps the division well away from zero.
                const double a = k * std::numbers::pi / 2 + rng.bounded(0.2);
                const double r = 5 + rng.bounded(40.0);
                tips << c + QPointF(r * std::cos(a), r * std::sin(a));
            }
            const int unit = int(rng.bounded(6));
            const double factor = 0.01 + rng.bounded(2.0);
            const double load = 0.01 + rng.bounded(20.0);
            TestScene scene;
            const std::unique_ptr<VickersPItem> mark = markFrom(tips);
            mark->setUnit(unit);
            mark->setCalibrationFactor(factor);
            VickersChargeRecord charge;
            charge.load = load;
            // Unit, factor and load are all set before computeMesures, which works from the values
            // in place when it is called.
            mark->setSpecificparameters(QString(), &charge);
            QVERIFY(mark->computeMesures(nullptr));
            // The diagonals are taken from the points the mark has stored, so the reference
            // follows its order of tips and not that of the input.
            const double d1 = QLineF(mark->mline().at(0), mark->mline().at(2)).length();
            const double d2 = QLineF(mark->mline().at(1), mark->mline().at(3)).length();
            // The mean of the two diagonals goes into the formula, first calibrated and then
            // turned into mm, since these random marks seldom have equal diagonals.
            const double dmm = (d1 + d2) / 2 * factor * Calibration::unitFactorToMM(unit);
            const double expected = vickersReference(load, dmm);
            QVERIFY2(std::fabs(mark->accessmesure(10) - expected) <= 1e-9 * expected,
                     qPrintable(QStringLiteral("%1 against %2").arg(mark->accessmesure(10), 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }
    }

    void vickersLoadOnlyFromItsRecord()
    {
        VickersPItem mark;
        // A look-alike with a size and a load of its own. The mark has to recognise it as foreign
        // and keep 0.98, not pick up the 5.
        struct Other
        {
            qint32 size = 16;
            double load = 5;
        } other;
        mark.setSpecificparameters(QString(), &other);
        QCOMPARE(mark.charge(), 0.98);
        mark.setSpecificparameters(QString(), nullptr);
        QCOMPARE(mark.charge(), 0.98);
        VickersChargeRecord charge;
        charge.load = 2.5;
        // The text argument plays no part: the load is taken from a proper record whatever name
        // comes with it.
        mark.setSpecificparameters(QStringLiteral("anything"), &charge);
        QCOMPARE(mark.charge(), 2.5);
    }

    void vickersRecordNeedsFourPoints_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<int>("kept");
        QTest::newRow("three") << Points{{0, 0}, {5, 0}, {5, 5}} << 0;
        QTest::newRow("four") << Points{{0, 5}, {5, 0}, {10, 5}, {5, 10}} << 4;
        // Five points are turned down as a whole, not cut to the first four, and the mark stays
        // empty with computeMesures returning false.
        QTest::newRow("five") << Points{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {2, 2}} << 0;
    }
    void vickersRecordNeedsFourPoints()
    {
        QFETCH(Points, points);
        QFETCH(int, kept);
        const std::unique_ptr<VickersPItem> mark = markFrom(points);
        QCOMPARE(mark->mline().size(), kept);
        QCOMPARE(mark->handgripItems().size(), kept);
        QCOMPARE(mark->computeMesures(nullptr), kept == 4);
    }

    void vickersWithoutAPrintIsZero_data()
    {
        QTest::addColumn<Points>("tips");
        QTest::addColumn<double>("factor");
        // Both rows make the diagonal in mm zero, one through the tips and one through the factor.
        // The formula divides by its square, so the mark has to give 0 where plain arithmetic
        // would give infinity.
        QTest::newRow("tips on one spot") << Points{{7, 7}, {7, 7}, {7, 7}, {7, 7}} << 0.5;
        QTest::newRow("factor 0") << Points{{0, 50}, {50, 0}, {100, 50}, {50, 100}} << 0.0;
    }
    void vickersWithoutAPrintIsZero()
    {
        QFETCH(Points, tips);
        QFETCH(double, factor);
        const std::unique_ptr<VickersPItem> mark = markFrom(tips);
        mark->setUnit(0);
        mark->setCalibrationFactor(factor);
        QSignalSpy announced(mark.get(), &AbstractBaseItem::itemChanged);
        QVERIFY(mark->computeMesures(nullptr));
        QCOMPARE(mark->accessmesure(10), 0.0);
        QCOMPARE(mark->accessmesureP(10), 0.0);
        // The announced value is checked on its own, as listeners receive it through the signal
        // and not through the measures.
        QCOMPARE(*static_cast<double*>(announced.last().at(2).value<void*>()), 0.0);
        QCOMPARE(mark->labelItem()->toPlainText(), QStringLiteral("cust:0.00"));
        // The rounded formula divides by the same square, so switching to it needs the same
        // protection.
        mark->applyPrecisionChoice(1);
        QCOMPARE(mark->accessmesure(10), 0.0);
    }

    // ---- stored form ------------------------------------------------------------------------

    void roundTripIsByteIdentical_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Points>("points");
        QTest::addColumn<bool>("locked");
        // The points mix whole numbers with fractions that binary stores exactly, so the written
        // coordinates are short and can be compared as text.
        const Points four{{10.5, 20}, {60, 12.25}, {110, 40}, {55, 90}};
        for (const char* name : {"CurveItem", "PolylineItem", "PolygonItem", "PolygonShapeItem", "VickersPItem"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << four << false;
            QTest::newRow(qPrintable(QString::fromLatin1(name) + " locked")) << QString::fromLatin1(name) << four
                                                                             << true;
        }
    }
    void roundTripIsByteIdentical()
    {
        QFETCH(QString, name);
        QFETCH(Points, points);
        QFETCH(bool, locked);
        _AUTOPOINTPARAMS record;
        record.points = points;
        std::unique_ptr<AbstractBaseItem> original(XBaseItemToolCreate(name, nullptr, 3, &record));
        QVERIFY(original);
        original->setCalibrationFactor(0.25);
        original->setPen(QPen(QBrush(QColor(10, 200, 30)), 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
        original->setLockstate(locked);
        // Measures are computed before the first writing, so the text holds real values that
        // reading has to reproduce.
        original->computeMesures(nullptr);
        const QString first = elementText(original.get());
        QVERIFY(first.contains(QStringLiteral("coords=\"10.5x20;60x12.25;110x40;55x90;\"")));

        QDomDocument doc;
        // Reading gets the calibration of the document, as the scene gives it.
        std::unique_ptr<AbstractBaseItem> read(XBaseItemToolCreate(name, nullptr, 4, nullptr));
        read->setCalibrationFactor(0.25);
        QVERIFY(read->fromXml(elementOf(first, doc)));
        // The second item was made with id 4 and not 3, so equal text also shows that whatever is
        // stored about the item's identity was taken from the document.
        QCOMPARE(elementText(read.get()), first);
        QCOMPARE(read->locked(), locked);
        for (HoverEventItem* h : read->handgripItems())
            QCOMPARE(h->lockstate(), locked);

        std::unique_ptr<AbstractBaseItem> copy(original->clone(5));
        QDomDocument copied;
        // A clone gets an id of its own, here 5, so its whole text may differ from the original's
        // and just the points are compared.
        QCOMPARE(elementOf(elementText(copy.get()), copied).attribute("coords"),
                 elementOf(first, doc).attribute("coords"));
        QCOMPARE(copy->locked(), locked);
        // The lock has to reach the handgrips as well as the item. For a shape the loop has
        // nothing to visit.
        for (HoverEventItem* h : copy->handgripItems())
            QCOMPARE(h->lockstate(), locked);
    }

    // In full: the hardness is computed again from the stored charge when the document is read.
    void vickersChargeIsStoredInFull()
    {
        const std::unique_ptr<VickersPItem> mark = markFrom({{0, 50}, {50, 0}, {100, 50}, {50, 100}});
        VickersChargeRecord charge;
        // Four decimals are needed here: a charge saved with two would come back as 1.96 and shift
        // the hardness computed from it.
        charge.load = 1.9614;
        mark->setSpecificparameters(QString(), &charge);
        QVERIFY(elementText(mark.get()).contains(QStringLiteral("charge=\"1.9614\"")));
    }
};

// QTEST_MAIN sets up an application object, which the menus and graphics items need. The moc file
// is included after the class because Q_OBJECT is used in a source file and the generated code
// needs the full class definition.
QTEST_MAIN(TestPointChainTools)
#include "tst_pointchaintools.moc"
