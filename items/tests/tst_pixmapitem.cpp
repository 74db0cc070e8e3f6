/*
 * Exercises PixmapItem from its menu, its handgrip, the press-move-release path, its XML form and
 * its search over an underlay picture. Most tests build an item in memory through itemWith, act on
 * it, and compare its geometry, its serialised text or the _AUTOPOINTPARAMS record it fills.
 * Persistence tests pass that text through parse and fromXml into a second item, so both
 * directions are covered together. The underlay tests put pictures into an UnderlayScene, link it
 * to the item, and read results in scene coordinates. Seeded noise gives pictures whose parts can
 * be told apart, while solid fills serve where only size or opacity matters.
 */
#include "framework/abstractbaseitem.h"
#include "elementtext.h"
#include "fileanswer.h"
#include "fifowatch.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "annotations/documentpictures.h"
#include "annotations/operatordialogs.h"
#include "annotations/picturecore.h"
#include "annotations/pixmapitem.h"
#include "textureimage.h"
#include "tooldriver.h"
#include "underlayscene.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <sys/stat.h>

namespace {

// QImage leaves fresh pixels uninitialised, so the fill is needed before the picture can be
// compared or stored.
QImage solid(int w, int h, QColor colour = QColor(200, 80, 20))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Returns an item at scale 1: the picture is set first because naturalRect, the target of the
// scaling, depends on it. The caller owns the item, which has no record and no scene.
std::unique_ptr<PixmapItem> itemWith(const QImage& image)
{
    auto item = std::make_unique<PixmapItem>(nullptr, 1, nullptr);
    item->setPictureImage(image);
    item->scaleToSize(item->naturalRect().size());
    return item;
}

// Flattens the menu into numbers in display order, with -1 for a separator, so that a test can
// compare the whole layout at once. An action without integer data would show up as 0.
QList<int> menuData(PixmapItem& item)
{
    QMenu menu;
    item.fillPictureMenu(&menu);
    QList<int> data;
    for (QAction* a : menu.actions())
        data << (a->isSeparator() ? -1 : a->data().toInt());
    return data;
}

} // namespace

// Qt Test runs the private slots as tests in declaration order. A slot whose name ends in _data
// supplies the rows for the test of the same name, and that test runs once for each row.
class TestPixmapItem : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so a handler left by one
    // test cannot answer a dialog in the next.
    void init() { setExecOperatorDialogHandler({}); }

    void menuScales_data();
    void menuScales();
    void dragScalesByLargerRatio_data();
    void dragScalesByLargerRatio();
    void matchingOfferedUpToTemplateSize_data();
    void matchingOfferedUpToTemplateSize();
    void transparenceToggles();
    void pressWithoutMoveAndCancelKeepsDefault();
    void dialogChoiceLoadsPicture();
    void recordPathPlacesPicture();

    void roundTripIsByteIdentical();
    void storedPictureReadByOtherTools();
    void pictureSurvivesDeletionOfItsFile();
    void opacityDefaultsToVisible_data();
    void opacityDefaultsToVisible();
    void fifoPathIsNotOpened();
    void pictureSwappedForAFifoAfterItsCheck();

    void matchingFindsThePastedCopies_data();
    void matchingFindsThePastedCopies();
    void compareOutlinesTheAlteredPart();
    void noUnderlayDoesNothing();
};

void TestPixmapItem::menuScales_data()
{
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QSizeF>("shown");
    QTest::newRow("50%") << QList<int>{1} << QSizeF(150, 100);
    QTest::newRow("25%") << QList<int>{2} << QSizeF(75, 50);
    QTest::newRow("50% then 100%") << QList<int>{1, 0} << QSizeF(300, 200);
    // Choices are relative to the natural size and do not compound: 25% then 50% of 300 x 200
    // gives 150 x 100, not 37.5 x 25.
    QTest::newRow("25% then 50%") << QList<int>{2, 1} << QSizeF(150, 100);
}

