/*
 * Runs the processing panel's operations on a picture held by a MainScene and compares the result
 * with one computed here, mostly by OpenCV. init() gives each test a new host, scene and photo;
 * the test then builds its panel with makePanel(), triggers a menu entry through pick() or clicks
 * a tool button, and reads the picture back with shown(). Gamma_Levels and Tresh_Levels open their
 * dialog only some time after the entry is triggered, so those tests go through waitForDialog()
 * before touching its controls. The panel points at the scene and host and is a local of the test,
 * so it is gone before cleanup() destroys the scene.
 */
#include "framework/abstractbaseitem.h"
#include "tools/boxshapeitem.h"
#include "dockpages/gammaandlevels.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarprocess.h"
#include "homefixture.h"
#include "imagecheck.h"
#include "mainscene.h"
#include "menuentries.h"
#include "runfixture.h"
#include "histogram/imagehistogram.h"
#include "framework/itemfactory.h"
#include "filters/pixelfilters.h"
#include "processingfactory.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

// Blue, green and red of a 4-channel matrix; alpha apart.
cv::Mat colours(const cv::Mat& bgra)
{
    // Dropping alpha lets an operation be compared on colour alone, since OpenCV calls such as
    // bitwise_not would change the fourth channel as well.
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

cv::Mat alpha(const cv::Mat& bgra)
{
    cv::Mat a;
    cv::extractChannel(bgra, a, 3);
    return a;
}

// A photo-like picture: gradients under discs of several greys and colours.
QImage photo(int w = 320, int h = 240)
{
    // Disc positions and sizes are fractions of the picture. At the default 320 x 240 the dark
    // disc is centred on (96, 96) and the orange one on (224, 144).
    QImage image = patternImage(w, h);
    paintDiscs(image, QColor(40, 35, 30), {{QPointF(w * 0.3, h * 0.4), h * 0.2}});
    paintDiscs(image, QColor(200, 120, 60), {{QPointF(w * 0.7, h * 0.6), h * 0.15}});
    return image;
}

} // namespace

// The panel's own image operations, run from the processings menu as the operator runs them,
// checked against OpenCV; each cancel puts the picture back byte for byte.
class tst_BuiltInOperations : public QObject, private HomeFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuEntries();
    void functorFilterByUntranslatedName();
    void invertAndCancel();
    void despeckleAndCancel();
    void blankKeepsTheMode();
    void autoSegmentIsMeanShift();
    void colourBlindViewsAndCancel();
    void voronoiNeedsTwoItems();
    void thresholdBand();
    void thresholdPicture();
    void levelsStepsStartFromTheSource();
    void closingLevelsAndThreshold();
    void escapeOnThresholdOffersCancelAndReopens();
    void pageChangeDuringHistogram();
    void cropFrame();
    void cropFrameGoesWithoutTheScene();
    void cropApplyEvenSizes_data();
    void cropApplyEvenSizes();
    void cropCancelKeepsPicture();
    void differenceMakesShapes();

private:
    std::unique_ptr<ToolBarProcess> makePanel();
    void pick(ToolBarProcess* panel, const char* name);
    GammaAndLevels* waitForDialog(ToolBarProcess* panel);
    // Reads the picture back in one fixed format. QImage's comparison treats images of different
    // formats as unequal, so pictures compared with this result have to be Format_RGB32 too.
    QImage shown() const { return m_scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32); }

    // Panels keep the address of this member. init() assigns a new value to it in place, so the
    // address stays the same.
    ProcessHost m_host;
    std::unique_ptr<MainScene> m_scene;
    QImage m_photo;
};

void tst_BuiltInOperations::initTestCase()
{
    initProcessRuns();
}

void tst_BuiltInOperations::init()
{
    newDataRoot();
    // Drops the functor map, detection limits and status that an earlier test may have set.
    m_host = ProcessHost();
    m_scene = std::make_unique<MainScene>();
    m_photo = photo();
    // The scene is given a pointer to the picture. m_photo is a member rather than a local of
    // init(), so it is still there while the test runs.
    m_scene->setUnderlayImage(&m_photo, QPointF(0, 0));
}

void tst_BuiltInOperations::cleanup()
{
    // The handler is static and would otherwise stay in force for the tests that follow.
    ToolBarProcess::setAskReferenceHandler({});
    m_scene.reset();
}

