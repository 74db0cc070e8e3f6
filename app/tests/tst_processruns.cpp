#include "framework/abstractbaseitem.h"
#include "commongui.h"
#include "widgora/ctkpopupwidget.h"
#include "cvprocessing.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarprocess.h"
#include "homefixture.h"
#include "imagecheck.h"
#include "mainscene.h"
#include "framework/itemfactory.h"
#include "menuentries.h"
#include "pixelext/pixelext.h"
#include "processingfactory.h"
#include "processingparams.h"
#include "runfixture.h"
#include "results/tableview.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "framework/simpletextitem.h"
#include "framework/types.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>

namespace {

// What a fake processing hands back from Operate, and what it saw.
struct Script
{
    int resultType = 0;
    bool gray = false;
    bool settings = false;
    int status = 0;
    bool throws = false;
    QList<QPointF> sizes;
    QList<QPointF> points;
    QMap<QString, double> results;
    // Filled by the fake.
    int operateCalls = 0;
    QMap<QString, double> valuesSeen;
    bool runEnabledDuringOperate = true;
};

Script& script()
{
    static Script s;
    return s;
}

// A processing of the outside library whose results come from the script; with settings it sends
// a black preview of the picture it was given.
class FakeProcessing : public cvProcessing
{
    Q_OBJECT
public:
    QToolButton* runButton = nullptr;

    void* getParamPointer() override { return nullptr; }
    QObject* getInternal() override { return nullptr; }
    int getResultType() override { return script().resultType; }
    bool isGrayResult() override { return script().gray; }
    bool hasSettings() override { return script().settings; }
    bool isDetection() override { return script().resultType != 0; }
    bool hasParameters() override { return script().settings || script().resultType != 0; }

public slots:
    void Settings(QToolButton* anchor, void* params) override
    {
        runButton = anchor;
        const auto* record = static_cast<const processingParams*>(params);
        QImage preview(record ? record->image.size() : QSize(8, 8), QImage::Format_RGB32);
        preview.fill(Qt::black);
        emit processingimage(this, &preview);
    }
    void UnSettings(QToolButton*, void*) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>&, QList<QPointF>& sizes, QList<QPointF>& points,
                QList<_mesuresObjet>&, QMap<QString, double>& values, void*) override
    {
        Script& s = script();
        ++s.operateCalls;
        s.valuesSeen = values;
        if (runButton)
            s.runEnabledDuringOperate = runButton->isEnabled();
        if (s.throws)
            throw std::runtime_error("fake failure");
        sizes = s.sizes;
        points = s.points;
        for (auto it = s.results.cbegin(); it != s.results.cend(); ++it)
            values.insert(it.key(), it.value());
        if (s.resultType == 0 && !s.gray)
            image.fill(Qt::blue);
        if (s.gray)
            image8.fill(200);
        return s.status;
    }
};

// The host that shows previews as the main window does.
class PreviewHost : public ProcessHost
{
public:
    MesureScene* scene = nullptr;
    int previews = 0;
    void processingStreamImage(void* sender, QImage* image) override
    {
        ++previews;
        if (sender && image && scene)
            scene->updateUnderlayImage(image, QPointF(0, 0));
    }
};

// A light picture with dark discs and no holes inside them.
QImage discsPicture()
{
    QImage image = gradientPicture(QSize(240, 180), QPointF(0, 0), QPointF(240, 0), QColor(230, 225, 220),
                                   QColor(200, 205, 210));
    paintDiscs(image, QColor(40, 35, 30), {{QPointF(70, 80), 40}, {QPointF(170, 100), 30}});
    return image;
}

int rows()
{
    return resultsTable() ? resultsTable()->tableWidget()->rowCount() : -1;
}

// n objects of the given block length: squares of side 20 on a grid, the block's first four
// entries their corners, any further entries the rectangle's centre, size, angle and a spare.
void squares(int n, int block, QList<QPointF>& sizes, QList<QPointF>& points)
{
    for (int i = 0; i < n; ++i) {
        const double x = 5 + (i % 20) * 30, y = 5 + (i / 20) * 30;
        QList<QPointF> b{{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
        if (block > 4)
            b << QPointF(x + 10, y + 10) << QPointF(20, 20) << QPointF(15, 0) << QPointF(0, 0);
        sizes << QPointF(20, b.size());
        points << b;
    }
}

// A dark shape (disc of the given radius, or square of the given side turned 30°) on a light
// ground at a sub-pixel place, each pixel as dark as the part of it the shape covers (16 x 16
// samples: QPainter's anti-aliasing leaves out up to 2 % of a small disc), with seeded noise.
QImage shapePicture(bool disc, double size)
{
    const int side = int(std::ceil(size * 3)) + 60;
    const double cx = side / 2.0 + 0.37, cy = side / 2.0 + 0.61;
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    const auto inside = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        if (disc)
            return dx * dx + dy * dy <= size * size;
        return std::abs(c * dx + s * dy) <= size / 2 && std::abs(-s * dx + c * dy) <= size / 2;
    };
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(11);
    std::normal_distribution<double> grain(0, 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int covered = 0;
            for (int j = 0; j < 16; ++j)
                for (int i = 0; i < 16; ++i)
                    covered += inside(x + (i + 0.5) / 16, y + (j + 0.5) / 16);
            const double level = 225 - 190 * covered / 256.0 + grain(random);
            const int g = std::clamp(int(std::lround(level)), 0, 255);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    return image;
}

// Dark hard-edged discs on white, 20 to a row, their radii taken in turn from the list.
QImage discsGrid(int count, const QList<int>& radii)
{
    QImage image(20 * 30, ((count + 19) / 20) * 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int i = 0; i < count; ++i)
        p.drawEllipse(QPointF(15 + (i % 20) * 30, 15 + (i / 20) * 30), radii[i % radii.size()], radii[i % radii.size()]);
    return image;
}

// Three washers (outer radius 30, hole 12) and a disc, dark on white.
QImage washersPicture()
{
    QImage image(400, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(50 + i * 100, 60), 30, 30);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50 + i * 100, 60), 12, 12);
    }
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(350, 60), 25, 25);
    return image;
}

