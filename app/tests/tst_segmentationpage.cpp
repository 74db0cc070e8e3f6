#include "framework/abstractbaseitem.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarwshade.h"
#include "homefixture.h"
#include "imagecheck.h"
#include "mainscene.h"
#include "framework/itemfactory.h"
#include "tools/lassoitem.h"
#include "framework/lassostate.h"
#include "processingfactory.h"
#include "questionlog.h"
#include "runfixture.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"

#include <QApplication>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QListWidget>
#include <QPointer>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

const QColor segmentColours[3] = {QColor(200, 30, 40), QColor(20, 180, 60), QColor(30, 40, 220)};

// A light picture with one pure white pixel outside the segments (at 5, 80).
QImage picture()
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(qRgb(150, 140, 130));
    image.setPixel(5, 80, qRgb(255, 255, 255));
    return image;
}

// Three bands of 40 columns in rows 0..69; rows 70..89 and the band borders are white lines.
QImage segmentMap()
{
    QImage map(120, 90, QImage::Format_RGB32);
    map.fill(Qt::white);
    for (int s = 0; s < 3; ++s)
        for (int y = 0; y < 70; ++y)
            for (int x = s * 40 + 1; x < s * 40 + 39; ++x)
                map.setPixel(x, y, segmentColours[s].rgb());
    return map;
}

// Pixels of the segment map that carry segment s.
cv::Mat segmentMask(int s)
{
    const cv::Mat map = toMat(segmentMap());
    const QColor c = segmentColours[s];
    cv::Mat mask;
    cv::inRange(map, cv::Scalar(c.blue(), c.green(), c.red(), 0), cv::Scalar(c.blue(), c.green(), c.red(), 255), mask);
    return mask;
}

// How many pixels under the mask do not have the colour (blue, green, red, alpha).
int offColour(const QImage& image, const cv::Mat& mask, cv::Scalar bgra)
{
    // The bytes as they are: a 32-bit picture's fourth byte is compared too.
    const QImage raw = image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const cv::Mat m(raw.height(), raw.width(), CV_8UC4, const_cast<uchar*>(raw.constBits()), size_t(raw.bytesPerLine()));
    cv::Mat same;
    cv::inRange(m, bgra, bgra, same);
    cv::Mat off;
    cv::bitwise_and(mask, ~same, off);
    return cv::countNonZero(off);
}

void mouse(AbstractBaseItem* item, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(pos);
    event.setButton(button);
    if (type == QEvent::GraphicsSceneMousePress)
        item->mousePress(&event);
    else if (type == QEvent::GraphicsSceneMouseMove)
        item->mouseMove(&event);
    else
        item->mouseRelease(&event);
}

// A lasso through the points, finished with the right button; added to the scene.
LassoItem* drawLasso(MesureScene* scene, const QList<QPointF>& points)
{
    auto* lasso = qobject_cast<LassoItem*>(sceneToolCreate(QStringLiteral("LassoItem"), nullptr, 1, nullptr));
    if (!lasso)
        return nullptr;
    scene->fixUpPrimitive(lasso);
    scene->addPrimitive(lasso);
    for (const QPointF& p : points) {
        mouse(lasso, QEvent::GraphicsSceneMousePress, p);
        mouse(lasso, QEvent::GraphicsSceneMouseRelease, p);
    }
    mouse(lasso, QEvent::GraphicsSceneMouseRelease, points.last(), Qt::RightButton);
    lasso->endEdition();
    return lasso;
}

QList<QPointF> stroke(QPointF from, QPointF to)
{
    return {from, (from + to) / 2, to};
}

} // namespace

// The segmentation page and the lasso strokes it makes.
class tst_SegmentationPage : public QObject, private HomeFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectAndLeave();
    void segmentList_data();
    void segmentList();
    void recolourSegment();
    void cancelledColourChangesNothing();
    void unColorMask();
    void unColorOffWhenTheListEmpties_data();
    void unColorOffWhenTheListEmpties();
    void refusedWorkingImage_data();
    void refusedWorkingImage();
    void deleteAndRefresh();
    void noDetection();
    void lassoFindingNothingOutlivesItsRelease();
    void lassoSeries();
    void directRunKeepsTheFirstSeed();
    void segmentationOnlyGrows();
    void modeMenuOnlyWithOneLasso();
    void markerWidth_data();
    void markerWidth();

private:
    std::unique_ptr<ToolBarWShade> makePage();
    // Page selected, three segments listed, map received.
    std::unique_ptr<ToolBarWShade> pageWithSegments();

    ProcessHost m_host;
    std::unique_ptr<MainScene> m_scene;
    QStringList m_boxes;
};

