/*
 * Checks how MesureScene handles its underlay picture: setting, updating, copying from and to it,
 * turning, cropping, rendering and flattening. Each test builds its own FakeSceneHost and
 * WatchedScene, drives the scene through its public calls, and reads back pixels, offset, scene
 * rectangle, tool mode or the flags the host recorded. Expected pictures are worked out separately
 * with OpenCV or QImage and compared through toMat and maxDifference, where 0.0 demands identical
 * pixels and a small bound allows for resampling. A slot ending in _data supplies the rows for the
 * slot of the same name. Only the grid test touches state outside its scene, the global
 * calibration.
 */
#include "imagecheck.h"
#include "boxitem.h"
#include "calibration.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "fakescenehost.h"

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Linear ramps, which any bilinear resampling reproduces closely.
QImage rampImage(int w, int h)
{
    // Each colour channel has 8 bits, so x * 3 and y * 3 stay a ramp only up to index 85 (255); a
    // larger picture would wrap round to 0 and break the linearity. The largest ramp used here is
    // 64 wide and ends at 189.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 3, y * 3, 90));
    return image;
}

QImage solidImage(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The tolerance applies to each channel separately and is inclusive, and alpha is ignored. The
// wide default also catches pixels slightly blended with their surroundings, so a count of 0 means
// that not even a near match is left. Callers that need an exact area pass a smaller tolerance.
int countColour(const QImage& image, const QColor& colour, int tolerance = 40)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance
                && qAbs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The picture as the underlay with the cross-hair hidden, so that renderings show the picture alone.
void showAlone(MesureScene& scene, const QImage& picture)
{
    scene.setUnderlayImage(&picture);
    QColor colour;
    scene.SetCrossHair(false, colour);
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls the matching _data slot
// before a data-driven test. A new test has to be declared in this section to be run at all.
class TestSceneUnderlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setUnderlay_data();
    void setUnderlay();
    void setReplacesAndResetsTool();
    void updateKeepsSceneState();
    void updateWithoutUnderlaySets();
    void copyFrom_data();
    void copyFrom();
    void copyTo_data();
    void copyTo();
    void rotateExactQuarters_data();
    void rotateExactQuarters();
    void rotateAnyAngle();
    void rotateIsAbsolute();
    void crop_data();
    void crop();
    void cropTurnedStaysInPlace_data();
    void cropTurnedStaysInPlace();
    void renders_data();
    void renders();
    void croppedRenderShowsSceneRect();
    void flattenedImageLeavesOutOverlays();
    void flattenedImageInBounds_data();
    void flattenedImageInBounds();
    void gridFollowsCalibration_data();
    void gridFollowsCalibration();
    void withoutUnderlay();
    void plainUnderlayActsAsAPicture_data();
    void plainUnderlayActsAsAPicture();
};

// The offset row mixes a fraction with a negative number, so rounding or clamping the position
// would show up. One pixel is the smallest picture that is not empty.
void TestSceneUnderlay::setUnderlay_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("pos");

    QTest::newRow("origin") << QSize(64, 48) << QPointF(0, 0);
    QTest::newRow("offset") << QSize(33, 17) << QPointF(12.5, -3);
    QTest::newRow("one pixel") << QSize(1, 1) << QPointF(0, 0);
}

void TestSceneUnderlay::setUnderlay()
{
    QFETCH(QSize, size);
    QFETCH(QPointF, pos);

    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = patternImage(size.width(), size.height());
    scene.setUnderlayImage(&image, pos);

    QCOMPARE(maxDifference(toMat(scene.getUnderlayImage()), toMat(image)), 0.0);
    QCOMPARE(scene.getUnderlayPixmap().size(), size);
    QCOMPARE(scene.getUnderlayOffset(), pos);
    // The pixmap item's own rectangle: its position does not move the scene rectangle.
    QCOMPARE(scene.sceneRect(), QRectF(QPointF(0, 0), QSizeF(size)));
    // Exactly one child is required before first() is cast to a pixmap item; the background layer
    // holds the underlay and nothing else here.
    QCOMPARE(scene.backgroundLayer()->childItems().size(), 1);
    auto* underlay = static_cast<QGraphicsPixmapItem*>(scene.backgroundLayer()->childItems().first());
    QCOMPARE(scene.underlayPixmapItem(), underlay);
    QCOMPARE(underlay->transformationMode(), Qt::SmoothTransformation);
    QCOMPARE(scene.mode(), QStringLiteral("Select"));
    QCOMPARE(scene.editionState(), 0);
    QVERIFY(host.modified);
}