// A ring of the picture: centre, outer radius and hole radius.
struct Ring
{
    QPointF centre;
    double outer, hole;
};

// Twelve dark rings on a light ground, 4 to a row: outer radii from 20 to 60 px, holes of 0.3, 0.5
// and 0.7 of that in turn, at sub-pixel places; each pixel as dark as the part of it the ring covers
// (16 x 16 samples on the edges), with seeded noise.
QImage ringsPicture(QList<Ring>& rings)
{
    rings.clear();
    const double ratios[] = {0.3, 0.5, 0.7};
    for (int i = 0; i < 12; ++i) {
        const double outer = 20 + i * 40.0 / 11;
        rings.push_back({QPointF(75 + (i % 4) * 150 + 0.31 * (i % 3), 75 + (i / 4) * 150 + 0.17 * (i % 4)), outer,
                         outer * ratios[i % 3]});
    }
    QImage image(600, 450, QImage::Format_RGB32);
    std::mt19937 random(23);
    std::normal_distribution<double> grain(0, 3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            double covered = 0;
            for (const Ring& r : std::as_const(rings)) {
                const double d = std::hypot(x + 0.5 - r.centre.x(), y + 0.5 - r.centre.y());
                if (d > r.outer + 1 || d < r.hole - 1)
                    continue;
                if (d < r.outer - 1 && d > r.hole + 1) {
                    covered = 1;
                    continue;
                }
                int in = 0;
                for (int j = 0; j < 16; ++j)
                    for (int i = 0; i < 16; ++i) {
                        const double e = std::hypot(x + (i + 0.5) / 16 - r.centre.x(), y + (j + 0.5) / 16 - r.centre.y());
                        in += e <= r.outer && e >= r.hole;
                    }
                covered = in / 256.0;
            }
            const int g = std::clamp(int(std::lround(225 - 190 * covered + grain(random))), 0, 255);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    return image;
}

// Hard-edged dark discs on white in cells of 40 px, 15 to a row: `large` of radius 14, then
// `small` of the given radius.
QImage discsOfTwoSizes(int large, int small, int smallRadius)
{
    const int count = large + small;
    QImage image(15 * 40, ((count + 14) / 15) * 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int i = 0; i < count; ++i) {
        const double r = i < large ? 14 : smallRadius;
        p.drawEllipse(QPointF(20 + (i % 15) * 40, 20 + (i / 15) * 40), r, r);
    }
    return image;
}

const QString fakeName = QStringLiteral("FakeRun");

using FunctorMap = QMap<QString, int>;

} // namespace

// Runs of processings and detections from the tools page: the menus, the buttons, the picture and
// the items a detection makes, with fake processings of the outside library and the real filters.
class tst_ProcessRuns : public QObject, private HomeFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menusFollowTheFunctorMap_data();
    void menusFollowTheFunctorMap();
    void failedCreationKeepsItsEntry();
    void detectionItems_data();
    void detectionItems();
    void disagreeingLists_data();
    void disagreeingLists();
    void outlineWithoutArea();
    void detectedAreasAsShown_data();
    void detectedAreasAsShown();
    void detectionCountsTold_data();
    void detectionCountsTold();
    void holesNamed_data();
    void holesNamed();
    void circleRings();
    void circleCountsTold_data();
    void circleCountsTold();
    void runValues_data();
    void runValues();
    void failedRunChangesNothing_data();
    void failedRunChangesNothing();
    void otsuUnderlayAndCancel();
    void colourFilterAndCancel();
    void settingsStepThenRun();
    void cancelKeepsDetectionItems();
    // Last: the settings panel stays with the first run button that showed it.
    void runClosesTheSettingsPopup();

private:
    std::unique_ptr<ToolBarProcess> makePanel();
    // Picks the fake from the detections or the processings menu.
    void pickFake(ToolBarProcess* panel);
    // The scene's picture, and the detections' minimum area and object limit.
    void showWithLimits(const QImage& picture, int minArea, int maxObjects);

    PreviewHost m_host;
    std::unique_ptr<MainScene> m_scene;
};

void tst_ProcessRuns::initTestCase()
{
    initProcessRuns();
}

void tst_ProcessRuns::init()
{
    newDataRoot();
    script() = Script();
    m_host = PreviewHost();
    m_scene = std::make_unique<MainScene>();
    m_host.scene = m_scene.get();
    const QImage picture = discsPicture();
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    clearProcessingXt();
}

void tst_ProcessRuns::cleanup()
{
    clearProcessingXt();
    m_scene.reset();
}

std::unique_ptr<ToolBarProcess> tst_ProcessRuns::makePanel()
{
    // Registered as a filter or a detection by its result kind, as the panel files it.
    const auto fake = [](QWidget*, void*) -> cvProcessing* { return new FakeProcessing; };
    if (!registerProcessingXt(fakeName, script().resultType != 0, fake))
        qFatal("the fake processing is registered already");
    return std::make_unique<ToolBarProcess>(nullptr, 0, nullptr, m_scene.get(), &m_host);
}

