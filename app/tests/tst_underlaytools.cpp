#include "imagecheck.h"
#include "drawingharness.h"

#include "tools/anchorpointitem.h"
#include "tools/circleshapeitem.h"

#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// Tools that read the underlay's pixels, drawn on the program's scene whose underlay is moved or
// turned. What the scene shows is modelled apart with OpenCV: the picture turned by cv::rotate
// and copied into a region of a white canvas of the scene's size.

namespace {

constexpr int sceneWidth = 480;
constexpr int sceneHeight = 360;

// Dark left of column 70, light from it on.
QImage borderImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < 70 ? qRgb(20, 20, 20) : qRgb(230, 230, 230));
    return image;
}

QImage toImage(const cv::Mat& mat)
{
    return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_RGB32).copy();
}

// The scene as the model sees it: the picture placed at pos, turned by angle (a multiple of 90
// degrees) about its centre, on white. `shown` gets the rectangle that the picture covers.
cv::Mat modelScene(const QImage& picture, const QPointF& pos, int angle, cv::Rect* shown = nullptr)
{
    const cv::Mat source = toMat(picture);
    cv::Mat turned;
    switch ((angle % 360 + 360) % 360) {
    case 90:
        cv::rotate(source, turned, cv::ROTATE_90_CLOCKWISE);
        break;
    case 180:
        cv::rotate(source, turned, cv::ROTATE_180);
        break;
    case 270:
        cv::rotate(source, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        turned = source;
    }
    // The turn keeps the picture's centre.
    const QPointF centre = pos + QPointF(picture.width() / 2.0, picture.height() / 2.0);
    const QPoint corner = (centre - QPointF(turned.cols / 2.0, turned.rows / 2.0)).toPoint();
    const cv::Rect region(corner.x(), corner.y(), turned.cols, turned.rows);
    cv::Mat scene(sceneHeight, sceneWidth, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    turned.copyTo(scene(region));
    if (shown)
        *shown = region;
    return scene;
}

// The harness's scene with `picture` as its underlay at pos, turned by angle, on a scene
// rectangle large enough to show it whole.
void placeUnderlay(DrawingHarness& h, const QImage& picture, const QPointF& pos, int angle)
{
    h.scene->setUnderlayImage(&picture, pos);
    h.scene->rotateUnderlayImage(angle);
    h.scene->setSceneRect(0, 0, sceneWidth, sceneHeight);
    QColor colour;
    h.scene->SetCrossHair(false, colour);
}

} // namespace

class TestUnderlayTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anchorSnapsToWhatTheSceneShows_data();
    void anchorSnapsToWhatTheSceneShows();
    void extractKeepsTheDiscThatTheSceneShows_data();
    void extractKeepsTheDiscThatTheSceneShows();
};

void TestUnderlayTools::anchorSnapsToWhatTheSceneShows_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QPointF>("released");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("snaps");

    // At (137, 59) the border shows at scene x 207. Turned a quarter clockwise about its centre
    // the 200 x 150 picture shows from (162, 34), its border at scene y 104 (dark above); turned
    // back, at scene y 164 (dark below).
    QTest::newRow("moved, 5 px left of the border") << QPointF(137, 59) << 0 << QPointF(202, 119) << false << true;
    QTest::newRow("moved, 4 px right of the border") << QPointF(137, 59) << 0 << QPointF(211, 140) << false << true;
    QTest::newRow("moved, 20 px left of the border") << QPointF(137, 59) << 0 << QPointF(187, 119) << false
                                                     << false;
    QTest::newRow("turned, 5 px above the border") << QPointF(137, 59) << 90 << QPointF(237, 99) << false << true;
    QTest::newRow("turned, 6 px below the border") << QPointF(137, 59) << 90 << QPointF(220, 110) << false << true;
    QTest::newRow("turned, ctrl, 5 px above the border") << QPointF(137, 59) << 90 << QPointF(237, 99) << true << true;
    QTest::newRow("turned, 20 px above the border") << QPointF(137, 59) << 90 << QPointF(237, 84) << false << false;
    QTest::newRow("turned back, 5 px below the border") << QPointF(137, 59) << -90 << QPointF(237, 169) << false << true;
}

