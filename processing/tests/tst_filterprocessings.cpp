/*
 * Runs the threshold, equalize, auto adjust and colour edge filters on small generated pictures
 * and compares what they write with the same result worked out by plain OpenCV calls. A typical
 * test builds an image and an 8-bit partner, passes both to Run().operate, then reads the output
 * through a matrix view and counts differing pixels. A return of 0 means the filter ran; 1 means
 * it refused the pair, and then neither image may have changed.
 */
#include "filters/filterprocessings.h"
#include "conversion/imagebridge.h"
#include "processingchecks.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>

namespace {

// A blue-green-red-alpha picture with smooth shapes, edges and noise, and alpha varying too.
QImage testPicture(int w = 97, int h = 61)
{
    // m is a view on the image's own buffer, so what OpenCV draws lands in the QImage without a
    // copy. The fixed seed gives the same noise on every run.
    QImage image(w, h, QImage::Format_ARGB32);
    cv::Mat m(h, w, CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    cv::RNG rng(7);
    rng.fill(m, cv::RNG::UNIFORM, 0, 40);
    cv::circle(m, {w / 3, h / 2}, h / 3, {200, 120, 60, 255}, cv::FILLED);
    // At 97 x 61 this spans (48, 15) to (92, 53). In a picture 3 wide the second corner falls at
    // column -2, and OpenCV clips what lies outside.
    cv::rectangle(m, {w / 2, h / 4}, {w - 5, h - 8}, {90, 230, 170, 128}, cv::FILLED);
    return image;
}

// The 8-bit partner of an image: each index maps to the grey of the same value. It is filled with
// 77, so a pixel the filter skips keeps a value that stands out from the 0 and 255 of a mask.
QImage grey8Like(const QImage& image)
{
    QImage image8(image.size(), QImage::Format_Indexed8);
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys << qRgb(i, i, i);
    image8.setColorTable(greys);
    image8.fill(77);
    return image8;
}

template <typename Filter>
std::shared_ptr<cvProcessing> create()
{
    return std::make_shared<Filter>();
}

} // namespace

using Factory = std::shared_ptr<cvProcessing> (*)();
Q_DECLARE_METATYPE(Factory)
// OpenCV's result for a grey picture.
using Reference = cv::Mat (*)(const cv::Mat& grey);
Q_DECLARE_METATYPE(Reference)

class TestFilterProcessings : public QObject
{
    Q_OBJECT

private slots:
    void greyResultEqualsOpenCV_data();
    void greyResultEqualsOpenCV();
    void thresholdOtsuUniform_data();
    void thresholdOtsuUniform();
    void autoAdjustStretch();
    void autoAdjustLevels_data();
    void autoAdjustLevels();
    void autoAdjustEqualsOpenCV_data();
    void autoAdjustEqualsOpenCV();
    void colorEdgesEqualsSobel_data();
    void colorEdgesEqualsSobel();
    void refusedInputsWriteNothing_data();
    void refusedInputsWriteNothing();
};

void TestFilterProcessings::greyResultEqualsOpenCV_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<Reference>("reference");

    const Reference otsu = [](const cv::Mat& grey) {
        cv::Mat expected;
        // With THRESH_OTSU the level 0 passed here is ignored and the computed one used; the
        // inverted mode sets pixels at or below it to 255.
        cv::threshold(grey, expected, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        fillSmallHoles(expected);
        return expected;
    };
    const Reference equalize = [](const cv::Mat& grey) {
        cv::Mat expected;
        cv::equalizeHist(grey, expected);
        return expected;
    };
    QTest::newRow("ThresholdOSTU") << Factory(&create<ThresholdOSTU>) << otsu;
    QTest::newRow("Equalize") << Factory(&create<Equalize>) << equalize;
}

void TestFilterProcessings::greyResultEqualsOpenCV()
{
    QFETCH(Factory, make);
    QFETCH(Reference, reference);
    QImage image = testPicture();
    QImage image8 = grey8Like(image);
    const std::shared_ptr<cvProcessing> p = make();
    QCOMPARE(Run().operate(*p, image, image8), 0);
    // The reference takes its grey from image after the run, so the comparison counts on the
    // filter having written to image8 alone.
    QCOMPARE(differing(grey8View(image8), reference(greyOf(image))), 0);
}

void TestFilterProcessings::thresholdOtsuUniform_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("black") << 0;
    QTest::newRow("mid grey") << 128;
    QTest::newRow("white") << 255;
}

