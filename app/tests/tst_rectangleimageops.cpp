/*
 * Runs the image searches, snapshots and comparisons that rectangle and picture items perform
 * against an underlay image, then reads the results back. The tests build an image with known
 * content from noise, hand it to a DrawingHarness, place a box or picture through the scene's tool
 * factory and trigger one operation by its number. Results are mostly read from the scene as newly
 * built items, so the helpers separate the source item from what was built and sort by x before
 * comparing. Dialogs would block an unattended run, so the failure test replaces their execution
 * with a handler that answers in code. The image folder is a shared setting and must point at the
 * test's temporary directory before a snapshot is taken.
 */
#include "drawingharness.h"

#include "framework/commonparams.h"
#include "annotations/operatordialogs.h"
#include "annotations/pixmapitem.h"
#include "tools/rectangleitem.h"
#include "scene/itemidcounter.h"
#include "testfiles.h"
#include "textureimage.h"

#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A textured image with one patch pasted at each place.
QImage withCopies(const QList<QPoint>& places, const cv::Mat& patch, QSize size = QSize(480, 360))
{
    cv::Mat background = noise(size.width(), size.height(), 21);
    // Each place must keep the patch wholly inside the image, since OpenCV throws on a region that
    // crosses the edge. A 40 x 30 patch at (350, 260) ends at (390, 290), which fits in 480 x 360.
    for (const QPoint& p : places)
        patch.copyTo(background(cv::Rect(p.x(), p.y(), patch.cols, patch.rows)));
    return toImage(background);
}

// Builds the box through the factory, as a tool would, with the rectangle and its centre passed in
// the record. Measures are computed after the box has joined the scene.
RectangleItem* addBox(DrawingHarness& h, const QRectF& rect)
{
    _AUTOPOINTPARAMS record;
    record.rect = rect;
    record.point = rect.center();
    auto* box = qobject_cast<RectangleItem*>(sceneToolCreate(QStringLiteral("RectangleItem"), nullptr, nextItemId(), &record));
    h.scene->fixUpPrimitive(box);
    h.scene->addPrimitive(box);
    box->computeMesures(static_cast<void*>(nullptr));
    return box;
}

// Collects the rectangle items in scene coordinates, leaving out the source by pointer so that
// only results remain. Sorting by x makes the comparison independent of the order in which items
// were created. Equal x values would have no fixed order, so expected places need distinct ones.
QList<QRectF> builtRectangles(const DrawingHarness& h, const AbstractBaseItem* source)
{
    QList<QRectF> rects;
    for (AbstractBaseItem* item : h.items())
        if (item != source && item->getType() == QLatin1String("RectangleItem"))
            rects << item->mapRectToScene(static_cast<RectangleItem*>(item)->outlineRect());
    std::sort(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) { return a.x() < b.x(); });
    return rects;
}

// A picture item showing the file, centred on the scene point, as the tool places it.
PixmapItem* placePicture(DrawingHarness& h, const QString& file, QPointF centre)
{
    _AUTOPOINTPARAMS record;
    record.text = file;
    record.point = centre;
    auto* picture = qobject_cast<PixmapItem*>(sceneToolCreate(QStringLiteral("PixmapItem"), nullptr, nextItemId(), &record));
    h.scene->fixUpPrimitive(picture);
    h.scene->addPrimitive(picture);
    return picture;
}

// Warnings shown through the item dialogs, answered at once.
struct Warnings
{
    QStringList texts;
    Warnings()
    {
        // The handler captures this object, so it may only stay installed while the object lives.
        // Every dialog is rejected, but only message boxes have their text recorded.
        setExecOperatorDialogHandler([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                texts << box->text();
            return int(QDialog::Rejected);
        });
    }
    // An empty handler replaces whichever one is installed, including one a test set later, so no
    // later dialog reaches captured objects that are gone.
    ~Warnings() { setExecOperatorDialogHandler({}); }
};

} // namespace

class tst_RectangleImageOps : public QObject
{
    Q_OBJECT

private slots:
    void matchingFindsTheOtherCopies_data();
    void matchingFindsTheOtherCopies();
    void boxPartlyOutsideSearchesWithItsInside();
    void snapshotBecomesPicture();
    void unwritableFolderWarnsAndBuildsNothing();
    void pictureUnderTheBoxIsTheFirstHoldingIt();
    void pictureMatchesBecomeRectanglesInTheScene();
    void pictureCompareOutlinesMeasureTheirArea();
};

// In the tall row the 30-row copies are placed to straddle the band edges: rows 215 to 244 cross
// 227, rows 440 to 469 cross 454, and rows 670 to 699 cross 681. The copy at 440 is second in the
// list, so there the box itself lies across an edge.
void tst_RectangleImageOps::matchingFindsTheOtherCopies_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("places");  // the box drawn over the second
    const QList<QPoint> three{QPoint(30, 40), QPoint(200, 90), QPoint(350, 260)};
    QTest::newRow("underlay at origin") << QPointF(0, 0) << QSize(480, 360) << three;
    QTest::newRow("underlay at (50, 30)") << QPointF(50, 30) << QSize(480, 360) << three;
    // A 30-row template is matched in tiles of 227 rows, and a picture of several tiles in bands
    // cut at their edges (227, 454 or 681 here, after the cores): copies lie across them.
    QTest::newRow("tall picture matched in bands") << QPointF(0, 0) << QSize(480, 1000)
                                                   << QList<QPoint>{QPoint(20, 40), QPoint(200, 440), QPoint(350, 215),
                                                                    QPoint(100, 670), QPoint(420, 900)};
}

