/*
 * Drives a ToolBarMultiFocus panel with simulated clicks, drops and direct slot calls, then checks
 * its image list, its buttons and the picture it leaves in the scene. Test images are written to a
 * temporary folder, the panel loads them by path, and the result is read back from the scene's
 * underlay. Changes to the document and view refits arrive as counts in the host, and messages to
 * the operator arrive in a recorded list. Folder, scene, host and recording are set up afresh
 * before each run, and a panel must be gone before they are torn down because it points into them.
 */
#include "drawingharness.h"

#include "stacking/cvmultifocus.h"
#include "dockpages/processhost.h"
#include "widgora/ctkpopupwidget.h"
#include "dockpages/toolbarmultifocus.h"
#include "questionlog.h"

#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Stands in for the panel's host and counts the calls, so a test can check not only that the
// document was marked modified but how often.
class FocusHost : public ProcessHost
{
public:
    int modified = 0;
    int refits = 0;
    QString folder;
    void markDocumentModified() override { ++modified; }
    void fitSceneToNextFrame() override { ++refits; }
    QString dialogDirectory() const override { return folder; }
};

// Texture sharp in one horizontal third, blurred elsewhere: a stack of three has each third
// sharp in one frame.
QImage focusFrame(int sharpThird, QImage::Format format)
{
    QImage sharp(180, 120, QImage::Format_RGB32);
    for (int y = 0; y < sharp.height(); ++y)
        for (int x = 0; x < sharp.width(); ++x) {
            // The unsigned product wraps at 32 bits and the shift keeps its top byte, so v stays
            // within 0 to 255 and jumps between neighbours: in row 0, x = 0, 1, 2 gives 0, 158,
            // 60. Such fine contrast is what the blurring below can destroy.
            const uint v = (uint(x) * 2654435761u + uint(y) * 40503u) >> 24;
            sharp.setPixel(x, y, qRgb(int(v), int((v * 7) & 0xff), int(255 - v)));
        }
    // Shrinking to a quarter of each side averages the texture away, and enlarging restores the
    // size without the detail, so soft and sharp pixels keep the same coordinates.
    QImage soft = sharp.scaled(45, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .scaled(180, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage frame = soft.copy();
    // The thirds are bands of 40 full rows: sharpThird 1 covers rows 40 to 79. Only 0, 1 and 2 fit
    // the 120 rows.
    for (int y = sharpThird * 40; y < (sharpThird + 1) * 40; ++y)
        for (int x = 0; x < 180; ++x)
            frame.setPixel(x, y, sharp.pixel(x, y));
    // The conversion comes last, so a grey frame is derived from the same colours as an RGB one.
    return frame.convertToFormat(format);
}

} // namespace

class TestMultiFocusPanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row as well as every plain test, so rows
    // share no files, scene or counts.
    void init();
    void cleanup();
    void buttonStates_data();
    void buttonStates();
    void mismatchWarnsOnceAndKeepsTheNewSeries();
    void composeSumsWidthsOnWhite();
    void runStacksWithTheSliderKernels_data();
    void runStacksWithTheSliderKernels();
    void framesOfOtherFormatsTakeTheFirstFramesFormat();
    void ctrlPagingNeverReadsAnEmptiedList();
    void sendToDocumentShowsTheFile();
    void tabChangeEmptiesAndLeavesDocumentUnmodified();
    void videoDisablesThePanel();
    void drops_data();
    void drops();
    void unreadableFileIsLeftOutByName();
    void changedFileStopsTheRun();
    void panoramaOfOneImageKeepsTheScene();
    void framesPastTheCapAreCounted();

private:
    QString write(const QString& name, const QImage& image);
    std::unique_ptr<ToolBarMultiFocus> makePanel();
    // QImage comparison also looks at the pixel format, so both sides of a comparison are brought
    // to RGB32. A picture expected from the engine needs the same conversion.
    QImage sceneImage() const { return harness->scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DrawingHarness> harness;
    FocusHost host;
    QList<OperatorQuestion> told;
};

void TestMultiFocusPanel::init()
{
    dir = std::make_unique<QTemporaryDir>();
    harness = std::make_unique<DrawingHarness>(plainUnderlay(64, 48, QColor(1, 2, 3)));
    // One test object serves all the tests, so the counts would otherwise carry over. Assigning
    // keeps the address of host, which is what makePanel() hands out.
    host = FocusHost();
    recordQuestions(told);
}

void TestMultiFocusPanel::cleanup()
{
    setAskOperatorHandler({});
    // The handler set in buttonStates() captures that test's local list by reference and must not
    // outlive it.
    setAskOpenFilesHandler({});
    harness.reset();
    dir.reset();
}

// The suffix of the name selects the file format. The tests use PNG, which is lossless, so pixels
// can be compared exactly after loading. An empty result means that saving failed.
QString TestMultiFocusPanel::write(const QString& name, const QImage& image)
{
    const QString path = dir->filePath(name);
    if (!image.save(path))
        return QString();
    return path;
}

// The panel keeps pointers to the harness's scene and to host. Callers hold it in a local
// variable, so it is destroyed before cleanup() resets the harness.
std::unique_ptr<ToolBarMultiFocus> TestMultiFocusPanel::makePanel()
{
    auto panel = std::make_unique<ToolBarMultiFocus>(nullptr, 3, nullptr, harness->scene.get(), &host);
    panel->show();
    return panel;
}

void TestMultiFocusPanel::buttonStates_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("run");
    QTest::addColumn<bool>("clear");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("one") << 1 << false << true;
    // Two images are the least that can be run or paged through, while clearing needs only one.
    QTest::newRow("two") << 2 << true << true;
}

