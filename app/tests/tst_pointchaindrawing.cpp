/*
 * Draws point chains (polygons, polylines, curves and Vickers marks) with simulated mouse events
 * and checks what is left in the scene and in the results table. Most cases build a
 * DrawingHarness, let drawChain pick the tool and click the points, then compare items, rows and
 * measures. A chain gets its row only when it is finished, and one with too few points is removed
 * instead. Measures are read in pixels through accessmesureP and in calibrated units through
 * accessmesure, the latter after calibrate has set the global scale.
 */
#include "drawingharness.h"
#include "csvwriters.h"
#include "tools/curveitem.h"
#include "tools/polygonitem.h"
#include "tools/polylineitem.h"
#include "framework/simpletextitem.h"
#include "framework/types.h"
#include "tools/vickerspitem.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <numbers>

using Points = QList<QPointF>;

namespace {

// The tool picked in the edition mode, then left clicks at every point and a click of finish on
// the last, through the view.
void drawChain(DrawingHarness& h, const QString& tool, int editionMode, const Points& clicks,
               Qt::MouseButton finish = Qt::RightButton)
{
    // The edition mode is set before the tool is picked. In these cases a finished curve leaves
    // its tool active in mode 1, while mode 3 returns the scene to Select.
    h.host.editionMode = editionMode;
    h.setMode(tool);
    for (const QPointF& p : clicks) {
        h.press(p);
        h.release(p);
    }
    // Passing Qt::NoButton leaves the chain open for the caller to end. The finishing click falls
    // on the last point and must not add another one: the curve case compares its points with the
    // clicks exactly.
    if (finish != Qt::NoButton && !clicks.isEmpty()) {
        h.press(clicks.last(), Qt::NoModifier, finish);
        h.release(clicks.last(), Qt::NoModifier, finish);
    }
}

// Micron at the given micrometres per pixel, two decimals.
void calibrate(double micronsPerPixel)
{
    globalCalibration->calibrationType = Types::Micron;
    // Pixel lengths are multiplied by this value and areas by its square: at 0.5, 50 px read 25.0
    // and 600 square pixels read 150.0. The calibration is global, so callers set it before they
    // draw.
    globalCalibration->pixelsPerCalibrationUnit = micronsPerPixel;
    globalCalibration->precisionNumber = 4;
}

} // namespace