// Starts from a scene with a selected, active item and a drawing tool in progress, then sets a
// second picture. The picture, tool mode, edition state, active item and selection must all be
// replaced or reset, while the drawn box itself survives.
void TestSceneUnderlay::setReplacesAndResetsTool()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage first = solidImage(40, 30, Qt::red);
    const QImage second = patternImage(20, 10);
    scene.setUnderlayImage(&first);
    auto* box = new BoxItem(QRectF(0, 0, 5, 5), Qt::blue);
    scene.addPrimitive(box);
    box->setSelected(true);
    scene.setActiveItem(box);
    scene.setMode(QStringLiteral("LineItem"));
    // Confirms that the line tool has really left state 0, otherwise the later check for 0 would
    // prove nothing.
    QCOMPARE(scene.editionState(), 1);

    scene.setUnderlayImage(&second, QPointF(4, 4));
    QCOMPARE(scene.backgroundLayer()->childItems().size(), 1);
    // The second picture sits at (4, 4), yet the scene rectangle starts at (0, 0) and takes only
    // the size 20 x 10.
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 20, 10));
    QCOMPARE(maxDifference(toMat(scene.getUnderlayImage()), toMat(second)), 0.0);
    QCOMPARE(scene.mode(), QStringLiteral("Select"));
    QCOMPARE(scene.editionState(), 0);
    QCOMPARE(scene.activeItem(), nullptr);
    QVERIFY(scene.selectedItems().isEmpty());
    QVERIFY(scene.hasItems());
}

// The camera path: only the picture changes.
void TestSceneUnderlay::updateKeepsSceneState()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage first = solidImage(40, 30, Qt::red);
    const QImage frame = patternImage(80, 60);
    scene.setUnderlayImage(&first, QPointF(3, 2));
    scene.setMode(QStringLiteral("LineItem"));
    auto* box = new BoxItem(QRectF(0, 0, 5, 5), Qt::blue);
    scene.addPrimitive(box);
    box->setFlag(QGraphicsItem::ItemIsSelectable, true);
    box->setSelected(true);
    // Setting the first picture has already marked the host as modified, so the flag is cleared
    // here. The spy is likewise created after the setup, and both then record the update alone.
    host.modified = false;
    QSignalSpy ui(&scene, &MesureScene::updateUI);

    // The frame differs from the first picture in both size and position, to show what an update
    // leaves alone: the offset stays (3, 2) rather than (50, 50), and the scene rectangle stays 40
    // x 30 although the frame is 80 x 60.
    scene.updateUnderlayImage(&frame, QPointF(50, 50));
    QCOMPARE(maxDifference(toMat(scene.getUnderlayImage()), toMat(frame)), 0.0);
    QCOMPARE(scene.getUnderlayOffset(), QPointF(3, 2));
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 40, 30));
    QCOMPARE(scene.mode(), QStringLiteral("LineItem"));
    QCOMPARE(scene.selectedItems().size(), 1);
    QCOMPARE(ui.size(), 0);
    QVERIFY(!host.modified);
}

// With no picture to replace, an update has to behave like a first set: the scene rectangle takes
// the frame's 32 x 24 and the tool is Select.
void TestSceneUnderlay::updateWithoutUnderlaySets()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage frame = patternImage(32, 24);
    scene.updateUnderlayImage(&frame);
    QCOMPARE(maxDifference(toMat(scene.getUnderlayImage()), toMat(frame)), 0.0);
    QCOMPARE(scene.getUnderlayOffset(), QPointF(0, 0));
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 32, 24));
    QCOMPARE(scene.mode(), QStringLiteral("Select"));
}

// The requests are made against a 64 x 48 picture, so (63, 47) is its last pixel and x = 64 the
// first column outside. A request that merely touches the edge therefore counts as no overlap.
void TestSceneUnderlay::copyFrom_data()
{
    QTest::addColumn<QRect>("request");
    QTest::addColumn<bool>("overlaps");

    QTest::newRow("inside") << QRect(10, 5, 20, 10) << true;
    QTest::newRow("top-left overhang") << QRect(-10, -10, 20, 20) << true;
    QTest::newRow("bottom-right overhang") << QRect(50, 40, 30, 30) << true;
    QTest::newRow("larger than image") << QRect(-5, -5, 100, 100) << true;
    QTest::newRow("single pixel corner") << QRect(63, 47, 1, 1) << true;
    QTest::newRow("right of image") << QRect(70, 0, 10, 10) << false;
    QTest::newRow("above image") << QRect(0, -30, 10, 10) << false;
    QTest::newRow("touching right edge") << QRect(64, 0, 10, 10) << false;
    QTest::newRow("no size") << QRect(5, 5, 0, 0) << false;
}