void TestMultiFocusPanel::buttonStates()
{
    QFETCH(int, count);
    QFETCH(bool, run);
    QFETCH(bool, clear);
    auto panel = makePanel();
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << write(QStringLiteral("f%1.png").arg(i), plainUnderlay(40, 30, Qt::gray));
    // Answers in place of the file dialog. Any other caption gets no files, so the count below
    // also proves that the right dialog was asked for.
    setAskOpenFilesHandler([&](const QString& caption, const QString&, const QString&) {
        return caption == QLatin1String("Select files for MultiFocus") ? paths : QStringList();
    });
    QTest::mouseClick(panel->toolButtonOPEN, Qt::LeftButton);
    QCOMPARE(panel->imageCount(), count);
    for (QToolButton* b : {panel->toolButtonRUN, panel->toolButtonBEFORE, panel->toolButtonAFTER,
                           panel->toolButtonBEFORE_2, panel->toolButtonAFTER_2})
        QCOMPARE(b->isEnabled(), run);
    QCOMPARE(panel->toolButtonDELETE->isEnabled(), clear);
    QCOMPARE(panel->toolButtonOPEN->isEnabled(), true);
}

void TestMultiFocusPanel::mismatchWarnsOnceAndKeepsTheNewSeries()
{
    auto panel = makePanel();
    const QString a = write(QStringLiteral("a.png"), plainUnderlay(100, 80, Qt::red));
    const QString b = write(QStringLiteral("b.png"), plainUnderlay(120, 90, Qt::green));
    const QString c = write(QStringLiteral("c.png"), plainUnderlay(120, 90, Qt::blue));
    // b differs in size from a, so a is dropped and the list starts again with b. Then c matches
    // b, which leaves two images and a single message.
    panel->loadFiles({a, b, c});
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().title, QStringLiteral("Matching Failed"));
    QCOMPARE(told.first().text, QStringLiteral("images are removed from list"));
    QCOMPARE(panel->imageCount(), 2);
    QCOMPARE(panel->imagePath(0), b);
    QCOMPARE(panel->imagePath(1), c);

    // Changing to a mode that compares sizes finds them matching now; the apertures are the
    // stacking's only.
    QVERIFY(panel->aperturePopup()->isActive());
    panel->comboBoxMODE->setCurrentIndex(ToolBarMultiFocus::PanoFocus);
    QCOMPARE(told.size(), 1);
    QCOMPARE(panel->imageCount(), 2);
    QVERIFY(!panel->aperturePopup()->isActive());
}