class TestPointChainDrawing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A chain left unfinished when the operator picks another tool ends as a right click ends
    // it: kept with its row when it has its points, taken away when not. Kept without a row, it
    // showed its values and was saved, and had a row only once the document was read again.
    void chainLeftForAnotherTool_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<bool>("kept");
        const Points three{{100, 100}, {200, 110}, {180, 220}};
        QTest::newRow("polygon of three points") << QStringLiteral("PolygonItem") << three << true;
        // The first two points only, one short of what a polygon needs.
        QTest::newRow("polygon of two points") << QStringLiteral("PolygonItem") << three.mid(0, 2) << false;
        QTest::newRow("polyline of three points") << QStringLiteral("PolylineItem") << three << true;
        QTest::newRow("curve of three points") << QStringLiteral("CurveItem") << three << true;
        QTest::newRow("curve of two points") << QStringLiteral("CurveItem") << three.mid(0, 2) << false;
    }
    void chainLeftForAnotherTool()
    {
        QFETCH(QString, tool);
        QFETCH(Points, clicks);
        QFETCH(bool, kept);
        DrawingHarness h;
        QVERIFY(h.shown);
        drawChain(h, tool, 1, clicks, Qt::NoButton);
        // No row may exist while the chain is still open, otherwise the count after the tool
        // change would prove nothing.
        QCOMPARE(DrawingHarness::rows().size(), 0);
        // Changing the tool has to finish or remove the open chain and still end up in the
        // requested mode.
        h.setMode(QStringLiteral("LineItem"));
        QCOMPARE(h.scene->mode(), QStringLiteral("LineItem"));
        DrawingHarness::settle();
        QCOMPARE(h.items().size(), kept ? 1 : 0);
        QCOMPARE(DrawingHarness::rows().size(), kept ? 1 : 0);
        if (kept)
            QVERIFY(DrawingHarness::rows().first().first().startsWith(tool));
        // The next press draws a line of its own, the chain's points untouched.
        h.drag({{300, 300}, {400, 350}});
        DrawingHarness::settle();
        QCOMPARE(DrawingHarness::rows().size(), kept ? 2 : 1);
    }

    void curveDrawnAndRefused_data()
    {
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<bool>("kept");
        QTest::newRow("three points and a right click") << Points{{100, 100}, {200, 100}, {200, 200}} << true;
        QTest::newRow("two points are refused") << Points{{100, 100}, {200, 100}} << false;
    }
    void curveDrawnAndRefused()
    {
        QFETCH(Points, clicks);
        QFETCH(bool, kept);
        DrawingHarness h;
        QVERIFY(h.shown);
        drawChain(h, QStringLiteral("CurveItem"), 1, clicks);
        DrawingHarness::settle();
        QCOMPARE(h.items().size(), kept ? 1 : 0);
        QCOMPARE(DrawingHarness::rows().size(), kept ? 1 : 0);
        if (!kept) {
            // A refused curve is also reported in the status text, so its removal is not silent.
            QVERIFY(h.host.statusTexts.contains(QStringLiteral("AutoDelete : CurveItem")));
            return;
        }
        auto* curve = h.only<CurveItem>();
        QVERIFY(curve);
        QCOMPARE(curve->mline(), clicks);
        // The straight segments would add up to 200 px and the direct line between the ends is
        // 141.42 px. The expected length lies between them because the curve does not follow the
        // corner.
        QCOMPARE(QString::number(curve->accessmesureP(6), 'f', 2), QStringLiteral("181.16"));
        QCOMPARE(h.scene->mode(), QStringLiteral("CurveItem"));
    }

    // After drawing, the one selected curve takes the middle and right presses as point edits.
    void curveEditedInSelection_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("points");
        // This row and the next enclose the reach of a point edit: the middle point is at (200,
        // 120), so 4 px below it hits and 6 px below it misses.
        QTest::newRow("middle 4 px from a point removes it") << int(Qt::MiddleButton) << QPointF(200, 124) << 2;
        QTest::newRow("middle 6 px away keeps it") << int(Qt::MiddleButton) << QPointF(200, 126) << 3;
        // (150, 110) is halfway between the first two points, far from both, so the press adds a
        // point there.
        QTest::newRow("right on the curve inserts") << int(Qt::RightButton) << QPointF(150, 110) << 4;
        // (192, 118.4) lies on the straight line from (100, 100) to (200, 120), about 8.2 px
        // before its end. The press is turned down for being near an existing point, not for
        // missing the line.
        QTest::newRow("right 8 px from a point does not") << int(Qt::RightButton) << QPointF(192, 118.4) << 3;
    }
    void curveEditedInSelection()
    {
        QFETCH(int, button);
        QFETCH(QPointF, at);
        QFETCH(int, points);
        DrawingHarness h;
        QVERIFY(h.shown);
        // Mode 3 brings the scene back to Select after the right click, so the next presses edit
        // the curve and do not start a new one.
        drawChain(h, QStringLiteral("CurveItem"), 3, {{100, 100}, {200, 120}, {300, 100}});
        auto* curve = h.only<CurveItem>();
        QVERIFY(curve);
        QCOMPARE(h.scene->mode(), QStringLiteral("Select"));
        const double before = curve->accessmesureP(6);
        curve->setSelected(true);
        h.press(at, Qt::NoModifier, Qt::MouseButton(button));
        h.release(at, Qt::NoModifier, Qt::MouseButton(button));
        QCOMPARE(curve->mline().size(), points);
        // Exact comparison is intended: the length must change when a point is added or removed,
        // and stay the very same value when the press did nothing.
        QCOMPARE(curve->accessmesureP(6) == before, points == 3);
    }

    void polylineThroughTheScene_data()
    {
        QTest::addColumn<Points>("clicks");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("length");
        QTest::newRow("one click is deleted") << Points{{10, 10}} << 0 << 0.0;
        // The sides 30 and 40 give 50 px, which is 25.0 at 0.5 per pixel. A polyline is kept from
        // two points on, unlike a curve or a polygon.
        QTest::newRow("two points measure their segment") << Points{{10, 10}, {40, 50}} << 1 << 25.0;
        // 100 px and 60 px give 160 px, hence 80.0.
        QTest::newRow("three points") << Points{{20, 20}, {120, 20}, {120, 80}} << 1 << 80.0;
    }
    void polylineThroughTheScene()
    {
        QFETCH(Points, clicks);
        QFETCH(int, rows);
        QFETCH(double, length);
        DrawingHarness h;
        QVERIFY(h.shown);
        calibrate(0.5);
        drawChain(h, QStringLiteral("PolylineItem"), 1, clicks);
        DrawingHarness::settle();
        QCOMPARE(DrawingHarness::rows().size(), rows);
        if (!rows)
            return;
        auto* polyline = h.only<PolylineItem>();
        QVERIFY(polyline);
        QCOMPARE(polyline->accessmesure(6), length);
        QVERIFY(polyline->labelItem()->isVisible());
        // Measure 6 stands five columns after the first value. The cell may carry more text after
        // a '*', so only the part before it is read as a number.
        QCOMPARE(DrawingHarness::rows().at(0).at(tableview::ColFirstValue + 5).section('*', 0, 0).toDouble(), length);
    }

    void polylineCtrlRightDeletesInSelection()
    {
        DrawingHarness h;
        QVERIFY(h.shown);
        drawChain(h, QStringLiteral("PolylineItem"), 3, {{100, 100}, {200, 100}, {200, 200}});
        auto* polyline = h.only<PolylineItem>();
        QVERIFY(polyline);
        polyline->setSelected(true);
        // The press lands 4 px below the middle point (200, 100). With Ctrl held the right button
        // removes that point, and its handgrip has to go with it so that both lists stay the same
        // length.
        h.press({200, 104}, Qt::ControlModifier, Qt::RightButton);
        h.release({200, 104}, Qt::ControlModifier, Qt::RightButton);
        QCOMPARE(polyline->mline(), Points({{100, 100}, {200, 200}}));
        QCOMPARE(polyline->handgripItems().size(), 2);
    }

    void polygonAreaWhateverTheTurn_data()
    {
        QTest::addColumn<Points>("clicks");
        // A right triangle with sides of 40, 30 and 50 px: area 600, perimeter 120. The second row
        // visits the same corners the other way round, which would flip the sign of a signed area
        // sum.
        QTest::newRow("clockwise on screen") << Points{{100, 100}, {140, 100}, {100, 130}};
        QTest::newRow("counter-clockwise") << Points{{100, 100}, {100, 130}, {140, 100}};
    }
    void polygonAreaWhateverTheTurn()
    {
        QFETCH(Points, clicks);
        DrawingHarness h;
        QVERIFY(h.shown);
        calibrate(0.5);
        drawChain(h, QStringLiteral("PolygonItem"), 1, clicks);
        auto* polygon = h.only<PolygonItem>();
        QVERIFY(polygon);
        QCOMPARE(polygon->accessmesureP(5), 600.0);
        QCOMPARE(polygon->accessmesure(5), 150.0);
        QCOMPARE(polygon->accessmesureP(6), 120.0);
        QCOMPARE(DrawingHarness::rows().size(), 1);
    }

    // Where the window system sends the context menu with the right press, the measure menu of
    // a polygon still being drawn would take the release that closes it.
    void polygonClosesWithTheContextMenuOnPress()
    {
        DrawingHarness h;
        QVERIFY(h.shown);
        const Points clicks{{100, 100}, {200, 100}, {150, 180}};
        drawChain(h, QStringLiteral("PolygonItem"), 1, clicks, Qt::NoButton);
        QObject guard;
        bool menuShown = false;
        // The timer also fires inside the event loop of an open menu, so a menu that does appear
        // is noted and closed instead of blocking the test. The guard object cancels the call if
        // the test ends first, since the lambda refers to local variables.
        QTimer::singleShot(0, &guard, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuShown = true;
                popup->close();
            }
        });
        const QPoint at = h.toView(clicks.last());
        h.press(clicks.last(), Qt::NoModifier, Qt::RightButton);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, h.view.viewport()->mapToGlobal(at));
        // sendEvent delivers at once, which places the menu request between the press and the
        // release, the order this case is about.
        QCoreApplication::sendEvent(h.view.viewport(), &menuEvent);
        h.release(clicks.last(), Qt::NoModifier, Qt::RightButton);
        QVERIFY(!menuShown);
        QCOMPARE(DrawingHarness::rows().size(), 1);
        QVERIFY(h.only<PolygonItem>());
    }

    void vickersMarkAndItsCsv()
    {
        DrawingHarness h;
        QVERIFY(h.shown);
        calibrate(0.5);
        // The four tips form a square standing on its corner with both diagonals 100 px long,
        // which is 50.0 at 0.5 per pixel. No finishing click is sent.
        drawChain(h, QStringLiteral("VickersPItem"), 1, {{100, 150}, {150, 100}, {200, 150}, {150, 200}},
                  Qt::NoButton);
        auto* mark = h.only<VickersPItem>();
        QVERIFY(mark);
        QCOMPARE(h.scene->mode(), QStringLiteral("Select")); // the fourth tip finishes it
        QCOMPARE(QString::number(mark->accessmesure(10), 'f', 4), QStringLiteral("74.1244"));
        QCOMPARE(DrawingHarness::rows().size(), 1);
        QVERIFY(mark->labelItem()->toPlainText().startsWith(QStringLiteral("cust:74.1244")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hv.csv"));
        // The scale is handed over separately here and has to match the one given to calibrate, or
        // the exported diagonal would differ from 50.0.
        QVERIFY(exportCSV_Vickers(QList<VickersPItem*>{mark}, 0.5, path, QStringLiteral(",")));
        QProcess python;
        // A separate CSV reader checks the file and finds the fields by header name, so the order
        // of the columns does not matter. The case needs python3 on the search path.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys\nrows=list(csv.DictReader(open(sys.argv[1])))\n"
                                     "print(rows[0]['NAME'], rows[0]['VICKERS'], rows[0]['D1'])"),
                      path});
        QVERIFY(python.waitForFinished(30000));
        const QStringList fields = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(' ');
        // If the script fails it prints nothing, and splitting the empty text gives one field
        // instead of three. A name containing a blank would also change the count.
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.at(0), mark->getGUIDname());
        QVERIFY(std::fabs(fields.at(1).toDouble() - 74.1244) < 5e-4);
        QCOMPARE(fields.at(2).toDouble(), 50.0);
    }
};

QTEST_MAIN(TestPointChainDrawing)
#include "tst_pointchaindrawing.moc"