void TestSceneUnderlay::copyFrom()
{
    QFETCH(QRect, request);
    QFETCH(bool, overlaps);

    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = patternImage(64, 48);
    scene.setUnderlayImage(&image);

    const QImage part = scene.copyFromUnderlayImage(request.x(), request.y(), request.width(), request.height());
    if (!overlaps) {
        // A region outside the picture is no region, never the whole picture.
        QVERIFY(part.isNull());
        // Stops here because the intersection below would be empty and there are no pixels to
        // compare.
        return;
    }
    // The expected part is the request clipped to the picture, not padded to the requested size.
    // For the bottom-right overhang, (50, 40) with 30 x 30 clips to 14 x 8; for the top-left one,
    // 20 x 20 at (-10, -10) clips to 10 x 10 at the origin.
    const cv::Mat source = toMat(image);
    const cv::Rect roi = cv::Rect(request.x(), request.y(), request.width(), request.height())
                         & cv::Rect(0, 0, source.cols, source.rows);
    QCOMPARE(maxDifference(toMat(part), source(roi)), 0.0);
}

// The stamp is 20 x 12 and the picture 64 x 48. At (-5, -3) a 15 x 9 part of it lands on the
// picture, at (55, 40) a 9 x 8 part, and at (-5, 44) a 15 x 4 part. At (100, 100) nothing lands
// and the picture must stay as it was.
void TestSceneUnderlay::copyTo_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("fill");

    QTest::newRow("inside") << QPoint(10, 10) << false;
    QTest::newRow("overhang top-left") << QPoint(-5, -3) << false;
    QTest::newRow("overhang bottom-right") << QPoint(55, 40) << false;
    QTest::newRow("outside") << QPoint(100, 100) << false;
    QTest::newRow("inside, filled") << QPoint(10, 10) << true;
    QTest::newRow("overhang, filled") << QPoint(-5, 44) << true;
}

// Builds the expected result by hand: the picture, or the fill colour over its whole area, with
// the visible part of the stamp on top. The underlay sits at (2, 2) while the expected position
// ignores that, so the copy coordinates are the picture's own and not the scene's.
void TestSceneUnderlay::copyTo()
{
    QFETCH(QPoint, at);
    QFETCH(bool, fill);

    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = patternImage(64, 48);
    const QImage stamp = rampImage(20, 12);
    const QColor fillColour(10, 200, 30);
    scene.setUnderlayImage(&image, QPointF(2, 2));

    // Width and height do not limit the copy: the stamp is drawn whole.
    if (fill)
        scene.copyToUnderlayImage(stamp, fillColour, at.x(), at.y(), 1, 1);
    else
        scene.copyToUnderlayImage(stamp, at.x(), at.y(), 1, 1);

    // With a fill, the whole picture is painted over before the stamp is laid on it, not just the
    // stamped area. The scalar lists blue, green, red, alpha, which is the byte order of the
    // matrix.
    cv::Mat expected = toMat(image);
    if (fill)
        expected.setTo(cv::Scalar(fillColour.blue(), fillColour.green(), fillColour.red(), 255));
    // Subtracting the stamp's position turns the clipped target into stamp coordinates: at (-5,
    // -3) the target (0, 0, 15, 9) is read from (5, 3, 15, 9) of the stamp. An empty target has to
    // be skipped, since shifting it by (100, 100) would give a negative origin, which OpenCV
    // rejects.
    const cv::Mat src = toMat(stamp);
    const cv::Rect target = cv::Rect(at.x(), at.y(), src.cols, src.rows) & cv::Rect(0, 0, expected.cols, expected.rows);
    if (!target.empty())
        src(target - cv::Point(at.x(), at.y())).copyTo(expected(target));

    QCOMPARE(maxDifference(toMat(scene.getUnderlayImage()), expected), 0.0);
    QCOMPARE(scene.getUnderlayOffset(), QPointF(2, 2));
}

void TestSceneUnderlay::rotateExactQuarters_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("cvCode");

    // The view's y axis points down, so a positive angle turns clockwise on screen.
    QTest::newRow("90") << 90.0 << int(cv::ROTATE_90_CLOCKWISE);
    QTest::newRow("180") << 180.0 << int(cv::ROTATE_180);
    QTest::newRow("-90") << -90.0 << int(cv::ROTATE_90_COUNTERCLOCKWISE);
    // Three quarters clockwise must look the same as one quarter anticlockwise, so this row shares
    // its code with -90.
    QTest::newRow("270") << 270.0 << int(cv::ROTATE_90_COUNTERCLOCKWISE);
}

void TestSceneUnderlay::rotateExactQuarters()
{
    QFETCH(double, angle);
    QFETCH(int, cvCode);

    FakeSceneHost host;
    WatchedScene scene(host);
    // A square picture covers the same scene area after a quarter turn about its centre, so the
    // rendering of the scene rectangle can be compared with cv::rotate pixel for pixel without any
    // clipping.
    const QImage image = patternImage(48, 48);
    showAlone(scene, image);
    scene.rotateUnderlayImage(angle);

    cv::Mat expected;
    cv::rotate(toMat(image), expected, cvCode);
    const QImage rendered = scene.getRenderToQImage(0, true);
    QCOMPARE(rendered.size(), QSize(48, 48));
    QVERIFY2(maxDifference(toMat(rendered), expected) <= 2.0, "rotated underlay differs from cv::rotate");
    // The picture itself is untouched; only its item turns.
    QCOMPARE(maxDifference(toMat(scene.getUnderlayImage()), toMat(image)), 0.0);
}

