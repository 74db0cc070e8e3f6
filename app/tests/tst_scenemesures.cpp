/*
 * Drives the scene's measures and conversions through a DrawingHarness and checks the items, table
 * rows and operator questions they leave. Most tests describe operands as Shape values, have
 * make() and makeSelected() put them into the scene in a chosen order, trigger an action, and let
 * itemsAfter() tell new items from the list taken before. Conversion tests start instead from a
 * SourceItem whose points they choose. Selection order matters throughout, because the item
 * selected first becomes the current one. Scenes are local to a test, while globalCalibration is
 * shared by the whole process, so a test that changes it must put it back.
 */
#include "drawingharness.h"

#include "../../items/tests/geometry_reference.h"
#include "../../items/tests/nearness.h"
#include "autopointparams.h"
#include "tools/circleshapeitem.h"
#include "handgrips.h"
#include "framework/hovereventitem.h"
#include "tools/pointitem.h"
#include "framework/itemfactory.h"
#include "questionlog.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cmath>

// Measures built from the selection through the processing tool bar's measure signal, checked
// against known geometry and against numpy references (items/tests/make_geometry_reference.py).
class TestSceneMesures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void mesureFromSelection_data();
    void mesureFromSelection();
    void distanceValues();
    void guidNames_data();
    void guidNames();
    void angleValues();
    void circle3Values();
    void projectionValues();
    void projectionOntoShapes_data();
    void projectionOntoShapes();
    void tangentValues();
    void intersectionAgreesWithReference_data();
    void intersectionAgreesWithReference();
    void operandsStartWithTheCurrentItem();
    void ctrlShowsOnlyTheName();
    void keptMesureReadsBackAndUndeletes();
    void conversions_data();
    void conversions();
    void conversionWithRemovalCanBeUndeleted();
    void transfertTurnsAMesureIntoATool_data();
    void transfertTurnsAMesureIntoATool();
    void transfertRepeatsTheActiveItemsConversion();
    void extractRemovesTheCircleAndItsRow();
    void pointCollectorsHandOver_data();
    void pointCollectorsHandOver();

private:
    // One test object serves all functions and rows, so this list outlives a row. The tests count
    // on it being empty when a row's body starts, and those that trigger a second action must
    // allow for what the first one added.
    QList<OperatorQuestion> m_asked;
};

// One operand: its class and the numbers that place it (see make()).
struct Shape
{
    // Handed to createPrimitive() as the class name, and it also decides how make() reads the
    // numbers.
    QString type;
    // The layout depends on the type. make() indexes the required numbers without checking the
    // length, so a list that is too short for its type breaks there; the optional numbers are read
    // with value() and have defaults.
    QList<double> v;
};
// QFETCH and addColumn need these metatypes. The macro has to stand at global scope, so Shape is
// declared outside the anonymous namespace that holds its helpers.
Q_DECLARE_METATYPE(Shape)
Q_DECLARE_METATYPE(QList<Shape>)

namespace {

Shape point(double x, double y)
{
    return {QStringLiteral("PointItem"), {x, y}};
}
Shape line(double x0, double y0, double x1, double y1)
{
    return {QStringLiteral("LineItem"), {x0, y0, x1, y1}};
}
Shape circle(double x, double y, double r)
{
    return {QStringLiteral("CircleItem"), {x, y, r}};
}
// An upright ellipse by centre and radii; a fifth number turns it by that many degrees.
Shape ellipse(double x, double y, double rx, double ry, double turn = 0)
{
    // The fifth number is written even when it is 0, and make() then leaves the item upright.
    return {QStringLiteral("EllipseItem"), {x, y, rx, ry, turn}};
}

// Turns a box item through its rotation handgrip, as the operator drags it.
void turn(AbstractBaseItem* item, double degrees)
{
    HoverEventItem* grip = nullptr;
    // The loop does not stop at a match, so with several rotation grips the last one would be
    // used.
    for (HoverEventItem* h : item->handgripItems())
        if (h->getType() == HoverEventItem::Rotation)
            grip = h;
    // In a helper, QVERIFY returns from the helper only: the failure is recorded, but the calling
    // test goes on with an item that was not turned.
    QVERIFY(grip);
    turnThrough(grip, item, degrees);
}

// Lines by their two points, circles by centre and radius, rectangles by x, y, width, height,
// ellipses by centre and radii: made as the scene makes derived items, with their rows.
AbstractBaseItem* make(DrawingHarness& h, const Shape& s)
{
    // Only the fields that belong to the shape's type are filled, and the others keep the record's
    // defaults. The test on record.points further down relies on that.
    _AUTOPOINTPARAMS record;
    const QList<double>& v = s.v;
    if (s.type == QLatin1String("PointItem")) {
        record.point = QPointF(v[0], v[1]);
    } else if (s.type == QLatin1String("LineItem")) {
        record.points = {QPointF(v[0], v[1]), QPointF(v[2], v[3])};
    } else if (s.type == QLatin1String("RectangleItem") || s.type == QLatin1String("RectangleItemFeret")) {
        // The last two numbers are a size and not a second corner: {150, 250, 300, 120} covers x
        // from 150 to 450 and y from 250 to 370.
        record.rect = QRectF(v[0], v[1], v[2], v[3]);
    } else if (s.type == QLatin1String("PolygonItem") || s.type == QLatin1String("PolylineItem")
               || s.type == QLatin1String("PolygonShapeItem")) {
        // Takes the numbers in pairs, so {100, 300, 500, 300, 300, 450} gives three points. The
        // bound i + 1 drops an odd number at the end instead of reading past the list.
        for (qsizetype i = 0; i + 1 < v.size(); i += 2)
            record.points << QPointF(v[i], v[i + 1]);
    } else {
        // Every type not named above lands here and needs at least three numbers.
        record.point = QPointF(v[0], v[1]);
        record.radius1 = v[2];
        // A circle brings three numbers, so its second radius falls back to the first: {0, 0, 50}
        // gives 50 and 50. An ellipse's fourth number is taken as it is.
        record.radius2 = v.value(3, v[2]);
    }
    AbstractBaseItem* item = h.scene->createPrimitive(s.type, nullptr, &record);
    // The fifth number is an angle only for shapes placed by centre and radii. For a polygon it is
    // a coordinate, 300 in the triangle {100, 300, 500, 300, 300, 450}, so items with points must
    // be kept out of this. Shorter lists give 0 and are not turned.
    if (item && record.points.isEmpty() && v.value(4) != 0)
        turn(item, v.value(4));
    return item;
}

// Makes the shapes and selects them in order, so that the first is the current item.
QList<AbstractBaseItem*> makeSelected(DrawingHarness& h, const QList<Shape>& shapes)
{
    // Keeps a null entry for a shape that could not be made, so that positions in the result still
    // match positions in shapes.
    QList<AbstractBaseItem*> made;
    for (const Shape& s : shapes)
        made << make(h, s);
    // Clearing comes after all shapes are made, so that whatever was selected until then cannot
    // stay the current item. With an empty list this is all the function does, and
    // mesureFromSelection() uses it that way.
    h.scene->clearSelection();
    for (AbstractBaseItem* item : std::as_const(made))
        if (item)
            item->forceSelectionNoMove();
    return made;
}

// Finds what an action added by comparing pointers with an earlier list, after letting the harness
// settle. Items that disappeared do not show in the result, so tests that expect a removal check
// it separately.
QList<AbstractBaseItem*> itemsAfter(DrawingHarness& h, const QList<AbstractBaseItem*>& before)
{
    DrawingHarness::settle();
    QList<AbstractBaseItem*> added;
    for (AbstractBaseItem* item : h.items())
        if (!before.contains(item))
            added << item;
    return added;
}

// Sorted, because the order of the scene's items is not part of what is tested. Expected lists
// must therefore be written in alphabetical order, "PointItem" before "Projection".
QStringList typesOf(const QList<AbstractBaseItem*>& items)
{
    QStringList types;
    for (AbstractBaseItem* item : items)
        types << item->getType();
    types.sort();
    return types;
}

// Gives null when no item has the type, so callers verify the result before they use it.
AbstractBaseItem* firstOfType(const QList<AbstractBaseItem*>& items, const char* type)
{
    for (AbstractBaseItem* item : items)
        if (item->getType() == QLatin1String(type))
            return item;
    return nullptr;
}

// The centroid is in the item's own coordinates. Mapping it makes positions of different items
// comparable with each other and with the expected scene points.
QPointF scenePosition(AbstractBaseItem* item)
{
    return item->mapToScene(item->centroid());
}

// Points at the same place are all kept, so that a comparison of sizes also notices a point too
// many.
QList<QPointF> pointsOf(const QList<AbstractBaseItem*>& items)
{
    QList<QPointF> points;
    for (AbstractBaseItem* item : items)
        if (item->getType() == QLatin1String("PointItem"))
            points << scenePosition(item);
    return points;
}

// Orders by x and, for equal x, by y. Found and expected points are both sorted with it before
// they are compared index by index, because the order in which a measure creates its points is not
// tested.
bool lessPoint(const QPointF& a, const QPointF& b)
{
    return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
}

} // namespace