void TestMultiFocusPanel::composeSumsWidthsOnWhite()
{
    auto panel = makePanel();
    // The mode is set before loading because the panel's starting mode drops images of unequal
    // size, as the mismatch test shows.
    panel->comboBoxMODE->setCurrentIndex(ToolBarMultiFocus::Compose);
    panel->loadFiles({write(QStringLiteral("a.png"), plainUnderlay(100, 80, Qt::red)),
                      write(QStringLiteral("b.png"), plainUnderlay(120, 90, Qt::green)),
                      write(QStringLiteral("c.png"), plainUnderlay(50, 40, Qt::blue))});
    QVERIFY(told.isEmpty());
    QCOMPARE(host.modified, 0);
    QTest::mouseClick(panel->toolButtonRUN, Qt::LeftButton);
    const QImage image = sceneImage();
    // The widths add up, 100 + 120 + 50 = 270, and the height is that of the tallest image, 90.
    // Red fills columns 0 to 99 down to row 79, green 100 to 219, and blue 220 to 269 down to row
    // 39, with white below the shorter ones.
    QCOMPARE(image.size(), QSize(270, 90));
    QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(99, 79), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(99, 80), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(100, 89), qRgb(0, 255, 0));
    QCOMPARE(image.pixel(269, 39), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(269, 40), qRgb(255, 255, 255));
    QCOMPARE(host.modified, 1);
    QCOMPARE(host.refits, 2); // the loading and the new image
}

void TestMultiFocusPanel::runStacksWithTheSliderKernels_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("kw");
    QTest::addColumn<int>("kh");
    // An even slider value goes down to the next odd kernel size: 10 becomes 9 and 4 becomes 3,
    // while 9 and 15 stay.
    QTest::newRow("9/10 -> 9x9") << 9 << 10 << 9 << 9;
    QTest::newRow("4/15 -> 3x15") << 4 << 15 << 3 << 15;
}

void TestMultiFocusPanel::runStacksWithTheSliderKernels()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, kw);
    QFETCH(int, kh);
    auto panel = makePanel();
    QStringList paths;
    // Frame k is sharp only in third k, so a fully sharp stack needs all three frames.
    for (int k = 0; k < 3; ++k)
        paths << write(QStringLiteral("s%1.png").arg(k), focusFrame(k, QImage::Format_RGB32));
    panel->loadFiles(paths);
    panel->horizontalAperture()->setValue(a);
    panel->verticalAperture()->setValue(b);
    QTest::mouseClick(panel->toolButtonRUN, Qt::LeftButton);

    // The engine's own result on the decoded frames.
    QList<QImage> frames;
    cvMultiFocus engine;
    for (const QString& p : paths)
        frames << QImage(p);
    // Taken only once the list is complete, since appending could move the elements and leave the
    // reference dangling.
    const QImage& first = frames.first();
    // The engine is given bare pixel pointers, so size, line length and depth have to be described
    // first. The frames stay alive until the last compute() below.
    engine.setDescription(quint32(first.width()), quint32(first.height()), quint32(first.bytesPerLine()),
                          quint32(first.depth()));
    for (QImage& f : frames)
        engine.setImage(f.bits());
    QImage expected(first.size(), first.format());
    QCOMPARE(engine.compute(expected.bits(), quint32(kw), quint32(kh)), 0);

    QCOMPARE(sceneImage(), expected.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(panel->numInDoc->text(), QStringLiteral("0"));
    QCOMPARE(host.modified, 1);
    QCOMPARE(host.refits, 1); // the loading only: the stack has the frames' size
    // The other kernel gives another image, so the sliders were read.
    QImage other(first.size(), first.format());
    // Swaps in the kernel of the other data row: 3x15 for 9x9, and 9x9 for 3x15.
    engine.compute(other.bits(), quint32(kw == 9 ? 3 : 9), quint32(kh == 9 ? 15 : 9));
    QVERIFY(other != expected);
}