// The caller owns the panel, which must be destroyed before m_scene.
std::unique_ptr<ToolBarProcess> tst_BuiltInOperations::makePanel()
{
    return std::make_unique<ToolBarProcess>(nullptr, 0, nullptr, m_scene.get(), &m_host);
}

void tst_BuiltInOperations::pick(ToolBarProcess* panel, const char* name)
{
    QAction* action = entry(panel->processingsMenu(), QString::fromLatin1(name));
    // On failure QVERIFY2 marks the test as failed but returns only from pick(); the calling test
    // goes on with its next line.
    QVERIFY2(action, name);
    action->trigger();
}

// Processes events for up to 10 seconds until the panel has its levels dialog. It returns null on
// a timeout, so callers check the pointer before using it.
GammaAndLevels* tst_BuiltInOperations::waitForDialog(ToolBarProcess* panel)
{
    if (!QTest::qWaitFor([panel] { return panel->levelsDialog() != nullptr; }, 10000))
        return nullptr;
    return panel->levelsDialog();
}

void tst_BuiltInOperations::menuEntries()
{
    auto panel = makePanel();
    QStringList names;
    int separators = 0;
    bool pastLibrary = false;
    // The menu may start with entries of a processing library. Names and separators count only
    // from Gamma_Levels on, so the expected lists do not depend on what comes before it.
    for (QAction* action : panel->processingsMenu()->actions()) {
        if (action->text() == QLatin1String("Gamma_Levels"))
            pastLibrary = true;
        if (!pastLibrary)
            continue;
        if (action->isSeparator())
            ++separators;
        else
            names << action->text();
    }
    QCOMPARE(names, (QStringList{"Gamma_Levels", "Tresh_Levels", "AutoSegment", "Voronoi", "Despekle", "Invert", "Blank",
                                 "PROTANOPIA", "DEUTERANOPIA", "TRITANOPIA"}));
    QCOMPARE(separators, 5);
    // The panel is never shown here, so isVisible() would be false in any case. isHidden() tells
    // whether the button itself was hidden.
    QVERIFY(!panel->toolButtonCROP->isHidden());
}

void tst_BuiltInOperations::functorFilterByUntranslatedName()
{
    // Only names mapped to a non-zero value stay: Voronoi goes because of its 0, and entries such
    // as Gamma_Levels because the map does not name them.
    m_host.setFunctorMap({{QStringLiteral("Invert"), 1}, {QStringLiteral("Voronoi"), 0}});
    auto panel = makePanel();
    QStringList names;
    int separators = 0;
    for (QAction* action : panel->processingsMenu()->actions()) {
        if (action->isSeparator())
            ++separators;
        else
            names << action->text();
    }
    QCOMPARE(names, QStringList{"Invert"});
    // Only the two separators that are always there.
    QCOMPARE(separators, 2);
}

void tst_BuiltInOperations::invertAndCancel()
{
    auto panel = makePanel();
    const QImage before = shown();
    pick(panel.get(), "Invert");
    cv::Mat expected;
    // Inverting turns a value v into 255 - v, so 30 becomes 225. Alpha is compared separately and
    // has to stay as it was.
    cv::bitwise_not(colours(toMat(before)), expected);
    const cv::Mat got = toMat(shown());
    QCOMPARE(maxDifference(colours(got), expected), 0.0);
    QCOMPARE(maxDifference(alpha(got), alpha(toMat(before))), 0.0);
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(shown(), before);
}

void tst_BuiltInOperations::despeckleAndCancel()
{
    // A dark speck inside the orange disc.
    const QPoint speck(224, 144);
    // init() handed the picture over before the speck existed, so the picture is set again after
    // the pixel is changed. The speck is the centre of the orange disc.
    m_photo.setPixel(speck, qRgb(0, 0, 0));
    m_scene->setUnderlayImage(&m_photo, QPointF(0, 0));
    auto panel = makePanel();
    const QImage before = shown();
    pick(panel.get(), "Despekle");
    QImage expected = before;
    // The expected picture comes from filterDespeckle() itself, so this comparison shows only that
    // the panel applies that filter. The check on the speck below shows that the filter has an
    // effect: black has to become brighter in all three colours.
    filterDespeckle(expected);
    QCOMPARE(shown(), expected.convertToFormat(QImage::Format_RGB32));
    const QRgb raised = shown().pixel(speck);
    QVERIFY(qRed(raised) > 0 && qGreen(raised) > 0 && qBlue(raised) > 0);
    QCOMPARE(m_host.status(), QStringLiteral("Select"));
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(shown(), before);
}

