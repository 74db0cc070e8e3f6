/*
 * Tests the picture library page: listing a folder, renaming, deleting and placing pictures, and
 * comparing a library picture with the scene image. Most tests write pictures into a temporary
 * folder, let the page scan it through a host object, press its buttons or call its handlers, then
 * look at the page, the disk and the scene. Operator questions, folder choices and typed names are
 * answered by handlers the tests install, so no dialog waits for input. These handlers are global
 * state, and so they are cleared between tests. Where a scene is involved, its harness is declared
 * before the library so that it outlives the page.
 */
#include "drawingharness.h"

#include "dockpages/imagelibrary.h"
#include "dockpages/imagelibraryhost.h"
#include "dockpages/toolbarimages.h"
#include "annotations/pixmapitem.h"
#include "scene/askoperator.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <memory>

namespace {

// The questions the page asked, answered from a script (default: OK, or No for Yes/No).
struct Questions
{
    // Texts in the order they were asked. Tests compare the count as well, so a second message for
    // the same action shows up.
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;

    // The handler keeps a pointer to this object, so a copy would still record into the original.
    // Declare it before the Library: locals are destroyed in reverse order, and the handler then
    // stays installed until the page is gone.
    Questions()
    {
        setAskOperatorHandler([this](const OperatorQuestion& q) {
            asked << q.text;
            return q.buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
        });
    }
    ~Questions() { setAskOperatorHandler({}); }
};

// QImage::save picks the file format from the suffix of the path. The helper returns void because
// QVERIFY contains a plain return.
void writeImage(const QString& path, QSize size = QSize(8, 6), QColor colour = Qt::gray)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Strips the folders but keeps the full suffix, which the names shown by the page may lack after a
// rename.
QStringList fileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

// Finds items by their C++ class, so the header of T must be included. For items known just by
// their type string there is itemsNamed.
template <class T>
QList<T*> itemsOf(const DrawingHarness& h)
{
    QList<T*> found;
    for (AbstractBaseItem* item : h.items())
        if (auto* t = qobject_cast<T*>(item))
            found << t;
    return found;
}

// Compares the string from getType(), so shapes can be counted without including their headers. A
// misspelt type gives an empty list, not a compile error.
QList<AbstractBaseItem*> itemsNamed(const DrawingHarness& h, const QString& type)
{
    QList<AbstractBaseItem*> found;
    for (AbstractBaseItem* item : h.items())
        if (item->getType() == type)
            found << item;
    return found;
}

// A library page over one folder, already loaded.
struct Library
{
    // The order of these members matters. They are destroyed from last to first: the page goes
    // before the host it points to, and the folder is removed from disk at the end.
    QTemporaryDir dir;
    ImageLibraryHost host;
    std::unique_ptr<ToolbarImages> page;

    // The folder must be set before the reload that scans it. Files and host settings that a test
    // needs, such as the limit of listed images, have to be in place before this call.
    void open(MesureScene* scene = nullptr)
    {
        host.setUserFolder(dir.path());
        page = std::make_unique<ToolbarImages>(nullptr, 2, nullptr, scene, &host);
        page->reloadLibrary();
    }
    // Builds a path in the temporary folder without creating anything, so it also serves for files
    // that must not exist.
    QString file(const QString& name) const { return dir.filePath(name); }
    // Small grey pictures under the names, then the page over them.
    void openWith(const QStringList& pictures, MesureScene* scene = nullptr)
    {
        for (const QString& name : pictures)
            writeImage(file(name));
        open(scene);
    }
};

// Black boxes on white, where a box is exactly as large as its QRect: QRect(20, 20, 40, 40) fills
// pixels 20 to 59 both ways. An empty list gives a blank white picture.
QImage squares(QSize size, const QList<QRect>& boxes)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (const QRect& r : boxes)
        p.fillRect(r, Qt::black);
    return image;
}