// A source of conversions whose points and record the test chooses.
class SourceItem : public PointItem
{
    Q_OBJECT

public:
    using PointItem::PointItem;
    // The item's own points, as opposed to the record below. The circle and ellipse fits in
    // conversions_data() are supplied through these alone, with both record lists empty.
    void setPoints(const QList<QPointF>& points) { m_points = points; }
    // The conversion last chosen, without running it.
    void storeTransformIndex(int index) { m_transformIndex = index; }
    // One entry for each polygon to build, with the number of its points in y: (0, 4) claims the
    // next four entries of recordPoints.
    QList<QPointF> firstPoints;
    QList<QPointF> recordPoints;

public Q_SLOTS:
    // Answers with the same lists whatever index is asked for, so the test alone decides what a
    // conversion has to work with. Both lists must be set before the conversion is started.
    void fixupForTransform(_AUTOPOINTPARAMS& record, int, void*) override
    {
        record.firstPoints = firstPoints;
        record.points = recordPoints;
    }
};

namespace {

// Spreads n points evenly over the circle. The start angle of 0.3 radians keeps the six points
// used here off the axes through the centre: for centre (200, 150) and radius 50 the first one is
// near (247.8, 164.8).
QList<QPointF> onCircle(QPointF centre, double r, int n)
{
    QList<QPointF> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n + 0.3;
        points << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return points;
}

// The corners follow each other round the outline and the first is not repeated at the end. Corner
// (100, 100) with side 40 gives (100, 100), (140, 100), (140, 140), (100, 140), which makes four
// entries for each polygon in a record.
QList<QPointF> square(QPointF corner, double side)
{
    return {corner, corner + QPointF(side, 0), corner + QPointF(side, side), corner + QPointF(0, side)};
}

// Does by hand what createPrimitive() does for a class known by name, since SourceItem belongs to
// this test. The source gets its points and its scene before it is added, and then its table row.
// The row matters: conversions() expects one row less when the source is replaced.
SourceItem* addSource(DrawingHarness& h, const QList<QPointF>& points)
{
    auto* source = new SourceItem(nullptr, 500, nullptr);
    source->setPoints(points);
    source->setLinkScene(h.scene.get());
    h.scene->attachPrimitive(source);
    h.scene->addPrimitive(source);
    emit h.scene->addRow(source);
    return source;
}

} // namespace

// Qt Test runs this before each row of each test function, so the question handler is in place
// before any scene is built.
void TestSceneMesures::init()
{
    recordQuestions(m_asked);
}

// Runs after each row, also after a failed one, so the handler that fills m_asked does not stay
// installed between rows.
void TestSceneMesures::cleanup()
{
    setAskOperatorHandler({});
}