// Compares a 30 degree turn with cv::warpAffine. The picture turns about (32, 32) in Qt's
// coordinates, where the first pixel's centre lies at 0.5; counted in whole pixel centres that is
// (31.5, 31.5). The sign of the angle is swapped because the two libraries turn in opposite
// directions.
void TestSceneUnderlay::rotateAnyAngle()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = rampImage(64, 64);
    showAlone(scene, image);
    scene.rotateUnderlayImage(30);
    const cv::Mat rendered = toMat(scene.getRenderToQImage(0, true));

    // OpenCV measures angles anticlockwise and puts pixel centres on whole coordinates.
    const cv::Mat rotation = cv::getRotationMatrix2D(cv::Point2f(31.5f, 31.5f), -30.0, 1.0);
    cv::Mat expected;
    cv::warpAffine(toMat(image), expected, rotation, cv::Size(64, 64), cv::INTER_LINEAR);

    // Compare the disc that stays inside the picture at every angle, away from resampled edges.
    cv::Mat disc = cv::Mat::zeros(64, 64, CV_8U);
    // The nearest edge is 32 from the centre, so a radius of 26 leaves about 6 pixels between the
    // disc and any edge, where the two resamplers mix in different backgrounds.
    cv::circle(disc, cv::Point(32, 32), 26, cv::Scalar(255), cv::FILLED);
    cv::Mat diff;
    cv::absdiff(rendered, expected, diff);
    double maxInDisc = 0;
    // cv::minMaxLoc accepts a mask only for single-channel data, so the difference is split first.
    // The loop covers blue, green and red and leaves out alpha.
    std::vector<cv::Mat> channels;
    cv::split(diff, channels);
    for (int c = 0; c < 3; ++c) {
        double m = 0;
        cv::minMaxLoc(channels[c], nullptr, &m, nullptr, nullptr, disc);
        maxInDisc = std::max(maxInDisc, m);
    }
    QVERIFY2(maxInDisc <= 6.0, qPrintable(QStringLiteral("largest difference %1").arg(maxInDisc)));
}

// An angle replaces the previous one instead of adding to it: 30 twice equals 30 once, and 0
// brings back the identity. The fixed point (20, 10) is the centre of the 40 x 20 picture.
void TestSceneUnderlay::rotateIsAbsolute()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = patternImage(40, 20);
    scene.setUnderlayImage(&image);
    scene.rotateUnderlayImage(30);
    const QTransform once = scene.underlayPixmapItem()->transform();
    scene.rotateUnderlayImage(30);
    QCOMPARE(scene.underlayPixmapItem()->transform(), once);
    // The centre of the picture stays in place.
    QCOMPARE(scene.underlayPixmapItem()->mapToScene(QPointF(20, 10)), QPointF(20, 10));
    scene.rotateUnderlayImage(0);
    QVERIFY(scene.underlayPixmapItem()->transform().isIdentity());
}

void TestSceneUnderlay::crop_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRect>("kept");

    QTest::newRow("inside") << QRectF(10, 8, 20, 12) << QRect(10, 8, 20, 12);
    // The rectangle spans x -10 to 20 and y 30 to 70; clipped to 64 x 48 that leaves x 0 to 20 and
    // y 30 to 48, hence 20 x 18.
    QTest::newRow("overhang") << QRectF(-10, 30, 30, 40) << QRect(0, 30, 20, 18);
    QTest::newRow("whole") << QRectF(-1, -1, 100, 100) << QRect(0, 0, 64, 48);
    // A rectangle that misses the picture leaves it whole rather than emptying it.
    QTest::newRow("outside keeps all") << QRectF(100, 100, 10, 10) << QRect(0, 0, 64, 48);
}

void TestSceneUnderlay::crop()
{
    QFETCH(QRectF, rect);
    QFETCH(QRect, kept);

    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = patternImage(64, 48);
    scene.setUnderlayImage(&image);
    // Clears the mark left by setting the picture, so that the check at the end sees only what the
    // crop did.
    host.modified = false;
    QSignalSpy changed(&scene, &MesureScene::backgroundChanged);

    scene.cropBackground(rect);

    const cv::Mat source = toMat(image);
    const cv::Rect roi(kept.x(), kept.y(), kept.width(), kept.height());
    QCOMPARE(maxDifference(toMat(scene.getUnderlayImage()), source(roi)), 0.0);
    // The kept part stays where it was in the scene.
    QCOMPARE(scene.getUnderlayOffset(), QPointF(kept.topLeft()));
    // One signal is expected in each row, including the one where the rectangle misses the picture
    // and nothing is cut away.
    QCOMPARE(changed.size(), 1);
    QVERIFY(host.modified);
}