void tst_ProcessRuns::pickFake(ToolBarProcess* panel)
{
    QMenu* menu = script().resultType != 0 ? panel->detectionsMenu() : panel->processingsMenu();
    QAction* action = entry(menu, fakeName);
    QVERIFY(action);
    if (auto* fake = qobject_cast<FakeProcessing*>(panel->processings().value(fakeName)))
        fake->runButton = panel->toolButtonRUN;
    action->trigger();
}

void tst_ProcessRuns::showWithLimits(const QImage& picture, int minArea, int maxObjects)
{
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    ProcessHost::DetectionLimits limits;
    limits.minArea = minArea;
    limits.maxObjects = maxObjects;
    m_host.setDetectionLimits(limits);
}

void tst_ProcessRuns::menusFollowTheFunctorMap_data()
{
    QTest::addColumn<FunctorMap>("functors");
    QTest::addColumn<QStringList>("processings");
    QTest::addColumn<QStringList>("detections");
    const QStringList allFilters{"ThresholdOSTU", "Threshold", "CannyEdge", "ColorEdges", "Equalize", "AutoAdjust"};
    const QStringList allDetections{"Circle",        "ShapeCircle",    "FormArea",     "FormAreaMargin",
                                    "ShapeArea",     "FormPolyArea",   "ShapePolyArea2", "ShapePolyArea"};
    // The panel's own operations follow, separators (empty texts) before groups; the two before
    // the colour groups stay whatever the map.
    const QStringList allOwn{"", "Gamma_Levels", "", "Tresh_Levels", "", "AutoSegment", "", "Voronoi", "",
                             "Despekle", "Invert", "Blank", "", "PROTANOPIA", "DEUTERANOPIA", "TRITANOPIA"};
    QTest::newRow("empty map shows all") << QMap<QString, int>() << allFilters + QStringList{"Extra"} + allOwn
                                         << allDetections + QStringList{"ExtraFinder"};
    QTest::newRow("one detection") << QMap<QString, int>{{"Circle", 1}} << QStringList{"Extra", "", ""}
                                   << QStringList{"Circle", "ExtraFinder"};
    QTest::newRow("0 and 2 hide") << QMap<QString, int>{{"Equalize", 1}, {"CannyEdge", 0}, {"ShapeArea", 2}}
                                  << QStringList{"Equalize", "Extra", "", ""} << QStringList{"ExtraFinder"};
}

void tst_ProcessRuns::menusFollowTheFunctorMap()
{
    QFETCH(FunctorMap, functors);
    QFETCH(QStringList, processings);
    QFETCH(QStringList, detections);
    m_host.setFunctorMap(functors);
    // The outside library's entries are never filtered.
    const auto fake = [](QWidget*, void*) -> cvProcessing* { return new FakeProcessing; };
    QVERIFY(registerProcessingXt(QStringLiteral("Extra"), false, fake));
    QVERIFY(registerProcessingXt(QStringLiteral("ExtraFinder"), true, fake));
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    QCOMPARE(texts(panel.processingsMenu()), processings);
    QCOMPARE(texts(panel.detectionsMenu()), detections);
    QCOMPARE(panel.processings().size(),
             processings.size() - processings.count(QString()) - (functors.isEmpty() ? 10 : 0) + detections.size());
    QCOMPARE(panel.toolButtonTRESHOLD->menu(), panel.processingsMenu());
    QCOMPARE(panel.toolButtonAUTOCIRCLE->menu(), panel.detectionsMenu());
    QVERIFY(!panel.toolButtonRUN->isEnabled());
    QVERIFY(!panel.toolButtonCANCEL->isEnabled());
}

void tst_ProcessRuns::failedCreationKeepsItsEntry()
{
    QVERIFY(registerProcessingXt(QStringLiteral("Broken"), true, [](QWidget*, void*) { return nullptr; }));
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    QAction* action = entry(panel.detectionsMenu(), QStringLiteral("Broken"));
    QVERIFY(action);
    QVERIFY(!panel.processings().contains(QStringLiteral("Broken")));
    const QImage before = m_scene->getUnderlayImage();
    action->trigger();
    QVERIFY(!panel.toolButtonRUN->isEnabled());
    QVERIFY(!panel.currentProcessing());
    QCOMPARE(m_scene->getUnderlayImage(), before);
}

void tst_ProcessRuns::detectionItems_data()
{
    QTest::addColumn<int>("resultType");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("maxObjects");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("expected");
    QTest::newRow("300 circles, all of them") << 0x4008 << 300 << 1 << 128 << "CirclePItem" << 300;
    QTest::newRow("outlines capped") << 4 << 300 << 4 << 128 << "PolygonShapeItem" << 128;
    QTest::newRow("outlines, flag bit") << 0x4004 << 3 << 4 << 128 << "PolygonShapeItem" << 3;
    QTest::newRow("Feret boxes capped") << 0x20 << 300 << 8 << 128 << "RectangleItemFeret" << 128;
    QTest::newRow("polygons capped") << 0x80 << 300 << 4 << 128 << "PolygonItem" << 128;
    QTest::newRow("polylines capped") << 0x100 << 300 << 4 << 128 << "PolylineItem" << 128;
    // Points: one item per entry, whatever the object count.
    QTest::newRow("points") << 1 << 2 << 4 << 5 << "PointItem" << 8;
    // Lines: pairs of entries, at most MaxObjects entries read.
    QTest::newRow("7 line points") << 0x400 << 7 << 0 << 128 << "LineItem" << 3;
    QTest::newRow("10 line points, cap 5") << 0x400 << 10 << 0 << 5 << "LineItem" << 3;
    QTest::newRow("unknown kind") << 0x200 << 5 << 4 << 128 << "" << 0;
}

