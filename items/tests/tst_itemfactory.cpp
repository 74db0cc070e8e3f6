/*
 * Checks the factories that make drawing items from names, and the tables that go with them: the
 * lists offered, the display names in both directions and the icons. InitToolsNames() fills the
 * maps from class name to display name and back, using the translators installed at that moment,
 * so a test installs its translator first and calls it afterwards. The maps last for the whole
 * process: the first test needs them empty, and display names entered by one test can still
 * resolve in later ones.
 */
#include "framework/abstractbaseitem.h"
#include "framework/itemfactory.h"
#include "framework/lassostate.h"

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTranslator>

// Renders the item names of the "NAMES" context through a fixed table; other texts untranslated.
class NamesTranslator : public QTranslator
{
public:
    explicit NamesTranslator(QHash<QString, QString> names) : m_names(std::move(names)) {}

    // A null string tells Qt that this translator has no answer, and the source text is then
    // shown. That holds for another context and also for a name absent from the table, where
    // value() returns a null string.
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "NAMES") != 0)
            return QString();
        return m_names.value(QString::fromLatin1(sourceText));
    }
    // A QTranslator with no file loaded calls itself empty, and installTranslator() then returns
    // false, which translatedNames() would report as a failure.
    bool isEmpty() const override { return false; }

private:
    QHash<QString, QString> m_names;
};

// These lists are compared as a whole, so the order of the names counts as well as the names: 13
// tools, 6 measures and 12 annotations.
static const QStringList tools = {
    "LineItem",    "PointItem",         "AnchorPointItem", "EllipseItem", "CircleItem",
    "CirclePItem", "Circle3PointsItem", "Arc3PointsItem",  "CurveItem",   "RectangleItem",
    "PolygonItem", "PolylineItem",      "CrossItem",
};
static const QStringList mesures = {"Distance", "Angle", "Circle3", "Projection", "Intersection", "Tangent"};
static const QStringList annotations = {
    "eTextItem", "ArrowItem", "Arrow2Item", "SmileyItem", "PixmapItem", "VideoItem",
    "RulerItem", "StampItem", "Custom1",    "CrossHItem", "CrossVItem", "CircleNote",
};
// Translated kinds that no list offers.
static const QStringList unofferedTranslated = {"CirclePointsItem", "ArcPointsItem", "LassoItem"};
static const QStringList shownAsClassName = {"RectCalibItem", "FlattenItem", "PolygonShapeItem"};
// These have no entry in the names map, yet some of them can still be made by class name, as
// drawingTools() does with ArcItem and RectangleItemFeret.
static const QStringList withoutDisplayName = {"ArcItem", "VickersPItem", "RectangleItemFeret", "DXFItem"};

// 13 + 6 + 12 + 3 = 34 names; with the 3 shown as their class name they make the 37 entries of the
// names map.
static QStringList translatedKinds()
{
    return tools + mesures + annotations + unofferedTranslated;
}

// Goes through a QPixmap, as getIconFor() does for its caller, so both sides of a comparison have
// had the same conversion to an image.
static QImage picture(const QString& path)
{
    return QPixmap(path).toImage();
}

// The slots run in the order they are declared. Tests that rely on the maps call InitToolsNames()
// themselves, so they do not depend on an earlier one having done so.
class TestItemFactory : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the maps are still empty.
    void beforeInit();
    void offeredLists_data();
    void offeredLists();
    void namesTable();
    void translatedNames();
    void sharedDisplayName();
    void lassoStateReset();
    void icons_data();
    void icons();
    void picturesDistinct();
    void unknownNames_data();
    void unknownNames();
    void drawingTools_data();
    void drawingTools();
    void identity();
};

void TestItemFactory::beforeInit()
{
    QVERIFY(getTools_NamesRef()->isEmpty());
    QVERIFY(getTools_NamesInvRef()->isEmpty());
    // The class names are known without the maps, while the display names come as one empty string
    // for each kind.
    QCOMPARE(toolsAvailableNoTr(), tools);
    QCOMPARE(toolsAvailable(), QStringList(13, QString()));
    QCOMPARE(mesuresAvailable(), QStringList(6, QString()));
    QCOMPARE(annotationsAvailable(), QStringList(12, QString()));
    // A class name finds its icon even with the maps empty.
    QCOMPARE(getIconFor("Tangent").toImage(), picture(":/parallel.png"));
}

