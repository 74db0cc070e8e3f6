/*
 * Exports scenes with tools2DXF and checks the files through a separate reader, the ezdxf library
 * for Python. Items are drawn by mouse drags or built from points, the scene is written to a file
 * in a temporary folder, and a script returns that file's entities and header values as JSON for
 * comparison. Scene y runs downwards and DXF y upwards, so expected points are flipped by the
 * scene's height. The return codes of tools2DXF and what a failed export leaves on disk are
 * checked as well.
 */
#include "drawingharness.h"
#include "outsidetool.h"

#include "autopointparams.h"
#include "scene/itemidcounter.h"
#include "framework/tools2dxf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What ezdxf reads from the file, with its audit, as JSON.
ToolRun readBack(const QString& path)
{
    // The script's path is a build-time macro. Callers check ok before they parse output, so that
    // a failed run is reported with its why text.
    return runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READBACK_SCRIPT), path});
}

bool ezdxfAvailable()
{
    return runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ezdxf")}, 30000).ok;
}

// Returns the last item in the harness's list, or null when the list is empty. A drag that made
// nothing would therefore hand back an earlier item, which is why the caller that mixes kinds
// compares getType.
AbstractBaseItem* drawn(DrawingHarness& h, const QString& mode, const QList<QPointF>& path)
{
    h.setMode(mode);
    h.drag(path);
    DrawingHarness::settle();
    const QList<AbstractBaseItem*> items = h.items();
    return items.isEmpty() ? nullptr : items.last();
}

// An outline as the image comparison makes it: from its points, not drawn.
AbstractBaseItem* detectedOutline(DrawingHarness& h, const QPolygonF& points)
{
    _AUTOPOINTPARAMS record;
    record.size = _AUTOPOINTPARAMS::FilledSize;
    record.points = QList<QPointF>(points.cbegin(), points.cend());
    AbstractBaseItem* item = sceneToolCreate(QStringLiteral("PolygonShapeItem"), nullptr, nextItemId(), &record);
    // Until addPrimitive the scene does not hold the item, so one whose endEdition fails is
    // deleted here. When creation itself failed, the pointer is null and delete does nothing.
    if (!item || !item->endEdition()) {
        delete item;
        return nullptr;
    }
    h.scene->addPrimitive(item);
    return item;
}

// Types come in file order, and an entity list that is missing gives an empty result.
QStringList types(const QJsonObject& file)
{
    QStringList out;
    for (const QJsonValue& v : file.value("entities").toArray())
        out << v.toObject().value("type").toString();
    return out;
}

} // namespace

class TestDxfExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so none of them has to check for
        // the library again.
        if (!ezdxfAvailable())
            QSKIP("python3-ezdxf is not installed (scripts/setup.sh installs it)");
    }

    void itemsBecomeEntitiesAtSceneCoordinates_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("shapesOnly");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"LineItem", "CircleItem", "PolygonShapeItem"};
        QTest::newRow("line") << QStringList{"LineItem"} << false << QStringList{"LINE"};
        QTest::newRow("circle") << QStringList{"CircleItem"} << false << QStringList{"CIRCLE"};
        QTest::newRow("polygon shape") << QStringList{"PolygonShapeItem"} << false << QStringList{"POLYLINE"};
        // Expected types stand in alphabetical order because the types found are sorted before the
        // comparison.
        QTest::newRow("all items") << all << false << QStringList{"CIRCLE", "LINE", "POLYLINE"};
        QTest::newRow("shape export holds the shape only") << all << true << QStringList{"POLYLINE"};
    }

    void itemsBecomeEntitiesAtSceneCoordinates()
    {
        QFETCH(QStringList, kinds);
        QFETCH(bool, shapesOnly);
        QFETCH(QStringList, expected);
        const QList<QPointF> linePath{QPointF(100, 100), QPointF(300, 100)};
        // An outline as a detection leaves it, off the pixel grid.
        const QPolygonF outline{QPointF(120.5, 320), QPointF(260, 330.25), QPointF(240, 420), QPointF(130, 400)};
        DrawingHarness h;
        AbstractBaseItem* circle = nullptr;
        for (const QString& kind : kinds) {
            AbstractBaseItem* item = nullptr;
            if (kind == "LineItem")
                item = drawn(h, kind, linePath);
            else if (kind == "CircleItem")
                item = circle = drawn(h, kind, {QPointF(400, 300), QPointF(450, 300)});
            else
                item = detectedOutline(h, outline);
            QVERIFY2(item && item->getType() == kind, qPrintable(kind));
        }
        // The expected lists hold no text entity, and the comparison is exact, so the items' texts
        // are switched off before the export.
        for (AbstractBaseItem* item : h.items())
            item->setTextUsage(false);
        // Each row gets its own file: "all items" becomes all_items.dxf.
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".dxf");
        // Hiding must come before tools2DXF and be undone after it with the same flag. For the
        // shape export the flag is false, which keeps the line and the circle out of the file and
        // leaves the polygon.
        h.scene->hideForDxfExport(!shapesOnly);
        QCOMPARE(tools2DXF(path, h.scene.get()), 0);
        h.scene->showAfterDxfExport(!shapesOnly);
        const ToolRun read = readBack(path);
        QVERIFY2(read.ok, qPrintable(read.why));
        const QJsonObject file = QJsonDocument::fromJson(read.output).object();
        // The default of -1 makes a missing key fail; with the usual default of 0, output that did
        // not parse would pass as free of errors.
        QCOMPARE(file.value("errors").toInt(-1), 0);
        QCOMPARE(file.value("insunits").toInt(-1), 0);
        QStringList found = types(file);
        found.sort();
        QCOMPARE(found, expected);
        const double height = h.scene->sceneRect().height();
        // Flips y before comparing: in a scene 480 high, a point at y = 100 is expected at 380.
        // The tolerance of 0.01 is tight enough to catch an outline rounded to whole pixels, such
        // as 120.5 written as 121.
        auto near = [height](const QJsonValue& point, QPointF scene) {
            return std::fabs(point[0].toDouble() - scene.x()) < 0.01
                   && std::fabs(point[1].toDouble() - (height - scene.y())) < 0.01;
        };
        for (const QJsonValue& v : file.value("entities").toArray()) {
            const QJsonObject e = v.toObject();
            const QJsonArray p = e.value("points").toArray();
            if (e.value("type") == "LINE") {
                QVERIFY(near(p[0], linePath[0]) && near(p[1], linePath[1]));
            } else if (e.value("type") == "CIRCLE") {
                // The circle pointer is set whenever this branch runs, since the types found have
                // already matched a row that drew one. The centre is taken from the item itself,
                // not from the drag's first point.
                QVERIFY2(near(e.value("center"), circle->mapToScene(circle->centroid())),
                         qPrintable(QString::number(e.value("center")[0].toDouble())));
            } else {
                QVERIFY(e.value("closed").toBool());
                // Four vertices and a closed flag: the first point must not be repeated as a
                // fifth.
                QCOMPARE(p.size(), outline.size());
                for (qsizetype i = 0; i < outline.size(); ++i)
                    QVERIFY2(near(p[i], outline[i]), qPrintable(QStringLiteral("vertex %1: %2, %3").arg(i).arg(p[i][0].toDouble()).arg(p[i][1].toDouble())));
            }
        }
    }

    void extentIsTheRoundedSceneRect()
    {
        const QString path = m_dir.filePath("extent.dxf");
        DrawingHarness h;
        h.scene->setSceneRect(0, 0, 1023.6, 767.4);
        QCOMPARE(tools2DXF(path, h.scene.get()), 0);
        const ToolRun read = readBack(path);
        QVERIFY2(read.ok, qPrintable(read.why));
        const QJsonObject file = QJsonDocument::fromJson(read.output).object();
        // 1023.6 rounds up to 1024 and 767.4 down to 767; cutting off the fraction would give
        // 1023, and rounding up throughout would give 768.
        QCOMPARE(file.value("extmax").toArray(), (QJsonArray{1024.0, 767.0}));
        QCOMPARE(file.value("extmin").toArray(), (QJsonArray{0.0, 0.0}));
    }

    void unwritableTargetKeepsTheOldFile()
    {
        DrawingHarness h;
        drawn(h, QStringLiteral("LineItem"), {QPointF(100, 100), QPointF(300, 100)});
        const QString path = m_dir.filePath("kept.dxf");
        {
            // The inner block closes the file, so "old" is on disk before the exports run.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QCOMPARE(tools2DXF(m_dir.filePath("no/such/folder/x.dxf"), h.scene.get()), 3);
        // A null scene has to be turned down before the path is opened for writing, or the old
        // content would already be gone.
        QCOMPARE(tools2DXF(path, nullptr), 1);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }
};

QTEST_MAIN(TestDxfExport)
#include "tst_dxfexport.moc"