void tst_ProcessRuns::detectionItems()
{
    QFETCH(int, resultType);
    QFETCH(int, objects);
    QFETCH(int, block);
    QFETCH(int, maxObjects);
    QFETCH(QString, className);
    QFETCH(int, expected);
    Script& s = script();
    s.resultType = resultType;
    if (resultType == 0x400) {
        for (int i = 0; i < objects; ++i)
            s.points << QPointF(10 + 7 * i, 20 + 3 * i);
    } else if (block == 1) {
        for (int i = 0; i < objects; ++i) {
            s.sizes << QPointF(5 + i % 7, 1);
            s.points << QPointF(10 + (i % 20) * 11, 10 + (i / 20) * 11);
        }
    } else {
        squares(objects, block, s.sizes, s.points);
    }
    ProcessHost::DetectionLimits limits;
    limits.maxObjects = maxObjects;
    m_host.setDetectionLimits(limits);
    auto panel = makePanel();
    const int rowsBefore = rows();
    pickFake(panel.get());

    QCOMPARE(s.operateCalls, 1);
    // Run is enabled by the choice and disabled again before the detection runs.
    QVERIFY(!s.runEnabledDuringOperate);
    QVERIFY(!panel->toolButtonRUN->isEnabled());
    const QList<AbstractBaseItem*> made = items(m_scene.get());
    QCOMPARE(made.size(), expected);
    for (AbstractBaseItem* item : made)
        QCOMPARE(item->getType(), className);
    QCOMPARE(rows() - rowsBefore, expected);
    QCOMPARE(m_scene->mode(), QStringLiteral("Select"));
    // Each circle has its object's radius.
    if (className == QLatin1String("CirclePItem")) {
        QList<double> radii, wanted;
        for (AbstractBaseItem* item : made)
            radii << item->accessmesureP(7);
        for (const QPointF& size : std::as_const(s.sizes))
            wanted << size.x();
        std::sort(radii.begin(), radii.end());
        std::sort(wanted.begin(), wanted.end());
        QCOMPARE(radii, wanted);
    }
}

void tst_ProcessRuns::disagreeingLists_data()
{
    QTest::addColumn<int>("resultType");
    QTest::addColumn<QList<QPointF>>("sizes");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    QTest::newRow("outlines: third block past the end") << 4 << QList<QPointF>{{0, 4}, {0, 4}, {0, 100}, {0, 4}} << 12 << 2;
    QTest::newRow("outlines: counts sum past the end") << 4 << QList<QPointF>{{0, 4}, {0, 4}, {0, 4}} << 10 << 2;
    QTest::newRow("outlines: negative count") << 4 << QList<QPointF>{{0, 4}, {0, -1}, {0, 4}} << 12 << 1;
    QTest::newRow("outlines: NaN count") << 4 << QList<QPointF>{{0, 4}, {0, nan}, {0, 4}} << 12 << 1;
    QTest::newRow("outlines: huge count") << 4 << QList<QPointF>{{0, huge}} << 12 << 0;
    QTest::newRow("outlines: no points") << 4 << QList<QPointF>{{0, 4}} << 0 << 0;
    QTest::newRow("polygons: past the end") << 0x80 << QList<QPointF>{{0, 4}, {0, 9}} << 8 << 1;
    QTest::newRow("polylines: past the end") << 0x100 << QList<QPointF>{{0, 4}, {0, 5}} << 8 << 1;
    QTest::newRow("Feret: block past the end") << 0x20 << QList<QPointF>{{0, 8}, {0, 8}} << 12 << 1;
    QTest::newRow("Feret: block too short for its box") << 0x20 << QList<QPointF>{{0, 2}, {0, 8}} << 10 << 1;
    QTest::newRow("circles: fewer centres") << 0x4008 << QList<QPointF>{{6, 1}, {6, 1}, {6, 1}, {6, 1}} << 2 << 2;
    QTest::newRow("lines: odd last point") << 0x400 << QList<QPointF>{} << 5 << 2;
}

void tst_ProcessRuns::disagreeingLists()
{
    QFETCH(int, resultType);
    QFETCH(QList<QPointF>, sizes);
    QFETCH(int, points);
    QFETCH(int, expected);
    Script& s = script();
    s.resultType = resultType;
    s.sizes = sizes;
    // Feret blocks read as outlines of eight entries each.
    QList<QPointF> ignored, all;
    squares(4, resultType == 0x20 ? 8 : 4, ignored, all);
    for (int i = 0; i < points; ++i)
        s.points << (i < all.size() ? all.at(i) : QPointF(i, i));
    auto panel = makePanel();
    pickFake(panel.get());
    QCOMPARE(s.operateCalls, 1);
    QCOMPARE(items(m_scene.get()).size(), expected);
}

void tst_ProcessRuns::outlineWithoutArea()
{
    Script& s = script();
    s.resultType = 4;
    squares(5, 4, s.sizes, s.points);
    for (int i = 0; i < 5; ++i) {
        if (i == 3)
            continue;
        s.results.insert(QString::asprintf("AREA%d", i), 123.0);
        s.results.insert(QString::asprintf("ARCLEN%d", i), 80.0);
    }
    auto panel = makePanel();
    const int rowsBefore = rows();
    pickFake(panel.get());
    const QList<AbstractBaseItem*> made = items(m_scene.get());
    QCOMPARE(made.size(), 5);
    QCOMPARE(rows() - rowsBefore, 5);
    QList<double> areas;
    for (AbstractBaseItem* item : made)
        areas << item->accessmesureP(5);
    std::sort(areas.begin(), areas.end());
    // The four given areas stay; the one not given is measured from the 20 x 20 outline.
    QCOMPARE(areas, (QList<double>{123.0, 123.0, 123.0, 123.0, 400.0}));
    // Measured in full: perimeter and the calibrated area, which a shape without area skips.
    for (AbstractBaseItem* item : made) {
        QVERIFY(item->accessmesureP(6) > 0);
        QVERIFY(item->accessmesure(5) > 0);
    }
}

