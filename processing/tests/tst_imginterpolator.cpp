/*
 * Pits ImgInterpolator's three samplers, iClamp, iBilinear and iBicubic, against known pixels,
 * hand-computed values and OpenCV. Most cases build a small QImage, hand its address to a sampler
 * and compare the returned QRgb with image.pixel or with a calculated colour. The later cases turn
 * to the object's own state: what is left after a failed load, and whether copies hold separate
 * images. Random images come from fixed seeds, so a failure repeats from run to run.
 */
#include "splines/imginterpolator.h"

#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

namespace {

// The standard fixes the output sequence of mt19937, so a seed gives the same image on each
// platform. Setting the top byte keeps alpha at 255, which Format_RGB32 expects.
QImage randomImage(int w, int h, unsigned seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, uint(random()) | 0xFF000000);
    return image;
}

// Takes the worst of the four channels, so an error in one is not averaged away. Alpha counts too:
// a result that is not opaque fails the comparison.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself; it fills the table of rows for the slot it is named after.
class TestImgInterpolator : public QObject
{
    Q_OBJECT

private slots:
    void wholePointsReturnPixels();
    void whiteImageOfSize();
    void bilinearMatchesRemap();
    void bicubicOnRamp_data();
    void bicubicOnRamp();
    void bicubicStepStaysInRange();
    void outsidePointsReadEdgePixels_data();
    void outsidePointsReadEdgePixels();
    void noImageAnswersZero();
    void unreadableFileLeavesNoImage();
    void copiesOwnTheirImages();
};

// At whole coordinates both fractions are 0, so the neighbours must carry no weight and the match
// is exact, without tolerance. The 9 by 7 size makes swapped axes show up.
void TestImgInterpolator::wholePointsReturnPixels()
{
    QImage image = randomImage(9, 7, 1);
    const ImgInterpolator sampler(&image);
    QCOMPARE(sampler.size(), QSize(9, 7));
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            const QPointF p(x, y);
            QCOMPARE(sampler.iBilinear(p), image.pixel(x, y));
            QCOMPARE(sampler.iBicubic(p), image.pixel(x, y));
            QCOMPARE(sampler.iClamp(p), image.pixel(x, y));
        }
        // The last column mixed with itself.
        QCOMPARE(sampler.iBilinear(QPointF(8.5, y)), image.pixel(8, y));
    }
    QCOMPARE(sampler.iBicubic(QPointF(-3, -3)), image.pixel(0, 0));
}

void TestImgInterpolator::whiteImageOfSize()
{
    const ImgInterpolator sampler(QSize(4, 3));
    QCOMPARE(sampler.size(), QSize(4, 3));
    QCOMPARE(sampler.iClamp(QPointF(1.4, 1.6)), QRgb(0xFFFFFFFF));
    QPixmap pixmap(5, 2);
    pixmap.fill(Qt::red);
    const ImgInterpolator fromPixmap(&pixmap);
    QCOMPARE(fromPixmap.size(), QSize(5, 2));
    // Halfway between equal pixels the weights must add up to exactly one; a rounding loss would
    // give a red below 255.
    QCOMPARE(fromPixmap.iBilinear(QPointF(2.5, 0.5)), qRgb(255, 0, 0));
}