void TestPixmapItem::menuScales()
{
    QFETCH(QList<int>, choices);
    QFETCH(QSizeF, shown);
    auto item = itemWith(solid(300, 200));
    item->setPos(100, 80);
    // Taken in scene coordinates before any scaling, since the item's own rectangle changes with
    // the scale.
    const QPointF centre = item->mapToScene(item->boundingRect().center());
    for (int choice : choices)
        item->applyPictureChoice(choice);
    QCOMPARE(item->boundingRect().size(), shown);
    // The picture scales about the item's origin, which lies within a pixel of its centre.
    const QPointF after = item->mapToScene(item->boundingRect().center());
    // One pixel of slack is needed because the origin is placed in whole pixels. If 300 wide spans
    // -149 to 151, its centre is at 1; at 50% that becomes 0.5, so the centre moves by half a
    // pixel.
    QVERIFY(std::abs(after.x() - centre.x()) <= 1 && std::abs(after.y() - centre.y()) <= 1);
    // Handgrips and points follow the shown corners.
    QCOMPARE(item->mline().at(0), item->boundingRect().topLeft());
    QCOMPARE(item->mline().at(1), item->boundingRect().bottomRight());
    QCOMPARE(item->handgripItems().at(1)->pos(), item->boundingRect().bottomRight());
}

void TestPixmapItem::dragScalesByLargerRatio_data()
{
    QTest::addColumn<QSizeF>("span");
    QTest::addColumn<QSizeF>("shown");
    // Width ratio 600 / 300 = 2 beats height ratio 100 / 200 = 0.5, so both sides double. The next
    // row reaches the same factor through its height, 400 / 200.
    QTest::newRow("600 x 100") << QSizeF(600, 100) << QSizeF(600, 400);
    QTest::newRow("100 x 400") << QSizeF(100, 400) << QSizeF(600, 400);
    // A span without width gives no usable rectangle. The height ratio of 0.5 must not be applied
    // either, so the size stays at 300 x 200.
    QTest::newRow("zero width keeps scale") << QSizeF(0, 100) << QSizeF(300, 200);
}

void TestPixmapItem::dragScalesByLargerRatio()
{
    QFETCH(QSizeF, span);
    QFETCH(QSizeF, shown);
    UnderlayScene scene;
    auto item = itemWith(solid(300, 200));
    scene.addItem(item.get());
    item->setPos(50, 40);
    // Drag handgrip 1 to where the spanned rectangle has the wanted size.
    const QPointF start = item->mline().at(0);
    HoverEventItem* grip = item->handgripItems().at(1);
    // The signal is emitted directly, without mouse events. It carries a scene position, so the
    // wanted corner, measured from the opposite point 0, is mapped out of item coordinates first.
    emit grip->moved(item->mapToScene(start + QPointF(span.width(), span.height())));
    QCOMPARE(item->boundingRect().size(), shown);
    QCOMPARE(grip->pos(), item->boundingRect().bottomRight());
    // Adding the item gave the scene ownership; removing it hands that back, leaving the
    // unique_ptr as the only owner.
    scene.removeItem(item.get());
}

void TestPixmapItem::matchingOfferedUpToTemplateSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("entries");
    QTest::newRow("256 x 256") << QSize(256, 256) << QList<int>{0, 1, 2, -1, 3, -1, 4, -1, 5};
    // One pixel over 256 in a single dimension is enough to drop entry 4, and its separator goes
    // with it.
    QTest::newRow("257 x 256") << QSize(257, 256) << QList<int>{0, 1, 2, -1, 3, -1, 5};
}

void TestPixmapItem::matchingOfferedUpToTemplateSize()
{
    QFETCH(QSize, size);
    QFETCH(QList<int>, entries);
    auto item = itemWith(solid(size.width(), size.height()));
    QCOMPARE(menuData(*item), entries);
    // The spy must exist before the choices are applied, as it records only later emissions. The
    // overload is named because the signal's name alone does not select one.
    QSignalSpy asked(item.get(), qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex));
    item->applyPictureChoice(4);
    item->applyPictureChoice(5);
    QList<int> codes;
    for (const QList<QVariant>& call : asked)
        codes << call.at(1).toInt();
    // Choice 4 is applied even where the menu lacks it, so an oversized picture must also ignore
    // the direct call and emit only the code for choice 5.
    QCOMPARE(codes, entries.contains(4) ? (QList<int>{16416, 16388}) : (QList<int>{16388}));
}

