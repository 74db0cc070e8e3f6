/*
 * Checks the two menus of the drawing tools: one picks the measure that is shown, the other asks
 * for a conversion into another shape. Each data row names a tool with its expected entries; the
 * test makes the tool through the item factory, fills a QMenu and compares it, then hands a value
 * straight to the tool instead of triggering the entry. A measure choice is also stored in the
 * common parameters, which outlive the tool, so they are emptied before each row.
 */
#include "framework/commonparams.h"
#include "framework/itemfactory.h"
#include "tools/outlinetoolitem.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The entries of a menu as "text=value", the checked one marked with "*".
QStringList entries(QMenu& menu)
{
    QStringList list;
    // A separator would come out as "=0", so one that is not expected fails the comparison.
    for (const QAction* a : menu.actions())
        list << a->text() + QLatin1Char('=') + QString::number(a->data().toInt())
                    + (a->isChecked() ? "*" : "");
    return list;
}

// Gives null when the item made is not an OutlineToolItem, which the tests check first. The item
// has no parent, so the returned pointer owns it.
std::unique_ptr<OutlineToolItem> tool(const QString& name)
{
    return std::unique_ptr<OutlineToolItem>(
        dynamic_cast<OutlineToolItem*>(XBaseItemToolCreate(name, nullptr, 1, nullptr)));
}

} // namespace

// The measure menu (context menu) and the conversion menu (double click) of the drawing tools:
// their entries in order with the current one checked, and what a choice does.
class TestToolMenus : public QObject
{
    Q_OBJECT

private slots:
    // The rectangle and the Feret rectangle share one key; without this, the choice made in the
    // first row would still be stored when the second begins.
    void init() { setCommonParams(CommonParamsMap()); }

    // The values are measure indexes and follow the order of the menu, not of the numbers: the arc
    // has 6 before 5. The rectangle ends with "None", whose -1 is a valid choice like the others.
    void measureMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("key");

        QTest::newRow("arc") << "ArcItem" << QStringList{"Angle1", "Angle2", "Perimeter", "Area", "Radius"}
                             << QList<int>{3, 4, 6, 5, 7} << "arc_mesureIndex";
        QTest::newRow("ellipse") << "EllipseItem" << QStringList{"Area", "Perimeter", "Radius1", "Radius2"}
                                 << QList<int>{5, 6, 7, 8} << "ellipse_mesureIndex";
        QTest::newRow("circle") << "CircleItem" << QStringList{"Area", "Perimeter", "Radius", "Distance"}
                                << QList<int>{5, 6, 7, 9} << "circle_mesureIndex";
        QTest::newRow("polygon") << "PolygonItem" << QStringList{"Area", "Perimeter"} << QList<int>{5, 6}
                                 << "polygon_mesureIndex";
        QTest::newRow("rectangle") << "RectangleItem"
                                   << QStringList{"Area", "Perimeter", "Distance1", "Distance2", "None"}
                                   << QList<int>{5, 6, 1, 2, -1} << "rectangle_mesureIndex";
        QTest::newRow("Feret rectangle") << "RectangleItemFeret" << QStringList{"Radius1", "Radius2"}
                                         << QList<int>{1, 2} << "rectangle_mesureIndex";
    }

    void measureMenu()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, values);
        QFETCH(QString, key);

        const auto item = tool(name);
        QVERIFY(item);
        // The star goes to the value the new tool itself reports, so the test does not fix which
        // measure a tool starts with.
        QStringList expected;
        for (qsizetype i = 0; i < texts.size(); ++i)
            expected << texts.at(i) + QLatin1Char('=') + QString::number(values.at(i))
                            + (values.at(i) == item->mesureIndex() ? "*" : "");
        QMenu menu;
        item->fillMeasureMenu(&menu);
        QCOMPARE(entries(menu), expected);

        // An offered value is shown, announced and kept for the next tool of the kind.
        QSignalSpy ended(item.get(), &AbstractBaseItem::mesureChangedEND);
        // For the rectangle this is -1, so choosing no measure is covered by that row.
        const int chosen = values.last();
        item->applyMeasureChoice(chosen);
        QCOMPARE(item->mesureIndex(), chosen);
        QCOMPARE(ended.count(), 1);
        // 1000 is returned if the key is missing. It is in no row, so a choice that was not stored
        // cannot pass.
        QCOMPARE(getCommonParams(key, 1000).toInt(), chosen);

        // Any other value changes nothing.
        item->applyMeasureChoice(11);
        // 11 is offered in no row. The count still at 1 shows that the refused value was not
        // announced either.
        QCOMPARE(item->mesureIndex(), chosen);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(getCommonParams(key, 1000).toInt(), chosen);
    }

    // The same text can carry different values: "toCircle" is 8200 for the arc but 8 for the
    // polygon, so a value belongs to its tool and cannot be derived from the text. "none" with 0
    // has to come first in each row, because the test expects the check mark on the first entry.
    void conversionMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("values");

        QTest::newRow("arc") << "ArcItem"
                             << QStringList{"none", "toCircle", "toRect", "toAnchorPoints", "toPoints"}
                             << QList<int>{0, 8200, 8224, 2, 16386};
        QTest::newRow("ellipse") << "EllipseItem"
                                 << QStringList{"none", "toOutCircle", "toInCircle", "toRect"}
                                 << QList<int>{0, 8200, 4104, 8224};
        QTest::newRow("polygon") << "PolygonItem" << QStringList{"none", "toCircle", "toRect", "toCurve"}
                                 << QList<int>{0, 8, 32, 512};
        QTest::newRow("polyline") << "PolylineItem" << QStringList{"none", "toBestLine", "toRect", "toCurve"}
                                  << QList<int>{0, 1024, 32, 512};
        QTest::newRow("curve") << "CurveItem" << QStringList{"none", "toBestLine"} << QList<int>{0, 1024};
        QTest::newRow("Vickers") << "VickersPItem" << QStringList{"none", "toCircle", "toRect"}
                                 << QList<int>{0, 8, 32};
        QTest::newRow("detected shape") << "PolygonShapeItem" << QStringList{"none", "toPolygon"}
                                        << QList<int>{0, 128};
    }

    void conversionMenu()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, values);

        const auto item = tool(name);
        QVERIFY(item);
        // A new tool has no conversion chosen, which is why only entry 0 gets the star below.
        QCOMPARE(item->transformIndex(), 0);
        QStringList expected;
        for (qsizetype i = 0; i < texts.size(); ++i)
            expected << texts.at(i) + QLatin1Char('=') + QString::number(values.at(i)) + (i == 0 ? "*" : "");
        QMenu menu;
        item->fillTransformMenu(&menu);
        QCOMPARE(entries(menu), expected);

        // An offered conversion is asked of the scene.
        QSignalSpy asked(item.get(), qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex));
        const int chosen = values.last();
        item->applyTransformChoice(chosen);
        QCOMPARE(item->transformIndex(), chosen);
        QCOMPARE(asked.count(), 1);
        // The signal's second argument is the conversion; the first is a pointer.
        QCOMPARE(asked.at(0).at(1).toInt(), chosen);

        // Any other value changes nothing.
        item->applyTransformChoice(77);
        // 77 is in no row. The earlier choice stays and no second request goes out.
        QCOMPARE(item->transformIndex(), chosen);
        QCOMPARE(asked.count(), 1);
    }
};

QTEST_MAIN(TestToolMenus)
#include "tst_toolmenus.moc"