void TestMultiFocusPanel::framesOfOtherFormatsTakeTheFirstFramesFormat()
{
    auto panel = makePanel();
    // A grey first frame: the colour frames are stacked as grey.
    const QImage grey = focusFrame(0, QImage::Format_Grayscale8);
    const QImage colour = focusFrame(1, QImage::Format_RGB32);
    panel->loadFiles({write(QStringLiteral("g.png"), grey), write(QStringLiteral("c.png"), colour)});
    // Makes sure the PNG reads back as 8-bit grey. Otherwise the first frame would not set a grey
    // format and the comparison below would test something else.
    QCOMPARE(QImage(dir->filePath(QStringLiteral("g.png"))).format(), QImage::Format_Grayscale8);
    QTest::mouseClick(panel->toolButtonRUN, Qt::LeftButton);

    QImage g = grey, c = colour.convertToFormat(QImage::Format_Grayscale8);
    cvMultiFocus engine;
    engine.setDescription(quint32(g.width()), quint32(g.height()), quint32(g.bytesPerLine()), 8);
    engine.setImage(g.bits());
    engine.setImage(c.bits());
    QImage expected(g.size(), QImage::Format_Grayscale8);
    // The sliders were not touched, so the panel is expected to stack with a 9x9 kernel from its
    // starting values.
    QCOMPARE(engine.compute(expected.bits(), 9, 9), 0);
    QCOMPARE(sceneImage(), expected.convertToFormat(QImage::Format_RGB32));
}