void TestPixmapItem::transparenceToggles()
{
    auto item = itemWith(solid(30, 20));
    QCOMPARE(item->pictureOpacity(), 1.0f);
    item->applyPictureChoice(3);
    QCOMPARE(item->pictureOpacity(), 0.5f);
    item->applyPictureChoice(3);
    QCOMPARE(item->pictureOpacity(), 1.0f);

    QByteArray text = elementText(item.get());
    // Gives the stored item an opacity that the toggle itself does not produce. If the text held
    // no such attribute, nothing would be replaced and the 0.3 comparison below would fail.
    text.replace("opacity=\"1\"", "opacity=\"0.3\"");
    PixmapItem read;
    read.fromXml(parse(text));
    QCOMPARE(read.pictureOpacity(), 0.3f);
    // From 0.3 the toggle goes to fully opaque, not to 0.5: half opacity is reached only from 1.
    read.applyPictureChoice(3);
    QCOMPARE(read.pictureOpacity(), 1.0f);
}

void TestPixmapItem::pressWithoutMoveAndCancelKeepsDefault()
{
    UnderlayScene scene;
    // A file dialog returns a null string when cancelled, so this answer plays that case.
    answerFileDialog(QString());
    AbstractBaseItem* made = tooldriver::create(scene, QStringLiteral("PixmapItem"));
    QVERIFY(made);
    std::unique_ptr<PixmapItem> item(qobject_cast<PixmapItem*>(made));
    tooldriver::press(item.get(), QPointF(120, 90));
    QCOMPARE(tooldriver::release(item.get(), QPointF(120, 90)), 3);
    const QSize builtIn = QPixmap(QStringLiteral(":/image.png")).size();
    // A missing resource would give an empty pixmap, and the size comparison below would then have
    // nothing real to compare with.
    QVERIFY(!builtIn.isEmpty());
    QCOMPARE(item->naturalRect().size(), QSizeF(builtIn));
    QCOMPARE(item->pictureScale(), 1.0);
    QCOMPARE(item->pos(), QPointF(120, 90));
    QVERIFY(item->endEdition());
}

void TestPixmapItem::dialogChoiceLoadsPicture()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    QVERIFY(solid(64, 48).save(file));
    UnderlayScene scene;
    answerFileDialog(file);
    std::unique_ptr<AbstractBaseItem> item(tooldriver::create(scene, QStringLiteral("PixmapItem")));
    auto* pixmap = qobject_cast<PixmapItem*>(item.get());
    tooldriver::press(pixmap, QPointF(100, 100));
    tooldriver::move(pixmap, QPointF(160, 130)); // grows the default picture
    tooldriver::release(pixmap, QPointF(160, 130));
    // The drag had enlarged the default picture, but that scale must not carry over: the chosen
    // file appears at its own 64 x 48 with scale 1.
    QCOMPARE(pixmap->naturalRect().size(), QSizeF(64, 48));
    QCOMPARE(pixmap->pictureScale(), 1.0);
    QCOMPARE(pixmap->boundingRect().size(), QSizeF(64, 48));
    QCOMPARE(pixmap->picturePath(), file);
}

void TestPixmapItem::recordPathPlacesPicture()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    // One odd and one even side, so that the rounding of the offset is covered both ways.
    QVERIFY(solid(301, 200).save(file));
    _AUTOPOINTPARAMS record;
    record.text = file;
    record.point = QPointF(400, 300);
    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(QStringLiteral("PixmapItem"), nullptr, 3, &record));
    auto* pixmap = qobject_cast<PixmapItem*>(item.get());
    QVERIFY(pixmap);
    QCOMPARE(pixmap->pos(), QPointF(400, 300));
    // Offset -((w - 1) / 2) in whole pixels.
    QCOMPARE(pixmap->naturalRect(), QRectF(-150, -99, 301, 200));
    QCOMPARE(pixmap->mline(), (QList<QPointF>{QPointF(-150, -99), QPointF(151, 101)}));
    QCOMPARE(item->getSubType(), quint32(ItemSubTypeAnnotation));
}