void tst_SegmentationPage::initTestCase()
{
    initProcessRuns();
}

void tst_SegmentationPage::init()
{
    newDataRoot();
    m_host = ProcessHost();
    recordQuestionTexts(m_boxes);
    m_scene = std::make_unique<MainScene>();
    const QImage image = picture();
    m_scene->setUnderlayImage(&image, QPointF(0, 0));
    resetLassoSharedState();
}

void tst_SegmentationPage::cleanup()
{
    setAskOperatorHandler({});
    ToolBarWShade::setAskColourHandler({});
    m_scene.reset();
    resetLassoSharedState();
}

std::unique_ptr<ToolBarWShade> tst_SegmentationPage::makePage()
{
    return std::make_unique<ToolBarWShade>(nullptr, 3, nullptr, m_scene.get(), &m_host);
}

std::unique_ptr<ToolBarWShade> tst_SegmentationPage::pageWithSegments()
{
    auto page = makePage();
    page->tabSelectionChanged(3);
    QList<QColor> colours(std::begin(segmentColours), std::end(segmentColours));
    QImage map = segmentMap();
    page->ItemChanged(nullptr, QStringLiteral("LASSO_COLORS"), &colours);
    page->ItemChanged(nullptr, QStringLiteral("LASSO_IMAGEABS"), &map);
    return page;
}

void tst_SegmentationPage::selectAndLeave()
{
    m_host.setToolEditionMode(3);
    auto page = makePage();
    page->tabSelectionChanged(3);
    QVERIFY(page->label1->pixmap().toImage().size().width() > 0);
    QVERIFY(!page->label2->pixmap().isNull());
    QCOMPARE(m_scene->mode(), QStringLiteral("LassoItem"));
    QCOMPARE(m_host.toolEditionMode(), 1);
    QCOMPARE(page->workingImage().convertToFormat(QImage::Format_RGB32), picture());
    drawLasso(m_scene.get(), stroke({10, 10}, {30, 30}));
    // Another page: lassos go, the scene and the edition mode come back.
    page->tabSelectionChanged(0);
    QCOMPARE(m_host.toolEditionMode(), 3);
    QCOMPARE(m_scene->mode(), QStringLiteral("Select"));
    QTRY_COMPARE(m_scene->itemsLayer()->childItems().size(), 0);
    QVERIFY(page->label2->pixmap().isNull());
}

void tst_SegmentationPage::segmentList_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("three") << 3;
    QTest::newRow("none") << 0;
}

void tst_SegmentationPage::segmentList()
{
    QFETCH(int, count);
    auto page = makePage();
    QList<QColor> colours(segmentColours, segmentColours + count);
    page->ItemChanged(nullptr, QStringLiteral("LASSO_COLORS"), &colours);
    QCOMPARE(page->listWidget->count(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(page->listWidget->item(i)->text(), QString::number(i));
        QCOMPARE(page->listWidget->item(i)->icon().pixmap(48, 48).toImage().pixelColor(24, 24), segmentColours[i]);
    }
    QCOMPARE(page->toolButtonUNCOLOR->isEnabled(), count > 0);
    QCOMPARE(page->segmentColours().size(), count);
}

void tst_SegmentationPage::recolourSegment()
{
    auto page = pageWithSegments();
    const cv::Mat others = ~segmentMask(1);
    for (QColor chosen : {QColor(Qt::red), QColor(Qt::blue)}) {
        ToolBarWShade::setAskColourHandler([chosen](const QColor&, QWidget*) { return chosen; });
        page->listWidget->setCurrentRow(1);
        page->iDoubleClicked(page->listWidget->item(1));
        const QImage shown = m_scene->getUnderlayImage();
        QCOMPARE(offColour(shown, segmentMask(1), cv::Scalar(chosen.blue(), chosen.green(), chosen.red(), 255)), 0);
        // Nothing else moves.
        cv::Mat diff;
        cv::absdiff(toMat(shown), toMat(picture()), diff);
        cv::Mat anyDiff;
        cv::transform(diff, anyDiff, cv::Matx14f(1, 1, 1, 0));
        cv::Mat changedOutside;
        cv::bitwise_and(anyDiff > 0, others, changedOutside);
        QCOMPARE(cv::countNonZero(changedOutside), 0);
    }
    QVERIFY(m_boxes.isEmpty());
}

void tst_SegmentationPage::cancelledColourChangesNothing()
{
    auto page = pageWithSegments();
    ToolBarWShade::setAskColourHandler([](const QColor&, QWidget*) { return QColor(); });
    page->listWidget->setCurrentRow(2);
    page->iDoubleClicked(page->listWidget->item(2));
    QCOMPARE(m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), picture());
}

