/*
 * Compares smoothScaledGrey byte by byte with Qt: one random picture goes through smoothScaledGrey
 * and through QImage's smooth scaling followed by rawToGrayMat, and the first pixel that differs
 * is reported. The rows vary size and factor, and both SmoothGreyCode values used here must give
 * the same bytes. The remaining tests hold the rules around the call: a GreyBuffer used again
 * keeps its memory, and a picture or size that is refused gives an empty Mat and leaves the buffer
 * unallocated.
 */
#include "conversion/imagebridge.h"
#include "detections/smoothgrey.h"

#include <QTest>

#include <opencv2/core.hpp>

#include <vector>

// The grey of a smoothly scaled picture, judged against Qt's own smooth scaling of the same
// picture followed by the grey conversion the detections use.
namespace {

// Every byte random, so that every rounding of every channel shows.
QImage noise(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The Mat is only a header over the image's own memory, so filling it fills the picture. The
    // upper bound 256 is exclusive, and the fourth byte of each pixel, which is no colour in
    // Format_RGB32, becomes random too.
    cv::Mat m(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// The expected result; an empty Mat means that the grey conversion refused the scaled picture.
cv::Mat qtGrey(const QImage& image, int width, int height)
{
    // With KeepAspectRatio the result can be smaller than asked: 1003 x 499 asked to become 100 x
    // 49 gives 49 * 1003 / 499 = 98 columns. smoothScaledGrey has to arrive at the same size.
    const QImage scaled = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cv::Mat grey;
    if (!rawToGrayMat(grey, scaled.constBits(), int(scaled.bytesPerLine()), scaled.width(), scaled.height(),
                      scaled.depth() / 8))
        return cv::Mat();
    return grey;
}

// An empty string means equal. The sizes come first because the loop reads both at the same
// coordinates. Two empty Mats count as equal, so a caller that needs a picture must check for that
// itself.
QString firstDifference(const cv::Mat& ours, const cv::Mat& qt)
{
    if (ours.size() != qt.size())
        return QStringLiteral("size %1 x %2, Qt's %3 x %4").arg(ours.cols).arg(ours.rows).arg(qt.cols).arg(qt.rows);
    for (int y = 0; y < qt.rows; ++y)
        for (int x = 0; x < qt.cols; ++x)
            if (ours.at<uchar>(y, x) != qt.at<uchar>(y, x))
                return QStringLiteral("(%1, %2): %3, Qt's %4").arg(x).arg(y).arg(ours.at<uchar>(y, x)).arg(qt.at<uchar>(y, x));
    return QString();
}

} // namespace

class TestSmoothGrey : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsQtsScaling_data();
    void sameBytesAsQtsScaling();
    void unusedLineBytesCountForNothing();
    void bufferKeptBetweenRuns();
    void leftToQt_data();
    void leftToQt();
};

void TestSmoothGrey::sameBytesAsQtsScaling_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("factor");

    QTest::newRow("detection margin, enlarged") << QSize(640, 480) << 1.05;
    QTest::newRow("detection margin, reduced") << QSize(640, 480) << 0.95;
    QTest::newRow("odd sizes, enlarged") << QSize(641, 479) << 1.05;
    QTest::newRow("odd sizes, reduced") << QSize(641, 479) << 0.95;
    QTest::newRow("doubled") << QSize(37, 23) << 2.0;
    QTest::newRow("seven times") << QSize(9, 5) << 7.0;
    QTest::newRow("two pixels to five") << QSize(2, 2) << 2.5;
    QTest::newRow("one column") << QSize(1, 300) << 1.5;
    QTest::newRow("two lines to one") << QSize(300, 2) << 0.5;
    QTest::newRow("halved") << QSize(200, 150) << 0.5;
    QTest::newRow("a third") << QSize(301, 199) << 0.33;
    QTest::newRow("a tenth: many pixels to one") << QSize(1003, 499) << 0.1;
    QTest::newRow("to one pixel") << QSize(40, 40) << 0.03;
    QTest::newRow("large, enlarged") << QSize(2400, 1600) << 1.05;
    QTest::newRow("large, reduced") << QSize(2400, 1600) << 0.95;
    QTest::newRow("20 megapixels, enlarged") << QSize(5472, 3648) << 1.05;
    QTest::newRow("20 megapixels, reduced") << QSize(5472, 3648) << 0.95;
}