void TestPixmapItem::roundTripIsByteIdentical()
{
    auto item = itemWith(toImage(noise(300, 200, 1)));
    // The fractional position, like the half scale and half opacity set next, is a non-default
    // value that would be lost if its attribute were dropped or rounded.
    item->setPos(210.5, 130);
    item->applyPictureChoice(1);
    item->applyPictureChoice(3);
    const QByteArray first = elementText(item.get());
    PixmapItem read;
    read.fromXml(parse(first));
    // Comparing bytes also catches a change in attribute order or number formatting that a
    // comparison of values would miss.
    QCOMPARE(elementText(&read), first);
    QCOMPARE(read.boundingRect().size(), QSizeF(150, 100));
    QCOMPARE(read.pictureOpacity(), 0.5f);
    std::unique_ptr<AbstractBaseItem> copy(read.clone(9));
    QCOMPARE(qobject_cast<PixmapItem*>(copy.get())->boundingRect(), read.boundingRect());
}

void TestPixmapItem::storedPictureReadByOtherTools()
{
    // Both external programs are required, so the test is skipped rather than failed where either
    // is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        QSKIP("xmllint or identify missing");
    const cv::Mat bgr = noise(300, 200, 2);
    auto item = itemWith(toImage(bgr));
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("item.xml"));
    QFile out(xml);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(elementText(item.get()));
    // Closing flushes QFile's buffer; xmllint might otherwise read an incomplete file.
    out.close();

    QProcess xpath;
    // The XPath string() call prints just the attribute's value, which is the PNG in base64.
    // Trimming removes the line end that follows it.
    xpath.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/PixmapItem/@pixmap)"), xml});
    QVERIFY(xpath.waitForFinished());
    const QByteArray png = QByteArray::fromBase64(xpath.readAllStandardOutput().trimmed());
    const QString pngFile = dir.filePath(QStringLiteral("pixmap.png"));
    QFile pngOut(pngFile);
    QVERIFY(pngOut.open(QIODevice::WriteOnly));
    pngOut.write(png);
    pngOut.close();

    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), pngFile});
    QVERIFY(identify.waitForFinished());
    QCOMPARE(identify.readAllStandardOutput().trimmed(), QByteArray("PNG 300x200"));

    const cv::Mat back = cv::imread(pngFile.toStdString(), cv::IMREAD_COLOR);
    // A failed read gives an empty matrix, which is caught here before cv::norm, as that throws on
    // differing sizes. NORM_INF is the largest single difference, so 0 means every channel of
    // every pixel matches.
    QCOMPARE(back.cols, 300);
    QCOMPARE(cv::norm(back, bgr, cv::NORM_INF), 0.0);
}

void TestPixmapItem::pictureSurvivesDeletionOfItsFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gone.png"));
    const QImage picture = toImage(noise(40, 30, 3));
    QVERIFY(picture.save(file));
    _AUTOPOINTPARAMS record;
    record.text = file;
    PixmapItem item(nullptr, 1, &record);
    const QByteArray text = elementText(&item);
    // Removed after serialising but before reading, so the second item can get its pixels only
    // from the text.
    QVERIFY(QFile::remove(file));
    PixmapItem read;
    read.fromXml(parse(text));
    QCOMPARE(read.getUnderlayImage().convertToFormat(QImage::Format_RGB32), picture);
    QVERIFY(read.picturePath().isEmpty());
}

void TestPixmapItem::opacityDefaultsToVisible_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<float>("opacity");
    // A null string marks the row without an attribute. The last row keeps an explicit 0 apart
    // from a missing value: it must stay 0 and not turn into the default 1.
    QTest::newRow("absent") << QString() << 1.0f;
    QTest::newRow("0.5") << QStringLiteral("0.5") << 0.5f;
    QTest::newRow("0") << QStringLiteral("0") << 0.0f;
}