void tst_BuiltInOperations::blankKeepsTheMode()
{
    // The panel does not go back to "Select": no signal, no status, no icons.
    auto panel = makePanel();
    m_host.showStatus(QStringLiteral("LineItem"));
    // setSelect is overloaded, so qOverload names the signal meant. The spy is set up before the
    // operation, as it records only what is emitted afterwards.
    QSignalSpy select(panel.get(), qOverload<QString, int>(&ToolBarProcess::setSelect));
    const QImage before = shown();
    pick(panel.get(), "Blank");
    QImage white(before.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(shown(), white);
    QCOMPARE(select.size(), 0);
    QCOMPARE(m_host.status(), QStringLiteral("LineItem"));
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(shown(), before);
    // Any other operation ends in "Select".
    pick(panel.get(), "Invert");
    // Blank added nothing to the spy, so both signals come from Invert.
    QCOMPARE(select.size(), 2);
}

void tst_BuiltInOperations::autoSegmentIsMeanShift()
{
    ProcessHost::DetectionLimits limits;
    // Three different numbers, so a mix-up of spatial radius, colour radius and pyramid level
    // would change the result. The direct OpenCV call below takes them in that order.
    limits.meanSPColors = 12;
    limits.meanSRColors = 30;
    limits.meanLVColors = 2;
    m_host.setDetectionLimits(limits);
    auto panel = makePanel();
    const QImage before = shown();
    pick(panel.get(), "AutoSegment");
    cv::Mat expected;
    cv::pyrMeanShiftFiltering(colours(toMat(before)), expected, 12, 30, 2);
    QCOMPARE(maxDifference(colours(toMat(shown())), expected), 0.0);
    QCOMPARE(m_host.status(), QStringLiteral("Select"));
    // An override cursor left behind would stay on the whole application, so the operation has to
    // restore the one it set.
    QVERIFY(!QApplication::overrideCursor());
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(shown(), before);
}

void tst_BuiltInOperations::colourBlindViewsAndCancel()
{
    auto panel = makePanel();
    const QImage before = shown();
    // Starts as a null image, which differs from the first view. After that each view is compared
    // with the one before it, which catches two neighbouring entries giving the same picture.
    QImage previous;
    for (const char* name : {"PROTANOPIA", "DEUTERANOPIA", "TRITANOPIA"}) {
        pick(panel.get(), name);
        const QImage view = shown();
        QVERIFY2(view != before, name);
        QVERIFY2(view != previous, name);
        previous = view;
        // Cancelling inside the loop makes the next view start from the source picture again, not
        // from the last view.
        QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
        QCOMPARE(shown(), before);
    }
}

void tst_BuiltInOperations::voronoiNeedsTwoItems()
{
    auto panel = makePanel();
    const QImage before = shown();
    // Makes a circle through the item factory and adds it to the scene. A failed QVERIFY here
    // leaves only the lambda, not the test.
    auto addCircle = [this](QPointF centre) {
        _AUTOPOINTPARAMS record;
        record.point = centre;
        record.radius1 = 10;
        AbstractBaseItem* item = sceneToolCreate(QStringLiteral("CirclePItem"), nullptr, 1, &record);
        QVERIFY(item);
        m_scene->fixUpPrimitive(item);
        m_scene->addPrimitive(item);
    };
    addCircle(QPointF(60, 60));
    // With a single circle there is nothing to divide, and the picture has to stay as it is.
    pick(panel.get(), "Voronoi");
    QCOMPARE(shown(), before);

    addCircle(QPointF(250, 180));
    // Exactly one of the two circles is selected. If only selected items counted, there would be
    // one again and the picture would stay unchanged, as in the first half.
    m_scene->resetSelection();
    items(m_scene.get()).first()->setSelected(true);
    pick(panel.get(), "Voronoi");
    // One selected: every drawing tool joins, and the picture gets its two cells.
    const QImage cells = shown();
    QVERIFY(cells != before);
    QCOMPARE(cells.size(), before.size());
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(shown(), before);
}

void tst_BuiltInOperations::thresholdBand()
{
    // The means at and beside the band's ends, seven to a run, three runs to a line: the pixels
    // done several at once and the last few alike.
    const QList<QRgb> colours{qRgb(150, 120, 90),   // blue 90, green 120, red 150: mean 120
                              qRgb(90, 60, 30),     // mean 60
                              qRgb(100, 100, 100),  // exactly low
                              qRgb(100, 100, 99),   // 299 / 3 = 99 in integers
                              qRgb(201, 200, 199),  // exactly high
                              qRgb(202, 200, 200),  // 602 / 3 = 200 in integers
                              qRgb(202, 201, 200)}; // 603 / 3 = 201
    // White means a whole-number mean from 100 to 200, both ends included. Entries 3 and 6, with
    // means 99 and 201, fall just outside; entry 5 has 602 / 3 = 200.67, which is cut to 200 and
    // stays white.
    const QList<bool> white{true, false, true, false, true, true, false};
    QImage picture(21, 1, QImage::Format_RGB32);
    for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, 0, colours.at(x % 7));
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    auto panel = makePanel();
    pick(panel.get(), "Tresh_Levels");
    GammaAndLevels* dialog = waitForDialog(panel.get());
    QVERIFY(dialog);
    dialog->white_in_spinbox->setValue(200);
    dialog->black_in_spinbox->setValue(100);
    const QImage result = shown();
    for (int x = 0; x < picture.width(); ++x)
        QCOMPARE(result.pixel(x, 0), white.at(x % 7) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
}

void tst_BuiltInOperations::thresholdPicture()
{
    auto panel = makePanel();
    const QImage before = shown();
    pick(panel.get(), "Tresh_Levels");
    GammaAndLevels* dialog = waitForDialog(panel.get());
    QVERIFY(dialog);
    dialog->white_in_spinbox->setValue(200);
    dialog->black_in_spinbox->setValue(100);

    const cv::Mat source = toMat(before);
    cv::Mat mean(source.size(), CV_32S);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x) {
            const cv::Vec4b p = source.at<cv::Vec4b>(y, x);
            // The channels are promoted to int before they are added, so the sum of up to 765 does
            // not overflow. The division cuts the fraction off, as the band test above requires.
            mean.at<int>(y, x) = (p[0] + p[1] + p[2]) / 3;
        }
    cv::Mat band;
    // inRange includes both limits and writes 255 or 0. These are also the only values the picture
    // may hold, so the mask can be compared directly with each colour plane.
    cv::inRange(mean, 100, 200, band);
    const cv::Mat got = toMat(shown());
    std::vector<cv::Mat> planes;
    cv::split(got, planes);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(maxDifference(planes[size_t(c)], band), 0.0);
    // Of the 76800 pixels more than 1000 have to fall on either side, so an all-black or all-white
    // picture cannot pass.
    QVERIFY(cv::countNonZero(band) > 1000 && cv::countNonZero(band) < int(band.total()) - 1000);

    // Closing ends the adjustment: cancel enabled, and the cancel brings the source back.
    dialog->okButton->click();
    QVERIFY(!panel->levelsDialog());
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QCOMPARE(shown(), before);
}