// Corners of many grey boxes: plenty of key points, the same on every run.
cv::Mat texture(int w, int h)
{
    cv::Mat m(h, w, CV_8UC1, cv::Scalar(255));
    // The fixed seed makes the picture repeatable. The upper bound of uniform() is excluded, so
    // box offsets run from 6 to 39 and greys from 0 to 199, which keeps every box darker than the
    // white ground. Boxes that reach over the border are clipped.
    cv::RNG rng(11);
    for (int i = 0; i < 120; ++i) {
        const cv::Point a(rng.uniform(0, w), rng.uniform(0, h));
        const cv::Point b = a + cv::Point(rng.uniform(6, 40), rng.uniform(6, 40));
        cv::rectangle(m, a, b, cv::Scalar(rng.uniform(0, 200)), cv::FILLED);
    }
    cv::Mat bgra;
    cv::cvtColor(m, bgra, cv::COLOR_GRAY2BGRA);
    return bgra;
}

QImage fromMat(const cv::Mat& bgra)
{
    // The QImage constructor only wraps the pixels of the matrix. The copy() gives the result its
    // own memory, which is needed because callers pass temporary matrices. The step is passed
    // because rows may be longer than the visible width.
    return QImage(bgra.data, bgra.cols, bgra.rows, int(bgra.step), QImage::Format_RGB32).copy();
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the _data slot of the same name,
// which supplies its rows. Renaming a test therefore means renaming its data slot too.
class tst_ImageLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row. Several tests install askers that capture local
    // variables by reference, so an asker left over from an earlier test would refer to variables
    // that no longer exist.
    void init()
    {
        ToolbarImages::setFolderAsker({});
        ToolbarImages::setNameAsker({});
    }

    void thumbnailsKeepAspect_data();
    void thumbnailsKeepAspect();
    void limitOfListedImages_data();
    void limitOfListedImages();
    void pathsCompareExactly();
    void fileSavedMarksMatchingFolders_data();
    void fileSavedMarksMatchingFolders();
    void renameKeepsSuffixAndMovesToEnd();
    void renameRefusesUnsafeNames_data();
    void renameRefusesUnsafeNames();
    void deleteAsksAndKeepsWhatStays();
    void doubleClickOpensUnlessCameraRuns();
    void pixmapWithoutRowPlacesFirstImage();
    void addedFolderIsScannedOnce();

    void compareMenuListsSevenModes();
    void matchingNeedsEqualSizes();
    void matchingStopsAtMaxObjects();
    void pairingByArea_data();
    void pairingByArea();
    void similarityPolygonMeasuresItsOutline();
    void modelForgottenWhenRowChanges();
    void briskPointsAndSideBySide();
    void greyAndSixteenBitImagesCompare_data();
    void greyAndSixteenBitImagesCompare();
};

void tst_ImageLibrary::thumbnailsKeepAspect_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("thumb");
    // The longer side is brought to 200 and the other follows: 1200 x 600 is divided by 6. For 300
    // x 900 the width would be 66.67 and is cut to 66, not rounded.
    QTest::newRow("wide jpeg") << "jpg" << QSize(1200, 600) << QSize(200, 100);
    QTest::newRow("tall png") << "png" << QSize(300, 900) << QSize(66, 200);
    QTest::newRow("small is not enlarged") << "bmp" << QSize(40, 30) << QSize(40, 30);
}