void TestPixmapItem::opacityDefaultsToVisible()
{
    QFETCH(QString, attribute);
    QFETCH(float, opacity);
    auto item = itemWith(solid(20, 10));
    QDomElement e = parse(elementText(item.get()));
    // Removed in every row first, so that the absent case does not see the value written by
    // elementText.
    e.removeAttribute(QStringLiteral("opacity"));
    if (!attribute.isNull())
        e.setAttribute(QStringLiteral("opacity"), attribute);
    PixmapItem read;
    read.fromXml(e);
    QCOMPARE(read.pictureOpacity(), opacity);
}

void TestPixmapItem::fifoPathIsNotOpened()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. An attempt to read it as a picture would therefore hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QImage picture = solid(20, 10, Qt::blue);
    auto item = itemWith(picture);
    QDomElement e = parse(elementText(item.get()));
    e.setAttribute(QStringLiteral("path"), fifo);
    PixmapItem read;
    read.fromXml(e); // would block on the FIFO
    // QImage equality includes the pixel format, so the result is brought to RGB32, the format
    // solid uses.
    QCOMPARE(read.getUnderlayImage().convertToFormat(QImage::Format_RGB32), picture);

    // With the embedded picture undecodable and the path still naming the FIFO, neither source
    // yields pixels and the built-in image has to appear.
    e.setAttribute(QStringLiteral("pixmap"), QStringLiteral("not an image"));
    PixmapItem fallback;
    fallback.fromXml(e);
    QCOMPARE(fallback.naturalRect().size(), QSizeF(QPixmap(QStringLiteral(":/image.png")).size()));
}

namespace {

// Admits a regular file, as a document's reader does, and then puts a FIFO in its place: what the
// picture reader opens afterwards is no longer what was admitted.
class SwappingPictures : public DocumentPictures
{
public:
    // Any failed step returns an empty path and leaves watch null, which lets the test tell a
    // failed swap from a refused picture.
    QString admittedPath(const QString& stored) override
    {
        if (!QFileInfo(stored).isFile() || !QFile::remove(stored)
            || ::mkfifo(QFile::encodeName(stored).constData(), 0600) != 0)
            return QString();
        // Started after the FIFO exists and before the path is returned, so an opening by the
        // caller falls within the watch.
        watch = std::make_unique<FifoWatch>(stored);
        return stored;
    }
    void foundElsewhere(const QString&) override {}
    // Accepts every size, so a null pixmap in the test cannot come from a refusal here.
    bool admitPixels(const QString&, const QSize&) override { return true; }
    std::unique_ptr<FifoWatch> watch;
};

} // namespace

void TestPixmapItem::pictureSwappedForAFifoAfterItsCheck()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(solid(20, 10, Qt::blue).save(path));
    SwappingPictures pictures;
    const QPixmap pixmap = PictureCore::readDocumentPicture(path, &pictures);
    // Shows that admittedPath was called and its swap succeeded; without that the later checks
    // would prove nothing. It also returns early before the null pointer could be dereferenced.
    QVERIFY(pictures.watch);
    QVERIFY2(!pictures.watch->opened(), "the FIFO was opened: a read by name would wait for its writer");
    QVERIFY(pixmap.isNull());
}

void TestPixmapItem::matchingFindsThePastedCopies_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("underlay at origin") << QPointF(0, 0);
    // A non-zero offset shows that matches are reported in scene coordinates: the copy at (20, 15)
    // must come back at (70, 45).
    QTest::newRow("underlay at (50, 30)") << QPointF(50, 30);
}