void tst_ProcessRuns::detectedAreasAsShown_data()
{
    QTest::addColumn<QString>("detection");
    QTest::addColumn<bool>("disc");
    QTest::addColumn<double>("size");
    for (const char* detection : {"ShapeArea", "FormArea", "Circle"}) {
        for (const double radius : {3.0, 4.4, 6.38, 10.2, 22.7, 41.3, 60.0})
            QTest::addRow("%s, disc r %g px", detection, radius) << detection << true << radius;
        // Circle keeps round blobs only.
        if (QByteArray(detection) != "Circle")
            for (const double side : {9.0, 24.5, 70.0})
                QTest::addRow("%s, square %g px turned 30°", detection, side) << detection << false << side;
    }
}

// What the operator reads of a detected region, in the results table and in the exported CSV, is
// the area the detection measured, calibrated: the outline through the boundary pixels' centres
// missed half a pixel along the edge, -1.5 % on large discs and up to a third on small ones.
void tst_ProcessRuns::detectedAreasAsShown()
{
    QFETCH(QString, detection);
    QFETCH(bool, disc);
    QFETCH(double, size);
    const double truth = disc ? std::numbers::pi * size * size : size * size;
    // 250 px/mm, in micrometres so that four decimals hold the smallest area to the last digit.
    const Calibration saved = *globalCalibration;
    globalCalibration->calibrationType = Types::Micron;
    globalCalibration->pixelsPerCalibrationUnit = 4.0;
    globalCalibration->precisionNumber = 4;
    const auto restore = qScopeGuard([&] { *globalCalibration = saved; });
    const QImage picture = shapePicture(disc, size);
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    ProcessHost::DetectionLimits limits;
    limits.minArea = 6; // the smallest the configuration allows
    m_host.setDetectionLimits(limits);
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    QAction* action = entry(panel.detectionsMenu(), detection);
    QVERIFY(action);
    action->trigger();

    const QList<AbstractBaseItem*> made = items(m_scene.get());
    QCOMPARE(made.size(), 1);
    QCOMPARE(rows(), 1);
    AbstractBaseItem* item = made.first();
    const double pixels = item->accessmesureP(5);
    QCOMPARE(item->accessmesure(5), pixels * 16);
    const double tolerance = truth < 100 ? 0.02 : 0.01;
    QVERIFY2(std::abs(pixels - truth) <= tolerance * truth,
             qPrintable(QStringLiteral("%1 px² measured for %2").arg(pixels).arg(truth)));

    // The table's area column, and the CSV the program writes from it.
    const QTableWidgetItem* cell = resultsTable()->tableWidget()->item(0, 6);
    QVERIFY(cell);
    const QString shown = cell->text().section(QLatin1Char('*'), 0, 0);
    QCOMPARE(shown, QString::number(pixels * 16, 'f', 4));
    QVERIFY2(std::abs(shown.toDouble() - truth * 16) <= tolerance * truth * 16,
             qPrintable(QStringLiteral("%1 µm² shown for %2").arg(shown).arg(truth * 16)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("areas.csv"));
    setAskSaveFileHandler([&](const QString&, const QString&, const QString&) { return path; });
    const auto forget = qScopeGuard([] { setAskSaveFileHandler({}); });
    resultsTable()->Save();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].split(QLatin1Char(';')).value(5), QStringLiteral("AREA"));
    QCOMPARE(lines[1].split(QLatin1Char(';')).value(5).section(QLatin1Char('*'), 0, 0), shown);
}

void tst_ProcessRuns::detectionCountsTold_data()
{
    QTest::addColumn<int>("minArea");
    QTest::addColumn<int>("maxObjects");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("told");
    // 200 discs of 28 to 314 px², 40 of each radius: 3, 4, 6, 8 and 10 px.
    QTest::newRow("defaults: all under the minimum")
        << 400 << 128 << 0 << "200 regions: 0 kept, 200 under the minimum area (Config: #area)";
    QTest::newRow("smallest minimum: over the limit")
        << 6 << 128 << 128 << "200 regions: 128 kept, 72 over the object limit (Config: #Objects)";
    QTest::newRow("both") << 80 << 100 << 100
                          << "200 regions: 100 kept, 80 under the minimum area (Config: #area), 20 over the "
                             "object limit (Config: #Objects)";
    QTest::newRow("all kept") << 6 << 4096 << 200 << "200 regions: 200 kept";
}

// A detection that drops regions says how many and which setting dropped them.
void tst_ProcessRuns::detectionCountsTold()
{
    QFETCH(int, minArea);
    QFETCH(int, maxObjects);
    QFETCH(int, kept);
    QFETCH(QString, told);
    showWithLimits(discsGrid(200, {3, 4, 6, 8, 10}), minArea, maxObjects);
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    for (const char* detection : {"ShapeArea", "FormArea"}) {
        m_host.showStatus(QString());
        m_scene->clearItems();
        QAction* action = entry(panel.detectionsMenu(), QString::fromLatin1(detection));
        QVERIFY(action);
        action->trigger();
        QCOMPARE(items(m_scene.get()).size(), kept);
        QCOMPARE(m_host.status(), told);
    }
}