void TestItemFactory::offeredLists_data()
{
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QStringList>("displayed");
    QTest::addColumn<QStringList>("expected");

    // Called here because the rows below read the lists while the data is being built, before
    // offeredLists() runs.
    InitToolsNames();
    QTest::newRow("tools") << toolsAvailableNoTr() << toolsAvailable() << tools;
    QTest::newRow("mesures") << mesuresAvailableNoTr() << mesuresAvailable() << mesures;
    QTest::newRow("annotations") << annotationsAvailableNoTr() << annotationsAvailable() << annotations;
}

void TestItemFactory::offeredLists()
{
    QFETCH(QStringList, classes);
    QFETCH(QStringList, displayed);
    QFETCH(QStringList, expected);

    QCOMPARE(classes, expected);
    // Without a translator every display name is its class name.
    QCOMPARE(displayed, expected);
}

void TestItemFactory::namesTable()
{
    InitToolsNames();
    const QMap<QString, QString>& names = *getTools_NamesRef();
    const QMap<QString, QString>& inverse = *getTools_NamesInvRef();

    QCOMPARE(names.size(), 37);
    for (const QString& name : translatedKinds() + shownAsClassName)
        QCOMPARE(names.value(name), name);
    for (const QString& name : withoutDisplayName)
        QVERIFY2(!names.contains(name), qPrintable(name));
    // The way there and back works for every entry only because no two display names are alike
    // here; sharedDisplayName() covers the other case.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        QCOMPARE(inverse.value(it.value()), it.key());
}

void TestItemFactory::translatedNames()
{
    // Translations are supplied for all names, also for those that must not use them, so the
    // checks below show that the factory passes these over and not that a translation was lacking.
    QHash<QString, QString> rendered;
    for (const QString& name : translatedKinds() + shownAsClassName + withoutDisplayName)
        rendered.insert(name, "Nom " + name);
    {
        NamesTranslator translator(rendered);
        QVERIFY(QCoreApplication::installTranslator(&translator));
        InitToolsNames();

        const QMap<QString, QString>& names = *getTools_NamesRef();
        const QMap<QString, QString>& inverse = *getTools_NamesInvRef();
        QCOMPARE(names.size(), 37);
        for (const QString& name : translatedKinds()) {
            QCOMPARE(names.value(name), "Nom " + name);
            QCOMPARE(inverse.value("Nom " + name), name);
        }
        // These keep their class name in every language.
        for (const QString& name : shownAsClassName)
            QCOMPARE(names.value(name), name);
        for (const QString& name : withoutDisplayName)
            QVERIFY(!names.contains(name));

        QStringList shown;
        for (const QString& name : annotations)
            shown << "Nom " + name;
        QCOMPARE(annotationsAvailable(), shown);
        QCOMPARE(getIconFor("Nom Intersection").toImage(), picture(":/tanline.png"));
        // A display name of one factory's kind is no name for the other factory.
        QVERIFY(!XBaseItemToolCreate("Nom Distance", nullptr, 1, nullptr));
        QVERIFY(!XBaseItemMesureCreate("Nom LineItem", nullptr, 1, nullptr));
    }

    // Back in the source language: the names shown before still resolve.
    InitToolsNames();
    // The translator was removed from the application when it went out of scope above. The names
    // map is back to the source text, while the inverse map has gained entries: both "Nom
    // LineItem" and "LineItem" lead to the class.
    QCOMPARE(getTools_NamesRef()->value("LineItem"), QString("LineItem"));
    QCOMPARE(getTools_NamesInvRef()->value("Nom LineItem"), QString("LineItem"));
    QCOMPARE(getTools_NamesInvRef()->value("LineItem"), QString("LineItem"));
    QCOMPARE(getIconFor("Nom Projection").toImage(), picture(":/perpline.png"));
}

void TestItemFactory::sharedDisplayName()
{
    // Of two kinds shown alike, the class name that sorts last takes the text; lower case sorts
    // after every capital.
    NamesTranslator translator({{"Angle", "Mesure"}, {"Distance", "Mesure"}, {"CircleItem", "Rond"},
                                {"eTextItem", "Rond"}, {"PointItem", "Rond"}});
    // The translator must outlive the calls below; its destructor takes it out of the application
    // at the end of the test.
    QCoreApplication::installTranslator(&translator);
    InitToolsNames();

    QCOMPARE(getTools_NamesInvRef()->value("Mesure"), QString("Distance"));
    QCOMPARE(getTools_NamesInvRef()->value("Rond"), QString("eTextItem"));
    // The icon follows the kind that took the text: "Rond" gives the picture of eTextItem, not
    // that of CircleItem or PointItem.
    QCOMPARE(getIconFor("Rond").toImage(), picture(":/font.png"));
    QCOMPARE(getIconFor("Mesure").toImage(), picture(":/distance.png"));
}