void TestSceneMesures::mesureFromSelection_data()
{
    QTest::addColumn<QString>("mesure");
    QTest::addColumn<QList<Shape>>("shapes");
    QTest::addColumn<QString>("message"); // "title: text", empty for none
    // Types of the new items in alphabetical order, to match typesOf().
    QTest::addColumn<QStringList>("added");
    // Given apart from the items because the two can differ: a projection leaves two items but
    // only one row.
    QTest::addColumn<int>("rowsAdded");

    // A refusal by the measure itself. The test joins title and text with a colon and a space, so
    // the string has to be written in the same form.
    const QString invalid = QStringLiteral("computeMesures: invalid mesure");
    const QString pointItem = QStringLiteral("PointItem");
    QTest::newRow("distance") << "Distance" << QList<Shape>{point(0, 0), point(3, 4)} << QString()
                              << QStringList{"Distance"} << 1;
    QTest::newRow("angle of two lines")
        << "Angle" << QList<Shape>{line(100, 100, 200, 100), line(150, 50, 150, 250)} << QString()
        << QStringList{"Angle"} << 1;
    QTest::newRow("angle with a point") << "Angle" << QList<Shape>{line(100, 100, 200, 100), point(150, 150)}
                                        << invalid << QStringList{} << 0;
    // The right angle lies at (0, 0), so the centre is (10, 10) and the radius about 14.1, large
    // enough to be drawn. The points (0, 0), (2, 0), (0, 2) of the next row give a radius of only
    // about 1.4.
    QTest::newRow("circle through three")
        << "Circle3" << QList<Shape>{point(0, 0), point(20, 0), point(0, 20)} << QString()
        << QStringList{"CircleItem"} << 1;
    // The circle itself refuses a radius under 8 pixels.
    QTest::newRow("circle too small")
        << "Circle3" << QList<Shape>{point(0, 0), point(2, 0), point(0, 2)} << invalid << QStringList{} << 0;
    // Points in one line have no common circle. The refusal must leave neither an item nor a row
    // behind, and the same holds for four points in line.
    QTest::newRow("circle on three in line")
        << "Circle3" << QList<Shape>{point(0, 0), point(10, 0), point(20, 0)} << invalid << QStringList{}
        << 0;
    QTest::newRow("circle on four in line")
        << "Circle3" << QList<Shape>{point(0, 0), point(10, 0), point(20, 0), point(30, 0)} << invalid
        << QStringList{} << 0;
    // All four points lie 50 away from (100, 100), so more than three points are accepted when
    // they do describe a circle.
    QTest::newRow("circle on four of a circle")
        << "Circle3" << QList<Shape>{point(150, 100), point(100, 150), point(50, 100), point(100, 50)}
        << QString() << QStringList{"CircleItem"} << 1;
    // Two items stay, the foot as a point and the measure itself, and the single row is the
    // foot's. The next row gives the operands the other way round and expects the same result.
    QTest::newRow("projection") << "Projection" << QList<Shape>{point(5, 5), line(0, 0, 10, 0)} << QString()
                                << QStringList{pointItem, "Projection"} << 1;
    QTest::newRow("projection line first") << "Projection" << QList<Shape>{line(0, 0, 10, 0), point(5, 5)}
                                           << QString() << QStringList{pointItem, "Projection"} << 1;
    QTest::newRow("projection of points only")
        << "Projection" << QList<Shape>{point(5, 5), point(0, 0)} << invalid << QStringList{} << 0;
    // Each of the two tangents leaves both of its ends, so the point (100, 0) appears twice beside
    // the two touching points. Each of the four points has a row.
    QTest::newRow("tangent from a point")
        << "Tangent" << QList<Shape>{point(100, 0), circle(0, 0, 50)} << QString()
        << QStringList{pointItem, pointItem, pointItem, pointItem} << 4;
    QTest::newRow("tangent of two circles")
        << "Tangent" << QList<Shape>{circle(200, 200, 40), circle(400, 200, 40)} << QString()
        << QStringList{pointItem, pointItem, pointItem, pointItem} << 4;
    // The point is 10 from the centre of a circle of radius 50, and no tangent passes through a
    // point inside.
    QTest::newRow("tangent from inside")
        << "Tangent" << QList<Shape>{point(10, 0), circle(0, 0, 50)} << invalid << QStringList{} << 0;
    QTest::newRow("tangent without circle")
        << "Tangent" << QList<Shape>{point(10, 0), point(0, 0)} << invalid << QStringList{} << 0;
    QTest::newRow("crossing lines") << "Intersection"
                                    << QList<Shape>{line(100, 100, 200, 200), line(100, 200, 200, 100)}
                                    << QString() << QStringList{pointItem} << 1;
    QTest::newRow("parallel lines") << "Intersection"
                                    << QList<Shape>{line(100, 100, 200, 100), line(100, 200, 200, 200)}
                                    << invalid << QStringList{} << 0;
    // The radii 50 and 80 around one centre never meet. In the next row the circles coincide and
    // share every point, which is refused too because there is no finite set of crossings to mark.
    QTest::newRow("concentric circles")
        << "Intersection" << QList<Shape>{circle(300, 200, 50), circle(300, 200, 80)} << invalid
        << QStringList{} << 0;
    QTest::newRow("identical circles")
        << "Intersection" << QList<Shape>{circle(300, 200, 50), circle(300, 200, 50)} << invalid
        << QStringList{} << 0;
    // The centres are 10 apart and 10 + 20 is less than 80, so the small circle lies wholly inside
    // the large one.
    QTest::newRow("circle inside circle")
        << "Intersection" << QList<Shape>{circle(300, 200, 20), circle(310, 200, 80)} << invalid
        << QStringList{} << 0;
    // A crossing at the scene's corner is a crossing like any other.
    QTest::newRow("line and circle through the origin")
        << "Intersection" << QList<Shape>{line(0, 0, 200, 0), circle(100, 0, 100)} << QString()
        << QStringList{pointItem, pointItem} << 2;
    // The line passes (300, 205), well inside the ellipse, so crossings do exist. The refusal
    // expected here is about the turn of 10 degrees, not about missing geometry.
    QTest::newRow("turned ellipse") << "Intersection"
                                    << QList<Shape>{ellipse(300, 200, 80, 40, 10), line(100, 200, 500, 210)}
                                    << invalid << QStringList{} << 0;
    // The ellipse's edge reaches up to y = 200 - 40 = 160, exactly where the line runs. A touch
    // must give one point at (300, 160) and not the same point twice.
    QTest::newRow("line touching an ellipse")
        << "Intersection" << QList<Shape>{ellipse(300, 200, 80, 40), line(100, 160, 500, 160)} << QString()
        << QStringList{pointItem} << 1;
    QTest::newRow("no pairing") << "Intersection" << QList<Shape>{point(10, 10), point(50, 50)} << invalid
                                << QStringList{} << 0;
    // Too few operands are reported by a different message than a failed computation, and
    // mesureFromSelection() tells the two cases apart by this text.
    QTest::newRow("one item") << "Distance" << QList<Shape>{point(10, 10)}
                              << QStringLiteral("SetMesure: Invalid Selection") << QStringList{} << 0;
    QTest::newRow("unknown measure") << "Volume" << QList<Shape>{point(10, 10), point(50, 50)}
                                     << QStringLiteral("SetMesure: Invalid Mesure") << QStringList{} << 0;
}

// What stays of a measure: the items and rows it leaves, the message it gives, and the scene
// back in selection with nothing selected.
void TestSceneMesures::mesureFromSelection()
{
    QFETCH(QString, mesure);
    QFETCH(QList<Shape>, shapes);
    QFETCH(QString, message);
    QFETCH(QStringList, added);
    QFETCH(int, rowsAdded);

    DrawingHarness h;
    QVERIFY(h.shown);
    makeSelected(h, shapes);
    const QList<AbstractBaseItem*> before = h.items();
    // Makes sure that each shape really became an item. Otherwise a refusal could come from a
    // missing operand instead of the case under test.
    QCOMPARE(before.size(), shapes.size());
    const qsizetype rows = DrawingHarness::rows().size();
    // Sets the mode before selecting, so that the selection the measure sees is the one made just
    // below. The empty list makes nothing and only clears what is selected.
    h.setMode(QStringLiteral("Select"));
    makeSelected(h, {});
    for (AbstractBaseItem* item : before)
        item->forceSelectionNoMove();

    emit h.processBar.setMesure(mesure, 0);

    const QList<AbstractBaseItem*> after = itemsAfter(h, before);
    QCOMPARE(typesOf(after), added);
    QCOMPARE(DrawingHarness::rows().size() - rows, qsizetype(rowsAdded));
    QStringList asked;
    for (const OperatorQuestion& q : std::as_const(m_asked))
        asked << q.title + QStringLiteral(": ") + q.text;
    QCOMPARE(asked, message.isEmpty() ? QStringList() : QStringList{message});
    // The operands are still there: a measure adds items but takes none away.
    QCOMPARE(h.items().size(), before.size() + after.size());
    // With too few operands, neither the selection nor the mode is checked afterwards. After any
    // other outcome, including the remaining refusals, the selection must be empty and the mode
    // Select.
    if (message != QLatin1String("SetMesure: Invalid Selection")) {
        QVERIFY(h.scene->selectedItems().isEmpty());
        QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
    }
    // A degenerate case must not slip through as an item placed at NaN or infinity, which the
    // comparison of types alone would not notice.
    for (AbstractBaseItem* item : after)
        QVERIFY2(std::isfinite(scenePosition(item).x()) && std::isfinite(scenePosition(item).y()),
                 qPrintable(item->getType()));
}