void tst_ProcessRuns::holesNamed_data()
{
    QTest::addColumn<QString>("detection");
    QTest::addColumn<int>("outlines");
    QTest::addColumn<int>("holes");
    // Every closed outline is a row of ShapeArea's, a hole's too; FormArea keeps the outer ones.
    QTest::newRow("ShapeArea") << "ShapeArea" << 7 << 3;
    QTest::newRow("FormArea") << "FormArea" << 4 << 0;
}

// A washer's hole is a row of its own: named as a hole, without a label over its washer's.
void tst_ProcessRuns::holesNamed()
{
    QFETCH(QString, detection);
    QFETCH(int, outlines);
    QFETCH(int, holes);
    const QImage picture = washersPicture();
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    QAction* action = entry(panel.detectionsMenu(), detection);
    QVERIFY(action);
    action->trigger();
    const QList<AbstractBaseItem*> made = items(m_scene.get());
    QCOMPARE(made.size(), outlines);
    QCOMPARE(rows(), outlines);
    const QTableWidget* table = resultsTable()->tableWidget();
    int named = 0;
    for (int row = 0; row < outlines; ++row)
        named += table->item(row, 0)->text().endsWith(QStringLiteral(" (hole)"));
    QCOMPARE(named, holes);
    int labelled = 0;
    for (AbstractBaseItem* item : made) {
        const bool hole = item->getGUIDname().endsWith(QStringLiteral(" (hole)"));
        const bool label = item->labelItem() && item->labelItem()->isVisible();
        QCOMPARE(label, !hole);
        labelled += label;
        // A hole's area is its own, well under its washer's.
        if (hole)
            QVERIFY(item->accessmesureP(5) < 700);
    }
    QCOMPARE(labelled, outlines - holes);
}

// Circle on rings: the outline's circle holds the area inside it, holes included, and the hole's
// circle is a row of its own named as a hole, without a label over its ring's; both as the
// picture's geometry gives them.
void tst_ProcessRuns::circleRings()
{
    // 250 px/mm, in micrometres with four decimals: the rows hold the areas to well under 1 %.
    const Calibration saved = *globalCalibration;
    globalCalibration->calibrationType = Types::Micron;
    globalCalibration->pixelsPerCalibrationUnit = 4.0;
    globalCalibration->precisionNumber = 4;
    const auto restore = qScopeGuard([&] { *globalCalibration = saved; });
    QList<Ring> rings;
    const QImage picture = ringsPicture(rings);
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    ProcessHost::DetectionLimits limits;
    limits.minArea = 6; // the smallest the configuration allows: the smallest hole is 113 px²
    m_host.setDetectionLimits(limits);
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    QAction* action = entry(panel.detectionsMenu(), QStringLiteral("Circle"));
    QVERIFY(action);
    action->trigger();

    const QList<AbstractBaseItem*> made = items(m_scene.get());
    QCOMPARE(made.size(), 2 * rings.size());
    QCOMPARE(rows(), made.size());
    QCOMPARE(m_host.status(), QStringLiteral("24 regions: 24 kept"));
    const QTableWidget* table = resultsTable()->tableWidget();
    QList<bool> outerFound(rings.size()), holeFound(rings.size());
    for (AbstractBaseItem* item : made) {
        int row = 0;
        while (row < table->rowCount() && table->item(row, 0)->text() != item->getGUIDname())
            ++row;
        QVERIFY(row < table->rowCount());
        const QPointF centre = item->mapToScene(item->centroid());
        qsizetype k = 0;
        while (k < rings.size() && QLineF(centre, rings[k].centre).length() > 1)
            ++k;
        QVERIFY2(k < rings.size(), qPrintable(QStringLiteral("a circle at %1, %2").arg(centre.x()).arg(centre.y())));
        const bool hole = item->getGUIDname().endsWith(QStringLiteral(" (hole)"));
        QCOMPARE(item->labelItem() && item->labelItem()->isVisible(), !hole);
        QList<bool>& found = hole ? holeFound : outerFound;
        QVERIFY(!found[k]);
        found[k] = true;
        // The area shown in its row, against the ring's own: pi R² inside the outline, pi r² the hole's.
        const double radius = hole ? rings[k].hole : rings[k].outer;
        const double truth = std::numbers::pi * radius * radius;
        const double shown = table->item(row, 6)->text().section(QLatin1Char('*'), 0, 0).toDouble();
        const double pixels = shown / 16;
        QVERIFY2(std::abs(pixels - truth) <= 0.01 * truth,
                 qPrintable(QStringLiteral("ring %1 %2: %3 px² shown for %4").arg(k).arg(hole ? "hole" : "outline")
                                .arg(pixels).arg(truth)));
    }
    QCOMPARE(outerFound, QList<bool>(rings.size(), true));
    QCOMPARE(holeFound, QList<bool>(rings.size(), true));
}

void tst_ProcessRuns::circleCountsTold_data()
{
    QTest::addColumn<int>("large");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("minArea");
    QTest::addColumn<int>("maxObjects");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("asShapeArea"); // ShapeArea tells the same of that picture

    // Discs of radius 14 (616 px²) and 7 (154 px²); the area detections' default minimum is 400.
    QTest::newRow("30 discs, 2 under the minimum")
        << 28 << 2 << 400 << 128 << 28 << "30 regions: 28 kept, 2 under the minimum area (Config: #area)" << true;
    QTest::newRow("all under the minimum: nothing kept")
        << 0 << 30 << 400 << 128 << 0 << "30 regions: 0 kept, 30 under the minimum area (Config: #area)" << true;
    QTest::newRow("all kept") << 20 << 10 << 100 << 128 << 30 << "30 regions: 30 kept" << true;
    // Circles are not held to the object limit, and the operator reads so.
    QTest::newRow("past the object limit")
        << 200 << 0 << 400 << 128 << 200
        << "200 regions: 200 kept, the object limit (Config: #Objects) does not apply to circles" << false;
}