void TestFilterProcessings::thresholdOtsuUniform()
{
    QFETCH(int, level);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(level, level, level));
    QImage image8 = grey8Like(image);
    ThresholdOSTU p;
    QCOMPARE(Run().operate(p, image, image8), 0);
    const cv::Mat out = grey8View(image8);
    const int set = cv::countNonZero(out);
    QVERIFY2(set == 0 || set == out.rows * out.cols, "one value throughout");
}

void TestFilterProcessings::autoAdjustStretch()
{
    // Blue from 20 to 220, a whole column block at 220 so the white point is 220 itself.
    QImage image(201, 30, QImage::Format_RGB32);
    // Each column holds one blue level 30 times, above the 16 pixels that the white point search
    // passes over, so lo is 20 and hi is 220. Red and green are constant: a stretch of the wrong
    // channel would come out flat.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(3, 250, 20 + x));
    QImage image8 = grey8Like(image);
    AutoAdjust p;
    QCOMPARE(Run().operate(p, image, image8), 0);
    QCOMPARE(image8.pixelIndex(0, 5), 0);
    QCOMPARE(image8.pixelIndex(200, 5), 255);
    QCOMPARE(image8.pixelIndex(100, 5), 128);  // 1.28 x 100
    for (int x = 1; x < image.width(); ++x)
        QVERIFY(image8.pixelIndex(x, 5) >= image8.pixelIndex(x - 1, 5));

    // One value throughout: hi == lo, every pixel at or below it goes to 0.
    image.fill(qRgb(0, 0, 90));
    // image8 still holds the ramp of the first run, so a zero count also proves that its non-zero
    // pixels were rewritten.
    QCOMPARE(Run().operate(p, image, image8), 0);
    QCOMPARE(cv::countNonZero(grey8View(image8)), 0);
}

void TestFilterProcessings::autoAdjustLevels_data()
{
    QTest::addColumn<int>("lo");
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("mapped");

    // The rows fit (level - lo) x 256 / (hi - lo), held to 0..255: for 20 and 220 the factor is
    // 1.28, so level 5 gives -19.2 and ends at 0. Equal levels have no such factor; there the
    // table is a step, 0 up to lo and 255 above it.
    QTest::newRow("low end") << 20 << 220 << 20 << 0;
    QTest::newRow("below low end") << 20 << 220 << 5 << 0;
    QTest::newRow("high end clamped") << 20 << 220 << 220 << 255;
    QTest::newRow("equal levels, at") << 90 << 90 << 90 << 0;
    QTest::newRow("equal levels, below") << 90 << 90 << 0 << 0;
    QTest::newRow("equal levels, above") << 90 << 90 << 91 << 255;
    QTest::newRow("equal at 255") << 255 << 255 << 255 << 0;
    QTest::newRow("few pixels: hi under lo") << 200 << 0 << 100 << 128;  // -1.28 x -100
    QTest::newRow("few pixels: above lo") << 200 << 0 << 255 << 0;
}

void TestFilterProcessings::autoAdjustLevels()
{
    QFETCH(int, lo);
    QFETCH(int, hi);
    QFETCH(int, level);
    QFETCH(int, mapped);
    int table[256];
    ::autoAdjustTable(lo, hi, table);
    QCOMPARE(table[level], mapped);
    for (int v : table)
        QVERIFY(v >= 0 && v <= 255);
}