void TestSceneMesures::distanceValues()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    const double factor = globalCalibration->pixelsPerCalibrationUnit;
    // A factor other than 1 keeps pixel values and calibrated values apart. It must be set before
    // the measure is made, and it is put back straight after the signal, before any check could
    // end the test early.
    globalCalibration->pixelsPerCalibrationUnit = 0.1;
    const QList<AbstractBaseItem*> before = makeSelected(h, {point(0, 0), point(3, 4)});
    emit h.processBar.setMesure(QStringLiteral("Distance"), 0);
    globalCalibration->pixelsPerCalibrationUnit = factor;
    AbstractBaseItem* d = firstOfType(itemsAfter(h, before), "Distance");
    QVERIFY(d);
    // The points (0, 0) and (3, 4) give a length of 5 pixels. The two angles are 53.13 degrees,
    // the arctangent of 4/3, and its complement to a full turn, 360 - 53.13 = 306.87.
    QCOMPARE(d->accessmesureP(1), 5.0);
    QVERIFY(near(d->accessmesureP(3), 306.8698976458440, 1e-9));
    QVERIFY(near(d->accessmesureP(4), 53.13010235415598, 1e-9));
    // accessmesureP() reads in pixels and accessmesure() in calibrated units: 5 * 0.1 = 0.5.
    QVERIFY(near(d->accessmesure(1), 0.5, 1e-15));
    QCOMPARE(d->mline(), (QList<QPointF>{QPointF(0, 0), QPointF(3, 4)}));
    QCOMPARE(d->isBuilder(), 0);
    // Its row: the table finds it by its GUID.
    bool found = false;
    for (const QStringList& row : DrawingHarness::rows())
        found |= row.contains(d->getGUIDname());
    QVERIFY(found);
    // A new calibration halves the value, the angles stay.
    d->setCalibrationFactor(0.05);
    // Setting the factor is followed by a new computation before the value is read. The cast
    // selects the overload that takes a void pointer rather than a list of operands, so the stored
    // points are used again: 5 * 0.05 = 0.25.
    d->computeMesures(static_cast<void*>(nullptr));
    QVERIFY(near(d->accessmesure(1), 0.25, 1e-15));
    QVERIFY(near(d->accessmesure(3), 306.8698976458440, 1e-9));
}

// The measures are created with the number 7, and most names are the type followed by it, which
// makes Circle3 read "Circle37". Distance carries the digit twice. Exact strings are pinned
// because tests find table rows by these names.
void TestSceneMesures::guidNames_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("builder");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("mesureIndex");
    QTest::newRow("Distance") << "Distance"
                              << "Distance77" << 0 << 0x5 << 3;
    QTest::newRow("Angle") << "Angle"
                           << "Angle7" << 0 << 0xC << 3;
    QTest::newRow("Circle3") << "Circle3"
                             << "Circle37" << 8 << 0x70 << 5;
    QTest::newRow("Projection") << "Projection"
                                << "Projection7" << 1 << 0x5 << 1;
    QTest::newRow("Intersection") << "Intersection"
                                  << "Intersection7" << 2 << 0x5 << 1;
    QTest::newRow("Tangent") << "Tangent"
                             << "Tangent7" << 2 << 0x5 << 1;
}

void TestSceneMesures::guidNames()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(int, builder);
    QFETCH(int, flag);
    QFETCH(int, mesureIndex);
    // Created without scene or operands, so only what the constructor sets can be seen here. The
    // unique_ptr owns the measure, as nothing else does.
    std::unique_ptr<AbstractBaseItem> m(XBaseItemMesureCreate(type, nullptr, 7, nullptr));
    QVERIFY(m);
    QCOMPARE(m->getGUIDname(), name);
    QCOMPARE(m->getType(), type);
    QCOMPARE(m->getSubType(), quint32(ItemSubTypeMesure));
    QCOMPARE(m->isBuilder(), builder);
    QCOMPARE(m->mesuresFlag(), flag);
    QCOMPARE(m->mesureIndex(), mesureIndex);
    // A measure that was never computed must not report itself as complete.
    QVERIFY(!m->endEdition());
}

void TestSceneMesures::angleValues()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    // The first line is horizontal and both others are vertical, so the angle is 90 degrees
    // whichever of them becomes the second operand. The counterpart to a full turn is 360 - 90 =
    // 270.
    const QList<AbstractBaseItem*> before
        = makeSelected(h, {line(100, 100, 200, 100), line(150, 50, 150, 250), line(300, 300, 300, 400)});
    emit h.processBar.setMesure(QStringLiteral("Angle"), 0);
    AbstractBaseItem* a = firstOfType(itemsAfter(h, before), "Angle");
    QVERIFY(a);
    // Two operands only: the current line, then one of the others in Qt's selection order.
    QCOMPARE(a->accessmesure(3), 90.0);
    QCOMPARE(a->accessmesure(4), 270.0);
    QCOMPARE(a->mline().size(), 2);
    // The measure joins the middles of its two lines: (100, 100) to (200, 100) gives (150, 100),
    // and the two possible partners give (150, 150) or (300, 350).
    QCOMPARE(a->mline().first(), QPointF(150, 100));
    QVERIFY(a->mline().last() == QPointF(150, 150) || a->mline().last() == QPointF(300, 350));
}

void TestSceneMesures::circle3Values()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> before = makeSelected(h, {point(0, 0), point(20, 0), point(0, 20)});
    emit h.processBar.setMesure(QStringLiteral("Circle3"), 0);
    AbstractBaseItem* c = firstOfType(itemsAfter(h, before), "CircleItem");
    QVERIFY(c);
    QCOMPARE(c->mapToScene(c->centroidPoint()), QPointF(10, 10));
    QVERIFY(near(c->radius1(), std::sqrt(200.0), 1e-12));

    // The measure alone on a circle too small to draw: centre (1, 1), radius square root of 2.
    std::unique_ptr<AbstractBaseItem> m(
        XBaseItemMesureCreate(QStringLiteral("Circle3"), nullptr, 1, nullptr));
    // Made through the scene but owned here. Being declared after the harness, the pointers delete
    // the points before the scene itself goes.
    std::unique_ptr<AbstractBaseItem> p1(make(h, point(0, 0))), p2(make(h, point(2, 0))),
        p3(make(h, point(0, 2)));
    QVERIFY(m->computeMesures(QList<AbstractBaseItem*>{p1.get(), p2.get(), p3.get()}, nullptr));
    QCOMPARE(m->centroid(), QPointF(1, 1));
    QVERIFY(near(m->radius1(), std::sqrt(2.0), 1e-15));
    // Both indexes hold the diameter, twice the square root of 2. Index 5 below is the area, pi
    // times the squared radius of 2.
    QVERIFY(near(m->accessmesureP(9), 2 * std::sqrt(2.0), 1e-15));
    QVERIFY(near(m->accessmesureP(2), 2 * std::sqrt(2.0), 1e-15));
    QVERIFY(near(m->accessmesure(5), 3.141592653589793 * 2, 1e-12));
    // Two positions: the circle on their distance.
    QVERIFY(m->computeMesures(QList<AbstractBaseItem*>{p1.get(), p3.get()}, nullptr));
    QCOMPARE(m->centroid(), QPointF(0, 1));
    QCOMPARE(m->radius1(), 1.0);
    // A clone keeps only what the constructor set.
    std::unique_ptr<AbstractBaseItem> copy(m->clone(2));
    QCOMPARE(copy->radius1(), 0.0);
    QCOMPARE(copy->accessmesureP(9), 0.0);
}