void TestSceneUnderlay::cropTurnedStaysInPlace_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("interiorTolerance");
    QTest::addColumn<double>("edgeTolerance");

    // The 64 x 48 picture at (40, 30) shows over x 40..103, y 30..77; turned a quarter about
    // its centre (72, 54), over x 48..95, y 22..85. Quarter turns land whole pixels on whole
    // pixels; at 30 degrees every pixel is resampled and the part's edge loses its neighbours.
    QTest::newRow("moved") << QPointF(40, 30) << 0.0 << QRectF(45, 35, 20, 10) << 0.0 << 0.0;
    QTest::newRow("quarter turn") << QPointF(40, 30) << 90.0 << QRectF(55, 30, 20, 25) << 0.0 << 2.0;
    QTest::newRow("quarter turn back, overhang") << QPointF(40, 30) << -90.0 << QRectF(30, 50, 40, 60) << 0.0
                                                 << 2.0;
    QTest::newRow("half turn") << QPointF(40, 30) << 180.0 << QRectF(50, 35, 30, 20) << 0.0 << 2.0;
    QTest::newRow("30 degrees") << QPointF(40, 30) << 30.0 << QRectF(60, 45, 16, 14) << 2.0 << 4.0;
}

// Renders the scene before and after a crop and demands that the kept part has not moved or
// changed. The crop rectangle is given in scene coordinates, while the underlay keeps its own
// unturned pixels, so the crop has to map between the two.
void TestSceneUnderlay::cropTurnedStaysInPlace()
{
    QFETCH(QPointF, pos);
    QFETCH(double, angle);
    QFETCH(QRectF, rect);
    QFETCH(double, interiorTolerance);
    QFETCH(double, edgeTolerance);

    FakeSceneHost host;
    WatchedScene scene(host);
    // std::fmod(-90, 90) gives negative zero, which still equals 0.0, so both turning directions
    // count as quarters, as does no turn at all. Quarter turns can use the detailed pattern; 30
    // degrees needs the ramps, which survive resampling.
    const bool quarter = std::fmod(angle, 90.0) == 0.0;
    const QImage image = quarter ? patternImage(64, 48) : rampImage(64, 48);
    scene.setUnderlayImage(&image, pos);
    scene.rotateUnderlayImage(angle);
    // A fixed rectangle starting at (0, 0) makes a pixel of the rendering equal to the same point
    // of the scene, and it is large enough for the turned picture. It must follow
    // setUnderlayImage, which sets the scene rectangle to the picture's size.
    scene.setSceneRect(0, 0, 160, 120);
    QColor colour;
    scene.SetCrossHair(false, colour);
    // Has to be read before the crop, because afterwards the item covers only the kept part.
    const QRect shown = scene.underlayPixmapItem()->sceneBoundingRect().toRect();
    const cv::Mat before = toMat(scene.getRenderToQImage(0, true));

    scene.cropBackground(rect);
    const cv::Mat after = toMat(scene.getRenderToQImage(0, true));

    // For the quarter turn back, the request covers x 30..69 and y 50..109 while the picture shows
    // over x 48..95 and y 22..85, so the kept part is 22 x 36 at (48, 50).
    const QRect kept = rect.toRect().intersected(shown);
    const cv::Rect region(kept.x(), kept.y(), kept.width(), kept.height());
    // The outermost pixels are judged apart with the looser tolerance, because the crop removes
    // the neighbours they were blended with. At 30 degrees the ring is two pixels wide, so the 16
    // x 14 part has a 12 x 10 interior.
    const int ring = quarter ? 1 : 2;
    const cv::Rect interior(region.x + ring, region.y + ring, region.width - 2 * ring, region.height - 2 * ring);
    const double inside = maxDifference(after(interior), before(interior));
    const double whole = maxDifference(after(region), before(region));
    QVERIFY2(inside <= interiorTolerance, qPrintable(QStringLiteral("inside the kept part: %1").arg(inside)));
    QVERIFY2(whole <= edgeTolerance, qPrintable(QStringLiteral("on the kept part's edge: %1").arg(whole)));

    if (quarter) {
        // Only the part is left: white around it, and the picture is the shown part turned back.
        const cv::Scalar white(255, 255, 255, 255);
        // Works on a copy because a matrix region shares its pixels with the whole, and the
        // untouched rendering is needed again for the last check.
        cv::Mat outside = after.clone();
        outside(region).setTo(white);
        QCOMPARE(maxDifference(outside, cv::Mat(after.size(), after.type(), white)), 0.0);
        // Without a turn the shown part is already the picture, so this copy stands as it is.
        // Otherwise the turn is undone: at 90 degrees the part shown as 20 x 25 must be stored as
        // 25 x 20.
        cv::Mat back = before(region).clone();
        if (angle == 90.0)
            cv::rotate(before(region), back, cv::ROTATE_90_COUNTERCLOCKWISE);
        else if (angle == -90.0)
            cv::rotate(before(region), back, cv::ROTATE_90_CLOCKWISE);
        else if (angle == 180.0)
            cv::rotate(before(region), back, cv::ROTATE_180);
        QVERIFY(maxDifference(toMat(scene.getUnderlayImage()), back) <= 2.0);
    }

    // The turn stays about the picture's centre, so turning it again by the same angle moves
    // nothing.
    scene.rotateUnderlayImage(angle);
    QVERIFY(maxDifference(toMat(scene.getRenderToQImage(0, true)), after) <= 1.0);
}

