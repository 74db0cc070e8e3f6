/*
 * Drives ProcessingRun on a real scene, with a scripted processing in place of an image algorithm.
 * Before each test and data row the fixture renews the host and the scene and lays a two-disc
 * picture under it. A test sets the fake's result kind, status, sizes and points, then lets the
 * run call it. The checks compare the outcome, the items made, the scene's picture and the copy
 * handed back for cancelling, while the fake's records show what the run passed in.
 */
#include "framework/abstractbaseitem.h"
#include "cvprocessing.h"
#include "dockpages/processhost.h"
#include "dockpages/processingrun.h"
#include "homefixture.h"
#include "imagecheck.h"
#include "framework/itemfactory.h"
#include "processingfactory.h"
#include "processingparams.h"
#include "runfixture.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A processing whose results are set by the test; a filter paints the picture blue in place.
class FakeProcessing : public cvProcessing
{
    Q_OBJECT
public:
    // 0 makes the fake a filter; any other value makes it a detection with parameters, and its
    // bits choose the kind of item to build.
    int resultType = 0;
    int status = 0;
    // One entry per region. For circles x is the radius; for outlines y is the number of entries
    // the region takes from points, so {0, 4} claims four.
    QList<QPointF> sizes;
    // One flat list for all the regions: outlines take their blocks from it one after another,
    // lines take pairs.
    QList<QPointF> points;
    // Filled on entry to Operate, so an empty map after a run shows that Operate was not reached.
    QMap<QString, double> valuesSeen;
    QToolButton* anchorSeen = nullptr;
    QImage settingsPicture;
    QImage settingsGrey;

    void* getParamPointer() override { return nullptr; }
    QObject* getInternal() override { return nullptr; }
    int getResultType() override { return resultType; }
    bool isGrayResult() override { return false; }
    bool hasSettings() override { return false; }
    bool isDetection() override { return resultType != 0; }
    bool hasParameters() override { return resultType != 0; }

public slots:
    // The void pointer must point to a processingParams record, as nothing checks the cast. The
    // pictures are kept as members because the test reads them after the call has returned.
    void Settings(QToolButton* anchor, void* params) override
    {
        anchorSeen = anchor;
        const auto* record = static_cast<const processingParams*>(params);
        settingsPicture = record->image;
        settingsGrey = record->image8;
    }
    void UnSettings(QToolButton*, void*) override {}
    // The lists are filled whatever the status, so a failing run still offers results that the
    // caller has to ignore. Only the filter kind touches the picture.
    int Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>& foundSizes, QList<QPointF>& foundPoints,
                QList<_mesuresObjet>&, QMap<QString, double>& values, void*) override
    {
        valuesSeen = values;
        foundSizes = sizes;
        foundPoints = points;
        if (resultType == 0)
            image.fill(Qt::blue);
        return status;
    }
};

QStringList classesOf(const QList<AbstractBaseItem*>& list)
{
    QStringList names;
    for (const AbstractBaseItem* item : list)
        names << QString::fromLatin1(item->metaObject()->className());
    return names;
}

} // namespace

// The run of a processing on the scene's picture, driven without the process panel.
class tst_ProcessingRun : public QObject, private HomeFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void detectionItems_data();
    void detectionItems();
    void runValues_data();
    void runValues();
    void filterReplacesPictureAndKeepsTheOld();
    void failedRunChangesNothing();
    void settingsSeeTheScenePicture();
    void noSceneRunsNothing();
    void cropToEvenSizes_data();
    void cropToEvenSizes();

private:
    ProcessHost m_host;
    std::unique_ptr<MesureScene> m_scene;
    // The picture as it was before the run, the reference for both the scene's picture and the
    // cancel copy.
    QImage m_picture;
};

void tst_ProcessingRun::initTestCase()
{
    InitToolsNames();
    InitProcessingNames();
    createGlobalCalibration();
}

void tst_ProcessingRun::init()
{
    newDataRoot();
    // A fresh host drops the detection limits set by an earlier test or row.
    m_host = ProcessHost();
    m_scene = std::make_unique<MesureScene>();
    m_picture = twoDiscs();
    m_scene->setUnderlayImage(&m_picture, QPointF(0, 0));
}

void tst_ProcessingRun::cleanup()
{
    m_scene.reset();
}