void TestMultiFocusPanel::ctrlPagingNeverReadsAnEmptiedList()
{
    auto panel = makePanel();
    QStringList paths;
    for (int k = 0; k < 3; ++k)
        paths << write(QStringLiteral("p%1.png").arg(k), plainUnderlay(40, 30, QColor(k * 50, 0, 0)));
    panel->loadFiles(paths);
    QTest::mouseClick(panel->toolButtonAFTER, Qt::LeftButton);
    QCOMPARE(panel->previewIndex(), 1);
    QCOMPARE(panel->numInPreview->text(), QStringLiteral("1"));

    // Ctrl removes the entry reached and goes to the last one.
    QTest::mousePress(panel->toolButtonAFTER, Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(panel->toolButtonAFTER, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(panel->imageCount(), 2);
    QCOMPARE(panel->imagePath(1), paths.at(1));
    QCOMPARE(panel->previewIndex(), 1);
    QVERIFY(panel->toolButtonRUN->isEnabled());

    // This time paging goes from 1 back to 0 and removes p0, so p1 moves to index 0 as the only
    // entry.
    QTest::mousePress(panel->toolButtonBEFORE, Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(panel->toolButtonBEFORE, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(panel->imageCount(), 1);
    QCOMPARE(panel->imagePath(0), paths.at(1));
    QVERIFY(!panel->toolButtonRUN->isEnabled());
    QVERIFY(!panel->toolButtonAFTER_2->isEnabled());

    // With Ctrl still held, paging by the slot removes the last entry: the panel is empty and
    // every command finds nothing to read.
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "onAfter"));
    QCOMPARE(panel->imageCount(), 0);
    QVERIFY(!panel->toolButtonDELETE->isEnabled());
    const QImage before = sceneImage();
    for (const char* slot : {"onBefore2", "onAfter2", "onRun", "onAfter"})
        QVERIFY(QMetaObject::invokeMethod(panel.get(), slot));
    QCOMPARE(panel->imageCount(), 0);
    QCOMPARE(sceneImage(), before);
    QCOMPARE(host.modified, 0);
    // The remembered modifier belongs to the application, not to the panel, and would otherwise
    // reach the next test.
    QTest::mouseClick(panel->numInDoc, Qt::LeftButton); // lets go of Ctrl
}

void TestMultiFocusPanel::sendToDocumentShowsTheFile()
{
    auto panel = makePanel();
    panel->loadFiles({write(QStringLiteral("r.png"), plainUnderlay(40, 30, Qt::red)),
                      write(QStringLiteral("g.png"), plainUnderlay(40, 30, Qt::green))});
    QTest::mouseClick(panel->toolButtonAFTER_2, Qt::LeftButton);
    QCOMPARE(sceneImage(), plainUnderlay(40, 30, Qt::green));
    QCOMPARE(panel->numInDoc->text(), QStringLiteral("1"));
    QCOMPARE(host.modified, 1);
    // The flag holds for one step only.
    QTest::mouseClick(panel->toolButtonBEFORE, Qt::LeftButton);
    // The step back leads to the red file, so the scene would have turned red if this step had
    // sent its image too.
    QCOMPARE(sceneImage(), plainUnderlay(40, 30, Qt::green));
}

void TestMultiFocusPanel::tabChangeEmptiesAndLeavesDocumentUnmodified()
{
    auto panel = makePanel();
    panel->loadFiles({write(QStringLiteral("a.png"), plainUnderlay(40, 30, Qt::red)),
                      write(QStringLiteral("b.png"), plainUnderlay(40, 30, Qt::red))});
    // 3 is the number makePanel() builds the panel with, and a change to it keeps the list. A
    // change to 1 empties it.
    panel->tabSelectionChanged(3);
    QCOMPARE(panel->imageCount(), 2);
    panel->tabSelectionChanged(1);
    QCOMPARE(panel->imageCount(), 0);
    QCOMPARE(panel->numInPreview->text(), QStringLiteral("0"));
    QVERIFY(panel->label->pixmap().isNull());
    QCOMPARE(host.modified, 0);
}

void TestMultiFocusPanel::videoDisablesThePanel()
{
    auto panel = makePanel();
    panel->videoStarted(nullptr, nullptr);
    QVERIFY(!panel->isEnabled());
    panel->videoStopped(nullptr);
    QVERIFY(panel->isEnabled());
}

void TestMultiFocusPanel::drops_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("accepted");
    // Only a drag of exactly one file is taken. Two files or a folder are turned away on entering,
    // so no drop follows.
    QTest::newRow("one file") << 1 << false << true;
    QTest::newRow("two files") << 2 << false << false;
    QTest::newRow("a folder") << 0 << true << false;
}

void TestMultiFocusPanel::drops()
{
    QFETCH(int, files);
    QFETCH(bool, folder);
    QFETCH(bool, accepted);
    auto panel = makePanel();
    QList<QUrl> urls;
    for (int i = 0; i < files; ++i)
        urls << QUrl::fromLocalFile(write(QStringLiteral("d%1.png").arg(i), plainUnderlay(40, 30, Qt::red)));
    if (folder)
        urls << QUrl::fromLocalFile(dir->path());
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starting from an ignored event makes the acceptance read below the panel's own answer.
    enter.ignore();
    QCoreApplication::sendEvent(panel.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    if (!accepted)
        return;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.get(), &drop);
    QCOMPARE(panel->imageCount(), 1);

    // A second drop of another size is refused with the warning, and the list is emptied.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(write(QStringLiteral("big.png"), plainUnderlay(80, 30, Qt::red)))});
    QDragEnterEvent enterAgain(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.get(), &enterAgain);
    QVERIFY(enterAgain.isAccepted());
    QDropEvent second(QPointF(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.get(), &second);
    QCOMPARE(told.size(), 1);
    // A mismatching drop leaves nothing in the list, unlike loadFiles(), which goes on with the
    // images of the new size.
    QCOMPARE(panel->imageCount(), 0);
}

void TestMultiFocusPanel::unreadableFileIsLeftOutByName()
{
    auto panel = makePanel();
    QFile broken(dir->filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The bytes begin with the genuine PNG signature, so the file looks like a PNG but fails when
    // it is decoded.
    broken.write("\x89PNG\r\n\x1a\n not really");
    broken.close();
    panel->loadFiles({write(QStringLiteral("a.png"), plainUnderlay(40, 30, Qt::red)), broken.fileName(),
                      write(QStringLiteral("b.png"), plainUnderlay(40, 30, Qt::blue))});
    QCOMPARE(panel->imageCount(), 2);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().text.contains(QStringLiteral("broken.png")), qPrintable(told.first().text));
}

void TestMultiFocusPanel::changedFileStopsTheRun()
{
    auto panel = makePanel();
    const QString a = write(QStringLiteral("a.png"), plainUnderlay(40, 30, Qt::red));
    const QString b = write(QStringLiteral("b.png"), plainUnderlay(40, 30, Qt::blue));
    panel->loadFiles({a, b});
    const QImage before = sceneImage();
    QVERIFY(QFile::remove(b));
    // Same path, but 60 pixels wide instead of the 40 it had when loaded, so the run meets a file
    // that no longer matches the list.
    QVERIFY(!write(QStringLiteral("b.png"), plainUnderlay(60, 30, Qt::blue)).isEmpty());
    for (int mode : {int(ToolBarMultiFocus::MultiFocus), int(ToolBarMultiFocus::Compose)}) {
        told.clear();
        // The mode change must not set off the panel's own reaction to it, which could touch the
        // list before the run. The block ends with each pass of the loop.
        QSignalBlocker block(panel->comboBoxMODE);
        panel->comboBoxMODE->setCurrentIndex(mode);
        QTest::mouseClick(panel->toolButtonRUN, Qt::LeftButton);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().text.contains(QStringLiteral("b.png")), qPrintable(told.first().text));
        QCOMPARE(sceneImage(), before);
    }
    QCOMPARE(host.modified, 0);
}

void TestMultiFocusPanel::panoramaOfOneImageKeepsTheScene()
{
    auto panel = makePanel();
    panel->comboBoxMODE->setCurrentIndex(ToolBarMultiFocus::PanoFocusCrop);
    panel->loadFiles({write(QStringLiteral("one.png"), focusFrame(0, QImage::Format_RGB32))});
    // A marker value: the 0 expected below can then only come from the run itself.
    panel->numInDoc->setText(QStringLiteral("7"));
    const QImage before = sceneImage();
    // Run is disabled with one image; the slot itself must cope.
    QMetaObject::invokeMethod(panel.get(), "onRun");
    QCOMPARE(sceneImage(), before);
    QCOMPARE(panel->numInDoc->text(), QStringLiteral("0"));
    QCOMPARE(told.size(), 1);
    QCOMPARE(host.status(), QStringLiteral("Stitching failed"));
    QCOMPARE(host.modified, 0);
}

// 66 frames, each one grey level, with a 3 x 3 kernel on flat frames: every measure ties and the
// last frame that takes part wins.
void TestMultiFocusPanel::framesPastTheCapAreCounted()
{
    auto panel = makePanel();
    QStringList paths;
    for (int k = 0; k < 66; ++k) {
        QImage frame(8, 6, QImage::Format_Grayscale8);
        // The grey level equals the frame's index, so the colour of the result tells which frame
        // won.
        frame.fill(k);
        paths << write(QStringLiteral("c%1.png").arg(k), frame);
    }
    panel->loadFiles(paths);
    QCOMPARE(panel->imageCount(), 66);
    QTest::mouseClick(panel->toolButtonRUN, Qt::LeftButton);
    // Frames 0 to 63 take part, so the last of them gives grey 63. If the two beyond the cap were
    // stacked as well, the result would be 65.
    QCOMPARE(qGray(sceneImage().pixel(4, 3)), 63);
    QCOMPARE(host.status(), QStringLiteral("64 of 66 images stacked"));
}

// Creates the application object that widgets need and runs the private slots as tests. The moc
// output is included after it because the Q_OBJECT class is declared in a source file rather than
// a header.
QTEST_MAIN(TestMultiFocusPanel)
#include "tst_multifocuspanel.moc"