void tst_SegmentationPage::unColorMask()
{
    auto page = pageWithSegments();
    QVERIFY(page->toolButtonUNCOLOR->isEnabled());
    QTest::mouseClick(page->toolButtonUNCOLOR, Qt::LeftButton);
    // The mask as made; the scene's picture shows it without alpha.
    const QImage mask = page->workingImage();
    QCOMPARE(m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), mask.convertToFormat(QImage::Format_RGB32));
    cv::Mat segments = segmentMask(0) | segmentMask(1) | segmentMask(2);
    QCOMPARE(offColour(mask, segments, cv::Scalar(255, 255, 255, 255)), 0);
    cv::Mat outside = ~segments;
    outside.at<uchar>(80, 5) = 0;
    // Transparent black everywhere else, but the pixel that was pure white stays white.
    QCOMPARE(offColour(mask, outside, cv::Scalar(0, 0, 0, 0)), 0);
    QCOMPARE(QColor::fromRgba(mask.convertToFormat(QImage::Format_ARGB32).pixel(5, 80)), QColor(Qt::white));
    for (QToolButton* b : {page->toolButtonTOOLS, page->toolButtonPYRSEG, page->toolButtonDELETE,
                           page->toolButtonREFRESH, page->toolButtonUNCOLOR})
        QVERIFY(!b->isEnabled());
    QCOMPARE(page->listWidget->count(), 0);
    page->tabSelectionChanged(3);
    for (QToolButton* b : {page->toolButtonTOOLS, page->toolButtonPYRSEG, page->toolButtonDELETE,
                           page->toolButtonREFRESH})
        QVERIFY(b->isEnabled());
    QVERIFY(!page->toolButtonUNCOLOR->isEnabled());
}

void tst_SegmentationPage::unColorOffWhenTheListEmpties_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Delete") << "Delete";
    QTest::newRow("AutoSegment") << "AutoSegment";
    QTest::newRow("Refresh") << "Refresh";
    QTest::newRow("leaving") << "leave";
}

void tst_SegmentationPage::unColorOffWhenTheListEmpties()
{
    QFETCH(QString, action);
    auto page = pageWithSegments();
    if (action == QLatin1String("Delete"))
        page->opDelete();
    else if (action == QLatin1String("AutoSegment"))
        page->opPyrSeg();
    else if (action == QLatin1String("Refresh"))
        page->opRefresh();
    else
        page->tabSelectionChanged(0);
    QCOMPARE(page->listWidget->count(), 0);
    QVERIFY(!page->toolButtonUNCOLOR->isEnabled());
}

void tst_SegmentationPage::refusedWorkingImage_data()
{
    QTest::addColumn<QImage>("underlay");
    // The scene hands back every picture in 32 bits: an 8-bit working image cannot be captured.
    QImage larger(200, 150, QImage::Format_RGB32);
    larger.fill(qRgb(150, 140, 130));
    QTest::newRow("underlay larger than the map") << larger;
    QImage smaller(60, 40, QImage::Format_RGB32);
    smaller.fill(qRgb(150, 140, 130));
    QTest::newRow("underlay smaller than the map") << smaller;
}

void tst_SegmentationPage::refusedWorkingImage()
{
    QFETCH(QImage, underlay);
    auto page = pageWithSegments();
    m_scene->setUnderlayImage(&underlay, QPointF(0, 0));
    // Selected again: the new picture is captured, the old map stays.
    page->tabSelectionChanged(3);
    QList<QColor> colours(std::begin(segmentColours), std::end(segmentColours));
    page->ItemChanged(nullptr, QStringLiteral("LASSO_COLORS"), &colours);
    const QImage before = m_scene->getUnderlayImage();
    ToolBarWShade::setAskColourHandler([](const QColor&, QWidget*) { return QColor(Qt::red); });
    page->listWidget->setCurrentRow(0);
    page->iDoubleClicked(page->listWidget->item(0));
    QTest::mouseClick(page->toolButtonUNCOLOR, Qt::LeftButton);
    QCOMPARE(m_boxes, (QStringList{"Tool|No Valid Detection", "Tool|No Valid Detection"}));
    QCOMPARE(m_scene->getUnderlayImage(), before);
}