void TestItemFactory::lassoStateReset()
{
    // All three fields are set to something other than their initial state, so that the checks
    // below prove InitToolsNames() clears each of them.
    LassoSharedState& lasso = lassoSharedState();
    lasso.liveCount = 3;
    lasso.mode = 1;
    lasso.pointLists = {{QPointF(1, 2), QPointF(3, 4)}, {QPointF(5, 6)}};

    InitToolsNames();
    QCOMPARE(lassoSharedState().liveCount, 0);
    QCOMPARE(lassoSharedState().mode, 0);
    QVERIFY(lassoSharedState().pointLists.isEmpty());
}

void TestItemFactory::icons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    // The pencil is also the answer for an unknown or empty name and for a name in the wrong case.
    // A kind listed with the pencil therefore cannot be told from an unknown one by its icon.
    const QList<QPair<QString, QString>> table = {
        {"LineItem", ":/line.png"},           {"PointItem", ":/point.png"},
        {"AnchorPointItem", ":/point.png"},   {"EllipseItem", ":/ellipse.png"},
        {"CircleItem", ":/circle.png"},       {"CirclePItem", ":/circleP.png"},
        {"Circle3PointsItem", ":/circle.png"}, {"Arc3PointsItem", ":/arc.png"},
        {"CurveItem", ":/curve.png"},         {"RectangleItem", ":/rectangle.png"},
        {"PolygonItem", ":/polyclosed.png"},  {"PolylineItem", ":/poly.png"},
        {"CrossItem", ":/orthosnap.png"},     {"CirclePointsItem", ":/circle.png"},
        {"ArcPointsItem", ":/arc.png"},       {"LassoItem", ":/poly.png"},
        {"ArcItem", ":/pencil.png"},          {"RectCalibItem", ":/pencil.png"},
        {"PolygonShapeItem", ":/pencil.png"}, {"VickersPItem", ":/poly.png"},
        {"RectangleItemFeret", ":/pencil.png"}, {"Distance", ":/distance.png"},
        {"Angle", ":/angle.png"},             {"Circle3", ":/circle.png"},
        {"Projection", ":/perpline.png"},     {"Intersection", ":/tanline.png"},
        {"Tangent", ":/parallel.png"},        {"eTextItem", ":/font.png"},
        {"ArrowItem", ":/arrow.png"},         {"Arrow2Item", ":/arrow.png"},
        {"SmileyItem", ":/smiley.png"},       {"PixmapItem", ":/image.png"},
        {"VideoItem", ":/zoomplus.png"},      {"RulerItem", ":/qrule.png"},
        {"StampItem", ":/qrule.png"},         {"Custom1", ":/protractor.png"},
        {"CrossHItem", ":/pencil.png"},       {"CrossVItem", ":/pencil.png"},
        {"CircleNote", ":/circle.png"},       {"DXFItem", ":/pencil.png"},
        {"FlattenItem", ":/arrow.png"},
        {"NoSuchItem", ":/pencil.png"},       {"lineitem", ":/pencil.png"},
        {"", ":/pencil.png"},
    };
    for (const auto& [name, path] : table)
        QTest::newRow(name.isEmpty() ? "empty" : qPrintable(name)) << name << path;
}

void TestItemFactory::icons()
{
    QFETCH(QString, name);
    QFETCH(QString, path);

    InitToolsNames();
    const QPixmap icon = getIconFor(name);
    // Two null images are equal, so without this check a picture missing from the resources would
    // pass the comparison.
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.toImage(), picture(path));
}