void TestUnderlayTools::anchorSnapsToWhatTheSceneShows()
{
    QFETCH(QPointF, pos);
    QFETCH(int, angle);
    QFETCH(QPointF, released);
    QFETCH(bool, control);
    QFETCH(bool, snaps);

    DrawingHarness h(plainUnderlay(sceneWidth, sceneHeight));
    QVERIFY(h.shown);
    const Qt::KeyboardModifiers mods = control ? Qt::ControlModifier : Qt::NoModifier;
    const QImage picture = borderImage(200, 150);
    const QImage model = toImage(modelScene(picture, pos, angle));

    // Where an anchor snaps on the model shown unmoved and unturned.
    placeUnderlay(h, model, QPointF(0, 0), 0);
    h.setMode(QStringLiteral("AnchorPointItem"));
    h.press(released, mods);
    h.release(released, mods);
    QCOMPARE(h.items().size(), 1);
    auto* reference = qobject_cast<AnchorPointItem*>(h.items().constFirst());
    QVERIFY(reference);
    const QPointF expected = reference->point();
    QCOMPARE(expected != released, snaps);
    delete reference;

    placeUnderlay(h, picture, pos, angle);
    QVERIFY2(maxDifference(toMat(h.scene->getRenderToQImage(0, true)), toMat(model)) <= 2.0,
             "the model differs from what the scene shows");
    h.setMode(QStringLiteral("AnchorPointItem"));
    h.press(released, mods);
    h.release(released, mods);
    QCOMPARE(h.items().size(), 1);
    auto* anchor = qobject_cast<AnchorPointItem*>(h.items().constFirst());
    QVERIFY(anchor);
    QCOMPARE(anchor->point(), expected);
    QCOMPARE(anchor->markerRect().center(), expected);
}

void TestUnderlayTools::extractKeepsTheDiscThatTheSceneShows_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<int>("radius");

    // The 200 x 150 picture at (137, 59) covers x 137..336, y 59..208; turned a quarter, x
    // 162..311, y 34..233.
    QTest::newRow("moved") << QPointF(137, 59) << 0 << QPointF(230, 130) << 30;
    QTest::newRow("moved, over the left edge") << QPointF(137, 59) << 0 << QPointF(145, 130) << 25;
    QTest::newRow("turned") << QPointF(137, 59) << 90 << QPointF(230, 130) << 30;
    QTest::newRow("turned, over the top edge") << QPointF(137, 59) << 90 << QPointF(230, 40) << 20;
    QTest::newRow("turned, over the right edge") << QPointF(137, 59) << 90 << QPointF(305, 150) << 20;
    QTest::newRow("turned back") << QPointF(137, 59) << -90 << QPointF(230, 130) << 30;
    QTest::newRow("half turn") << QPointF(137, 59) << 180 << QPointF(200, 100) << 25;
}

void TestUnderlayTools::extractKeepsTheDiscThatTheSceneShows()
{
    QFETCH(QPointF, pos);
    QFETCH(int, angle);
    QFETCH(QPointF, centre);
    QFETCH(int, radius);

    DrawingHarness h(plainUnderlay(sceneWidth, sceneHeight));
    QVERIFY(h.shown);
    const QImage picture = patternImage(200, 150);
    placeUnderlay(h, picture, pos, angle);
    cv::Rect shown;
    const cv::Mat before = modelScene(picture, pos, angle, &shown);
    QVERIFY2(maxDifference(toMat(h.scene->getRenderToQImage(0, true)), before) <= 2.0,
             "the model differs from what the scene shows");

    h.setMode(QStringLiteral("CircleItem"));
    h.drag({centre, centre + QPointF(radius, 0)});
    QCOMPARE(h.items().size(), 1);
    auto* circle = qobject_cast<CircleShapeItem*>(h.items().constFirst());
    QVERIFY(circle);
    QCOMPARE(circle->radius1(), double(radius));
    QVERIFY(circle->extract());

    // The disc inscribed in the circle's box, in the scene's whole pixels.
    const int cx = int(centre.x() - radius) + radius;
    const int cy = int(centre.y() - radius) + radius;
    cv::Mat expected(before.size(), before.type(), cv::Scalar(255, 255, 255, 255));
    int kept = 0;
    for (int y = shown.y; y < shown.y + shown.height; ++y)
        for (int x = shown.x; x < shown.x + shown.width; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius) {
                expected.at<cv::Vec4b>(y, x) = before.at<cv::Vec4b>(y, x);
                ++kept;
            }
    QVERIFY(kept > 0);
    const QImage after = h.scene->getUnderlayImage();
    QCOMPARE(after.size(), picture.size());
    QCOMPARE(maxDifference(modelScene(after, pos, angle), expected), 0.0);
}

QTEST_MAIN(TestUnderlayTools)
#include "tst_underlaytools.moc"