void TestFilterProcessings::autoAdjustEqualsOpenCV_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // None of these widths is a multiple of 4, so the rows of the 8-bit image are padded, 97
    // pixels taking 100 bytes; code that ignored the stride would drift from row to row.
    QTest::newRow("odd width") << 97 << 61;
    QTest::newRow("more rows than bands") << 1003 << 331;
    QTest::newRow("fewer rows than bands") << 41 << 5;
}

// The blue plane's histogram by calcHist, its stretch through cv::LUT.
void TestFilterProcessings::autoAdjustEqualsOpenCV()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QImage image = testPicture(width, height);
    cv::Mat blue;
    cv::extractChannel(cv::Mat(height, width, CV_8UC4, image.bits(), size_t(image.bytesPerLine())), blue, 0);
    cv::Mat hist;
    const int size[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    const int channel[] = {0};
    cv::calcHist(&blue, 1, channel, cv::Mat(), hist, 1, size, ranges);
    int lo = 0;
    while (hist.at<float>(lo) == 0)
        ++lo;
    int hi = 255;
    // above counts the pixels at hi and brighter, and hi drops until there are more than 16. With
    // 10 pixels at 255, 5 at 254 and 3 at 253 the sums run 10, 15, 18 and hi ends at 253. The
    // picture needs more than 16 pixels or hi would run below 0; the smallest here, 41 x 5, has
    // 205.
    for (float above = hist.at<float>(255); above <= 16; above += hist.at<float>(hi))
        --hi;
    int table[256];
    ::autoAdjustTable(lo, hi, table);
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        lut.at<uchar>(v) = uchar(table[v]);
    cv::Mat expected;
    cv::LUT(blue, lut, expected);

    QImage image8 = grey8Like(image);
    AutoAdjust p;
    QCOMPARE(Run().operate(p, image, image8), 0);
    QCOMPARE(differing(grey8View(image8), expected), 0);
}

void TestFilterProcessings::colorEdgesEqualsSobel_data()
{
    QTest::addColumn<QSize>("size");
    // Tall frames are rewritten in bands of rows side by side, of unequal heights here.
    QTest::newRow("one band") << QSize(97, 61);
    QTest::newRow("ten bands") << QSize(41, 333);
    QTest::newRow("three wide") << QSize(3, 70);
}