// A margin of -1 stands for calling without the argument. The boxes together span x 30 to 130 and
// y 20 to 70, which is 100 x 50; the margin is added on both sides, so the default of 5 gives 110
// x 60 and 12 gives 124 x 74.
void TestSceneUnderlay::renders_data()
{
    QTest::addColumn<bool>("asPixmap");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QSize>("size");

    QTest::newRow("pixmap, default margin") << true << -1 << QSize(110, 60);
    QTest::newRow("image, default margin") << false << -1 << QSize(110, 60);
    QTest::newRow("pixmap, no margin") << true << 0 << QSize(100, 50);
    QTest::newRow("image, margin 12") << false << 12 << QSize(124, 74);
}

// Runs the same checks on the pixmap and image renderings of a scene without a picture. Rendering
// must also clear the selection, so that its outline does not end up in the result, and mark the
// host as modified.
void TestSceneUnderlay::renders()
{
    QFETCH(bool, asPixmap);
    QFETCH(int, margin);
    QFETCH(QSize, size);

    FakeSceneHost host;
    WatchedScene scene(host);
    auto* left = new BoxItem(QRectF(0, 0, 40, 50), Qt::blue);
    auto* right = new BoxItem(QRectF(0, 0, 30, 20), Qt::blue);
    left->setPos(30, 20);
    right->setPos(100, 30);
    scene.addPrimitive(left);
    scene.addPrimitive(right);
    right->setSelected(true);

    QImage image;
    if (asPixmap)
        image = (margin < 0 ? scene.getRenderToPixmap() : scene.getRenderToPixmap(margin)).toImage();
    else
        image = margin < 0 ? scene.getRenderToQImage() : scene.getRenderToQImage(margin);
    if (!asPixmap)
        QCOMPARE(image.format(), QImage::Format_RGB32);
    // From here on the margin is the real one, because the sample points below are counted from
    // it.
    if (margin < 0)
        margin = 5;

    QCOMPARE(image.size(), size);
    QVERIFY(scene.selectedItems().isEmpty());
    QVERIFY(host.modified);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb blue = qRgb(0, 0, 255);
    if (margin > 0)
        QCOMPARE(image.pixel(0, 0) & 0xffffff, white & 0xffffff);
    // This corner is white even without a margin: it lies at about (129, 69) in the scene, below
    // the right-hand box, which ends at y = 50.
    QCOMPARE(image.pixel(size.width() - 1, size.height() - 1) & 0xffffff, white & 0xffffff);
    // Ten pixels in from the margin is (40, 30) in the scene, inside the left-hand box.
    QCOMPARE(image.pixel(margin + 10, margin + 10) & 0xffffff, blue & 0xffffff);
    // Between the two boxes, and no selection outline anywhere.
    QCOMPARE(image.pixel(margin + 55, margin + 5) & 0xffffff, white & 0xffffff);
    QCOMPARE(countColour(image, BoxItem::selectionColour), 0);
}

// With the second argument true the scene rectangle decides what is rendered. The box at (200,
// 200) must not enlarge the result, and the margin of 5 must not be added.
void TestSceneUnderlay::croppedRenderShowsSceneRect()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = patternImage(64, 48);
    showAlone(scene, image);
    auto* far = new BoxItem(QRectF(0, 0, 10, 10), Qt::blue);
    far->setPos(200, 200);
    scene.addPrimitive(far);

    const QImage rendered = scene.getRenderToQImage(5, true);
    QCOMPARE(rendered.size(), QSize(64, 48));
    QVERIFY(maxDifference(toMat(rendered), toMat(image)) <= 1.0);
    QCOMPARE(scene.getRenderToPixmap(5, true).size(), QSize(64, 48));
}