void tst_SegmentationPage::deleteAndRefresh()
{
    auto page = pageWithSegments();
    ToolBarWShade::setAskColourHandler([](const QColor&, QWidget*) { return QColor(Qt::red); });
    page->listWidget->setCurrentRow(0);
    page->iDoubleClicked(page->listWidget->item(0));
    const QImage recoloured = m_scene->getUnderlayImage();
    QImage other(120, 90, QImage::Format_RGB32);
    other.fill(Qt::black);
    m_scene->setUnderlayImage(&other, QPointF(0, 0));
    // Delete puts the captured picture back, recolouring included.
    page->opDelete();
    QCOMPARE(m_scene->getUnderlayImage(), recoloured);
    // Refresh before any AutoSegment: back to the captured picture, then captured again.
    m_scene->setUnderlayImage(&other, QPointF(0, 0));
    page->opRefresh();
    QCOMPARE(page->workingImage(), recoloured);
    // After AutoSegment: the filtered picture is taken as it is.
    page->opPyrSeg();
    const QImage filtered = m_scene->getUnderlayImage();
    cv::Mat expected;
    cv::Mat bgr;
    cv::cvtColor(toMat(recoloured), bgr, cv::COLOR_BGRA2BGR);
    cv::pyrMeanShiftFiltering(bgr, expected, 20, 40, 1);
    cv::Mat got;
    cv::cvtColor(toMat(filtered), got, cv::COLOR_BGRA2BGR);
    QCOMPARE(maxDifference(got, expected), 0.0);
    page->opRefresh();
    QCOMPARE(page->workingImage(), filtered);
}

void tst_SegmentationPage::noDetection()
{
    auto page = makePage();
    page->tabSelectionChanged(3);
    drawLasso(m_scene.get(), stroke({10, 10}, {30, 30}));
    page->ItemChanged(nullptr, QStringLiteral("LASSO_NONE"), nullptr);
    QCOMPARE(m_boxes, QStringList{"Tool|No Valid Detection"});
    QCOMPARE(m_scene->mode(), QStringLiteral("Select"));
    QTRY_COMPARE(m_scene->itemsLayer()->childItems().size(), 0);
}

// A lasso whose segmentation finds nothing has the page clear the lassos while the lasso is still
// handling the release that ended it: it goes once that handling is over, never under it.
void tst_SegmentationPage::lassoFindingNothingOutlivesItsRelease()
{
    auto page = makePage();
    page->tabSelectionChanged(3);
    QVERIFY(drawLasso(m_scene.get(), stroke({10, 10}, {30, 30})));
    auto* second = qobject_cast<LassoItem*>(sceneToolCreate(QStringLiteral("LassoItem"), nullptr, 2, nullptr));
    QVERIFY(second);
    connect(second, &AbstractBaseItem::itemChanged, page.get(), &ToolBarWShade::ItemChanged);
    m_scene->fixUpPrimitive(second);
    m_scene->addPrimitive(second);
    const QPointer<LassoItem> alive(second);
    for (const QPointF& p : stroke({40, 40}, {60, 60})) {
        mouse(second, QEvent::GraphicsSceneMousePress, p);
        mouse(second, QEvent::GraphicsSceneMouseRelease, p);
    }
    mouse(second, QEvent::GraphicsSceneMouseRelease, QPointF(60, 60), Qt::RightButton);
    QCOMPARE(m_boxes, QStringList{"Tool|No Valid Detection"});
    QVERIFY(alive);
    QTRY_COMPARE(m_scene->itemsLayer()->childItems().size(), 0);
    QVERIFY(!alive);
}

void tst_SegmentationPage::lassoSeries()
{
    const QImage image = twoDiscs();
    m_scene->setUnderlayImage(&image, QPointF(0, 0));
    LassoItem* first = drawLasso(m_scene.get(), stroke({60, 70}, {80, 90}));
    QVERIFY(first);
    QSignalSpy changed(first, &AbstractBaseItem::itemChanged);
    // The first lasso only stores its outline.
    QCOMPARE(lassoSharedState().pointLists.size(), 1);
    QCOMPARE(lassoSharedState().liveCount, 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), image);
    QVERIFY(!first->clone(7));
    // Its last going ends the series.
    delete first;
    QCOMPARE(lassoSharedState().liveCount, 0);
    QCOMPARE(lassoSharedState().pointLists.size(), 0);
}