void tst_ProcessingRun::detectionItems_data()
{
    QTest::addColumn<int>("resultType");
    QTest::addColumn<QList<QPointF>>("sizes");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("told");

    const QList<QPointF> square = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    QTest::newRow("points") << 1 << QList<QPointF>{} << QList<QPointF>{{5, 5}, {50, 60}}
                            << QStringList{"PointItem", "PointItem"} << "2 regions: 2 kept";
    QTest::newRow("circles") << 8 << QList<QPointF>{{12, 0}, {7, 0}} << QList<QPointF>{{60, 60}, {150, 90}}
                             << QStringList{"CirclePItem", "CirclePItem"} << "2 regions: 2 kept";
    // The added 0x4000 bit must not change the kind: 0x80 alone decides on polygons.
    QTest::newRow("polygons, flag set") << (0x80 | 0x4000) << QList<QPointF>{{0, 4}} << square
                                        << QStringList{"PolygonItem"} << "1 regions: 1 kept";
    // Two blocks of four share the eight points: the first outline takes entries 0 to 3, the
    // second 4 to 7.
    QTest::newRow("shapes") << 4 << QList<QPointF>{{0, 4}, {0, 4}} << (square + square)
                            << QStringList{"PolygonShapeItem", "PolygonShapeItem"} << "2 regions: 2 kept";
    // Lines need no sizes: four points give two lines, and the count told is of lines, not of
    // points.
    QTest::newRow("lines") << 0x400 << QList<QPointF>{} << QList<QPointF>{{1, 1}, {40, 40}, {5, 50}, {60, 50}}
                           << QStringList{"LineItem", "LineItem"} << "2 regions: 2 kept";
    // The first block uses up all four points, so the second, asking for nine, is left out. It
    // still counts as a region, hence 2 found and 1 kept.
    QTest::newRow("block past the points") << 0x100 << QList<QPointF>{{0, 4}, {0, 9}} << square
                                           << QStringList{"PolylineItem"} << "2 regions: 1 kept";
    // A kind without an item class makes nothing and tells nothing; the empty text stands for an
    // unset message.
    QTest::newRow("unknown type") << 0x800 << QList<QPointF>{{0, 4}} << square << QStringList{} << QString();
}

void tst_ProcessingRun::detectionItems()
{
    QFETCH(int, resultType);
    QFETCH(QList<QPointF>, sizes);
    QFETCH(QList<QPointF>, points);
    QFETCH(QStringList, made);
    QFETCH(QString, told);

    FakeProcessing processing;
    processing.resultType = resultType;
    processing.sizes = sizes;
    processing.points = points;
    ProcessingRun run(m_scene.get(), &m_host);
    QImage cancel;
    const ProcessingRun::Result result = run.commonOperate(&processing, cancel, false);

    // Holds for the unknown kind too: the outcome names the sort of run, not that items were made.
    QCOMPARE(result.outcome, ProcessingRun::Outcome::Items);
    QCOMPARE(result.told.has_value(), !told.isEmpty());
    if (result.told)
        QCOMPARE(*result.told, told);
    QCOMPARE(classesOf(items(m_scene.get())), made);
    // A detection leaves the picture as it was.
    QCOMPARE(m_scene->getUnderlayImage(), m_picture);
    QCOMPARE(cancel, m_picture);
}

void tst_ProcessingRun::runValues_data()
{
    QTest::addColumn<bool>("gray");
    QTest::newRow("colour") << false;
    QTest::newRow("grey") << true;
}

void tst_ProcessingRun::runValues()
{
    QFETCH(bool, gray);
    ProcessHost::DetectionLimits limits;
    limits.minArea = 123;
    limits.maxObjects = 7;
    limits.minRadius = 3;
    m_host.setDetectionLimits(limits);

    FakeProcessing processing;
    processing.resultType = 1;
    ProcessingRun run(m_scene.get(), &m_host);
    QImage cancel;
    // The outcome is not looked at here; what matters is the map the fake recorded on entry.
    run.commonOperate(&processing, cancel, gray);
    QCOMPARE(processing.valuesSeen.value(QStringLiteral("MINAREA")), 123.0);
    QCOMPARE(processing.valuesSeen.value(QStringLiteral("MAXOBJETS")), 7.0);
    QCOMPARE(processing.valuesSeen.value(QStringLiteral("MINRADIUS")), 3.0);
    // Absent, not 0, without the grey choice.
    QCOMPARE(processing.valuesSeen.contains(QStringLiteral("DIRECTGRAY")), gray);
}

