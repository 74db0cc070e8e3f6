/*
 * Runs the two filters with a live preview through the real settings panel and compares each
 * preview, pixel for pixel, with the same steps done directly in OpenCV. Settings gives the
 * filter's worker a source and a renderer; a slider move then makes the worker redraw and send its
 * front image, which a receiver copies. The tests share one panel and one anchor button, and each
 * filter dies with its test, which drops its connections to the panel. The remaining tests cover
 * the renderer's zoom and buffers, refused input and clipped panel texts.
 */
#include "clippedtexts.h"
#include "commongui.h"
#include "cvprocessing.h"
#include "conversion/imagebridge.h"
#include "processingchecks.h"
#include "processingfactory.h"
#include "processingparams.h"
#include "processingrenderer.h"
#include "settingsfilters.h"

#include <widgora/ctkpopupwidget.h>
#include <widgora/ctkrangeslider.h>

#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QTest>
#include <QSignalSpy>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

QImage testPicture(int width = 120)
{
    QImage image(width, 80, QImage::Format_RGB32);
    // The matrix lies over the image's own pixels, so everything drawn below lands in the image
    // without a copy.
    cv::Mat m(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    // A fixed seed gives the same noise in every run; the upper bound is exclusive, so the values
    // are 0 to 59, well below the two shapes.
    cv::RNG rng(3);
    rng.fill(m, cv::RNG::UNIFORM, 0, 60);
    cv::circle(m, {40, 40}, 25, {220, 200, 180, 255}, cv::FILLED);
    cv::rectangle(m, {70, 10}, {110, 70}, {120, 140, 90, 255}, cv::FILLED);
    return image;
}

// Stands in for the main window: keeps a copy of every preview it is sent.
struct PreviewReceiver : QObject
{
    QList<QImage> previews;
    QList<void*> senders;
    void processingStreamImage(void* sender, QImage* image)
    {
        senders << sender;
        // The pointer leads into the renderer's double buffer, where a later redraw paints over
        // the same image, so only a copy keeps this preview.
        previews << image->copy();
    }
};

// A settings filter with its panel set up on the test picture, its worker's previews kept.
template <typename Filter, typename Worker>
struct PreviewRun
{
    Filter filter;
    PreviewReceiver receiver;
    processingParams params{};

    explicit PreviewRun(QToolButton* anchor, int width = 120)
    {
        // Connected before Settings runs, so the previews drawn during set-up are recorded as
        // well.
        QObject::connect(worker(), &Worker::processingimage, &receiver,
                         &PreviewReceiver::processingStreamImage);
        params.image = testPicture(width);
        filter.Settings(anchor, &params);
    }
    // The cast is unchecked: Filter and Worker have to belong together, such as CannyEdge with
    // CannyInternal.
    Worker* worker() { return static_cast<Worker*>(filter.getInternal()); }
};

void wheel(QWidget* w, int delta)
{
    // A delta of 120 is one notch of a common mouse wheel; a negative one turns it towards the
    // user. sendEvent delivers at once, so the effect can be checked right after the call.
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

class TestSettingsFilters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rendererWheelZoom();
    void rendererFormatsAndResize();
    void cannyPreviewEqualsOpenCV_data();
    void cannyPreviewEqualsOpenCV();
    void thresholdPreviewEqualsOpenCV_data();
    void thresholdPreviewEqualsOpenCV();
    void refusedImageGivesNoPreview();
    void recordOfAnotherSizeIsNotRead_data();
    void recordOfAnotherSizeIsNotRead();
    void panelStaysWithLastFullSetUp();
    void panelTextsShowWhole_data();
    void panelTextsShowWhole();

private:
    // The pop-up stays a child of the first anchor it was built with, so this button has to
    // outlive all the tests.
    QToolButton m_anchor;
};

void TestSettingsFilters::initTestCase()
{
    // This creates the shared panel. Without it Settings returns early and no test would receive a
    // preview.
    processingSetUserName(QStringLiteral("tester"));
    QVERIFY(processingPanel());
}

void TestSettingsFilters::rendererWheelZoom()
{
    processingRenderer renderer(nullptr, 100, 50, QImage::Format_Indexed8);
    QSignalSpy spy(&renderer, &processingRenderer::zoomFactorChanged);
    wheel(&renderer, -120);
    QCOMPARE(renderer.zoomFactor(), 0.88f);
    QCOMPARE(spy.count(), 1);
    for (int i = 0; i < 10; ++i)
        wheel(&renderer, -120);
    // Eleven notches of 0.88 each would end near 0.25, but the zoom stays at 0.32. The minimum
    // size follows it: 100 x 50 becomes 32 x 16.
    QCOMPARE(renderer.zoomFactor(), 0.32f);
    QCOMPARE(renderer.minimumSize(), QSize(32, 16));
}

void TestSettingsFilters::rendererFormatsAndResize()
{
    processingRenderer rgb(nullptr, 20, 10, QImage::Format_RGB32);
    // A colour table belongs to indexed images; RGB32 stores the colours themselves.
    QVERIFY(rgb.backImage()->colorTable().isEmpty());

    processingRenderer grey(nullptr, 20, 10, QImage::Format_Indexed8);
    QCOMPARE(grey.backImage()->colorTable(), processingGreyTable());
    QCOMPARE(processingGreyTable().at(200), qRgb(200, 200, 200));
    QImage* back = grey.backImage();
    QImage* front = grey.frontImage();
    grey.ResizeQImage(20, 10, QImage::Format_RGB32);  // same size, another format: kept
    // Equal pointers show that the images were kept, not replaced by others of the same size.
    QCOMPARE(grey.backImage(), back);
    QCOMPARE(grey.frontImage(), front);
    QCOMPARE(grey.backImage()->format(), QImage::Format_Indexed8);
    grey.ResizeQImage(30, 12);
    QCOMPARE(grey.backImage()->size(), QSize(30, 12));
    QCOMPARE(grey.frontImage()->colorTable(), processingGreyTable());
}

void TestSettingsFilters::cannyPreviewEqualsOpenCV_data()
{
    QTest::addColumn<int>("slider");
    // The slider takes even values, but Canny needs an odd aperture, so the worker lowers them by
    // one: 4 becomes 3 and 6 becomes 5.
    QTest::addColumn<int>("aperture");
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("4 lowered to 3") << 4 << 3;
    QTest::newRow("6 lowered to 5") << 6 << 5;
    QTest::newRow("7") << 7 << 7;
}

void TestSettingsFilters::cannyPreviewEqualsOpenCV()
{
    QFETCH(int, slider);
    QFETCH(int, aperture);

    PreviewRun<CannyEdge, CannyInternal> run(&m_anchor);
    QVERIFY(!run.receiver.previews.isEmpty());

    commonGUI* gui = processingPanel();
    gui->rangeSlider->setPositions(30, 120);
    // QSlider emits nothing when set to the value it already has. Moving it elsewhere first, to 7
    // when the row wants 3, makes sure the next call is a real change.
    gui->slider[0]->setValue(slider == 3 ? 7 : 3);
    const qsizetype before = run.receiver.previews.size();
    gui->slider[0]->setValue(slider);
    // One move must give one preview; a second would point to a doubled connection.
    QCOMPARE(run.receiver.previews.size(), before + 1);  // drawn with this very aperture
    QCOMPARE(run.receiver.senders.last(), run.filter.getInternal());

    cv::Mat expected;
    cv::Canny(greyOf(run.params.image), expected, 30, 120, aperture, false);
    QCOMPARE(differing(grey8View(run.receiver.previews.last()), expected), 0);
    QCOMPARE(gui->valueLabel[0]->text(), QString("30-120"));
}

void TestSettingsFilters::thresholdPreviewEqualsOpenCV_data()
{
    QTest::addColumn<int>("blurSlider");
    QTest::addColumn<int>("blur");
    QTest::addColumn<int>("laplace");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("width");
    QTest::newRow("defaults") << 7 << 7 << 5 << 50 << 120;
    QTest::newRow("4 lowered to 3") << 4 << 3 << 3 << 30 << 120;
    QTest::newRow("6 lowered to 5") << 6 << 5 << 7 << 90 << 120;
    // The preview's lines are padded to four bytes: drawn into over their stride.
    QTest::newRow("odd width") << 7 << 7 << 5 << 50 << 121;
}

void TestSettingsFilters::thresholdPreviewEqualsOpenCV()
{
    QFETCH(int, blurSlider);
    QFETCH(int, blur);
    QFETCH(int, laplace);
    QFETCH(int, level);
    QFETCH(int, width);

    PreviewRun<Threshold, ThresholdInternal> run(&m_anchor, width);
    commonGUI* gui = processingPanel();
    gui->slider[1]->setValue(laplace);
    gui->slider[2]->setValue(level);
    // Blur is moved last and from a different value. Each redraw reads all three sliders, so this
    // final move also picks up the Laplace and level values, even where setting them changed
    // nothing.
    gui->slider[0]->setValue(blurSlider == 9 ? 3 : 9);
    const qsizetype before = run.receiver.previews.size();
    gui->slider[0]->setValue(blurSlider);
    QCOMPARE(run.receiver.previews.size(), before + 1);
    // Only the value used for drawing is lowered to an odd one; the slider itself stays where the
    // user put it, for instance at 4.
    QCOMPARE(gui->slider[0]->value(), blurSlider);

    cv::Mat expected = greyOf(run.params.image);
    cv::medianBlur(expected, expected, blur);
    cv::Laplacian(expected, expected, CV_8U, laplace, 1.0, 0.0, cv::BORDER_DEFAULT);
    // Inverted: with level 50 a response of 50 becomes 255 and one of 51 becomes 0. The worker
    // does this and the hole filling in one call, which must match the two separate steps here.
    cv::threshold(expected, expected, level, 255, cv::THRESH_BINARY_INV);
    fillSmallHoles(expected);
    QVERIFY(!run.receiver.previews.isEmpty());
    QCOMPARE(differing(grey8View(run.receiver.previews.last()), expected), 0);
}

// A picture the grey bridge refuses must not leave the previous picture's preview in place.
void TestSettingsFilters::refusedImageGivesNoPreview()
{
    PreviewRun<CannyEdge, CannyInternal> run(&m_anchor);
    const qsizetype before = run.receiver.previews.size();
    QVERIFY(before > 0);

    processingParams refused{};
    refused.image = testPicture().convertToFormat(QImage::Format_RGB16);
    // The worker already has a renderer, so this call only resizes it, replaces the source and
    // redraws. The refused picture empties the source, and the redraw sends nothing.
    run.filter.Settings(&m_anchor, &refused);
    // The slider is still connected and moves from 3 to 5, so this tests a redraw on the empty
    // source too.
    processingPanel()->slider[0]->setValue(5);
    QCOMPARE(run.receiver.previews.size(), before);
    QVERIFY(run.worker()->source.empty());
}

void TestSettingsFilters::recordOfAnotherSizeIsNotRead_data()
{
    QTest::addColumn<quint32>("size");
    QTest::newRow("zero") << quint32(0);
    QTest::newRow("one field short") << quint32(sizeof(processingParams) - sizeof(QImage));
    QTest::newRow("creation record") << quint32(128);
}

// Whatever else sits behind the pointer is no settings record: the panel opens without a preview.
void TestSettingsFilters::recordOfAnotherSizeIsNotRead()
{
    QFETCH(quint32, size);
    CannyEdge canny;
    processingParams other{};
    other.size = size;
    // The image itself is usable, so the size field alone decides that the record is rejected.
    other.image = testPicture();
    canny.Settings(&m_anchor, &other);
    const auto* worker = static_cast<CannyInternal*>(canny.getInternal());
    QVERIFY(!worker->renderer);
    QVERIFY(worker->source.empty());
    // The pop-up is built before the record is looked at, so a rejected record still leaves a
    // usable panel.
    QVERIFY(processingPanel()->popup);
}

void TestSettingsFilters::panelStaysWithLastFullSetUp()
{
    CannyEdge canny;
    Threshold threshold;
    processingParams params{};
    params.image = testPicture();
    canny.Settings(&m_anchor, &params);
    // The second full set-up takes over the shared panel, with Threshold's names and a first
    // slider that ends at 9 instead of 7.
    threshold.Settings(&m_anchor, &params);
    commonGUI* gui = processingPanel();
    QCOMPARE(gui->nameLabel[1]->text(), QString("Blur"));

    PreviewReceiver receiver;
    connect(static_cast<CannyInternal*>(canny.getInternal()), &CannyInternal::processingimage,
            &receiver, &PreviewReceiver::processingStreamImage);
    processingParams smaller{};
    smaller.image = testPicture().copy(0, 0, 60, 40);
    // CannyEdge has its renderer by now, so this call refreshes its preview in the new size and
    // leaves the panel as Threshold set it up. The receiver was connected after the first set-up
    // and therefore counts a single preview.
    canny.Settings(&m_anchor, &smaller);
    QCOMPARE(gui->nameLabel[1]->text(), QString("Blur"));
    QCOMPARE(gui->slider[0]->maximum(), 9);
    QCOMPARE(receiver.previews.size(), 1);
    QCOMPARE(receiver.previews.first().size(), QSize(60, 40));
    QCOMPARE(gui->popup->parentWidget(), &m_anchor);
}

void TestSettingsFilters::panelTextsShowWhole_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("CannyEdge") << "CannyEdge";
    QTest::newRow("Threshold") << "Threshold";
}

// Each filter's settings pop-up, set up for it, shows its names and values whole at the default
// font.
void TestSettingsFilters::panelTextsShowWhole()
{
    QFETCH(QString, key);
    std::unique_ptr<cvProcessing> filter(processingCreate(key, nullptr, nullptr));
    QVERIFY(filter && filter->hasSettings());
    processingParams params{};
    params.image = testPicture();
    m_anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_anchor));
    filter->Settings(&m_anchor, &params);
    commonGUI* gui = processingPanel();
    gui->popup->showPopup();
    QVERIFY(QTest::qWaitForWindowExposed(gui->popup));
    // Opening may take a moment after the window is exposed, so the state is polled instead of
    // checked once.
    QTRY_VERIFY(gui->popup->isOpen());
    const QStringList clipped = clippedTexts(gui->popup);
    // The pop-up is closed before the result is judged, because a failing check returns and would
    // leave it open.
    gui->popup->hidePopup();
    filter->UnSettings(&m_anchor, &params);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TestSettingsFilters)
#include "tst_settingsfilters.moc"