void TestSceneMesures::projectionValues()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    // The foot of the perpendicular from (5, 5) onto the line along y = 0 is (5, 0), so the length
    // is 5.
    const QList<AbstractBaseItem*> before = makeSelected(h, {point(5, 5), line(0, 0, 10, 0)});
    const qsizetype rows = DrawingHarness::rows().size();
    emit h.processBar.setMesure(QStringLiteral("Projection"), 0);
    const QList<AbstractBaseItem*> after = itemsAfter(h, before);
    AbstractBaseItem* m = firstOfType(after, "Projection");
    AbstractBaseItem* foot = firstOfType(after, "PointItem");
    QVERIFY(m && foot);
    // The slope method of the projection lands a few nanometres off the exact foot.
    QCOMPARE(scenePosition(foot), QPointF(5.000000005, 0));
    QVERIFY(near(m->accessmesureP(1), 5, 1e-8));
    // The length is also readable from the foot, because the foot is the item that has the row.
    // The tolerance of 1e-8 leaves room for the offset of 5e-9 in its position.
    QVERIFY(near(foot->accessmesureP(1), 5, 1e-8));
    // One row: the foot's; the measure stays without one.
    QCOMPARE(DrawingHarness::rows().size() - rows, qsizetype(1));
    bool measureRow = false;
    for (const QStringList& row : DrawingHarness::rows())
        measureRow |= row.contains(m->getGUIDname());
    QVERIFY(!measureRow);
}

void TestSceneMesures::projectionOntoShapes_data()
{
    QTest::addColumn<QString>("made");  // how the second operand comes: a shape, or the measure named
    QTest::addColumn<Shape>("shape");   // the shape, or the points the measure is taken from
    QTest::addColumn<bool>("shapeFirst");
    QTest::addColumn<double>("length"); // the perpendicular from (300, 100), or -1: refused

    // Segments along y = 300 from x = 100 to 500: the foot is (300, 300).
    const Shape segment{QStringLiteral("LineItem"), {100, 300, 500, 300}};
    // Each target is tried as first and as second operand, since the measure has to find out by
    // itself which one is the line.
    QTest::newRow("line") << "" << segment << false << 200.0;
    QTest::newRow("line first") << "" << segment << true << 200.0;
    // The measure Distance is taken from the same two ends, so a measured segment must serve as a
    // line just as a drawn one does.
    QTest::newRow("distance") << "Distance" << segment << false << 200.0;
    QTest::newRow("distance first") << "Distance" << segment << true << 200.0;
    // Closed shapes: their first two points are a box's corners or a first side, no line of theirs.
    const QList<std::pair<const char*, Shape>> closed{
        {"circle", circle(300, 300, 80)},
        {"circle by centre", {QStringLiteral("CirclePItem"), {300, 300, 80}}},
        {"ellipse", ellipse(300, 300, 120, 60)},
        {"rectangle", {QStringLiteral("RectangleItem"), {150, 250, 300, 120}}},
        {"Feret box", {QStringLiteral("RectangleItemFeret"), {150, 250, 300, 120}}},
        {"polygon", {QStringLiteral("PolygonItem"), {100, 300, 500, 300, 300, 450}}},
        {"detected outline", {QStringLiteral("PolygonShapeItem"), {100, 300, 500, 300, 500, 450, 100, 450}}},
    };
    // Each closed shape gives two rows, one for each order. None of them may pass merely because
    // it was selected first.
    for (const auto& [name, shape] : closed) {
        QTest::addRow("%s", name) << "" << shape << false << -1.0;
        QTest::addRow("%s first", name) << "" << shape << true << -1.0;
    }
    // A circle through three points, as the measure makes it.
    const Shape three{QStringLiteral("PointItem"), {220, 300, 380, 300, 300, 380}};
    // These points give centre (300, 300) and radius 80, the same circle as in the row "circle"
    // but reached through the measure instead of createPrimitive().
    QTest::newRow("circle of three points") << "Circle3" << three << false << -1.0;
    QTest::newRow("circle of three points first") << "Circle3" << three << true << -1.0;
}

// A projection measures onto a line the operator sees: a line or a segment gives the foot and its
// row, a closed shape (whose first points only span its box or a side) is refused.
void TestSceneMesures::projectionOntoShapes()
{
    QFETCH(QString, made);
    QFETCH(Shape, shape);
    QFETCH(bool, shapeFirst);
    QFETCH(double, length);

    DrawingHarness h;
    QVERIFY(h.shown);
    const double factor = globalCalibration->pixelsPerCalibrationUnit;
    // With 0.1 the expected 200 pixels are shown as 20, so a row that held the pixel length would
    // be noticed.
    globalCalibration->pixelsPerCalibrationUnit = 0.1;
    // The guard restores the factor on every way out, including the early return after a refusal
    // and the returns hidden in QVERIFY and QCOMPARE.
    const auto restore = qScopeGuard([&] { globalCalibration->pixelsPerCalibrationUnit = factor; });

    AbstractBaseItem* target = nullptr;
    if (made.isEmpty()) {
        target = make(h, shape);
    } else {
        // The measure from its points, as the operator makes it.
        QList<Shape> points;
        for (qsizetype i = 0; i + 1 < shape.v.size(); i += 2)
            points << point(shape.v[i], shape.v[i + 1]);
        const QList<AbstractBaseItem*> sources = makeSelected(h, points);
        emit h.processBar.setMesure(made, 0);
        const QList<AbstractBaseItem*> results = itemsAfter(h, sources);
        // Exactly one new item, so taking the first one below is sound and the target is the
        // measure's result.
        QCOMPARE(results.size(), 1);
        target = results.first();
    }
    QVERIFY(target);
    AbstractBaseItem* from = make(h, point(300, 100));
    QVERIFY(from);
    h.setMode(QStringLiteral("Select"));
    h.scene->clearSelection();
    // Questions asked while the target was being made do not count. Only those of the projection
    // are checked.
    m_asked.clear();
    // Taken after the target, its source points and the free point exist, so the comparison later
    // shows only what the projection adds.
    const QList<AbstractBaseItem*> before = h.items();
    const qsizetype rows = DrawingHarness::rows().size();
    for (AbstractBaseItem* item : shapeFirst ? QList{target, from} : QList{from, target})
        item->forceSelectionNoMove();

    emit h.processBar.setMesure(QStringLiteral("Projection"), 0);

    const QList<AbstractBaseItem*> after = itemsAfter(h, before);
    const QList<QStringList> table = DrawingHarness::rows();
    // A negative length marks a refusal: one question with the usual text, and no new item or row.
    if (length < 0) {
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first().title + QStringLiteral(": ") + m_asked.first().text,
                 QStringLiteral("computeMesures: invalid mesure"));
        QVERIFY(after.isEmpty());
        QCOMPARE(table.size(), rows);
        return;
    }
    QVERIFY(m_asked.isEmpty());
    AbstractBaseItem* foot = firstOfType(after, "PointItem");
    QVERIFY(foot);
    QVERIFY(near(scenePosition(foot).x(), 300, 1e-6) && near(scenePosition(foot).y(), 300, 1e-6));
    // The foot's row shows the calibrated length.
    QCOMPARE(table.size(), rows + 1);
    // The new row is expected at the end of the table, and its GUID name confirms that it is the
    // foot's.
    const QStringList row = table.last();
    QVERIFY2(row.contains(foot->getGUIDname()), qPrintable(row.join(QLatin1Char('|'))));
    bool shown = false;
    // A cell such as "20.00*mm" is cut at the star and its front part read as a number. The
    // tolerance of 0.006 allows for a value rounded to two decimals, which can be off by 0.005.
    for (const QString& cell : row)
        shown |= cell.endsWith(QStringLiteral("*mm")) && near(cell.section(QLatin1Char('*'), 0, 0).toDouble(), length * 0.1, 0.006);
    QVERIFY2(shown, qPrintable(row.join(QLatin1Char('|'))));
}