void tst_BuiltInOperations::levelsStepsStartFromTheSource()
{
    auto panel = makePanel();
    const QImage before = shown();
    pick(panel.get(), "Gamma_Levels");
    GammaAndLevels* dialog = waitForDialog(panel.get());
    QVERIFY(dialog);

    // Builds the expected picture from the panel's current tables, applied to the untouched
    // source. Tables 0, 2 and 4 go to blue, green and red. It is called again after each change,
    // so it follows the tables while the source stays the same.
    auto expected = [&panel, &before] {
        cv::Mat table(1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i)
            table.at<cv::Vec3b>(0, i) = cv::Vec3b(uchar(panel->levelsTables().tables[0][i]),
                                                  uchar(panel->levelsTables().tables[2][i]),
                                                  uchar(panel->levelsTables().tables[4][i]));
        cv::Mat out;
        cv::LUT(colours(toMat(before)), table, out);
        return out;
    };
    dialog->gamma_spinbox->setValue(2.0);
    // Gamma 2 is a square root: 255 * sqrt(64 / 255) is about 127.75, and the table holds the
    // whole part, 127.
    QCOMPARE(panel->levelsTables().tables[0][64], 127);
    QCOMPARE(maxDifference(colours(toMat(shown())), expected()), 0.0);
    dialog->black_in_spinbox->setValue(60);
    // Both the gamma and the black level, on the source, not on the first result.
    QCOMPARE(panel->levelsTables().tables[2][60], 0);
    QCOMPARE(maxDifference(colours(toMat(shown())), expected()), 0.0);
    QCOMPARE(maxDifference(alpha(toMat(shown())), alpha(toMat(before))), 0.0);
}