void TestSceneUnderlay::flattenedImageLeavesOutOverlays()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    const QImage image = solidImage(80, 60, QColor(0, 0, 128));
    scene.setUnderlayImage(&image);
    auto* box = new BoxItem(QRectF(0, 0, 20, 20), QColor(255, 128, 0));
    // The box covers x 70 to 90, so it sticks out 10 pixels beyond the 80 wide picture. The
    // flattened image has to grow to 90 x 60 to hold it.
    box->setPos(70, 30);
    scene.addPrimitive(box);
    box->setSelected(true);
    // The horizontal line runs across the box at y = 35, so a cross-hair left in the flattened
    // image would also spoil the exact count of box pixels.
    scene.crossHairLine1()->setLine(0, 35, 80, 35);
    scene.crossHairLine2()->setLine(45, 0, 45, 60);
    scene.SetGridCommand(true);

    // The plain rendering shows the cross-hair, so the counts below can tell.
    const QImage plain = scene.getRenderToQImage(0, true);
    QVERIFY(countColour(plain, host.crossHair) > 0);
    QVERIFY(countColour(plain, host.grid) > 0);
    // The plain rendering cleared the selection, so it is set again to give the flattening an
    // outline to leave out.
    box->setSelected(true);

    const QImage flat = scene.getFlattenQImage();
    QCOMPARE(scene.sceneRect(), scene.itemsBoundingRect());
    QCOMPARE(flat.size(), QSize(90, 60));
    QCOMPARE(flat.format(), QImage::Format_RGB32);
    QCOMPARE(countColour(flat, host.crossHair), 0);
    QCOMPARE(countColour(flat, host.grid), 0);
    QCOMPARE(countColour(flat, BoxItem::selectionColour), 0);
    // All 400 pixels of the box must be there, including the half that lies outside the picture.
    QCOMPARE(countColour(flat, QColor(255, 128, 0), 10), 20 * 20);
    QCOMPARE(flat.pixel(5, 5) & 0xffffff, qRgb(0, 0, 128) & 0xffffff);
    // This point is to the right of the picture and above the box, so it shows the background that
    // fills the enlarged area.
    QCOMPARE(flat.pixel(85, 5) & 0xffffff, qRgb(255, 255, 255) & 0xffffff);
    QVERIFY(scene.selectedItems().isEmpty());

    // Cross-hair back as it was.
    QVERIFY(scene.crossHairShown());
    QVERIFY(scene.crossHairGroup()->isVisible());
    QCOMPARE(scene.crossHairLine1()->pen().color(), host.crossHair);
    QVERIFY(scene.gridGroup()->isVisible());

    // A hidden grid stays hidden.
    scene.SetGridCommand(true);
    // The same call that showed the grid now hides it: SetGridCommand(true) switches between the
    // two.
    QVERIFY(!scene.gridGroup()->isVisible());
    scene.getFlattenQImage();
    QVERIFY(!scene.gridGroup()->isVisible());
}

// The flattened picture is scaled by the smaller of the two ratios and never enlarged. For 40 x 40
// the ratios are 0.5 and 0.67, for 400 x 30 they are 5 and 0.5, so both give 40 x 30; 200 x 200
// would allow 2.5 and the size stays 80 x 60.
void TestSceneUnderlay::flattenedImageInBounds_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QSize>("size");

    QTest::newRow("larger bounds keep the size") << QRectF(0, 0, 200, 200) << QSize(80, 60);
    QTest::newRow("narrow bounds") << QRectF(0, 0, 40, 40) << QSize(40, 30);
    QTest::newRow("low bounds") << QRectF(0, 0, 400, 30) << QSize(40, 30);
}

void TestSceneUnderlay::flattenedImageInBounds()
{
    QFETCH(QRectF, bounds);
    QFETCH(QSize, size);

    FakeSceneHost host;
    WatchedScene scene(host);
    QImage image = solidImage(80, 60, QColor(0, 0, 128));
    scene.setUnderlayImage(&image);
    const QImage flat = scene.getFlattenQImage(bounds);
    QCOMPARE(flat.size(), size);
    // Every pixel must have the picture's colour, so scaling may not leave a pale fringe along the
    // edges.
    QCOMPARE(countColour(flat, QColor(0, 0, 128), 2), size.width() * size.height());
}

void TestSceneUnderlay::gridFollowsCalibration_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("lines");

    // 640 x 480 with steps of 10: one line per spacing from 0, vertical and horizontal.
    QTest::newRow("one pixel per unit") << 1.0 << "Grid ++" << 64 + 48;
    // Twice the spacing, 20 pixels, gives 640 / 20 = 32 and 480 / 20 = 24 lines. In the next row a
    // spacing of 10 / 0.01 = 1000 would exceed the scene, and the expected count is that of 10
    // pixels again.
    QTest::newRow("half") << 0.5 << "Grid" << 32 + 24;
    QTest::newRow("spacing beyond the scene") << 0.01 << "Grid --" << 64 + 48;
}