void TestSceneMesures::tangentValues()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> before = makeSelected(h, {point(100, 0), circle(0, 0, 50)});
    emit h.processBar.setMesure(QStringLiteral("Tangent"), 0);
    const QList<AbstractBaseItem*> after = itemsAfter(h, before);
    QCOMPARE(typesOf(after), QStringList(4, QStringLiteral("PointItem")));
    QList<QPointF> points = pointsOf(after);
    std::sort(points.begin(), points.end(), lessPoint);
    // The touching points lie at x = r * r / d = 2500 / 100 = 25, and y follows from the circle of
    // radius 50.
    const double y = std::sqrt(50.0 * 50.0 - 25.0 * 25.0); // 43.30
    // Written in the order lessPoint() gives: the negative y first, then (100, 0) once for each
    // tangent.
    const QList<QPointF> expected{QPointF(25, -y), QPointF(25, y), QPointF(100, 0), QPointF(100, 0)};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(near(points[i].x(), expected[i].x(), 1e-9) && near(points[i].y(), expected[i].y(), 1e-9),
                 qPrintable(QStringLiteral("%1 %2").arg(points[i].x()).arg(points[i].y())));
    }
    // The tangent's length is the square root of 100 * 100 - 50 * 50 = 7500. All four points carry
    // it, at index 1 and at index 2.
    const double p1 = std::sqrt(75.0) * 10; // 86.60
    for (AbstractBaseItem* item : after) {
        QVERIFY(near(item->accessmesureP(1), p1, 1e-9));
        QVERIFY(near(item->accessmesureP(2), p1, 1e-9));
    }
}

void TestSceneMesures::intersectionAgreesWithReference_data()
{
    QTest::addColumn<int>("index");
    // Each entry of the reference table becomes its own row, named by pairing and position, so a
    // failure points to its entry.
    for (int i = 0; i < int(std::size(kPairingRefs)); ++i)
        QTest::addRow("pairing %d case %d", kPairingRefs[i].pairing, i) << i;
}

// Every point the measure leaves is one numpy found, and none is missing.
void TestSceneMesures::intersectionAgreesWithReference()
{
    QFETCH(int, index);
    const PairingRef& ref = kPairingRefs[index];
    // The underlay has the size the reference was computed for, and the scene rectangle is checked
    // next, because a scene of another size could change which crossings count.
    DrawingHarness h(plainUnderlay(int(kPairingSceneWidth), int(kPairingSceneHeight)));
    QVERIFY(h.shown);
    QCOMPARE(h.scene->sceneRect(), QRectF(0, 0, kPairingSceneWidth, kPairingSceneHeight));
    // The reference stores four numbers for each operand. A circle uses only three, and the last
    // must be dropped, or make() would take it as a second radius.
    const auto shape = [](const char* type, const double* v) {
        Shape s{QString::fromLatin1(type), {v[0], v[1], v[2], v[3]}};
        if (s.type == QLatin1String("CircleItem"))
            s.v.removeLast();
        return s;
    };
    const QList<AbstractBaseItem*> before
        = makeSelected(h, {shape(ref.typeA, ref.a), shape(ref.typeB, ref.b)});
    emit h.processBar.setMesure(QStringLiteral("Intersection"), 0);
    QVERIFY(m_asked.isEmpty());
    QList<QPointF> found = pointsOf(itemsAfter(h, before));
    QList<QPointF> expected;
    for (int i = 0; i < ref.count; ++i)
        expected << QPointF(ref.p[i][0], ref.p[i][1]);
    // Compared before the loop, which indexes both lists by the size of one.
    QCOMPARE(found.size(), expected.size());
    std::sort(found.begin(), found.end(), lessPoint);
    std::sort(expected.begin(), expected.end(), lessPoint);
    // The ellipse equations work in single precision: a few float steps at coordinates of some
    // hundreds, still far below the 0.01 pixel the labels show.
    const double tolerance = ref.pairing >= 7 ? 5e-4 : 1e-9;
    for (qsizetype i = 0; i < found.size(); ++i)
        QVERIFY2(near(found[i].x(), expected[i].x(), tolerance)
                     && near(found[i].y(), expected[i].y(), tolerance),
                 qPrintable(QStringLiteral("(%1, %2) against (%3, %4)")
                                .arg(found[i].x(), 0, 'g', 17)
                                .arg(found[i].y(), 0, 'g', 17)
                                .arg(expected[i].x(), 0, 'g', 17)
                                .arg(expected[i].y(), 0, 'g', 17)));
}

// The current item comes first whatever order Qt lists the selection in: the distance runs
// from it.
void TestSceneMesures::operandsStartWithTheCurrentItem()
{
    // A new harness for each round, so the second starts without items or selection from the
    // first.
    for (int first = 0; first < 2; ++first) {
        DrawingHarness h;
        QVERIFY(h.shown);
        QList<AbstractBaseItem*> made = makeSelected(h, {point(10, 10), point(40, 50)});
        h.scene->clearSelection();
        made[first]->forceSelectionNoMove();
        // With two items, 1 - first is the index of the other one, so the two rounds select the
        // same pair in opposite orders.
        made[1 - first]->forceSelectionNoMove();
        QCOMPARE(h.scene->currentItem(), made[first]);
        emit h.processBar.setMesure(QStringLiteral("Distance"), 0);
        AbstractBaseItem* d = firstOfType(itemsAfter(h, made), "Distance");
        QVERIFY(d);
        QCOMPARE(d->mline().first(), scenePosition(made[first]));
    }
}

void TestSceneMesures::ctrlShowsOnlyTheName()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> before = makeSelected(h, {point(10, 10), point(40, 50)});
    QTest::keyPress(&h.view, Qt::Key_Control, Qt::ControlModifier);
    // The measure is expected to react to the application's keyboard state, so this confirms that
    // the simulated key press has reached it.
    QVERIFY(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    // Drops earlier status texts, so that the comparison sees just the measure's name.
    h.host.statusTexts.clear();
    emit h.processBar.setMesure(QStringLiteral("Distance"), 0);
    // Released before the checks, so that one of them failing cannot leave Ctrl held for the tests
    // that follow.
    QTest::keyRelease(&h.view, Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(h.host.statusTexts, QStringList{QStringLiteral("Distance")});
    QVERIFY(itemsAfter(h, before).isEmpty());
    QVERIFY(m_asked.isEmpty());
}

// A kept measure is saved and read back with its points and values, and a deleted one comes
// back with its row.
void TestSceneMesures::keptMesureReadsBackAndUndeletes()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> before = makeSelected(h, {point(20, 30), point(80, 110)});
    emit h.processBar.setMesure(QStringLiteral("Distance"), 0);
    AbstractBaseItem* d = firstOfType(itemsAfter(h, before), "Distance");
    QVERIFY(d);
    const QByteArray xml = h.xml();
    // The length of (60, 80) is 100. The clone keeps points, value and name, whatever number it is
    // given, whereas the clone of a Circle3 measure starts again from zero.
    std::unique_ptr<AbstractBaseItem> copy(d->clone(99));
    QCOMPARE(copy->mline(), d->mline());
    QCOMPARE(copy->accessmesureP(1), 100.0);
    QCOMPARE(copy->getGUIDname(), d->getGUIDname());

    const qsizetype rows = DrawingHarness::rows().size();
    // The measure has left nothing selected, so this makes it the only item that deleteSelection()
    // removes.
    d->forceSelectionNoMove();
    h.scene->deleteSelection();
    DrawingHarness::settle();
    QCOMPARE(DrawingHarness::rows().size(), rows - 1);
    h.scene->undeletePrevSelection();
    QCOMPARE(DrawingHarness::rows().size(), rows);
    // Compares the whole document with the text saved before the deletion, so a change in any
    // saved property of the restored measure would show.
    QCOMPARE(h.xml(), xml);
}