void tst_SegmentationPage::directRunKeepsTheFirstSeed()
{
    const QImage image = twoDiscs();
    m_scene->setUnderlayImage(&image, QPointF(0, 0));
    drawLasso(m_scene.get(), stroke({60, 70}, {80, 90}));
    const QList<QPointF> firstSeed = lassoSharedState().pointLists.first();
    // Five outlines stored, the last run succeeds: only the first stays.
    lassoSharedState().pointLists << stroke({5, 5}, {20, 5}) << stroke({5, 170}, {20, 170})
                                  << stroke({230, 5}, {230, 20});
    LassoItem* second = drawLasso(m_scene.get(), stroke({160, 95}, {180, 105}));
    QVERIFY(second);
    QVERIFY(!second->objectList().isEmpty());
    QCOMPARE(lassoSharedState().pointLists, QList<QList<QPointF>>{firstSeed});
    QVERIFY(second->accessmesureP(5) > 800);
    // Direct mode: the picture is left alone.
    QCOMPARE(m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), image);
}

void tst_SegmentationPage::segmentationOnlyGrows()
{
    const QImage image = twoDiscs();
    m_scene->setUnderlayImage(&image, QPointF(0, 0));
    LassoItem::applyModeChoice(1);
    auto page = makePage();
    drawLasso(m_scene.get(), stroke({60, 70}, {80, 90}));
    auto* second = qobject_cast<LassoItem*>(sceneToolCreate(QStringLiteral("LassoItem"), nullptr, 2, nullptr));
    QVERIFY(second);
    connect(second, &AbstractBaseItem::itemChanged, page.get(), &ToolBarWShade::ItemChanged);
    m_scene->fixUpPrimitive(second);
    m_scene->addPrimitive(second);
    for (const QPointF& p : stroke({5, 5}, {230, 5})) {
        mouse(second, QEvent::GraphicsSceneMousePress, p);
        mouse(second, QEvent::GraphicsSceneMouseRelease, p);
    }
    mouse(second, QEvent::GraphicsSceneMouseRelease, QPointF(230, 5), Qt::RightButton);
    QCOMPARE(lassoSharedState().pointLists.size(), 2);
    QVERIFY(m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32) != image);
    QCOMPARE(page->listWidget->count(), 2);
    QCOMPARE(page->segmentMap().size(), image.size());
    drawLasso(m_scene.get(), stroke({160, 95}, {180, 105}));
    QCOMPARE(lassoSharedState().pointLists.size(), 3);
}

void tst_SegmentationPage::modeMenuOnlyWithOneLasso()
{
    LassoItem* only = drawLasso(m_scene.get(), stroke({60, 70}, {80, 90}));
    QVERIFY(only);
    QStringList shown;
    auto closeMenu = [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                shown << a->text();
            menu->close();
        }
    };
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    // While an outline is drawn, the right press that ends it opens no menu (its release would
    // go to the menu).
    auto* drawing = qobject_cast<LassoItem*>(sceneToolCreate(QStringLiteral("LassoItem"), nullptr, 3, nullptr));
    m_scene->addPrimitive(drawing);
    mouse(drawing, QEvent::GraphicsSceneMousePress, QPointF(100, 100));
    QTimer::singleShot(50, closeMenu);
    m_scene->sendEvent(drawing, &event);
    QCOMPARE(shown, QStringList());
    QVERIFY(!event.isAccepted());
    delete drawing;

    QTimer::singleShot(50, closeMenu);
    m_scene->sendEvent(only, &event);
    QCOMPARE(shown, (QStringList{"Direct Mode", "Segmentation Only"}));

    // With two lassos no menu opens; direct mode with objects converts at once.
    const QImage image = twoDiscs();
    m_scene->setUnderlayImage(&image, QPointF(0, 0));
    LassoItem* second = drawLasso(m_scene.get(), stroke({160, 95}, {180, 105}));
    QVERIFY(second && !second->objectList().isEmpty());
    QSignalSpy convert(second, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex));
    shown.clear();
    QTimer::singleShot(50, closeMenu);
    m_scene->sendEvent(second, &event);
    QCOMPARE(shown, QStringList());
    QCOMPARE(convert.size(), 1);
    QCOMPARE(convert.first().at(1).toInt(), 16388);
    QCOMPARE(convert.first().at(2).toBool(), true);
}

void tst_SegmentationPage::markerWidth_data()
{
    QTest::addColumn<int>("pen");
    QTest::addColumn<int>("marker");
    QTest::newRow("1 -> 3") << 1 << 3;
    QTest::newRow("3 -> 3") << 3 << 3;
    QTest::newRow("5 -> 5") << 5 << 5;
}

void tst_SegmentationPage::markerWidth()
{
    QFETCH(int, pen);
    QFETCH(int, marker);
    LassoItem lasso;
    lasso.setPen(QPen(Qt::red, pen));
    QCOMPARE(lasso.markerWidth(), marker);
}

QTEST_MAIN(tst_SegmentationPage)
#include "tst_segmentationpage.moc"