// Circle says what it found, kept and left out, in the words of the area detections, every run.
void tst_ProcessRuns::circleCountsTold()
{
    QFETCH(int, large);
    QFETCH(int, small);
    QFETCH(int, minArea);
    QFETCH(int, maxObjects);
    QFETCH(int, kept);
    QFETCH(QString, told);
    QFETCH(bool, asShapeArea);
    const QImage picture = discsOfTwoSizes(large, small, 7);
    showWithLimits(picture, minArea, maxObjects);
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    m_host.showStatus(QStringLiteral("the run before"));
    QAction* action = entry(panel.detectionsMenu(), QStringLiteral("Circle"));
    QVERIFY(action);
    action->trigger();
    QCOMPARE(m_host.status(), told);
    const QList<AbstractBaseItem*> made = items(m_scene.get());
    QCOMPARE(made.size(), kept);
    QCOMPARE(rows(), kept);

    // Each circle holds its disc's area as OpenCV counts the disc's pixels.
    cv::Mat grey;
    cv::cvtColor(toMat(picture.convertToFormat(QImage::Format_RGB32)), grey, cv::COLOR_BGRA2GRAY);
    cv::Mat dark, labels, stats, centroids;
    cv::threshold(grey, dark, 128, 255, cv::THRESH_BINARY_INV);
    const int n = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 8);
    QCOMPARE(n - 1, large + small);
    for (AbstractBaseItem* item : made) {
        const QPointF c = item->mapToScene(item->centroid());
        const int label = labels.at<int>(int(c.y()), int(c.x()));
        QVERIFY(label > 0);
        const double pixels = stats.at<int>(label, cv::CC_STAT_AREA);
        QVERIFY2(std::abs(item->accessmesureP(5) - pixels) <= 0.001 * pixels,
                 qPrintable(QStringLiteral("%1 px² for %2").arg(item->accessmesureP(5)).arg(pixels)));
    }

    if (asShapeArea) {
        m_scene->clearItems();
        m_host.showStatus(QString());
        QAction* shapeArea = entry(panel.detectionsMenu(), QStringLiteral("ShapeArea"));
        QVERIFY(shapeArea);
        shapeArea->trigger();
        QCOMPARE(m_host.status(), told);
    }
}

void tst_ProcessRuns::runValues_data()
{
    QTest::addColumn<bool>("grey");
    QTest::newRow("grey off: no key") << false;
    QTest::newRow("grey on") << true;
}

void tst_ProcessRuns::runValues()
{
    QFETCH(bool, grey);
    script().resultType = 4;
    ProcessHost::DetectionLimits limits;
    limits.minArea = 321;
    limits.maxObjects = 77;
    limits.maxFormLimit = 1.08;
    limits.minFormLimit = 0.91;
    limits.maxRadius = 90;
    limits.minRadius = 12;
    limits.meanSPColors = 21;
    limits.meanSRColors = 41;
    limits.meanLVColors = 2;
    m_host.setDetectionLimits(limits);
    auto panel = makePanel();
    panel->CheckChanged(grey ? Qt::Checked : Qt::Unchecked);
    pickFake(panel.get());
    const QMap<QString, double> v = script().valuesSeen;
    QMap<QString, double> expected{{"CALIBRATIONUNIT", 1.0},
                                   {"CALIBRATIONPIXEL", 1.0},
                                   {"MINAREA", 321},
                                   {"MAXAREA", std::numeric_limits<double>::max()},
                                   {"MAXOBJETS", 77},
                                   {"MAXFORMLIMIT", 1.08},
                                   {"MINFORMLIMIT", 0.91},
                                   {"MAXRADIUS", 90},
                                   {"MINRADIUS", 12},
                                   {"SPRADIUS", 21},
                                   {"SRRADIUS", 41},
                                   {"PYRLEVEL", 2}};
    if (grey)
        expected.insert(QStringLiteral("DIRECTGRAY"), 1);
    QCOMPARE(v, expected);
}

void tst_ProcessRuns::failedRunChangesNothing_data()
{
    QTest::addColumn<int>("resultType");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("told");
    QTest::newRow("detection returns 1") << 4 << false << 1 << "0 regions: 0 kept";
    QTest::newRow("detection throws") << 4 << true << 1 << "0 regions: 0 kept";
    QTest::newRow("colour filter returns 1") << 0 << false << 1 << "FakeRun failed: error 1";
    QTest::newRow("colour filter returns -3") << 0 << false << -3 << "FakeRun failed: error -3";
    QTest::newRow("colour filter throws") << 0 << true << 1 << "FakeRun failed: fake failure";
}

// The picture stays; the operator is told, and Run runs the processing again.
void tst_ProcessRuns::failedRunChangesNothing()
{
    QFETCH(int, resultType);
    QFETCH(bool, throws);
    Script& s = script();
    s.resultType = resultType;
    QFETCH(int, status);
    s.status = status;
    s.throws = throws;
    squares(3, 4, s.sizes, s.points);
    auto panel = makePanel();
    const QImage before = m_scene->getUnderlayImage();
    pickFake(panel.get());
    QCOMPARE(s.operateCalls, 1);
    QVERIFY(items(m_scene.get()).isEmpty());
    QCOMPARE(m_scene->getUnderlayImage(), before);
    QTEST(m_host.status(), "told");
    QVERIFY(!panel->toolButtonCANCEL->isEnabled());
    QVERIFY(panel->toolButtonRUN->isEnabled());
    QTest::mouseClick(panel->toolButtonRUN, Qt::LeftButton);
    QCOMPARE(s.operateCalls, 2);
    QCOMPARE(m_scene->getUnderlayImage(), before);
}