void tst_RectangleImageOps::matchingFindsTheOtherCopies()
{
    QFETCH(QPointF, offset);
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, places);
    const cv::Mat patch = noise(40, 30, 22);
    DrawingHarness h(QImage{});
    const QImage underlay = withCopies(places, patch, size);
    h.scene->setUnderlayImage(&underlay, offset);
    RectangleItem* box = addBox(h, QRectF(QPointF(places.at(1)) + offset, QSizeF(40, 30)));
    h.scene->TransformIndex(box, 16416, false);
    QList<QRectF> expected;
    // The box's own place is left out, so a search that also reported the box would give one
    // rectangle too many and fail. With the offset (50, 30), the places (30, 40) and (350, 260)
    // are expected at (80, 70) and (400, 290).
    for (qsizetype i = 0; i < places.size(); ++i)
        if (i != 1)
            expected << QRectF(QPointF(places.at(i)) + offset, QSizeF(40, 30));
    std::sort(expected.begin(), expected.end(), [](const QRectF& a, const QRectF& b) { return a.x() < b.x(); });
    QCOMPARE(builtRectangles(h, box), expected);
}

void tst_RectangleImageOps::boxPartlyOutsideSearchesWithItsInside()
{
    const cv::Mat patch = noise(40, 30, 23);
    const QList<QPoint> places{QPoint(0, 50), QPoint(150, 50), QPoint(300, 200)};
    const QImage underlay = withCopies(places, patch);
    DrawingHarness h(underlay);
    // 10 pixels lie left of the image: the search uses the 30 x 30 inside.
    RectangleItem* box = addBox(h, QRectF(-10, 50, 40, 30));
    h.scene->TransformIndex(box, 16416, false);
    // The box spans x from -10 to 30, so its inside covers the left 30 columns of the patch at x =
    // 0. The matches therefore start at the left edges of the other copies, 150 and 300, and are
    // 30 wide instead of 40.
    QCOMPARE(builtRectangles(h, box), (QList<QRectF>{QRectF(150, 50, 30, 30), QRectF(300, 200, 30, 30)}));
}

void tst_RectangleImageOps::snapshotBecomesPicture()
{
    QTemporaryDir dir;
    setCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), dir.path());
    const QImage underlay = toImage(noise(300, 200, 24));
    DrawingHarness h(underlay);
    RectangleItem* box = addBox(h, QRectF(40, 30, 64, 48));
    box->applyTransformChoice(RectangleShapeItem::ToPixmapChoice);
    const QString file = dir.filePath(QStringLiteral("scractch.png"));
    QCOMPARE(box->snapshotPath(), file);
    // QImage equality also compares the pixel format, and a loaded PNG may come back in another
    // one, so it is converted first.
    QCOMPARE(QImage(file).convertToFormat(QImage::Format_RGB32), underlay.copy(40, 30, 64, 48));
    PixmapItem* picture = nullptr;
    for (AbstractBaseItem* item : h.items())
        if (auto* p = qobject_cast<PixmapItem*>(item))
            picture = p;
    QVERIFY(picture);
    QCOMPARE(picture->naturalRect().size(), QSizeF(64, 48));
}

void tst_RectangleImageOps::unwritableFolderWarnsAndBuildsNothing()
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("images"));
    // An empty plain file takes the folder's name, so nothing can be created beneath it. This
    // fails whatever rights the user running the test has.
    writeFile(notAFolder, QByteArray());
    setCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), notAFolder);
    Warnings warnings;
    DrawingHarness h(toImage(noise(300, 200, 25)));
    RectangleItem* box = addBox(h, QRectF(40, 30, 64, 48));
    h.scene->TransformIndex(box, 4608, false);
    QCOMPARE(warnings.texts.size(), 1);
    QVERIFY(box->snapshotPath().isEmpty());
    for (AbstractBaseItem* item : h.items())
        QVERIFY(!qobject_cast<PixmapItem*>(item));

    // The operator's own snapshot into a folder that does not exist warns too.
    setExecOperatorDialogHandler([&](QDialog& dialog) {
        // This handler has replaced the one in Warnings but adds to the same list, so the count
        // carries on from one. A dialog that isn't a message box is cast to a file dialog without
        // a check.
        if (auto* box2 = qobject_cast<QMessageBox*>(&dialog)) {
            warnings.texts << box2->text();
            return int(QDialog::Rejected);
        }
        static_cast<QFileDialog&>(dialog).selectFile(notAFolder + QStringLiteral("/x.png"));
        return int(QDialog::Accepted);
    });
    box->applyTransformChoice(RectangleShapeItem::SnapImageChoice);
    QCOMPARE(warnings.texts.size(), 2);
}