void TestSmoothGrey::sameBytesAsQtsScaling()
{
    QFETCH(QSize, size);
    QFETCH(double, factor);
    // The seed follows from the size, so a failing row gets the same picture on the next run.
    const QImage image = noise(size, size.width() * 31 + size.height());
    // The fraction is cut off: 641 x 479 at 1.05 asks for 673 x 502.
    const int width = int(size.width() * factor), height = int(size.height() * factor);
    const cv::Mat qt = qtGrey(image, width, height);
    for (const SmoothGreyCode code : {SmoothGreyCode::Fastest, SmoothGreyCode::Plain}) {
        // A new buffer for each code, so that no result can rest on bytes the other one left
        // behind.
        GreyBuffer buffer;
        const cv::Mat ours = smoothScaledGrey(image, width, height, buffer, code);
        QVERIFY(!ours.empty());
        QCOMPARE(firstDifference(ours, qt), QString());
    }
}

// Lines with unused bytes after them, set at random: the lines are found by their stride, and the
// unused bytes count for nothing.
void TestSmoothGrey::unusedLineBytesCountForNothing()
{
    const QImage picture = noise(QSize(203, 101), 5);
    // Each line uses 203 * 4 = 812 of its 880 bytes. The whole block is made random first and the
    // picture lines are copied over it, which leaves 68 random bytes after each line.
    const int stride = 220 * 4;
    std::vector<uchar> bytes(size_t(stride) * 101);
    cv::RNG rng(6);
    rng.fill(cv::Mat(1, int(bytes.size()), CV_8UC1, bytes.data()), cv::RNG::UNIFORM, 0, 256);
    for (int y = 0; y < 101; ++y)
        std::copy_n(picture.constScanLine(y), 203 * 4, bytes.data() + size_t(y) * stride);
    // This QImage does not own its pixels, so bytes must outlive it.
    const QImage padded(bytes.data(), 203, 101, stride, QImage::Format_RGB32);
    for (const double factor : {1.05, 0.95, 0.4, 3.0})
        for (const SmoothGreyCode code : {SmoothGreyCode::Fastest, SmoothGreyCode::Plain}) {
            GreyBuffer buffer;
            const int width = int(203 * factor), height = int(101 * factor);
            QCOMPARE(firstDifference(smoothScaledGrey(padded, width, height, buffer, code), qtGrey(padded, width, height)),
                     QString());
        }
}

void TestSmoothGrey::bufferKeptBetweenRuns()
{
    const QImage image = noise(QSize(300, 200), 9);
    GreyBuffer buffer;
    const cv::Mat larger = smoothScaledGrey(image, 315, 210, buffer);
    const uchar* memory = buffer.data.get();
    const cv::Mat smaller = smoothScaledGrey(image, 285, 190, buffer);
    QCOMPARE(buffer.data.get(), memory);
    // The returned grey is a view into the buffer, not a copy: it is valid only as long as the
    // buffer lives and until the next run writes there.
    QCOMPARE(smaller.data, memory);
    QCOMPARE(firstDifference(smaller, qtGrey(image, 285, 190)), QString());
}

void TestSmoothGrey::leftToQt_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("to");

    const QImage rgb = noise(QSize(100, 80), 3);
    QTest::newRow("same size") << rgb << QSize(100, 80);
    // Keeping the aspect ratio, 100 x 80 fits into 130 x 80 only as 100 x 80, so nothing is left
    // to scale.
    QTest::newRow("same size, asked wider") << rgb << QSize(130, 80);
    QTest::newRow("alpha") << rgb.convertToFormat(QImage::Format_ARGB32) << QSize(105, 84);
    QTest::newRow("premultiplied alpha") << rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied) << QSize(105, 84);
    QTest::newRow("three bytes a pixel") << rgb.convertToFormat(QImage::Format_RGB888) << QSize(95, 76);
    QTest::newRow("grey") << rgb.convertToFormat(QImage::Format_Grayscale8) << QSize(95, 76);
    QTest::newRow("null") << QImage() << QSize(10, 10);
    // Qt answers a null picture, which the grey conversion then refuses.
    QTest::newRow("no width") << rgb << QSize(0, 40);
    QTest::newRow("no height") << rgb << QSize(50, 0);
}

void TestSmoothGrey::leftToQt()
{
    QFETCH(QImage, image);
    QFETCH(QSize, to);
    GreyBuffer buffer;
    QVERIFY(smoothScaledGrey(image, to.width(), to.height(), buffer).empty());
    // The refusal must come before any memory is taken.
    QVERIFY(!buffer.data);
}

// No application object is created. The moc include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_APPLESS_MAIN(TestSmoothGrey)
#include "tst_smoothgrey.moc"