void TestSceneMesures::conversions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<QPointF>>("points");      // the source's own points
    QTest::addColumn<QList<QPointF>>("firstPoints"); // the record its fixup fills
    QTest::addColumn<QList<QPointF>>("recordPoints");
    QTest::addColumn<int>("maxObjects");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<bool>("sourceKept");

    const QList<QPointF> none;
    const QList<QPointF> circle = onCircle(QPointF(200, 150), 50, 6);
    const QList<QPointF> inLine{QPointF(10, 10), QPointF(20, 20), QPointF(30, 30), QPointF(40, 40)};
    // Three squares of four corners in one flat list. Where one ends and the next begins is known
    // only from the counts in firstPoints.
    const QList<QPointF> twelve
        = square(QPointF(100, 100), 40) + square(QPointF(200, 100), 40) + square(QPointF(300, 100), 40);
    const QList<QPointF> fours{QPointF(0, 4), QPointF(0, 4), QPointF(0, 4)};
    const QString polygon = QStringLiteral("PolygonShapeItem");

    QTest::newRow("8 fits a circle") << 8 << circle << none << none << 0 << false << QStringList{"CircleItem"}
                                     << true;
    QTest::newRow("8 replacing") << 8 << circle << none << none << 0 << true << QStringList{"CircleItem"}
                                 << false;
    // The points allow no circle, so the source must stay although replacing was asked for.
    QTest::newRow("8 on a line keeps the source")
        << 8 << inLine << none << none << 0 << true << QStringList{} << true;
    QTest::newRow("16 fits an ellipse")
        << 16 << circle << none << none << 0 << false << QStringList{"EllipseItem"} << true;
    QTest::newRow("128 with four points") << 128 << none << none << square(QPointF(50, 50), 60) << 0 << false
                                          << QStringList{"PolygonItem"} << true;
    // Two points are too few for a polygon. Nothing is built, and therefore nothing is replaced.
    QTest::newRow("128 with two points")
        << 128 << none << none << QList<QPointF>{QPointF(1, 1), QPointF(50, 50)} << 0 << true << QStringList{}
        << true;
    QTest::newRow("254 builds nothing")
        << 254 << circle << none << none << 0 << true << QStringList{} << true;
    // The record describes three polygons, but the setting MaxObjects of 2 stops after two. The
    // next row allows 10 and gets all three.
    QTest::newRow("polygons up to MaxObjects")
        << 16388 << none << fours << twelve << 2 << false << QStringList{polygon, polygon} << true;
    QTest::newRow("polygons all") << 16388 << none << fours << twelve << 10 << false
                                  << QStringList{polygon, polygon, polygon} << true;
    // The first polygon takes four of the twelve points. The second asks for 40 when only eight
    // are left, so it must be dropped rather than read past the list.
    QTest::newRow("polygon counts past the list")
        << 16388 << none << QList<QPointF>{QPointF(0, 4), QPointF(0, 40)} << twelve << 10 << false
        << QStringList{polygon} << true;
    QTest::newRow("1024 without points")
        << 1024 << none << none << none << 0 << true << QStringList{} << true;
    // A line under 8 pixels is not complete: it is not added, and not kept either.
    QTest::newRow("1024 with a short line")
        << 1024 << none << none << QList<QPointF>{QPointF(10, 10), QPointF(13, 14)} << 0 << true
        << QStringList{} << true;
    // This line is about 112 pixels long, well over the limit, while the one in the row before
    // measures only 5.
    QTest::newRow("1024 with two points")
        << 1024 << none << none << QList<QPointF>{QPointF(10, 10), QPointF(110, 60)} << 0 << false
        << QStringList{"LineItem"} << true;
}

// Each index builds what it should from the record, and the source goes only when something
// replaced it.
void TestSceneMesures::conversions()
{
    QFETCH(int, index);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPointF>, firstPoints);
    QFETCH(QList<QPointF>, recordPoints);
    QFETCH(int, maxObjects);
    QFETCH(bool, replace);
    QFETCH(QStringList, added);
    QFETCH(bool, sourceKept);

    DrawingHarness h;
    QVERIFY(h.shown);
    // Set before the conversion runs. The rows that do not build polygons leave it at 0, which
    // must not hinder them.
    h.host.settings[QStringLiteral("MaxObjects")] = maxObjects;
    SourceItem* source = addSource(h, points);
    source->firstPoints = firstPoints;
    source->recordPoints = recordPoints;
    const QList<AbstractBaseItem*> before = h.items();
    const qsizetype rows = DrawingHarness::rows().size();

    h.scene->TransformIndex(source, index, replace);

    QList<AbstractBaseItem*> after = itemsAfter(h, before);
    QCOMPARE(typesOf(after), added);
    // Compares addresses only, so it holds even when the source has been deleted.
    QCOMPARE(h.items().contains(source), sourceKept);
    // Each new item brings a row, and a replaced source loses its own: "8 replacing" starts with
    // one row and ends with 1 + 1 - 1 = 1.
    QCOMPARE(DrawingHarness::rows().size(), rows + after.size() - (sourceKept ? 0 : 1));
    // The source points came from onCircle(), so the fit has to give back its centre (200, 150)
    // and radius 50.
    if (index == 8 && !added.isEmpty()) {
        AbstractBaseItem* c = after.first();
        const QPointF centre = c->mapToScene(c->centroidPoint());
        QVERIFY(near(centre.x(), 200, 1e-9) && near(centre.y(), 150, 1e-9));
        QVERIFY(near(c->radius1(), 50, 1e-9));
    }
    // A polygon takes its own run of points.
    if (index == 16388 && !added.isEmpty())
        QCOMPARE(after.first()->mline().size(), 4);
    // Whatever a conversion leaves in the scene must be complete.
    for (AbstractBaseItem* item : std::as_const(after))
        QVERIFY(item->endEdition());
}

void TestSceneMesures::conversionWithRemovalCanBeUndeleted()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    SourceItem* source = addSource(h, onCircle(QPointF(200, 150), 50, 6));
    h.scene->TransformIndex(source, 8, true);
    DrawingHarness::settle();
    QCOMPARE(typesOf(h.items()), QStringList{"CircleItem"});
    QCOMPARE(h.scene->selection().undeleteList().size(), 1);
    // The removed source is remembered under its type name, which SourceItem inherits from
    // PointItem.
    QCOMPARE(h.scene->selection().undeleteList().first().name, QStringLiteral("PointItem"));
    // The circle's row only; the source's row went with it.
    QCOMPARE(DrawingHarness::rows().size(), 1);
}