void TestFilterProcessings::colorEdgesEqualsSobel()
{
    QFETCH(QSize, size);
    QImage image = testPicture(size.width(), size.height());
    // The filter rewrites image in place, so the input for the reference has to be a deep copy
    // taken first.
    const QImage before = image.copy();
    QImage image8 = grey8Like(image);
    const QImage image8Before = image8.copy();
    ColorEdges p;
    QCOMPARE(Run().operate(p, image, image8), 0);
    QCOMPARE(image8, image8Before);

    const cv::Mat in(before.height(), before.width(), CV_8UC4, const_cast<uchar*>(before.constBits()),
                     size_t(before.bytesPerLine()));
    const cv::Mat out(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    std::vector<cv::Mat> inPlanes, outPlanes;
    cv::split(in, inPlanes);
    cv::split(out, outPlanes);
    // The 3 x 3 kernel lacks neighbours on the outermost pixels, where Sobel would extrapolate, so
    // only the interior is compared with it. A picture 3 wide still has one such column.
    const cv::Rect inner(1, 1, in.cols - 2, in.rows - 2);
    for (int c = 0; c < 3; ++c) {
        cv::Mat gx, gy, mag;
        cv::Sobel(inPlanes[c], gx, CV_32F, 1, 0, 3);
        cv::Sobel(inPlanes[c], gy, CV_32F, 0, 1, 3);
        cv::magnitude(gx, gy, mag);
        cv::Mat expected(mag.size(), CV_8UC1);
        // The magnitude is cut to a whole number, capped at 255 and inverted: gradients 30 and 40
        // give 50 and so 205, and anything from 255 up gives black.
        for (int y = 0; y < mag.rows; ++y)
            for (int x = 0; x < mag.cols; ++x)
                expected.at<uchar>(y, x) = uchar(255 - std::min(int(mag.at<float>(y, x)), 255));
        QCOMPARE(differing(outPlanes[c](inner), expected(inner)), 0);
        // With the interior painted 255, any other value left must lie on the border, which the
        // filter is expected to make white.
        cv::Mat border = outPlanes[c].clone();
        border(inner).setTo(255);
        QCOMPARE(cv::countNonZero(border != 255), 0);
    }
    QCOMPARE(differing(outPlanes[3], inPlanes[3]), 0);
}

void TestFilterProcessings::refusedInputsWriteNothing_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("imageFormat");
    QTest::addColumn<int>("image8Format");
    QTest::addColumn<int>("image8Width");  // the image is 32 wide

    const Factory otsu = &create<ThresholdOSTU>;
    const Factory equalize = &create<Equalize>;
    const Factory adjust = &create<AutoAdjust>;
    const Factory edges = &create<ColorEdges>;
    const int rgb32 = QImage::Format_RGB32, idx8 = QImage::Format_Indexed8;

    QTest::newRow("otsu: 16-bit pixels refused by the grey bridge") << otsu << int(QImage::Format_RGB16) << idx8 << 32;
    QTest::newRow("otsu: narrower image8") << otsu << rgb32 << idx8 << 20;
    QTest::newRow("otsu: wider image8") << otsu << rgb32 << idx8 << 40;
    QTest::newRow("otsu: 32-bit image8") << otsu << rgb32 << rgb32 << 32;
    QTest::newRow("equalize: 24-bit image") << equalize << int(QImage::Format_RGB888) << idx8 << 32;
    QTest::newRow("equalize: narrower image8") << equalize << rgb32 << idx8 << 20;
    QTest::newRow("equalize: 32-bit image8") << equalize << rgb32 << rgb32 << 32;
    QTest::newRow("autoadjust: 8-bit image") << adjust << idx8 << idx8 << 32;
    QTest::newRow("autoadjust: 24-bit image") << adjust << int(QImage::Format_RGB888) << idx8 << 32;
    QTest::newRow("autoadjust: 32-bit image8") << adjust << rgb32 << rgb32 << 32;
    QTest::newRow("coloredges: 24-bit image") << edges << int(QImage::Format_RGB888) << idx8 << 32;
    QTest::newRow("coloredges: 8-bit image") << edges << idx8 << idx8 << 32;
}

void TestFilterProcessings::refusedInputsWriteNothing()
{
    QFETCH(Factory, make);
    QFETCH(int, imageFormat);
    QFETCH(int, image8Format);
    QFETCH(int, image8Width);

    QImage image = testPicture(32, 24).convertToFormat(QImage::Format(imageFormat));
    const QImage imageBefore = image.copy();

    // image8 over a buffer with guard bytes on both sides.
    const int depthBytes = QImage::toPixelFormat(QImage::Format(image8Format)).bitsPerPixel() / 8;
    const qsizetype bpl = qsizetype(image8Width) * depthBytes;
    const int height = 24, guard = 256;
    std::vector<uchar> buffer(size_t(bpl * height + 2 * guard), 0xA5);
    // The image borrows the buffer instead of owning it, so writes would land among the marked
    // bytes; buffer is declared first and thus outlives it.
    QImage image8(buffer.data() + guard, image8Width, height, bpl, QImage::Format(image8Format));
    if (image8.format() == QImage::Format_Indexed8)
        image8.setColorCount(256);

    auto p = make();
    QCOMPARE(Run().operate(*p, image, image8), 1);
    // A write access that detached the image would move it to a new buffer, and the byte check
    // below would then look at memory no longer in use.
    QCOMPARE(image8.constBits(), buffer.data() + guard);  // not detached
    for (uchar b : buffer)
        QCOMPARE(int(b), 0xA5);
    QCOMPARE(image, imageBefore);
}

QTEST_MAIN(TestFilterProcessings)
#include "tst_filterprocessings.moc"