void tst_RectangleImageOps::pictureUnderTheBoxIsTheFirstHoldingIt()
{
    const cv::Mat patch = noise(30, 20, 26);
    const QList<QPoint> places{QPoint(20, 20), QPoint(250, 150)};
    DrawingHarness h(withCopies(places, patch));
    QTemporaryDir dir;
    // The first picture only overlaps the box; the second holds it and shows the patch there.
    const QImage plain = toImage(noise(100, 80, 27));
    QImage holding = plain.copy();
    {
        // The inner scope ends the painter before the image is saved.
        QPainter p(&holding);
        p.drawImage(QPoint(35, 30), toImage(patch));
    }
    const QString a = dir.filePath(QStringLiteral("a.png"));
    const QString b = dir.filePath(QStringLiteral("b.png"));
    QVERIFY(plain.save(a));
    QVERIFY(holding.save(b));
    AbstractBaseItem* overlapping = placePicture(h, a, QPointF(100, 300));
    AbstractBaseItem* holder = placePicture(h, b, QPointF(400, 300));
    // b's pixel (35, 30) lies at the scene point (400 - 49 + 35, 300 - 39 + 30).
    const QPointF patchAt(386, 291);
    RectangleItem* box = addBox(h, QRectF(patchAt, QSizeF(30, 20)));
    QVERIFY(overlapping->sceneBoundingRect().intersects(box->sceneBoundingRect())
            || !overlapping->sceneBoundingRect().contains(box->sceneBoundingRect()));
    // The holder is added second, so simply taking the first picture added would fail here.
    QCOMPARE(box->look2PixmapItem(), holder);
    _AUTOPOINTPARAMS record;
    // The template comes from the picture's pixels, but the matches are places in the underlay.
    // The patch drawn in the picture itself is not among the expected results.
    box->templateFinderPix(record);
    std::sort(record.rects.begin(), record.rects.end(), [](const QRectF& l, const QRectF& r) { return l.x() < r.x(); });
    QCOMPARE(record.rects, (QList<QRectF>{QRectF(20, 20, 30, 20), QRectF(250, 150, 30, 20)}));
}

// The picture overlay's own searches, answered by the scene as the menu asks.
void tst_RectangleImageOps::pictureMatchesBecomeRectanglesInTheScene()
{
    const cv::Mat patch = noise(50, 40, 28);
    const QList<QPoint> places{QPoint(20, 30), QPoint(220, 60), QPoint(380, 280)};
    DrawingHarness h(QImage{});
    const QImage underlay = withCopies(places, patch);
    h.scene->setUnderlayImage(&underlay, QPointF(50, 30));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("patch.png"));
    QVERIFY(toImage(patch).save(file));
    PixmapItem* picture = placePicture(h, file, QPointF(300, 250));
    picture->applyPictureChoice(4);
    // The source is a picture, not a rectangle item, so nothing is filtered out and all three
    // copies must appear. The offset (50, 30) moves (20, 30) to (70, 60).
    const QList<QRectF> rects = builtRectangles(h, picture);
    QCOMPARE(rects, (QList<QRectF>{QRectF(70, 60, 50, 40), QRectF(270, 90, 50, 40), QRectF(430, 310, 50, 40)}));
}

void tst_RectangleImageOps::pictureCompareOutlinesMeasureTheirArea()
{
    const QImage original = toImage(noise(320, 240, 29));
    QImage altered = original.copy();
    {
        QPainter p(&altered);
        p.fillRect(QRect(40, 30, 60, 40), Qt::white);
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(180, 120, 70, 50));
    }
    DrawingHarness h(altered);
    h.host.settings[QStringLiteral("MaxObjects")] = 128;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("original.png"));
    QVERIFY(original.save(file));
    // The picture has the underlay's size and is centred on it, so unchanged pixels coincide and
    // only the two painted shapes differ.
    PixmapItem* picture = placePicture(h, file, QPointF(160, 120));
    picture->applyPictureChoice(5);
    QList<AbstractBaseItem*> polygons;
    for (AbstractBaseItem* item : h.items())
        if (item->getType() == QLatin1String("PolygonShapeItem"))
            polygons << item;
    QCOMPARE(polygons.size(), 2);
    for (AbstractBaseItem* polygon : std::as_const(polygons)) {
        std::vector<cv::Point2f> outline;
        // contourArea accepts only 32-bit integer or float points, so the double coordinates are
        // narrowed.
        for (const QPointF& p : polygon->mline())
            outline.emplace_back(float(p.x()), float(p.y()));
        const double area = cv::contourArea(outline);
        // The white rectangle covers 2400 pixels and the ellipse about 2749, so the limit rejects
        // small specks while leaving room for how the outline is traced.
        QVERIFY(area > 1000);
        QCOMPARE(polygon->accessmesureP(5), area);
    }
}

QTEST_MAIN(tst_RectangleImageOps)
#include "tst_rectangleimageops.moc"