void TestItemFactory::picturesDistinct()
{
    // Pictures compared by content only tell paths apart when no two are alike.
    const QStringList paths = {
        ":/line.png",     ":/point.png",    ":/ellipse.png",  ":/circle.png",   ":/circleP.png",
        ":/arc.png",      ":/curve.png",    ":/rectangle.png", ":/polyclosed.png", ":/poly.png",
        ":/orthosnap.png", ":/pencil.png",  ":/distance.png", ":/angle.png",    ":/perpline.png",
        ":/tanline.png",  ":/parallel.png", ":/font.png",     ":/arrow.png",    ":/smiley.png",
        ":/image.png",    ":/zoomplus.png", ":/qrule.png",    ":/protractor.png",
    };
    QList<QImage> images;
    for (const QString& path : paths) {
        const QImage image = picture(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        // Each new picture is compared with those before it, which covers each pair once. Both
        // lists grow in step, so index i also names the path. A path added to icons_data() belongs
        // in the list above as well.
        for (int i = 0; i < images.size(); ++i)
            QVERIFY2(images.at(i) != image, qPrintable(paths.at(i) + " = " + path));
        images << image;
    }
}

void TestItemFactory::unknownNames_data()
{
    QTest::addColumn<bool>("mesure");
    QTest::addColumn<QString>("name");

    // Each factory refuses the kinds of the other, and class names must match in case.
    QTest::newRow("measure to tool factory") << false << "Distance";
    QTest::newRow("another measure to tool factory") << false << "Tangent";
    QTest::newRow("tool to measure factory") << true << "LineItem";
    QTest::newRow("annotation to measure factory") << true << "eTextItem";
    QTest::newRow("tool in lower case") << false << "lineitem";
    QTest::newRow("measure in lower case") << true << "distance";
    QTest::newRow("selection mode") << false << "Select";
    QTest::newRow("unknown tool") << false << "NoSuchItem";
    QTest::newRow("unknown measure") << true << "NoSuchItem";
    QTest::newRow("empty tool") << false << "";
    QTest::newRow("empty measure") << true << "";
}

void TestItemFactory::unknownNames()
{
    QFETCH(bool, mesure);
    QFETCH(QString, name);

    InitToolsNames();
    QGraphicsRectItem parent;
    // The factories are handed this very variable, so a copy is kept to show that a refused name
    // is left as it was.
    const QString before = name;
    AbstractBaseItem* item = mesure ? XBaseItemMesureCreate(name, &parent, 7, nullptr)
                                    : XBaseItemToolCreate(name, &parent, 7, nullptr);
    QVERIFY(!item);
    // A refusal must not leave a half-made item behind as a child of the parent.
    QVERIFY(parent.childItems().isEmpty());
    QCOMPARE(name, before);
}

void TestItemFactory::drawingTools_data()
{
    // Besides the name, each row holds the values expected from mesuresFlag() and isBuilder().
    // Kinds that no list offers, such as ArcItem and ArcPointsItem, are made by their class name
    // too.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("supported");
    QTest::addColumn<int>("builder");

    QTest::newRow("ellipse") << "EllipseItem" << 0x70 << 0x3028;
    QTest::newRow("rectangle") << "RectangleItem" << 0 << 30776;
    QTest::newRow("Feret rectangle") << "RectangleItemFeret" << 0 << 30776;
    QTest::newRow("calibration rectangle") << "RectCalibItem" << 0 << 0;
    QTest::newRow("cross") << "CrossItem" << 0x3 << 0x38;
    QTest::newRow("arc") << "ArcItem" << 0x6C << 0;
    QTest::newRow("arc through 3 points") << "Arc3PointsItem" << 0x200 << 0;
    QTest::newRow("arc through N points") << "ArcPointsItem" << 0x200 << 0;
    QTest::newRow("circle through 3 points") << "Circle3PointsItem" << 0x200 << 0;
    QTest::newRow("circle through N points") << "CirclePointsItem" << 0x200 << 0;
}

void TestItemFactory::drawingTools()
{
    QFETCH(QString, name);
    QFETCH(int, supported);
    QFETCH(int, builder);

    InitToolsNames();
    QGraphicsRectItem parent;
    // The new item becomes a child of the parent on the stack, which deletes it at the end of the
    // test.
    AbstractBaseItem* item = XBaseItemToolCreate(name, &parent, 12, nullptr);
    QVERIFY(item);
    QCOMPARE(item->parentItem(), &parent);
    QCOMPARE(item->getType(), name);
    // The class name comes from the meta-object, so this fails if a kind is made as some other
    // class or its class lacks Q_OBJECT.
    QCOMPARE(QString::fromLatin1(item->metaObject()->className()), name);
    QCOMPARE(item->getSubType(), quint32(ItemSubTypeTool));
    // The name and the id given at creation are joined: "CrossItem" with 12 gives "CrossItem12".
    QCOMPARE(item->getGUIDname(), name + "12");
    QCOMPARE(item->mesuresFlag(), supported);
    QCOMPARE(item->isBuilder(), builder);
    // Kinds with "Points" in their name may return either value; the others must return false on a
    // fresh item.
    QVERIFY(!item->endEdition() || name.contains("Points"));
}

void TestItemFactory::identity()
{
    // The strings are compared as a list, order included, and the call is made with a null
    // argument.
    QCOMPARE(toolInterfaceVersion(nullptr),
             QStringList({"GraphicsObjects", "r01010", "2020.01.13", "Corvane"}));
}

// Creates the application object that pixmaps and translators need before the first test runs.
QTEST_MAIN(TestItemFactory)
#include "tst_itemfactory.moc"