void tst_ImageLibrary::thumbnailsKeepAspect()
{
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(QSize, thumb);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.") + format);
    writeImage(path, size);
    QCOMPARE(imagelibrary::thumbnail(path).size(), thumb);
    // A missing file has to give a null image.
    QVERIFY(imagelibrary::thumbnail(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

void tst_ImageLibrary::limitOfListedImages_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("warning");
    // The wording differs: "already" belongs to a limit that leaves no room from the start, the
    // other text to a limit reached during the scan.
    QTest::newRow("limit 0") << 0 << 3 << "max number of files already reached";
    QTest::newRow("512 of 600") << 512 << 600 << "max number of files has been reached";
    QTest::newRow("all fit") << 512 << 20 << QString();
}

void tst_ImageLibrary::limitOfListedImages()
{
    QFETCH(int, limit);
    QFETCH(int, files);
    QFETCH(QString, warning);
    Questions questions;
    Library lib;
    QStringList all;
    for (int i = 0; i < files; ++i) {
        // Mixed letter cases and every seventh entry not an image.
        const QString name = QStringLiteral("%1img%2.%3")
                                 .arg(i % 2 ? QStringLiteral("B") : QStringLiteral("a"))
                                 .arg(i, 3, 10, QLatin1Char('0'))
                                 .arg(i % 7 ? QStringLiteral("png") : QStringLiteral("txt"));
        touch(lib.file(name));
        all << name;
    }
    // The expected order ignores case, so the "a" names come before the "B" names. Plain byte
    // order would put "B" first and select other files at the limit.
    std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    lib.host.setImagesInList(limit);
    lib.open();
    QStringList expected;
    // The limit counts directory entries, not pictures, so text files use it up as well. With 600
    // files and a limit of 512, the first 512 hold 73 text files, which leaves 439 names in the
    // list.
    for (const QString& name : all.mid(0, limit))
        if (name.endsWith(QLatin1String(".png")))
            expected << name;
    QCOMPARE(lib.page->names(), expected);
    QCOMPARE(lib.page->listWidget->count(), expected.size());
    QCOMPARE(questions.asked, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(lib.page->toolButtonPIXMAP->isEnabled(), !expected.isEmpty());
}

// Two names that differ only in case are two pictures. The test needs a file system that keeps
// such names apart, otherwise the second write replaces the first file.
void tst_ImageLibrary::pathsCompareExactly()
{
    Library lib;
    lib.openWith({QStringLiteral("A.png"), QStringLiteral("a.png")});
    QCOMPARE(lib.page->names(), (QStringList{"A.png", "a.png"}));
    // A second scan of the same folder adds nothing.
    lib.page->reloadLibrary();
    QCOMPARE(lib.page->names().size(), 2);
}

void tst_ImageLibrary::fileSavedMarksMatchingFolders_data()
{
    QTest::addColumn<QString>("savedInto");
    QTest::addColumn<bool>("pending");
    // The folder name of the saved file need only be contained in the name of a listed folder,
    // whatever the case: "img" and "IMG" both fit "img2". The parent folders differ in the test
    // and play no part.
    QTest::newRow("img in img2") << "img" << true;
    QTest::newRow("IMG in img2") << "IMG" << true;
    QTest::newRow("other") << "other" << false;
}

void tst_ImageLibrary::fileSavedMarksMatchingFolders()
{
    QFETCH(QString, savedInto);
    QFETCH(bool, pending);
    ImageLibraryHost host;
    ToolbarImages page(nullptr, 2, nullptr, nullptr, &host);
    page.folders = QStringList{QStringLiteral("/data/img2")};
    // The reload comes first so that the pending flag is known to be clear and a later true can
    // come only from _fileSaved.
    page.reloadLibrary();
    QVERIFY(!page.isReloadPending());
    page._fileSaved(QStringLiteral("/elsewhere/") + savedInto + QStringLiteral("/shot.png"));
    QCOMPARE(page.isReloadPending(), pending);
}

// The name is split at its first dot: "a.b.png" offers "a" and keeps ".b.png", so typing "x" gives
// x.b.png on disk. The list then shows the bare "x", while paths() holds the full file name. The
// renamed entry moves behind c.png and must still have its icon.
void tst_ImageLibrary::renameKeepsSuffixAndMovesToEnd()
{
    Questions questions;
    Library lib;
    lib.openWith({QStringLiteral("a.b.png"), QStringLiteral("c.png")});
    QString offered;
    ToolbarImages::setNameAsker([&](const QString&, const QString&, const QString& text, QString* answer) {
        offered = text;
        *answer = QStringLiteral("x");
        return true;
    });
    lib.page->listWidget->setCurrentRow(0);
    lib.page->applyListChoice(0);
    QCOMPARE(offered, QStringLiteral("a"));
    QVERIFY(QFile::exists(lib.file(QStringLiteral("x.b.png"))));
    QVERIFY(!QFile::exists(lib.file(QStringLiteral("a.b.png"))));
    QCOMPARE(lib.page->names(), (QStringList{"c.png", "x"}));
    QCOMPARE(fileNames(lib.page->paths()), (QStringList{"c.png", "x.b.png"}));
    QCOMPARE(lib.page->listWidget->item(1)->text(), QStringLiteral("x"));
    QVERIFY(!lib.page->listWidget->item(1)->icon().isNull());
    QVERIFY(questions.asked.isEmpty());
}

void tst_ImageLibrary::renameRefusesUnsafeNames_data()
{
    QTest::addColumn<QString>("typed");
    // With the suffix added, this would be y.png beside the temporary folder. The last check of
    // the test looks for exactly that file.
    QTest::newRow("parent folder") << "../y";
    QTest::newRow("empty") << "";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("separator") << "sub/y";
    // Both "c" and the picture's own name "a" lead to a file that already exists once .png is
    // added, so both are refused.
    QTest::newRow("existing") << "c";
    QTest::newRow("own name") << "a";
}

void tst_ImageLibrary::renameRefusesUnsafeNames()
{
    QFETCH(QString, typed);
    Questions questions;
    Library lib;
    lib.openWith({QStringLiteral("a.png"), QStringLiteral("c.png")});
    ToolbarImages::setNameAsker([&](const QString&, const QString&, const QString&, QString* answer) {
        *answer = typed;
        return true;
    });
    lib.page->applyListChoice(0);
    // One message per refusal, and neither the list nor the folder may have changed.
    QCOMPARE(questions.asked.size(), 1);
    QCOMPARE(lib.page->names(), (QStringList{"a.png", "c.png"}));
    QCOMPARE(QDir(lib.dir.path()).entryList(QDir::Files), (QStringList{"a.png", "c.png"}));
    QVERIFY(!QFile::exists(QFileInfo(lib.dir.path()).dir().filePath(QStringLiteral("y.png"))));
}

// Choice 1 deletes, after a Yes/No question. No row is selected here, so it acts on the first
// picture. Answering No must leave both file and entry alone.
void tst_ImageLibrary::deleteAsksAndKeepsWhatStays()
{
    Questions questions;
    Library lib;
    lib.openWith({QStringLiteral("a.png"), QStringLiteral("b.png")});

    questions.answer = QMessageBox::No;
    lib.page->applyListChoice(1);
    QVERIFY(QFile::exists(lib.file(QStringLiteral("a.png"))));
    QCOMPARE(lib.page->names().size(), 2);

    questions.answer = QMessageBox::Yes;
    lib.page->applyListChoice(1);
    QVERIFY(!QFile::exists(lib.file(QStringLiteral("a.png"))));
    QCOMPARE(lib.page->names(), QStringList{"b.png"});
    // Only the confirmed deletion counts as an update; the refused one before it does not.
    QCOMPARE(lib.host.recentUpdates(), 1);

    // A folder in place of the file: the removal fails, the entry stays and the operator is told.
    QVERIFY(QFile::remove(lib.file(QStringLiteral("b.png"))));
    QVERIFY(QDir(lib.dir.path()).mkdir(QStringLiteral("b.png")));
    questions.asked.clear();
    lib.page->applyListChoice(1);
    // The first question is the confirmation, still answered with Yes, and the second reports the
    // failed removal.
    QCOMPARE(questions.asked.size(), 2);
    QCOMPARE(lib.page->names(), QStringList{"b.png"});

    // With a real file back under the same name, the entry that stayed can be deleted without a
    // reload. An empty list then disables both buttons.
    QVERIFY(QDir(lib.file(QStringLiteral("b.png"))).removeRecursively());
    writeImage(lib.file(QStringLiteral("b.png")));
    lib.page->applyListChoice(1);
    QVERIFY(lib.page->names().isEmpty());
    QVERIFY(!lib.page->toolButtonPIXMAP->isEnabled());
    QVERIFY(!lib.page->toolButtonCOMPARE->isEnabled());
}

// The same double click is sent while the camera runs and after it stops. One opened path at the
// end shows that the first click was dropped, not kept for later.
void tst_ImageLibrary::doubleClickOpensUnlessCameraRuns()
{
    DrawingHarness h;
    Library lib;
    lib.openWith({QStringLiteral("a.png"), QStringLiteral("b.png")}, h.scene.get());
    lib.page->listWidget->setCurrentRow(1);
    QListWidgetItem* row = lib.page->listWidget->item(1);
    lib.page->videoStarted(nullptr, nullptr);
    emit lib.page->listWidget->itemDoubleClicked(row);
    QVERIFY(lib.host.opened().isEmpty());
    lib.page->videoStopped(nullptr);
    emit lib.page->listWidget->itemDoubleClicked(row);
    QCOMPARE(lib.host.opened(), QStringList{lib.file(QStringLiteral("b.png"))});
}

// With no current row, the button takes the first picture. The two sizes differ so that the placed
// item shows which file was used: 30 x 20 is first.png.
void tst_ImageLibrary::pixmapWithoutRowPlacesFirstImage()
{
    DrawingHarness h;
    Library lib;
    writeImage(lib.file(QStringLiteral("first.png")), QSize(30, 20), Qt::red);
    writeImage(lib.file(QStringLiteral("second.png")), QSize(50, 40), Qt::blue);
    lib.open(h.scene.get());
    QCOMPARE(lib.page->listWidget->currentRow(), -1);
    QTest::mouseClick(lib.page->toolButtonPIXMAP, Qt::LeftButton); // pressed()
    const QList<PixmapItem*> pictures = itemsOf<PixmapItem>(h);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.first()->naturalRect().size(), QSizeF(30, 20));
    QCOMPARE(pictures.first()->pos(), h.scene->sceneRect().center());
    QVERIFY(DrawingHarness::rows().isEmpty()); // an annotation has no row
}

void tst_ImageLibrary::addedFolderIsScannedOnce()
{
    Library lib;
    lib.open();
    QTemporaryDir other;
    writeImage(other.filePath(QStringLiteral("o.png")));
    ToolbarImages::setFolderAsker([&](const QString&, const QString&) { return other.path(); });
    lib.page->toolButtonOPEN->pressed();
    // The second press returns the same folder again: it must be neither stored nor scanned twice.
    lib.page->toolButtonOPEN->pressed();
    QCOMPARE(lib.page->folders.count(other.path()), 1);
    QCOMPARE(lib.page->names(), QStringList{"o.png"});
    // An empty path stands for a cancelled choice and must change nothing.
    ToolbarImages::setFolderAsker([](const QString&, const QString&) { return QString(); });
    lib.page->toolButtonOPEN->pressed();
    QCOMPARE(lib.page->names(), QStringList{"o.png"});
}

// The ticked entry is identified by the number in its data, not by its place in the menu. The two
// do not agree: "scaled similarity" is third in the menu, but choice 2 draws points in a later
// test.
void tst_ImageLibrary::compareMenuListsSevenModes()
{
    ImageLibraryHost host;
    ToolbarImages page(nullptr, 2, nullptr, nullptr, &host);
    page.applyCompareChoice(2);
    QMenu menu;
    page.fillCompareMenu(&menu);
    QStringList texts;
    QList<int> ticked;
    for (QAction* a : menu.actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->isChecked())
            ticked << a->data().toInt();
    }
    QCOMPARE(texts, (QStringList{"matching", "similarity", "scaled similarity", "-", "adjust points",
                                 "adjust filter points", "-", "adjust 2Images", "adjust filter 2Images"}));
    QCOMPARE(ticked, QList<int>{2});
}

// The library picture is one pixel row taller than the scene image. Its box would count as a
// difference, so an empty scene shows that no comparison took place.
void tst_ImageLibrary::matchingNeedsEqualSizes()
{
    DrawingHarness h(squares(QSize(200, 150), {}));
    Library lib;
    squares(QSize(200, 151), {QRect(20, 20, 40, 40)}).save(lib.file(QStringLiteral("taller.png")));
    lib.open(h.scene.get());
    lib.page->toolButtonCOMPARE->pressed();
    QVERIFY(h.items().isEmpty());
}

void tst_ImageLibrary::matchingStopsAtMaxObjects()
{
    DrawingHarness h(squares(QSize(640, 480), {}));
    Library lib;
    QList<QRect> boxes;
    // 20 columns by 15 rows give 300 boxes. They are 14 pixels wide and 30 apart, so 16 white
    // pixels separate neighbours, and the last box ends at 593 x 443, inside the picture. Of
    // these, 128 become polygons, with one result row each.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            boxes << QRect(10 + 30 * x, 10 + 30 * y, 14, 14);
    QCOMPARE(boxes.size(), 300);
    squares(QSize(640, 480), boxes).save(lib.file(QStringLiteral("many.png")));
    lib.open(h.scene.get());
    lib.page->toolButtonCOMPARE->pressed();
    QCOMPARE(itemsNamed(h, QStringLiteral("PolygonShapeItem")).size(), 128);
    QCOMPARE(DrawingHarness::rows().size(), 128);
}

// The result lists positions in the scene list, in scene order, and names a scene object at most
// once. Areas pair up to 5% apart: 500 and 510 differ by 2%, while 1000 and 1060 are too far
// apart. In "two on one", 1000 and 1010 both fit 1005, yet position 0 appears once.
void tst_ImageLibrary::pairingByArea_data()
{
    QTest::addColumn<QList<double>>("model");
    QTest::addColumn<QList<double>>("scene");
    QTest::addColumn<QList<int>>("paired");
    QTest::newRow("two pairs in scene order") << QList<double>{1000, 1030} << QList<double>{1040, 990} << QList<int>{0, 1};
    QTest::newRow("beyond 5%") << QList<double>{1000} << QList<double>{1060} << QList<int>{};
    QTest::newRow("two on one") << QList<double>{1000, 1010} << QList<double>{1005, 3000} << QList<int>{0};
    QTest::newRow("later scene object") << QList<double>{500} << QList<double>{2000, 510} << QList<int>{1};
}

void tst_ImageLibrary::pairingByArea()
{
    QFETCH(QList<double>, model);
    QFETCH(QList<double>, scene);
    QFETCH(QList<int>, paired);
    QCOMPARE(imagelibrary::pairByArea(model, scene), paired);
}

void tst_ImageLibrary::similarityPolygonMeasuresItsOutline()
{
    // The model box has 41 x 40 = 1640 pixels. The small scene square has 1600, about 2.5% less,
    // and the large one 6400, so only the small one can pair. Unlike matching, this mode accepts
    // pictures of different sizes.
    DrawingHarness h(squares(QSize(400, 300), {QRect(30, 30, 40, 40), QRect(200, 100, 80, 80)}));
    Library lib;
    squares(QSize(300, 200), {QRect(100, 50, 41, 40)}).save(lib.file(QStringLiteral("model.png")));
    lib.open(h.scene.get());
    lib.page->applyCompareChoice(5);
    lib.page->toolButtonCOMPARE->pressed();
    QCOMPARE(lib.host.status(), QStringLiteral("setModel"));
    const QList<AbstractBaseItem*> polygons = itemsNamed(h, QStringLiteral("PolygonShapeItem"));
    QCOMPARE(polygons.size(), 1);
    std::vector<cv::Point2f> outline;
    // The points are in item coordinates, so they are mapped to the scene before the area is
    // computed and compared with the item's own value.
    for (const QPointF& p : polygons.first()->mline())
        outline.emplace_back(polygons.first()->mapToScene(p).x(), polygons.first()->mapToScene(p).y());
    const double area = cv::contourArea(outline);
    QVERIFY(area > 1000);
    // The measured value must be the area of the outline as drawn, not the area of the model it
    // was paired with.
    QCOMPARE(polygons.first()->accessmesureP(5), area);
    // The small square, not the large one.
    QVERIFY(cv::boundingRect(outline).x < 100);
    QCOMPARE(DrawingHarness::rows().size(), 1);
}

// The model taken from a.png belongs to that row. Moving to b.png has to drop it, and the next
// press must work with the 90 x 90 box, whose 8100 pixels are far from the 1600 in the scene. The
// polygon count therefore stays at 1.
void tst_ImageLibrary::modelForgottenWhenRowChanges()
{
    DrawingHarness h(squares(QSize(400, 300), {QRect(30, 30, 40, 40)}));
    Library lib;
    squares(QSize(300, 200), {QRect(100, 50, 40, 40)}).save(lib.file(QStringLiteral("a.png")));
    squares(QSize(300, 200), {QRect(100, 50, 90, 90)}).save(lib.file(QStringLiteral("b.png")));
    lib.open(h.scene.get());
    lib.page->listWidget->setCurrentRow(0);
    lib.page->applyCompareChoice(5);
    lib.page->toolButtonCOMPARE->pressed();
    QVERIFY(lib.page->hasSimilarityModel());
    QCOMPARE(itemsNamed(h, QStringLiteral("PolygonShapeItem")).size(), 1);
    // The keyboard moves to b.png, whose object has no match in the scene.
    lib.page->listWidget->setFocus();
    QTest::keyClick(lib.page->listWidget, Qt::Key_Down);
    QCOMPARE(lib.page->listWidget->currentRow(), 1);
    QVERIFY(!lib.page->hasSimilarityModel());
    lib.page->toolButtonCOMPARE->pressed();
    QCOMPARE(itemsNamed(h, QStringLiteral("PolygonShapeItem")).size(), 1);
}

void tst_ImageLibrary::briskPointsAndSideBySide()
{
    const cv::Mat big = texture(360, 280);
    // Both pictures are cut from one texture. The library part starts at (12, 7) and ends at (332,
    // 247), which is the lower right corner of the scene part, so the same key points appear in
    // both, shifted by 12 and 7 pixels.
    const QImage library = fromMat(big(cv::Rect(12, 7, 320, 240)).clone());
    const QImage sceneImage = fromMat(big(cv::Rect(0, 0, 332, 247)).clone());
    DrawingHarness h(sceneImage);
    Library lib;
    QVERIFY(library.save(lib.file(QStringLiteral("shifted.png"))));
    lib.open(h.scene.get());

    lib.page->applyCompareChoice(2);
    lib.page->toolButtonCOMPARE->pressed();
    const QList<AbstractBaseItem*> points = itemsNamed(h, QStringLiteral("PointItem"));
    QVERIFY(points.size() >= 4);
    QCOMPARE(DrawingHarness::rows().size(), points.size());

    lib.page->applyCompareChoice(3);
    lib.page->videoStarted(nullptr, nullptr);
    lib.page->toolButtonCOMPARE->pressed();
    // While the camera runs, the side by side picture must not replace the underlay image, so the
    // width stays 332. After the stop it becomes 332 + 320 = 652.
    QCOMPARE(h.scene->getUnderlayImage().width(), sceneImage.width());
    lib.page->videoStopped(nullptr);
    lib.page->toolButtonCOMPARE->pressed();
    QCOMPARE(h.scene->getUnderlayImage().width(), sceneImage.width() + library.width());
}

void tst_ImageLibrary::greyAndSixteenBitImagesCompare_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8);
    QTest::newRow("RGBA64") << int(QImage::Format_RGBA64);
}