void TestSceneUnderlay::gridFollowsCalibration()
{
    QFETCH(double, factor);
    QFETCH(QString, status);
    QFETCH(int, lines);

    FakeSceneHost host;
    // The calibration is a global object, not part of the scene. It has to exist with its factor
    // set before the grid is built from it, and it is deleted at the end so that the following
    // tests do not inherit the factor.
    createGlobalCalibration();
    globalCalibration->pixelsPerCalibrationUnit = factor;
    WatchedScene scene(host);
    const QImage image = solidImage(640, 480, Qt::black);
    scene.setUnderlayImage(&image);

    scene.SetGridCommand(true);
    QCOMPARE(host.statusTexts.last(), status);
    QVERIFY(scene.gridGroup()->isVisible());
    QCOMPARE(scene.gridGroup()->childItems().size(), lines);
    const auto* first = static_cast<QGraphicsLineItem*>(scene.gridGroup()->childItems().first());
    QCOMPARE(first->pen().color(), host.grid);
    // The strongly negative z value puts the line behind siblings with a higher one.
    QCOMPARE(first->zValue(), -1000.0);

    // A new underlay rebuilds a shown grid for its size.
    const QImage smaller = solidImage(100, 50, Qt::black);
    scene.setUnderlayImage(&smaller);
    // The group is asked for again rather than kept from before, because the rebuild may have
    // replaced it.
    QVERIFY(scene.gridGroup());
    QVERIFY(scene.gridGroup()->isVisible());
    for (QGraphicsItem* line : scene.gridGroup()->childItems())
        QVERIFY(QRectF(0, 0, 100, 50).contains(static_cast<QGraphicsLineItem*>(line)->line().p2()));
    deleteGlobalCalibration();
}

// Without a picture, copying, turning and cropping must do nothing, null pictures must not create
// an item, and both kinds of rendering must give a null image rather than a blank one.
void TestSceneUnderlay::withoutUnderlay()
{
    FakeSceneHost host;
    WatchedScene scene(host);
    QVERIFY(scene.copyFromUnderlayImage(0, 0, 10, 10).isNull());
    scene.rotateUnderlayImage(45);
    scene.cropBackground(QRectF(0, 0, 10, 10));
    QVERIFY(scene.getUnderlayImage().isNull());
    scene.setUnderlayImage(nullptr);
    scene.updateUnderlayImage(nullptr);
    QVERIFY(scene.backgroundLayer()->childItems().isEmpty());
    QVERIFY(scene.getFlattenQImage().isNull());
    QVERIFY(scene.getRenderToQImage(0, true).isNull());
}

void TestSceneUnderlay::plainUnderlayActsAsAPicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("white") << QSize(64, 48) << QColor(255, 255, 255);
    QTest::newRow("grey, odd width") << QSize(33, 17) << QColor(90, 120, 150);
    // Here the single-pixel stamp and the crop rectangle used below cover the entire picture.
    QTest::newRow("one pixel") << QSize(1, 1) << QColor(255, 255, 255);
}

// The plain underlay a new document starts with is seen, drawn, painted on and cropped as the
// same picture set as 32-bit pixels.
void TestSceneUnderlay::plainUnderlayActsAsAPicture()
{
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    const QImage solid = solidImage(size.width(), size.height(), colour);

    FakeSceneHost host;
    WatchedScene scene(host);
    scene.setPlainUnderlay(size, colour);
    QColor none;
    scene.SetCrossHair(false, none);

    QCOMPARE(scene.getUnderlayImage().format(), QImage::Format_RGB32);
    QCOMPARE(scene.getUnderlayImage(), solid);
    QCOMPARE(scene.getUnderlayPixmap().depth(), 32);
    QCOMPARE(scene.getUnderlayPixmap().toImage(), solid);
    QCOMPARE(scene.sceneRect(), QRectF(QPointF(0, 0), QSizeF(size)));
    QCOMPARE(scene.getRenderToQImage(0), solid);

    // Painted on through the getter, as the tools do.
    QPixmap painted = scene.getUnderlayPixmap();
    {
        QPainter painter(&painted);
        painter.fillRect(QRect(0, 0, 1, 1), Qt::blue);
    }
    QCOMPARE(painted.toImage().pixel(0, 0) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);
    QCOMPARE(scene.getUnderlayImage(), solid);

    const QImage dot = solidImage(1, 1, Qt::red);
    scene.copyToUnderlayImage(dot, 0, 0, 1, 1);
    QImage expected = solid;
    expected.setPixel(0, 0, qRgb(255, 0, 0));
    QCOMPARE(scene.getUnderlayImage(), expected);

    // The crop is compared with that of a second scene holding the same pixels set the ordinary
    // way. The plain underlay is set afresh first, because the red dot has changed the picture.
    FakeSceneHost otherHost;
    WatchedScene ordinary(otherHost);
    ordinary.setUnderlayImage(&solid);
    ordinary.cropBackground(QRectF(0, 0, 1, 1));
    scene.setPlainUnderlay(size, colour);
    scene.cropBackground(QRectF(0, 0, 1, 1));
    QCOMPARE(scene.getUnderlayImage(), ordinary.getUnderlayImage());
    QCOMPARE(scene.getUnderlayOffset(), ordinary.getUnderlayOffset());
}

// Supplies main() together with the application object that pixmaps and graphics scenes need. The
// include after it is required because a class with Q_OBJECT is defined in this source file rather
// than in a header.
QTEST_MAIN(TestSceneUnderlay)
#include "tst_sceneunderlay.moc"