void tst_ProcessingRun::filterReplacesPictureAndKeepsTheOld()
{
    FakeProcessing processing;
    ProcessingRun run(m_scene.get(), &m_host);
    QImage cancel;
    const ProcessingRun::Result result = run.commonOperate(&processing, cancel, false);
    QCOMPARE(result.outcome, ProcessingRun::Outcome::Picture);
    QVERIFY(!result.told);
    QCOMPARE(m_scene->getUnderlayImage().pixel(5, 5), qRgb(0, 0, 255));
    // The fake paints in place, so this fails if the cancel copy is taken after the run or shares
    // the painted pixels.
    QCOMPARE(cancel, m_picture);
    QVERIFY(items(m_scene.get()).isEmpty());
}

void tst_ProcessingRun::failedRunChangesNothing()
{
    FakeProcessing processing;
    // With status 0 the single point below would become a PointItem, so an empty scene shows that
    // the status stopped it.
    processing.status = 1;
    processing.resultType = 1;
    processing.points = {{5, 5}};
    ProcessingRun run(m_scene.get(), &m_host);
    QImage cancel;
    QCOMPARE(run.commonOperate(&processing, cancel, false).outcome, ProcessingRun::Outcome::Nothing);
    QVERIFY(items(m_scene.get()).isEmpty());
    QCOMPARE(m_scene->getUnderlayImage(), m_picture);
}

void tst_ProcessingRun::settingsSeeTheScenePicture()
{
    FakeProcessing processing;
    ProcessingRun run(m_scene.get(), &m_host);
    QToolButton button;
    QImage cancel;
    run.commonSettings(processing, &button, cancel);
    QCOMPARE(processing.anchorSeen, &button);
    QCOMPARE(processing.settingsPicture, m_picture);
    QCOMPARE(cancel, m_picture);
    // The grey companion is of the picture's size, with the 256 greys.
    QCOMPARE(processing.settingsGrey.size(), m_picture.size());
    QCOMPARE(processing.settingsGrey.format(), QImage::Format_Indexed8);
    QCOMPARE(processing.settingsGrey.colorTable().size(), 256);
    // Each table entry must be the grey of its own index, so that a pixel value reads directly as
    // a brightness; 200 is taken as a sample.
    QCOMPARE(processing.settingsGrey.colorTable().at(200), qRgb(200, 200, 200));
}

void tst_ProcessingRun::noSceneRunsNothing()
{
    FakeProcessing processing;
    processing.resultType = 1;
    processing.points = {{5, 5}};
    // Without a scene each entry point has to return early: no items, and neither Settings nor
    // Operate is called on the fake.
    ProcessingRun run(nullptr, &m_host);
    QImage cancel;
    QCOMPARE(run.commonOperate(&processing, cancel, false).outcome, ProcessingRun::Outcome::Nothing);
    QVERIFY(!run.createDetectionItems(1));
    QToolButton button;
    run.commonSettings(processing, &button, cancel);
    QVERIFY(!processing.anchorSeen);
    QVERIFY(processing.valuesSeen.isEmpty());
}

void tst_ProcessingRun::cropToEvenSizes_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QSize>("size");
    // Odd sizes grow by one to the next even number: 31 becomes 32 and 21 becomes 22.
    QTest::newRow("odd whole sizes") << QRectF(10, 20, 31, 21) << QSize(32, 22);
    // The fraction goes before the evening: 40.9 becomes 40, already even. Rounding first would
    // give 41 and then 42.
    QTest::newRow("fractions dropped") << QRectF(10, 20, 40.9, 30.2) << QSize(40, 30);
    // A box without width crops nothing, so the full 240 x 180 picture stays.
    QTest::newRow("empty box") << QRectF(10, 20, 0, 30) << QSize(240, 180);
}

void tst_ProcessingRun::cropToEvenSizes()
{
    QFETCH(QRectF, box);
    QFETCH(QSize, size);
    QImage picture = patternImage(240, 180);
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    ProcessingRun run(m_scene.get(), &m_host);
    run.applyCrop(box);
    // QImage counts pictures of different formats as unequal, so the scene's picture is brought to
    // RGB32 before the comparison.
    const QImage cropped = m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(cropped.size(), size);
    // The corner stays at the box's whole coordinates and the added pixel comes from the right or
    // bottom edge: for the first row the copy starts at (10, 20) and is 32 x 22.
    if (box.width() > 0)
        QCOMPARE(cropped, picture.copy(int(box.x()), int(box.y()), size.width(), size.height()));
    else
        QCOMPARE(cropped, picture);
}

QTEST_MAIN(tst_ProcessingRun)
#include "tst_processingrun.moc"