void tst_ImageLibrary::greyAndSixteenBitImagesCompare()
{
    QFETCH(int, format);
    const QImage base = squares(QSize(200, 150), {QRect(20, 20, 30, 30), QRect(100, 60, 40, 40)});
    DrawingHarness h(base.convertToFormat(QImage::Format(format)));
    Library lib;
    const QImage stored = squares(QSize(200, 150), {QRect(20, 20, 30, 30)}).convertToFormat(QImage::Format(format));
    QVERIFY(stored.save(lib.file(QStringLiteral("stored.png"))));
    // Makes sure the PNG comes back in the format under test. If loading converted it, the
    // comparisons below would pass without ever seeing grey or 16 bit pixels.
    QCOMPARE(int(QImage(lib.file(QStringLiteral("stored.png"))).format()), format);
    lib.open(h.scene.get());
    // Mode 3 runs last because it replaces the underlay image with a wider one, and the other
    // modes are meant to see the original scene image.
    for (int mode : {0, 1, 2, 5, 6, 3}) {
        lib.page->applyCompareChoice(mode);
        lib.page->toolButtonCOMPARE->pressed();
    }
    // "matching" outlines the square the library image lacks.
    QVERIFY(!itemsNamed(h, QStringLiteral("PolygonShapeItem")).isEmpty());
}

// The page is a widget, so the application object made by this macro is needed. The moc file is
// included at the end because the class with Q_OBJECT is defined in this source file and must be
// known first.
QTEST_MAIN(tst_ImageLibrary)
#include "tst_imagelibrary.moc"