// The expected position is the middle of the measure: (100, 100) and (160, 180) give (130, 140).
// The projection runs from (150, 50) to its foot (150, 100), so its middle is (150, 75).
void TestSceneMesures::transfertTurnsAMesureIntoATool_data()
{
    QTest::addColumn<QString>("mesure");
    QTest::addColumn<QList<Shape>>("shapes");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPointF>("at");
    QTest::newRow("distance to a point")
        << "Distance" << QList<Shape>{point(100, 100), point(160, 180)} << "PointItem" << QPointF(130, 140);
    QTest::newRow("projection to a point")
        << "Projection" << QList<Shape>{point(150, 50), line(100, 100, 300, 100)} << "PointItem"
        << QPointF(150, 75);
}

// A measure selected alone becomes a drawing tool at its centre; the measure goes as a deletion
// does, its row with it.
void TestSceneMesures::transfertTurnsAMesureIntoATool()
{
    QFETCH(QString, mesure);
    QFETCH(QList<Shape>, shapes);
    QFETCH(QString, tool);
    QFETCH(QPointF, at);

    DrawingHarness h;
    QVERIFY(h.shown);
    const QList<AbstractBaseItem*> sources = makeSelected(h, shapes);
    emit h.processBar.setMesure(mesure, 0);
    QList<AbstractBaseItem*> made = itemsAfter(h, sources);
    AbstractBaseItem* m = firstOfType(made, qPrintable(mesure));
    QVERIFY(m);
    // Taken with the measure already in the scene, so that only the tool made from it counts as
    // new.
    const QList<AbstractBaseItem*> before = h.items();
    const qsizetype rows = DrawingHarness::rows().size();

    // Two items selected: refused.
    sources.first()->forceSelectionNoMove();
    m->forceSelectionNoMove();
    h.scene->SetTransfertCommand(true);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().title, QStringLiteral("SetTransfertCommand"));
    QCOMPARE(m_asked.first().text, QStringLiteral("Invalid Selection"));
    // The refusal changes nothing, so the same measure can be used again for the accepted case
    // below.
    QCOMPARE(h.items().size(), before.size());

    h.scene->clearSelection();
    m->forceSelectionNoMove();
    h.scene->SetTransfertCommand(true);
    made = itemsAfter(h, before);
    QCOMPARE(typesOf(made), QStringList{tool});
    QVERIFY(!h.items().contains(m));
    // The projection's foot carries the slope method's few nanometres.
    const QPointF tool0 = scenePosition(made.first());
    QVERIFY(near(tool0.x(), at.x(), 1e-6) && near(tool0.y(), at.y(), 1e-6));
    QCOMPARE(h.scene->selection().undeleteList().size(), 1);
    QCOMPARE(h.scene->selection().undeleteList().first().name, mesure);
    // A projection had no row to lose.
    QCOMPARE(DrawingHarness::rows().size(), rows + (mesure == QLatin1String("Projection") ? 1 : 0));
}

// Without the flag, the item selected alone converts again by its last conversion; a tool mode
// refuses.
void TestSceneMesures::transfertRepeatsTheActiveItemsConversion()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    SourceItem* source = addSource(h, onCircle(QPointF(200, 150), 50, 6));
    // Stores the index 8 without converting anything. SetTransfertCommand() has to pick it up from
    // the item.
    source->storeTransformIndex(8);
    source->forceSelectionNoMove();
    QCOMPARE(h.scene->activeItem(), source);
    h.scene->SetTransfertCommand(false);
    QVERIFY(m_asked.isEmpty());
    const QList<AbstractBaseItem*> made = itemsAfter(h, {source});
    QCOMPARE(typesOf(made), QStringList{"CircleItem"});
    // Repeating a conversion this way adds the circle and leaves the source in place.
    QVERIFY(h.items().contains(source));

    h.setMode(QStringLiteral("LineItem"));
    source->forceSelectionNoMove();
    h.scene->SetTransfertCommand(false);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().title, QStringLiteral("SetToolTransfertCommand"));
    // Still just the circle from the first call, so the refused one has added nothing.
    QCOMPARE(itemsAfter(h, {source}).size(), made.size());
}

// "extract" cuts the disc out of the underlay; the circle and its row then go.
void TestSceneMesures::extractRemovesTheCircleAndItsRow()
{
    DrawingHarness h;
    QVERIFY(h.shown);
    AbstractBaseItem* item = make(h, circle(200, 150, 40));
    auto* c = qobject_cast<CircleShapeItem*>(item);
    QVERIFY(c);
    QCOMPARE(DrawingHarness::rows().size(), 1);
    // The item is not used after this call, because its removal follows.
    QVERIFY(c->extract());
    DrawingHarness::settle();
    QVERIFY(h.items().isEmpty());
    QVERIFY(DrawingHarness::rows().isEmpty());
}

void TestSceneMesures::pointCollectorsHandOver_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QList<QPointF>>("clicks");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    // The points lie 100 away from (100, 100) to the left, above and to the right, which gives the
    // expected centre and radius. The other set has y = 100 throughout and fits no circle.
    const QList<QPointF> arc{QPointF(0, 100), QPointF(100, 0), QPointF(200, 100)};
    const QList<QPointF> inLine{QPointF(10, 100), QPointF(100, 100), QPointF(200, 100)};
    QTest::newRow("arc") << "Arc3PointsItem" << arc << QStringList{"ArcItem"} << QPointF(100, 100) << 100.0;
    QTest::newRow("circle") << "Circle3PointsItem" << arc << QStringList{"CircleItem"} << QPointF(100, 100)
                            << 100.0;
    // Centre and radius are only placeholders in the rows without a result, since the test returns
    // before it reads them.
    QTest::newRow("arc in line") << "Arc3PointsItem" << inLine << QStringList{} << QPointF() << 0.0;
    QTest::newRow("circle in line") << "Circle3PointsItem" << inLine << QStringList{} << QPointF() << 0.0;
}

// Three clicks hand over to the item they make; the collector does not stay, made or not.
void TestSceneMesures::pointCollectorsHandOver()
{
    QFETCH(QString, tool);
    QFETCH(QList<QPointF>, clicks);
    QFETCH(QStringList, left);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);

    DrawingHarness h;
    QVERIFY(h.shown);
    h.setMode(tool);
    for (const QPointF& p : clicks) {
        // Press and release at the same place make a click, and the third one completes the set of
        // points.
        h.press(p);
        h.release(p);
    }
    DrawingHarness::settle();
    // Also shows that the collector is gone, since it would appear in this list under its own
    // type.
    QCOMPARE(typesOf(h.items()), left);
    QCOMPARE(DrawingHarness::rows().size(), left.size());
    if (left.isEmpty())
        return;
    AbstractBaseItem* made = h.items().first();
    const QPointF c = made->mapToScene(made->centroidPoint());
    QVERIFY2(near(c.x(), centre.x(), 1e-6) && near(c.y(), centre.y(), 1e-6),
             qPrintable(QStringLiteral("%1 %2").arg(c.x()).arg(c.y())));
    QVERIFY(near(made->radius1(), radius, 1e-6));
}

// Supplies main() with an application object, which the harness's view needs. The moc file is
// included below because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestSceneMesures)
#include "tst_scenemesures.moc"