void tst_BuiltInOperations::closingLevelsAndThreshold()
{
    auto panel = makePanel();
    pick(panel.get(), "Gamma_Levels");
    // QPointer turns null when the dialog is deleted, so the test can tell the panel letting go of
    // it, which is immediate, from the deletion itself, which needs the event loop.
    QPointer<GammaAndLevels> dialog = waitForDialog(panel.get());
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QVERIFY(!panel->toolButtonCANCEL->isEnabled());
    dialog->close();
    QVERIFY(!panel->levelsDialog());
    // Levels: the cancel button stays as it was; the dialog goes later.
    QVERIFY(!panel->toolButtonCANCEL->isEnabled());
    QTRY_VERIFY(!dialog);
}

// Escape in the threshold dialog (the operator's way out) ends it as a close does: Cancel brings
// the picture back, and the dialog opens again; before, the hidden dialog blocked every later one.
void tst_BuiltInOperations::escapeOnThresholdOffersCancelAndReopens()
{
    auto panel = makePanel();
    pick(panel.get(), "Tresh_Levels");
    QPointer<GammaAndLevels> dialog = waitForDialog(panel.get());
    QVERIFY(dialog);
    // The key press is sent to a window that is really on screen, so that Escape takes the same
    // path as for an operator.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!panel->levelsDialog());
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    // Waits until the first dialog is deleted, so the one found afterwards is a new one.
    QTRY_VERIFY(!dialog);
    pick(panel.get(), "Tresh_Levels");
    QVERIFY(waitForDialog(panel.get()));
}

void tst_BuiltInOperations::pageChangeDuringHistogram()
{
    // 20 MP: the count runs while the page changes and a new picture comes in.
    QImage big(5472, 3648, QImage::Format_RGB32);
    big.fill(qRgb(90, 120, 150));
    m_scene->setUnderlayImage(&big, QPointF(0, 0));
    auto panel = makePanel();
    pick(panel.get(), "Gamma_Levels");
    // Leaves the page and comes back while the count is under way, with the picture replaced in
    // between. The dialog still has to open.
    panel->tabSelectionChanged(1);
    QImage other(64, 48, QImage::Format_RGB32);
    other.fill(Qt::black);
    m_scene->setUnderlayImage(&other, QPointF(0, 0));
    panel->tabSelectionChanged(0);
    // Gives up the test's own hold on the large pixel buffer, so the count cannot lean on this
    // variable to keep it alive.
    big = QImage();
    GammaAndLevels* dialog = waitForDialog(panel.get());
    QVERIFY(dialog);
    QVERIFY(panel->histogram()->isValid());
    // The count saw the picture it was started on.
    QCOMPARE(panel->histogram()->getPixels(), 5472.0 * 3648.0);
}