void TestImgInterpolator::bilinearMatchesRemap()
{
    QImage image = randomImage(11, 8, 2);
    const ImgInterpolator sampler(&image);
    // remap computes on a 1/32 grid; points run past every edge.
    cv::Mat mapX(1, 0, CV_32F), mapY(1, 0, CV_32F);
    std::vector<float> xs, ys;
    // The points are multiples of 1/32, which a float holds exactly, so remap has nothing to round
    // in them. For x they run from -40/32 = -1.25 to 387/32, about 12.09, on an image 11 wide.
    for (int j = -40; j < 8 * 32 + 40; j += 5)
        for (int i = -40; i < 11 * 32 + 40; i += 7) {
            xs.push_back(i / 32.0f);
            ys.push_back(j / 32.0f);
        }
    const cv::Mat bgra(8, 11, CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    cv::Mat out;
    // These map headers wrap the vectors' memory without copying, so xs and ys must be complete
    // and stay alive until remap returns.
    cv::remap(bgra, out, cv::Mat(1, int(xs.size()), CV_32F, xs.data()),
              cv::Mat(1, int(ys.size()), CV_32F, ys.data()), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    int worst = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
        const cv::Vec4b v = out.at<cv::Vec4b>(0, int(k));
        // The Mat holds bytes in the order blue, green, red, alpha, hence the reversed indices.
        // The two sides may round differently, so a difference of 1 is accepted below.
        worst = std::max(worst, channelDifference(sampler.iBilinear(QPointF(xs[k], ys[k])),
                                                  qRgb(v[2], v[1], v[0])));
    }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

void TestImgInterpolator::bicubicOnRamp_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("d");
    // The ramps stay within 0 to 255 over four columns (0 to 120, 200 down to 20, 10 to 19), so
    // clamping cannot disturb the result.
    QTest::newRow("0 + 40 n") << 0 << 40;
    QTest::newRow("200 - 60 n") << 200 << -60;
    QTest::newRow("10 + 3 n") << 10 << 3;
}

void TestImgInterpolator::bicubicOnRamp()
{
    QFETCH(int, a);
    QFETCH(int, d);
    QImage image(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int v = a + x * d;
            // Blue runs against red and green, so each row checks a rising and a falling ramp at
            // once.
            image.setPixel(x, y, qRgb(v, v, 255 - v));
        }
    const ImgInterpolator sampler(&image);
    // Not a Catmull-Rom cubic: a ramp comes out 0.34375 d above B, not 0.25 d.
    const QRgb got = sampler.iBicubic(QPointF(1.25, 1.5));
    // For a = 0 and d = 40 this is 0 + 40 + 13.75 = 53.75 in red, and 201.25 in blue. Rows are
    // identical, so the y of 1.5 adds nothing.
    const double expected = a + d + 0.34375 * d;
    QVERIFY2(std::abs(qRed(got) - expected) <= 1, qPrintable(QString::number(qRed(got))));
    QVERIFY(std::abs(qBlue(got) - (255 - expected)) <= 1);
    QCOMPARE(qAlpha(got), 255);
}

void TestImgInterpolator::bicubicStepStaysInRange()
{
    QImage image(8, 2, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y)
            image.setPixel(x, y, x < 4 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const ImgInterpolator sampler(&image);
    // The cubic overshoots past both levels; the clamp keeps them, instead of wrapping.
    QCOMPARE(sampler.iBicubic(QPointF(2.5, 0)), qRgb(0, 0, 0));
    QCOMPARE(sampler.iBicubic(QPointF(4.5, 0)), qRgb(255, 255, 255));
    // Steps of 0.125 are exact in binary. Between 3 and 4 the colour passes from black to white,
    // so that stretch is left unchecked.
    for (double x = 0; x < 8; x += 0.125) {
        const QRgb v = sampler.iBicubic(QPointF(x, 0.5));
        if (x < 3)
            QCOMPARE(qRed(v), 0);
        if (x >= 4)
            QCOMPARE(qRed(v), 255);
    }
}

void TestImgInterpolator::outsidePointsReadEdgePixels_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("far left") << QPointF(-50.3, 2) << QPoint(0, 2);
    // 1e12 does not fit a 32-bit int, so the coordinate has to be limited before it is converted.
    QTest::newRow("far right, below") << QPointF(1e9, 1e12) << QPoint(5, 4);
    QTest::newRow("beyond the width") << QPointF(6, 1) << QPoint(5, 1);
    QTest::newRow("above") << QPointF(3, -2) << QPoint(3, 0);
    // Comparisons with NaN are false, so the result depends on how the limits are written; pixel
    // (0, 0) is the agreed answer.
    QTest::newRow("not a number") << QPointF(qQNaN(), qQNaN()) << QPoint(0, 0);
    QTest::newRow("infinite") << QPointF(qInf(), -qInf()) << QPoint(5, 0);
}

void TestImgInterpolator::outsidePointsReadEdgePixels()
{
    QFETCH(QPointF, point);
    QFETCH(QPoint, pixel);
    QImage image = randomImage(6, 5, 3);
    const ImgInterpolator sampler(&image);
    const QRgb expected = image.pixel(pixel);
    QCOMPARE(sampler.iClamp(point), expected);
    QCOMPARE(sampler.iBilinear(point), expected);
    QCOMPARE(sampler.iBicubic(point), expected);
}

// The answer is QRgb(0), with alpha 0 as well, which keeps it distinct from an opaque black pixel.
void TestImgInterpolator::noImageAnswersZero()
{
    const ImgInterpolator empty;
    QCOMPARE(empty.size(), QSize(0, 0));
    QCOMPARE(empty.iClamp(QPointF(1, 1)), QRgb(0));
    QCOMPARE(empty.iBilinear(QPointF(1, 1)), QRgb(0));
    QCOMPARE(empty.iBicubic(QPointF(1, 1)), QRgb(0));
    // The cast picks the QImage overload, since a QPixmap pointer is accepted too.
    const ImgInterpolator nullImage(static_cast<QImage*>(nullptr));
    QCOMPARE(nullImage.iBicubic(QPointF(0, 0)), QRgb(0));
}

void TestImgInterpolator::unreadableFileLeavesNoImage()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.png");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    // Starts with a 3 by 3 image to show that a failed load drops the old picture instead of
    // keeping it.
    ImgInterpolator sampler(QSize(3, 3));
    QVERIFY(!sampler.loadNewImg(bad));
    QCOMPARE(sampler.size(), QSize(0, 0));
    QCOMPARE(sampler.iBicubic(QPointF(1, 1)), QRgb(0));
    QVERIFY(!sampler.loadNewImg(dir.filePath("missing.png")));

    const QString good = dir.filePath("good.png");
    QImage grey(7, 2, QImage::Format_Grayscale8);
    grey.fill(90);
    QVERIFY(grey.save(good));
    QVERIFY(sampler.loadNewImg(good));
    QCOMPARE(sampler.size(), QSize(7, 2));
    // The point lies past the last column (6) and the last row (1), so edge pixels are mixed with
    // themselves and the grey must come back unchanged.
    QCOMPARE(sampler.iBilinear(QPointF(6.7, 1.2)), qRgb(90, 90, 90));
}

void TestImgInterpolator::copiesOwnTheirImages()
{
    QImage image = randomImage(4, 4, 4);
    ImgInterpolator original(&image);
    {
        ImgInterpolator copy(original);
        ImgInterpolator assigned;
        assigned = original;
        // Each copy is changed in its own way, one refilled with white and one emptied, so storage
        // shared with the original would show in the final checks.
        copy.createNewImg(QSize(2, 2));
        assigned.loadNewImg(static_cast<const QImage*>(nullptr));
        QCOMPARE(copy.iClamp(QPointF(0, 0)), QRgb(0xFFFFFFFF));
        QCOMPARE(assigned.size(), QSize(0, 0));
        assigned = assigned;
    }
    // Both copies are gone; the original still holds its own image.
    QCOMPARE(original.size(), QSize(4, 4));
    QCOMPARE(original.iClamp(QPointF(3, 3)), image.pixel(3, 3));
}

// QPixmap needs a GUI application object, which this macro creates.
QTEST_MAIN(TestImgInterpolator)
#include "tst_imginterpolator.moc"