void tst_ProcessRuns::otsuUnderlayAndCancel()
{
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    const QImage before = m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32);
    QAction* otsu = entry(panel.processingsMenu(), QStringLiteral("ThresholdOSTU"));
    QVERIFY(otsu);
    otsu->trigger();

    cv::Mat grey;
    cv::cvtColor(toMat(before), grey, cv::COLOR_BGRA2GRAY);
    cv::Mat expected;
    cv::threshold(grey, expected, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const QImage shown = m_scene->getUnderlayImage().convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat got(shown.height(), shown.width(), CV_8UC1, const_cast<uchar*>(shown.constBits()),
                      size_t(shown.bytesPerLine()));
    QCOMPARE(maxDifference(got, expected), 0.0);
    QVERIFY(cv::countNonZero(expected) > 1000);
    QVERIFY(panel.toolButtonCANCEL->isEnabled());
    QVERIFY(!panel.toolButtonRUN->isEnabled());

    QTest::mouseClick(panel.toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), before);
    QVERIFY(!panel.toolButtonCANCEL->isEnabled());
    QVERIFY(!panel.currentProcessing());
}

void tst_ProcessRuns::colourFilterAndCancel()
{
    // The fake paints the picture blue in place: that becomes the scene's picture.
    script().resultType = 0;
    auto panel = makePanel();
    const QImage before = m_scene->getUnderlayImage();
    pickFake(panel.get());
    const QImage after = m_scene->getUnderlayImage();
    QCOMPARE(after.pixel(5, 5), qRgb(0, 0, 255));
    QCOMPARE(after.size(), before.size());
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    QCOMPARE(panel->cancelPicture(), before);
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(m_scene->getUnderlayImage(), before);
}

void tst_ProcessRuns::settingsStepThenRun()
{
    Script& s = script();
    s.settings = true;
    auto panel = makePanel();
    const QImage before = m_scene->getUnderlayImage();
    pickFake(panel.get());
    // The settings step: a preview is shown, Run and Cancel wait, the menus are closed.
    QCOMPARE(m_host.previews, 1);
    QCOMPARE(m_scene->getUnderlayImage().pixel(1, 1), qRgb(0, 0, 0));
    QVERIFY(panel->toolButtonRUN->isEnabled());
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    QVERIFY(!panel->toolButtonTRESHOLD->isEnabled());
    QVERIFY(!panel->toolButtonAUTOCIRCLE->isEnabled());
    QCOMPARE(panel->cancelPicture(), before);

    // Run ends the settings step: the preview stays, Operate is not called.
    QTest::mouseClick(panel->toolButtonRUN, Qt::LeftButton);
    QCOMPARE(s.operateCalls, 0);
    QVERIFY(!panel->toolButtonRUN->isEnabled());
    QVERIFY(panel->toolButtonTRESHOLD->isEnabled());
    QVERIFY(panel->toolButtonAUTOCIRCLE->isEnabled());
    QVERIFY(!panel->currentProcessing());
    QCOMPARE(m_scene->getUnderlayImage().pixel(1, 1), qRgb(0, 0, 0));

    // Cancel still brings back the picture from before the settings step.
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(m_scene->getUnderlayImage(), before);
}

void tst_ProcessRuns::cancelKeepsDetectionItems()
{
    Script& s = script();
    s.resultType = 0x80;
    squares(3, 4, s.sizes, s.points);
    auto panel = makePanel();
    pickFake(panel.get());
    QCOMPARE(items(m_scene.get()).size(), 3);
    QMetaObject::invokeMethod(panel.get(), "opCancel");
    QCOMPARE(items(m_scene.get()).size(), 3);
    QVERIFY(!panel->toolButtonCANCEL->isEnabled());
}

// The settings pop-up opens beside Run, over Cancel; once Run is clicked it closes, and the click
// meant for Cancel reaches Cancel.
void tst_ProcessRuns::runClosesTheSettingsPopup()
{
    ToolBarProcess panel(nullptr, 0, nullptr, m_scene.get(), &m_host);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage before = m_scene->getUnderlayImage();
    QAction* canny = entry(panel.processingsMenu(), QStringLiteral("CannyEdge"));
    QVERIFY(canny);
    canny->trigger();
    commonGUI* gui = processingPanel();
    QVERIFY(gui && gui->popup);
    QToolButton* run = panel.toolButtonRUN;
    const QPoint onRun = run->rect().center();
    QCursor::setPos(run->mapToGlobal(onRun));
    QTest::mouseMove(run, onRun);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(run, &enter);
    QTRY_VERIFY(gui->popup->isOpen());
    const QPoint onCancel = panel.toolButtonCANCEL->mapToGlobal(panel.toolButtonCANCEL->rect().center());
    QVERIFY(gui->popup->geometry().contains(onCancel));

    QTest::mouseClick(run, Qt::LeftButton, {}, onRun);
    QVERIFY(!run->isEnabled());
    QTRY_VERIFY(!gui->popup->isVisible());
    QWidget* under = QApplication::widgetAt(onCancel);
    QCOMPARE(under, panel.toolButtonCANCEL);
    QTest::mouseClick(under, Qt::LeftButton);
    QCOMPARE(m_scene->getUnderlayImage(), before);
    QVERIFY(!panel.toolButtonCANCEL->isEnabled());
}

QTEST_MAIN(tst_ProcessRuns)
#include "tst_processruns.moc"