void tst_BuiltInOperations::cropFrame()
{
    QImage picture = patternImage(640, 480);
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    auto panel = makePanel();
    QTest::mouseClick(panel->toolButtonCROP, Qt::LeftButton);
    AbstractBaseItem* frame = panel->cropFrame();
    QVERIFY(frame);
    QCOMPARE(frame->getType(), QStringLiteral("RectCalibItem"));
    auto* box = qobject_cast<BoxShapeItem*>(frame);
    QVERIFY(box);
    // An 80 x 80 frame around (319, 239), the middle of the 640 x 480 picture. The outline is
    // mapped to the scene because that is where the crop is measured.
    QCOMPARE(box->mapRectToScene(box->outlineRect()), QRectF(279, 199, 80, 80));
    QVERIFY(frame->isSelected());
    QVERIFY(!(frame->flags() & QGraphicsItem::ItemIsMovable));
    QVERIFY(panel->toolButtonVALID->isEnabled());
    QVERIFY(panel->toolButtonCANCEL->isEnabled());
    QVERIFY(!panel->toolButtonTRESHOLD->isEnabled());
    QCOMPARE(items(m_scene.get()).size(), 1);

    // A second press while a frame is open keeps that frame and does not add another.
    QTest::mouseClick(panel->toolButtonCROP, Qt::LeftButton);
    QCOMPARE(panel->cropFrame(), frame);
    QCOMPARE(items(m_scene.get()).size(), 1);

    // Leaving the page drops the frame.
    panel->tabSelectionChanged(1);
    QVERIFY(!panel->cropFrame());
    // The panel forgets the frame at once, but the item may leave the scene only when events are
    // processed, hence the retry.
    QTRY_COMPARE(items(m_scene.get()).size(), 0);
}

// The frame is the page's: its end does not reach the scene's handler of deleted items.
void tst_BuiltInOperations::cropFrameGoesWithoutTheScene()
{
    QImage picture = patternImage(640, 480);
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    auto panel = makePanel();
    // Set up before the frame exists, so it hears messages from the frame's whole life. The wait
    // for the empty scene below makes sure that the frame's end is included.
    QSignalSpy messages(m_scene.get(), &MesureScene::statusMessage);
    QTest::mouseClick(panel->toolButtonCROP, Qt::LeftButton);
    QVERIFY(panel->cropFrame());
    panel->tabSelectionChanged(1);
    QTRY_COMPARE(items(m_scene.get()).size(), 0);
    for (const QList<QVariant>& message : std::as_const(messages))
        QVERIFY2(!message.first().toString().startsWith(QLatin1String("AutoDelete")),
                 qPrintable(message.first().toString()));
}

void tst_BuiltInOperations::cropApplyEvenSizes_data()
{
    QTest::addColumn<double>("penWidth");
    QTest::addColumn<QSizeF>("outline");
    QTest::addColumn<QSize>("size");

    // The picture is the frame's outline whatever its pen: 82 x 82 and 88 x 88 came out of 80 x 80
    // frames at 1 and 8 px pens when half the pen counted.
    QTest::newRow("80 x 80, 1 px pen") << 1.0 << QSizeF(80, 80) << QSize(80, 80);
    QTest::newRow("80 x 80, 8 px pen") << 8.0 << QSizeF(80, 80) << QSize(80, 80);
    // A width of 101.7 gives 102 pixels: the size is rounded, not cut to 101. The pen width must
    // not change that.
    QTest::newRow("101.7 x 50, 1 px pen") << 1.0 << QSizeF(101.7, 50) << QSize(102, 50);
    QTest::newRow("101.7 x 50, 8 px pen") << 8.0 << QSizeF(101.7, 50) << QSize(102, 50);
}

void tst_BuiltInOperations::cropApplyEvenSizes()
{
    QFETCH(double, penWidth);
    QFETCH(QSizeF, outline);
    QFETCH(QSize, size);

    QImage picture = patternImage(640, 480);
    m_scene->setUnderlayImage(&picture, QPointF(0, 0));
    auto panel = makePanel();
    QTest::mouseClick(panel->toolButtonCROP, Qt::LeftButton);
    auto* frame = qobject_cast<BoxShapeItem*>(panel->cropFrame());
    QVERIFY(frame);
    QPen pen = frame->pen();
    pen.setWidthF(penWidth);
    frame->setPen(pen);
    // Stretched so that its outline in the scene is the row's size from (200, 100).
    const QRectF box = frame->mapRectToScene(frame->outlineRect());
    // QTransform applies the last call first: the box moves to the origin, is scaled, then moves
    // to (200, 100). For an 80 wide box with its left edge at 279 and a target width of 101.7, the
    // right edge goes 359, 80, 101.7, 301.7.
    QTransform stretch;
    stretch.translate(200, 100);
    stretch.scale(outline.width() / box.width(), outline.height() / box.height());
    stretch.translate(-box.left(), -box.top());
    frame->setTransform(stretch);
    const QRectF stretched = frame->mapRectToScene(frame->outlineRect());
    // Checks the set-up before cropping. The box was measured in scene coordinates while the
    // transform works in the item's own, so a frame with a position or transform of its own would
    // show up here.
    QVERIFY(qAbs(stretched.width() - outline.width()) < 1e-9 && qAbs(stretched.height() - outline.height()) < 1e-9);
    QCOMPARE(stretched.topLeft(), QPointF(200, 100));

    QTest::mouseClick(panel->toolButtonVALID, Qt::LeftButton);
    const QImage cropped = shown();
    QCOMPARE(cropped.size(), size);
    // The pixels must match a plain copy from the frame's corner, so a shift by one pixel or any
    // resampling fails.
    QCOMPARE(cropped, picture.copy(200, 100, size.width(), size.height()));
    QVERIFY(!panel->cropFrame());
    QVERIFY(!panel->toolButtonVALID->isEnabled());
    QTRY_COMPARE(items(m_scene.get()).size(), 0);
}