void TestPixmapItem::matchingFindsThePastedCopies()
{
    QFETCH(QPointF, offset);
    cv::Mat background = noise(400, 300, 4);
    const cv::Mat patch = noise(40, 30, 5);
    const QList<QPoint> places{QPoint(20, 15), QPoint(200, 40), QPoint(300, 220)};
    for (const QPoint& p : places)
        patch.copyTo(background(cv::Rect(p.x(), p.y(), patch.cols, patch.rows)));

    // The peaks of our own correlation are the expected matches.
    cv::Mat scores;
    // Each score belongs to the window whose top left corner is at that position, so the result is
    // 361 x 271: 400 - 40 + 1 by 300 - 30 + 1.
    cv::matchTemplate(background, patch, scores, cv::TM_CCOEFF_NORMED);
    QList<QPoint> peaks;
    for (int y = 0; y < scores.rows; ++y)
        for (int x = 0; x < scores.cols; ++x)
            if (scores.at<float>(y, x) >= 0.9f)
                peaks << QPoint(x, y);
    // Confirms that only the pasted copies score 0.9 or more, before the list is used as the
    // expected answer.
    QCOMPARE(peaks.size(), 3);

    UnderlayScene scene;
    scene.underlay = toImage(background);
    scene.offset = offset;
    auto item = itemWith(toImage(patch));
    item->setLinkScene(&scene);
    _AUTOPOINTPARAMS record;
    item->fixupForTransform(record, PixmapItem::MatchingIndex, nullptr);
    QCOMPARE(record.rects.size(), 3);
    QList<QRectF> expected;
    for (const QPoint& p : peaks)
        expected << QRectF(QPointF(p) + offset, QSizeF(40, 30));
    // Looks each rectangle up instead of comparing lists, so the order in which the item reports
    // matches does not matter.
    for (const QRectF& r : std::as_const(record.rects))
        QVERIFY2(expected.contains(r), qPrintable(QStringLiteral("%1,%2").arg(r.x()).arg(r.y())));
}

void TestPixmapItem::compareOutlinesTheAlteredPart()
{
    const cv::Mat original = noise(200, 150, 6);
    cv::Mat altered = original.clone();
    // Paints a 50 x 30 box at (60, 40). With the scene offset of (10, 5) its outline is expected
    // near (70, 45).
    cv::rectangle(altered, cv::Rect(60, 40, 50, 30), cv::Scalar(255, 255, 255), cv::FILLED);
    UnderlayScene scene;
    scene.underlay = toImage(altered);
    scene.offset = QPointF(10, 5);
    auto item = itemWith(toImage(original));
    item->setLinkScene(&scene);
    _AUTOPOINTPARAMS record;
    item->fixupForTransform(record, PixmapItem::CompareIndex, nullptr);
    QCOMPARE(record.firstPoints.size(), 1);
    // The y of a firstPoints entry holds the number of points in that outline. With one outline it
    // must equal the whole length of points.
    const int n = int(record.firstPoints.at(0).y());
    QCOMPARE(record.points.size(), n);
    std::vector<cv::Point2f> outline;
    for (const QPointF& p : std::as_const(record.points))
        outline.emplace_back(float(p.x()), float(p.y()));
    // The outline lies around the painted box, in scene coordinates.
    const cv::Rect2f box = cv::boundingRect(outline);
    QVERIFY(std::abs(box.x - 70) <= 2 && std::abs(box.y - 45) <= 2);
    // The box covers 1500 square pixels, so the outline's area may differ by up to 150. This
    // rejects an outline with the right bounds but the wrong shape.
    QVERIFY(std::abs(cv::contourArea(outline) - 50 * 30) <= 0.1 * 50 * 30);

    // A picture of another size finds nothing.
    auto small = itemWith(toImage(original(cv::Rect(0, 0, 100, 100)).clone()));
    small->setLinkScene(&scene);
    _AUTOPOINTPARAMS none;
    small->fixupForTransform(none, PixmapItem::CompareIndex, nullptr);
    QVERIFY(none.firstPoints.isEmpty());
}

void TestPixmapItem::noUnderlayDoesNothing()
{
    UnderlayScene scene; // null underlay
    auto item = itemWith(solid(20, 20));
    // One record serves all three calls, so the empty lists checked at the end cover both the
    // unlinked item and the scene with a null underlay.
    _AUTOPOINTPARAMS record;
    item->fixupForTransform(record, PixmapItem::MatchingIndex, nullptr); // no linked scene
    item->setLinkScene(&scene);
    item->fixupForTransform(record, PixmapItem::MatchingIndex, nullptr);
    item->fixupForTransform(record, PixmapItem::CompareIndex, nullptr);
    QVERIFY(record.rects.isEmpty());
    QVERIFY(record.firstPoints.isEmpty());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here as well. The macro also creates the application object, which QPixmap needs before it can
// be used.
QTEST_MAIN(TestPixmapItem)
#include "tst_pixmapitem.moc"
