/*
 * Has a Python script write DXF drawings and a fixtures.json of expected values, loads the
 * drawings through dxf::open and compares entities, layers, extents and painted pixels with those
 * values. initTestCase must run first: it fills the folder and the array that the fixture-based
 * tests then only read. Those tests take a file name from their data table and use it both to load
 * the drawing and to find its expectations. The last two tests need no expectations: one checks
 * colour indexes, the other which field the guards make current.
 */
#include "fieldpicture.h"
#include "planora/drawingfield.h"
#include "planora/drawingimage.h"
#include "planora/dxf.h"
#include "planora/dxfsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Drawings written by ezdxf, read by us, compared with what ezdxf reads from the same files.
class TestDrawingField : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One object per drawing, found by its "file" value; filled once in initTestCase.
    QJsonArray m_fixtures;

    QJsonObject fixture(const QString &name) const
    {
        for (const QJsonValue &v : m_fixtures)
            if (v.toObject().value("file").toString() == name)
                return v.toObject();
        // An unknown name gives an empty object, whose values then read as empty arrays and zeros.
        return {};
    }
    // ezdxf leaves \U+XXXX in names read from files before R2007; we decode them.
    static QString decoded(QString s)
    {
        // Matches a literal \U+ and exactly four hex digits; static, so the pattern is built once.
        static const QRegularExpression escape(QStringLiteral("\\\\U\\+([0-9A-Fa-f]{4})"));
        QRegularExpressionMatch m;
        // Each pass swaps one seven-character escape for one character, so \U+0041 becomes A. The
        // string gets shorter every time, which is why the loop must end.
        while ((m = escape.match(s)).hasMatch())
            s.replace(m.capturedStart(), m.capturedLength(), QChar(char16_t(m.captured(1).toUInt(nullptr, 16))));
        return s;
    }
    static bool near(double a, double b, double relative = 1e-9)
    {
        // The tolerance scales with the larger value but never drops below that for 1.0. At 1e-9,
        // values near 1000 may differ by 1e-6, while 0 and 1e-10 still match. A NaN on either side
        // fails.
        return std::fabs(a - b) <= relative * std::max({std::fabs(a), std::fabs(b), 1.0});
    }
    static QPointF point(const QJsonValue &v)
    {
        // Takes x and y from the first two elements; a further one is ignored.
        return QPointF(v.toArray().at(0).toDouble(), v.toArray().at(1).toDouble());
    }
    static bool near(QPointF a, QPointF b) { return near(a.x(), b.x()) && near(a.y(), b.y()); }
    static double length(QPointF p) { return std::hypot(p.x(), p.y()); }

    void load(const QString &name, drawingField_impl &field)
    {
        // A failed check returns from this helper only: the test is marked as failed, but the
        // caller still runs on with the field as it is.
        QVERIFY2(dxf::open(m_dir.filePath(name), &field), qPrintable(field.errorString()));
    }

    // The extent the field computes for a file: its corners, width and height.
    struct Extent
    {
        QPointF min, max;
        double w = 0, h = 0;
    };
    Extent extentOf(const QString &name)
    {
        drawingField_impl field;
        load(name, field);
        Extent e;
        // The maximum corner goes in before the minimum. Both have the same type, so the compiler
        // would not notice a swap.
        field.computeMinMax(e.max, e.min, e.w, e.h);
        return e;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the tests of the class, so a machine without the tools
        // reports skips, not failures.
        if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
            QSKIP("/usr/bin/python3 is not installed (scripts/setup.sh installs python3-ezdxf)");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(FIXTURE_SCRIPT), m_dir.path()});
        // False when the script has not ended within 60 seconds or never started. The exit status
        // and code mean something only after this is true, so it is tested first below.
        const bool finished = python.waitForFinished(60000);
        const QByteArray errors = python.readAllStandardError();
        // Only a normal exit with an error code and this very message counts as a missing module.
        // Any other failure falls through to the check below and fails the run with the script's
        // own error text.
        if (finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() != 0
            && errors.contains("No module named 'ezdxf'"))
            QSKIP("python3-ezdxf is not installed (scripts/setup.sh installs it)");
        QVERIFY2(finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
                 qPrintable(QStringLiteral("the fixture script failed: ") + QString::fromLocal8Bit(errors)));
        QFile json(m_dir.filePath("fixtures.json"));
        QVERIFY(json.open(QIODevice::ReadOnly));
        m_fixtures = QJsonDocument::fromJson(json.readAll()).array();
        // Four plain drawings, one with nested blocks, five with a single mirrored entity and one
        // with all of those make 11. A drawing added to the script needs this number raised.
        QCOMPARE(m_fixtures.size(), 11);
    }

    // The tables for layers, extents and rendering start from this one, so a row added here runs
    // in those tests too.
    void entitiesMatch_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("R12, no units") << "r12.dxf";
        QTest::newRow("R2000, inch") << "r2000_inch.dxf";
        QTest::newRow("R2018, mm") << "r2018_mm.dxf";
        QTest::newRow("R2000, unitless") << "unitless.dxf";
    }
    void entitiesMatch()
    {
        QFETCH(QString, file);
        drawingField_impl field;
        load(file, field);
        const QJsonArray expected = fixture(file).value("entities").toArray();
        // Both lists are walked by the same index, so the counts must agree first, and the
        // entities must stand in the same order.
        QCOMPARE(field.entities().size(), std::size_t(expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject x = expected.at(i).toObject();
            const drawingEntity &e = field.entities()[i];
            const QString type = x.value("type").toString();
            const QString where = QStringLiteral("%1 #%2").arg(type).arg(i);
            QCOMPARE(e.type, type);
            // An entity holds its layer as an index into layerList, not as a name.
            QCOMPARE(field.layerList()[e.layer].name, decoded(x.value("layer").toString()));
            const QJsonArray points = x.value("points").toArray();
            // Types for which the fixture lists no points are compared by their own values further
            // down.
            if (!points.isEmpty()) {
                QCOMPARE(e.points.size(), std::size_t(points.size()));
                for (int k = 0; k < points.size(); ++k)
                    QVERIFY2(near(e.points[k], point(points[k])), qPrintable(where));
            }
            if (type == "CIRCLE" || type == "ARC") {
                QVERIFY(near(e.center, point(x.value("center"))));
                const double r = x.value("radius").toDouble();
                // Circles and arcs are held as a centre and two axis vectors, as ellipses are: a
                // radius of 5 must give u = (5, 0) and v = (0, 5).
                QVERIFY(near(e.u, QPointF(r, 0)) && near(e.v, QPointF(0, r)));
            }
            if (type == "ARC") {
                const double a1 = x.value("angles")[0].toDouble(), a2 = x.value("angles")[1].toDouble();
                // The fixture gives arc angles in degrees, the field holds radians.
                QVERIFY2(near(e.t0, a1 * M_PI / 180), qPrintable(where));
                // The sweep is compared, not the end angle, so that an arc across 0 degrees works.
                // From 350 to 10 it is 10 - 350 + 720 = 380, which fmod brings to 20 degrees.
                // Without the 720, fmod would return a negative sweep.
                QVERIFY2(near(e.t1 - e.t0, std::fmod(a2 - a1 + 720, 360) * M_PI / 180), qPrintable(where));
            }
            if (type == "ELLIPSE") {
                QVERIFY(near(e.center, point(x.value("center"))));
                QVERIFY(near(e.u, point(x.value("major"))));
                // The ratio applies to lengths: a major axis of length 10 and a ratio of 0.5 need
                // v to be 5 long.
                QVERIFY(near(length(e.v), length(e.u) * x.value("ratio").toDouble()));
                // Ellipse parameters are compared as they are, without the degree conversion arcs
                // need.
                QVERIFY(near(e.t0, x.value("params")[0].toDouble()));
            }
            if (type == "LWPOLYLINE" || type == "POLYLINE") {
                QCOMPARE(e.closed, x.value("closed").toBool());
                const QJsonArray bulges = x.value("bulges").toArray();
                // Bulges are matched by position, so the sizes are checked before the loop indexes
                // both lists.
                QCOMPARE(e.bulges.size(), std::size_t(bulges.size()));
                for (int k = 0; k < bulges.size(); ++k)
                    QVERIFY(near(e.bulges[k], bulges[k].toDouble()));
            }
            // A spline is compared by what defines it, its degree, control points and knots, not
            // by points along the curve.
            if (type == "SPLINE") {
                QCOMPARE(e.degree, x.value("degree").toInt());
                const QJsonArray controls = x.value("controls").toArray();
                QCOMPARE(e.controls.size(), std::size_t(controls.size()));
                for (int k = 0; k < controls.size(); ++k)
                    QVERIFY(near(e.controls[k], point(controls[k])));
                const QJsonArray knots = x.value("knots").toArray();
                QCOMPARE(e.knots.size(), std::size_t(knots.size()));
                for (int k = 0; k < knots.size(); ++k)
                    QVERIFY(near(e.knots[k], knots[k].toDouble()));
            }
            if (type == "TEXT" || type == "MTEXT") {
                // The expected text may still hold escapes that our reader has already decoded.
                QCOMPARE(e.text, decoded(x.value("text").toString()));
                QVERIFY(near(e.height, x.value("height").toDouble()));
            }
        }
    }

    // Extends the entity table by a drawing with blocks; the extent and render tables build on
    // this one in turn.
    void layersMatch_data() { entitiesMatch_data(); QTest::newRow("nested blocks") << "nested.dxf"; }
    void layersMatch()
    {
        QFETCH(QString, file);
        drawingField_impl field;
        load(file, field);
        const QJsonArray expected = fixture(file).value("layers").toArray();
        for (const QJsonValue &v : expected) {
            const QJsonObject x = v.toObject();
            const QString name = decoded(x.value("name").toString());
            const int index = field.layerIndex(name);
            // Checked before the index is used, since a name that is not found gives a negative
            // one.
            QVERIFY2(index >= 0, qPrintable(name));
            const layer &l = field.layerList()[index];
            QCOMPARE(l.aci, x.value("aci").toInt());
            QCOMPARE(l.on, x.value("on").toBool());
            const QJsonArray rgb = x.value("rgb").toArray();
            QCOMPARE(l.pen.color(), QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()));
        }
        // Each expected layer was found above, so equal counts leave no room for extra ones.
        QCOMPARE(field.layerCount(), expected.size());

        // Entities per layer, blocks expanded (ezdxf turns stretched circles into ellipses, so
        // types are compared for drawings without blocks only).
        QMap<QString, int> ours, theirs;
        for (const drawingEntity &e : field.entities())
            ++ours[field.layerList()[e.layer].name];
        const QJsonObject counts = fixture(file).value("counts").toObject();
        // Keys read type/layer. section takes all that follows the first slash, so a layer name
        // may hold slashes itself. Types are summed per layer: LINE/0 with 3 and ARC/0 with 2 give
        // 5 for layer 0.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            theirs[decoded(it.key().section('/', 1))] += it.value().toInt();
        QCOMPARE(ours, theirs);
    }

    void extentIsExact_data() { layersMatch_data(); }
    void extentIsExact()
    {
        QFETCH(QString, file);
        // The names bind by position, so they must follow the order in which Extent declares its
        // fields.
        const auto [min, max, w, h] = extentOf(file);
        const QJsonArray x = fixture(file).value("extent").toArray();
        // The fixture's extent lists min x, min y, max x, max y. The tolerance is relative: 1e-6
        // allows 0.001 at a coordinate of 1000.
        QVERIFY2(near(min.x(), x[0].toDouble(), 1e-6), qPrintable(QString::number(min.x())));
        QVERIFY2(near(min.y(), x[1].toDouble(), 1e-6), qPrintable(QString::number(min.y())));
        QVERIFY2(near(max.x(), x[2].toDouble(), 1e-6), qPrintable(QString::number(max.x())));
        QVERIFY2(near(max.y(), x[3].toDouble(), 1e-6), qPrintable(QString::number(max.y())));
        QVERIFY(near(w, max.x() - min.x()) && near(h, max.y() - min.y()));
    }

    // Arcs, circles, ellipses and light polylines whose extrusion is (0, 0, -1), as CAD programs
    // write mirrored geometry, and an arc in a tilted plane: their extent is where ezdxf puts it,
    // by its object coordinate system (exact extremes) and by its bbox module (Bezier hulls, a
    // few parts in 10,000 of the size wider). Unmirrored they would be tens of millimetres off.
    void mirroredEntitiesStandWhereEzdxfPutsThem_data()
    {
        QTest::addColumn<QString>("file");
        // Each name serves as the row title and as part of the file name, as in "mirrored
        // arc.dxf".
        for (const char *name : {"arc", "circle", "ellipse", "lwpolyline", "tilted arc"})
            QTest::newRow(name) << QStringLiteral("mirrored %1.dxf").arg(QLatin1String(name));
        QTest::newRow("all together") << "mirrored.dxf";
    }
    void mirroredEntitiesStandWhereEzdxfPutsThem()
    {
        QFETCH(QString, file);
        const Extent e = extentOf(file);
        // Put in the order of the fixture's arrays, so one index serves all three.
        const double ours[4] = {e.min.x(), e.min.y(), e.max.x(), e.max.y()};
        const QJsonArray exact = fixture(file).value("extent").toArray();
        const QJsonArray box = fixture(file).value("bbox").toArray();
        QCOMPARE(exact.size(), 4);
        QCOMPARE(box.size(), 4);
        // The diagonal of the box sets the looser tolerance: a box of 300 by 400 has a diagonal of
        // 500, so each side may be off by 0.5.
        const double size = std::hypot(box[2].toDouble() - box[0].toDouble(), box[3].toDouble() - box[1].toDouble());
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(near(ours[i], exact[i].toDouble(), 1e-9),
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(ours[i], 0, 'g', 12).arg(exact[i].toDouble(), 0, 'g', 12)));
            QVERIFY2(std::fabs(ours[i] - box[i].toDouble()) <= 1e-3 * size,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(ours[i], 0, 'g', 12).arg(box[i].toDouble(), 0, 'g', 12)));
        }
    }

    void renderPutsGeometryOnInk_data()
    {
        layersMatch_data();
        QTest::newRow("mirrored") << "mirrored.dxf";
    }
    void renderPutsGeometryOnInk()
    {
        QFETCH(QString, file);
        drawingField_impl field;
        load(file, field);
        {
            // Layer 0 is white in the files.
            currentDrawingField guard(&field);
            // The picture's background is white too, so white strokes would not count as ink. The
            // colour stays in the layers' pens after the guard has gone, so the drawing below
            // still uses it.
            setting::setUsedLayerColor(field.layerCount(), Qt::black);
        }
        const FieldPicture drawn = drawField(field, 800, 600);
        const QImage &image = drawn.image;
        // Tells whether a drawing point has ink at its pixel or one of the eight around it, which
        // absorbs rounding to whole pixels.
        auto inked = [&](QPointF p) {
            const int cx = int(std::lround(drawn.offsetX + drawn.scale * p.x()));
            // Picture rows grow downwards while drawing y grows upwards, hence the minus: with
            // offset 500 and scale 2, y = 50 lands on row 400.
            const int cy = int(std::lround(drawn.offsetY - drawn.scale * p.y()));
            for (int y = cy - 1; y <= cy + 1; ++y)
                for (int x = cx - 1; x <= cx + 1; ++x)
                    if (image.rect().contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255))
                        return true;
            return false;
        };
        const QJsonObject perLayer = fixture(file).value("flattening").toObject();
        int checked = 0;
        for (auto it = perLayer.begin(); it != perLayer.end(); ++it) {
            const int index = field.layerIndex(decoded(it.key()));
            QVERIFY(index >= 0);
            const bool shown = field.layerList()[index].on;
            for (const QJsonValue &v : it.value().toArray()) {
                // Points on a layer that is off are passed over: neither ink nor blank paper is
                // demanded there.
                if (shown) {
                    QVERIFY2(inked(point(v)), qPrintable(QStringLiteral("%1 on %2").arg(
                        QString::number(point(v).x()) + "," + QString::number(point(v).y()), it.key())));
                    ++checked;
                }
            }
        }
        // Guards against an empty pass: without it, a fixture with few or no points would succeed
        // having proved nothing.
        QVERIFY(checked > 100);
    }

    // Colours are compared, not indexes, so another index with the same colour passes as well.
    void nearestAciFindsEachIndexColour()
    {
        // The export writes pens as the nearest index: an index colour must come back as itself.
        for (int i = 1; i <= 255; ++i)
            QCOMPARE(dxf::aciColor(dxf::nearestAci(dxf::aciColor(i))), dxf::aciColor(i));
        QCOMPARE(dxf::nearestAci(QColor(250, 5, 5)), 1);
    }

    void statesActOnTheCurrentFieldOnly()
    {
        // Both fields load the same file, so one layer index is valid in either and only the
        // pointers tell them apart.
        drawingField_impl overlay, preview;
        load("r2018_mm.dxf", overlay);
        load("r2018_mm.dxf", preview);
        QCOMPARE(layers::get_reference(0), nullptr);
        const int lines = overlay.layerIndex("Lines");
        {
            currentDrawingField guard(&preview);
            setting::setUsedLayerColor(preview.layerCount(), Qt::red);
            QCOMPARE(layers::get_reference(lines)->pen.color(), QColor(Qt::red));
            {
                currentDrawingField inner(&overlay);
                // The inner guard takes over while it lives; once its block ends, the same call
                // must reach the preview again.
                QCOMPARE(layers::get_reference(lines), overlay.layerAt(lines));
            }
            QCOMPARE(layers::get_reference(lines), preview.layerAt(lines));
        }
        QCOMPARE(layers::get_reference(0), nullptr);
        QCOMPARE(overlay.layerAt(lines)->pen.color(), dxf::aciColor(1));
        {
            // The earlier guard has ended, and loadSettings returns without doing anything when no
            // field is current.
            currentDrawingField guard(&preview);
            setting::loadSettings();
        }
        QCOMPARE(preview.layerAt(lines)->pen.color(), dxf::aciColor(1));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included below it;
// the test runner finds the slots through that.
QTEST_MAIN(TestDrawingField)
#include "tst_drawingfield.moc"