void tst_BuiltInOperations::cropCancelKeepsPicture()
{
    auto panel = makePanel();
    const QImage before = shown();
    QTest::mouseClick(panel->toolButtonCROP, Qt::LeftButton);
    QVERIFY(panel->cropFrame());
    // With a frame open, Cancel ends the cropping: the frame goes, VALID is disabled and CROP can
    // be used again, while the picture stays the same.
    QTest::mouseClick(panel->toolButtonCANCEL, Qt::LeftButton);
    QVERIFY(!panel->cropFrame());
    QVERIFY(!panel->toolButtonVALID->isEnabled());
    QVERIFY(panel->toolButtonCROP->isEnabled());
    QTRY_COMPARE(items(m_scene.get()).size(), 0);
    QCOMPARE(shown(), before);
}

void tst_BuiltInOperations::differenceMakesShapes()
{
    QImage light(320, 240, QImage::Format_RGB32);
    light.fill(qRgb(200, 190, 180));
    m_scene->setUnderlayImage(&light, QPointF(0, 0));
    const QImage before = shown();
    QImage reference = before.copy();
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is saved. PNG is lossless, so the file differs from the picture only in the
    // black 40 x 40 square.
    QPainter(&reference).fillRect(QRect(100, 60, 40, 40), Qt::black);
    const QString same = m_home->filePath(QStringLiteral("reference.png"));
    QVERIFY(reference.save(same));
    const QString other = m_home->filePath(QStringLiteral("other.png"));
    QVERIFY(reference.copy(0, 0, 100, 100).save(other));
    auto panel = makePanel();

    // The handler answers the question for a reference file with a path. This one is 100 x 100
    // against a 320 x 240 picture, and no shape may come of it.
    ToolBarProcess::setAskReferenceHandler([other](QWidget*) { return other; });
    // The slot is called by name through the meta-object. Panel and test share a thread, so it
    // runs to its end before the next line looks at the items.
    panel->metaObject()->invokeMethod(panel.get(), "opDifference");
    QCOMPARE(items(m_scene.get()).size(), 0);

    ToolBarProcess::setAskReferenceHandler([same](QWidget*) { return same; });
    panel->metaObject()->invokeMethod(panel.get(), "opDifference");
    const QList<AbstractBaseItem*> made = items(m_scene.get());
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->getType(), QStringLiteral("PolygonShapeItem"));
    std::vector<cv::Point2f> outline;
    for (const QPointF& p : made.first()->mline())
        outline.emplace_back(float(p.x()), float(p.y()));
    QVERIFY(outline.size() >= 4);
    // Measure 5 has to equal the area enclosed by the item's own outline. The points are copied as
    // floats because contourArea does not take QPointF.
    QVERIFY(qAbs(made.first()->accessmesureP(5) - cv::contourArea(outline)) < 1e-6);
    // The square covers 1600 pixels, and an outline through the centres of its border pixels
    // encloses 39 x 39 = 1521. The limit of 1000 leaves room for either but rules out a mere
    // fragment.
    QVERIFY(made.first()->accessmesureP(5) > 1000);
    // The picture itself is not changed.
    QCOMPARE(shown(), before);
}

QTEST_MAIN(tst_BuiltInOperations)
#include "tst_builtinoperations.moc"
