/*
 * Runs the picture filters on generated pictures and compares the results with references worked
 * out another way: by OpenCV operations, by lookup tables built here or, for the Gaussian blur, by
 * blurLine run over rows and then columns. Filters change a QImage in place, so a test keeps the
 * source pixels first, then filters, then compares, often through matOf and maxDiff. Tests that
 * ask the same thing of the whole set of filters pick them by index from allFilters. Random
 * pictures come from fixed seeds, so a failure can be repeated.
 */
#include "filters/filterops.h"
#include "filters/pixelfilters.h"

#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <limits>

// The filters checked against OpenCV doing the same sums on opaque pictures of odd sizes.
namespace {

// The same seed gives the same picture. The upper limit is exclusive, so the defaults cover 0 to
// 255. Alpha is random too after the fill and is then overwritten with 255. Note that cv::Mat
// takes height before width.
cv::Mat randomOpaque(int w, int h, uint64 seed, int low = 0, int high = 256)
{
    cv::Mat m(h, w, CV_8UC4);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, cv::Scalar::all(low), cv::Scalar::all(high));
    cv::Mat alpha(h, w, CV_8UC1, cv::Scalar(255));
    cv::insertChannel(alpha, m, 3);
    return m;
}

QImage imageOf(const cv::Mat& m, QImage::Format format = QImage::Format_ARGB32)
{
    // The first QImage only borrows the matrix's memory; copy() gives the result its own pixels,
    // so it may outlive m. Blue, green, red, alpha in memory is how ARGB32 lies on a little-endian
    // machine.
    return QImage(m.data, m.cols, m.rows, qsizetype(m.step), QImage::Format_ARGB32).copy().convertToFormat(format);
}

// Bytes in memory order: blue, green, red, alpha (non-premultiplied).
cv::Mat matOf(const QImage& image)
{
    const QImage a = image.convertToFormat(QImage::Format_ARGB32);
    // The matrix wraps the pixels of the local image a, so clone() has to run before a is
    // destroyed. The const_cast is there because this constructor takes a non-const pointer;
    // nothing writes through it.
    return cv::Mat(a.height(), a.width(), CV_8UC4, const_cast<uchar*>(a.constBits()), size_t(a.bytesPerLine()))
        .clone();
}

double maxDiff(const cv::Mat& a, const cv::Mat& b)
{
    // A wrong size or type gives a huge difference, so the caller's comparison fails with a number
    // instead of cv::norm throwing.
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

// Passing m by value copies the header, not the pixels, so the caller's matrix gets the new alpha
// as well.
cv::Mat withAlpha(cv::Mat m, int alpha)
{
    cv::Mat a(m.size(), CV_8UC1, cv::Scalar(alpha));
    cv::insertChannel(a, m, 3);
    return m;
}

cv::Mat lut4(const std::array<int, 256>& b, const std::array<int, 256>& g, const std::array<int, 256>& r)
{
    // One table of four channels lets cv::LUT map blue, green and red by their own columns. The
    // fourth column maps i to i, which leaves alpha as it was.
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i)
        lut.at<cv::Vec4b>(0, i) = cv::Vec4b(uchar(b[size_t(i)]), uchar(g[size_t(i)]), uchar(r[size_t(i)]), uchar(i));
    return lut;
}

// The width the blur's rule picks for radius <= 0, from the kernels it would build.
int searchedBlurWidth(float sigma)
{
    int width = 3;
    // Element 0 is the weight at the kernel's edge. A kernel is wide enough once that weight,
    // scaled to 255 levels, is below one level; 3 is the least width returned.
    if (filterops::gaussianKernel1D(width, sigma)[0] * 255 < 1)
        return 3;
    for (;;) {
        // gaussianKernel1D takes the width by reference and may change it (kernelWidths passes 0
        // and gets 3 back), so the candidate needs a variable of its own. The loop returns the
        // last width whose edge weight still counted, not the first that failed.
        int next = width + 2;
        if (filterops::gaussianKernel1D(next, sigma)[0] * 255 < 1)
            return width;
        width = next;
    }
}

// The blur done the plain way: blurLine along every row, then along every column of a copy.
QImage blurByLines(const QImage& source, const std::vector<float>& k)
{
    const QImage src = source.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();
    QImage rows(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        filterops::blurLine(k.data(), int(k.size()), reinterpret_cast<const QRgb*>(src.constScanLine(y)),
                            reinterpret_cast<QRgb*>(rows.scanLine(y)), w, 1);
    QImage out(w, h, QImage::Format_ARGB32);
    // Column x starts x pixels into the buffer and moves on by w pixels per step. That holds
    // because a 32-bit QImage row takes exactly 4 x w bytes, with no padding.
    for (int x = 0; x < w; ++x)
        filterops::blurLine(k.data(), int(k.size()), reinterpret_cast<const QRgb*>(rows.constBits()) + x,
                            reinterpret_cast<QRgb*>(out.bits()) + x, h, w);
    return out;
}

using Filter = std::function<void(QImage&)>;

// The list is built on the first call and then shared. Its order defines the index that table rows
// carry as "which". A filter added here is picked up by callersOtherCopyUntouched,
// noPixelsNoChange and otherDepthsBecomeArgb32 without touching them.
const QList<QPair<QString, Filter>>& allFilters()
{
    static const QList<QPair<QString, Filter>> list = {
        {"brightness", [](QImage& i) { filterBrightness(i, 20); }},
        {"contrast", [](QImage& i) { filterContrast(i, 60); }},
        {"gamma", [](QImage& i) { filterGamma(i, 2.2); }},
        {"colorize", [](QImage& i) { filterColorize(i, 5, -5, 9); }},
        {"autocontrast", [](QImage& i) { filterAutoContrast(i); }},
        {"equalize", [](QImage& i) { filterEqualize(i); }},
        {"desaturate", [](QImage& i) { filterDesaturate(i, 0.5f); }},
        {"grayscale", [](QImage& i) { filterGrayscale(i); }},
        {"blur", [](QImage& i) { filterBlur(i, 1); }},
        {"gaussianblur", [](QImage& i) { filterGaussianBlur(i, 2, 1); }},
        {"sharpen", [](QImage& i) { filterSharpen(i, 1); }},
        {"gaussiansharpen", [](QImage& i) { filterGaussianSharpen(i, 1, 1); }},
        {"emboss", [](QImage& i) { filterEmboss(i, 1, 1); }},
        {"edge", [](QImage& i) { filterEdge(i); }},
        {"antialias", [](QImage& i) { filterAntialias(i); }},
        {"despeckle", [](QImage& i) { filterDespeckle(i); }},
        {"charcoal", [](QImage& i) { filterCharcoal(i); }},
        {"swirl", [](QImage& i) { filterSwirl(i, 90); }},
        {"implode", [](QImage& i) { filterImplode(i, 0.5f); }},
    };
    return list;
}

// The rows of a test run once per filter: its index as "which", named after the filter.
void addRowPerFilter()
{
    // Columns must be declared before the first newRow, so a _data slot that calls this cannot add
    // further columns afterwards.
    QTest::addColumn<int>("which");
    for (int i = 0; i < allFilters().size(); ++i)
        QTest::newRow(qPrintable(allFilters()[i].first)) << i;
}

} // namespace

// The class has no fields, so no test hands anything to the next and they can be run singly.
class tst_PixelFilters : public QObject
{
    Q_OBJECT

private slots:
    void edgeIsSobelMagnitude_data();
    void edgeIsSobelMagnitude();
    void sharpenIsFivePointKernel_data();
    void sharpenIsFivePointKernel();
    void antialiasIsIntegerKernel();
    void blurIsBoxMean_data();
    void blurIsBoxMean();
    void blurNarrowerThanWindowIsUnchanged();
    void gammaIsTable_data();
    void gammaIsTable();
    void gaussianBlurIsTwoPasses_data();
    void gaussianBlurIsTwoPasses();
    void gaussianBlurHugeWidthIsCapped();
    void kernelWidths();
    void translucentResultsPremultipliedAsQtDoes();
    void callersOtherCopyUntouched_data();
    void callersOtherCopyUntouched();
    void contrastAndEqualizeOverTwentyMegapixels_data();
    void contrastAndEqualizeOverTwentyMegapixels();
    void distortionsAtZeroMoveNothing_data();
    void distortionsAtZeroMoveNothing();
    void interpolatorOnThinImages_data();
    void interpolatorOnThinImages();
    void grayscaleOfPrimaries_data();
    void grayscaleOfPrimaries();
    void desaturate_data();
    void desaturate();
    void oneColourImages_data();
    void oneColourImages();
    void despeckleRaisesDarkSpeck();
    void noPixelsNoChange_data();
    void noPixelsNoChange();
    void otherDepthsBecomeArgb32_data();
    void otherDepthsBecomeArgb32();
};

void tst_PixelFilters::edgeIsSobelMagnitude_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("format");
    // The formats cover 8, 24 and 32 bits per pixel. They travel through the table as int and are
    // cast back in the test.
    QTest::newRow("37x23 rgb32") << 37 << 23 << int(QImage::Format_RGB32);
    QTest::newRow("3x3 argb32") << 3 << 3 << int(QImage::Format_ARGB32);
    QTest::newRow("101x5 premultiplied") << 101 << 5 << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("9x41 grayscale8") << 9 << 41 << int(QImage::Format_Grayscale8);
    QTest::newRow("15x7 rgb888") << 15 << 7 << int(QImage::Format_RGB888);
}

void tst_PixelFilters::edgeIsSobelMagnitude()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, format);
    QImage image = imageOf(randomOpaque(w, h, 7), QImage::Format(format));
    // Read after the conversion to the row's format, so what the conversion loses is missing from
    // both sides, and before filterEdge overwrites the picture.
    const cv::Mat src = matOf(image);
    filterEdge(image);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

    cv::Mat gx, gy, expected;
    // A 3x3 Sobel sum of 8-bit values reaches 4 x 255 = 1020 either way, so it needs signed 16
    // bits. Replicated borders mean the outermost pixels are compared too.
    cv::Sobel(src, gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(src, gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    // The magnitude is the sum of absolute values, not the root of squares: gx = -200 and gy = 100
    // give 300, stored as 255.
    cv::Mat(cv::abs(gx) + cv::abs(gy)).convertTo(expected, CV_8U); // saturates at 255
    // Alpha is constant in the source, so its gradient is 0; withAlpha puts back the opaque 255
    // that the filter must deliver.
    QCOMPARE(maxDiff(matOf(image), withAlpha(expected, 255)), 0.0);
}

void tst_PixelFilters::sharpenIsFivePointKernel_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("33x21") << 33 << 21;
    QTest::newRow("3x3") << 3 << 3;
    QTest::newRow("201x3") << 201 << 3;
}

void tst_PixelFilters::sharpenIsFivePointKernel()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QImage image = imageOf(randomOpaque(w, h, 11));
    const cv::Mat src = matOf(image);
    filterSharpen(image, 1);
    const cv::Mat out = matOf(image);

    // The weights add up to 1, so flat areas and the opaque alpha stay as they are. A pixel of 100
    // among neighbours of 90 becomes 500 - 360 = 140, and results outside 0 to 255 are clipped.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
    cv::Mat expected;
    cv::filter2D(src, expected, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    // Leaves out a frame one pixel wide, where the filter does not apply the kernel. For 3x3 a
    // single pixel is left, for 201x3 one row of 199.
    const cv::Rect inside(1, 1, w - 2, h - 2);
    QCOMPARE(maxDiff(out(inside), expected(inside)), 0.0);
    // The frame keeps its pixels.
    cv::Mat frame = out.clone();
    // Putting the source's inner part into the output leaves the frame as the one place where the
    // two can still differ.
    src(inside).copyTo(frame(inside));
    QCOMPARE(maxDiff(frame, src), 0.0);
}

void tst_PixelFilters::antialiasIsIntegerKernel()
{
    QImage image = imageOf(randomOpaque(41, 27, 13));
    const cv::Mat src = matOf(image);
    filterAntialias(image);

    // Single precision holds these integer sums (at most 20 x 255) exactly.
    cv::Mat srcF, sums;
    src.convertTo(srcF, CV_32F);
    // The weights add up to 20, the divisor used below. Unlike the sharpen test, this one compares
    // the outermost pixels as well, with edge pixels repeated outwards.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 2, 1, 2, 8, 2, 1, 2, 1);
    cv::filter2D(srcF, sums, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    cv::Mat expected(src.size(), CV_8UC4);
    for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < src.cols; ++x) {
            // The division is done on integers because the filter truncates: a sum of 1999 gives
            // 99, where a kernel scaled by 1/20 would round to 100.
            const cv::Vec4f s = sums.at<cv::Vec4f>(y, x);
            expected.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(int(s[0]) / 20), uchar(int(s[1]) / 20),
                                                     uchar(int(s[2]) / 20), 255);
        }
    QCOMPARE(maxDiff(matOf(image), expected), 0.0);
}

void tst_PixelFilters::blurIsBoxMean_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("radius");
    QTest::newRow("3x3 r1") << 3 << 3 << 1;
    QTest::newRow("37x23 r2") << 37 << 23 << 2;
    QTest::newRow("41x19 r7") << 41 << 19 << 7;
    // The window is 21 wide, more than the height of 7 but less than the width of 45, and the blur
    // still has to happen. The next row has a window of exactly 9 on a 9x9 picture, which must be
    // blurred too.
    QTest::newRow("45x7 r10, window above the height") << 45 << 7 << 10;
    QTest::newRow("9x9 r4") << 9 << 9 << 4;
}

void tst_PixelFilters::blurIsBoxMean()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, radius);
    QImage image = imageOf(randomOpaque(w, h, 17), QImage::Format_RGB32);
    const cv::Mat src = matOf(image);
    filterBlur(image, radius);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    cv::Mat sums, counts;
    // Pixels outside the picture add 0 to these plain sums. The same box over a picture of ones
    // counts the pixels that were inside, so the mean near an edge is taken over real pixels only:
    // with radius 1 on 3x3, a corner divides by 4 and the middle by 9.
    cv::boxFilter(src, sums, CV_32S, window, cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
    cv::boxFilter(cv::Mat(src.size(), CV_8UC1, cv::Scalar(1)), counts, CV_32S, window, cv::Point(-1, -1), false,
                  cv::BORDER_CONSTANT);
    cv::Mat expected(src.size(), CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division truncates the mean, as the filter does. The alpha sum is n x 255,
            // so alpha comes out as 255.
            const cv::Vec4i s = sums.at<cv::Vec4i>(y, x);
            const int n = counts.at<int>(y, x);
            expected.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(s[0] / n), uchar(s[1] / n), uchar(s[2] / n), uchar(s[3] / n));
        }
    QCOMPARE(maxDiff(matOf(image), expected), 0.0);
}

void tst_PixelFilters::blurNarrowerThanWindowIsUnchanged()
{
    // Radius 5 needs a window of 11 in a picture 9 wide. The filter must then return early, before
    // it converts anything, which is why the format is still RGB32.
    const QImage before = imageOf(randomOpaque(9, 9, 19), QImage::Format_RGB32);
    QImage image = before;
    filterBlur(image, 5);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image, before);
    filterBlur(image, std::numeric_limits<int>::max()); // twice the radius overflowed an int
    QCOMPARE(image, before);
}

void tst_PixelFilters::gammaIsTable_data()
{
    QTest::addColumn<double>("gamma");
    // The gamma the expected table is built with. It differs from the one passed to the filter
    // only in the rows for 0 and -3.
    QTest::addColumn<double>("used");
    QTest::addColumn<int>("format");
    QTest::newRow("0.45 rgb32") << 0.45 << 0.45 << int(QImage::Format_RGB32);
    QTest::newRow("1 argb32") << 1.0 << 1.0 << int(QImage::Format_ARGB32);
    QTest::newRow("2.2 argb32") << 2.2 << 2.2 << int(QImage::Format_ARGB32);
    QTest::newRow("0 reads 0.01") << 0.0 << 0.01 << int(QImage::Format_RGB32);
    QTest::newRow("-3 reads 0.01") << -3.0 << 0.01 << int(QImage::Format_RGB32);
}

void tst_PixelFilters::gammaIsTable()
{
    QFETCH(double, gamma);
    QFETCH(double, used);
    QFETCH(int, format);
    cv::Mat src = randomOpaque(29, 31, 23);
    if (format == QImage::Format_ARGB32) // a raw filter: alpha passes untouched, whatever it is
        cv::RNG(5).fill(src.reshape(1).colRange(0, 1), cv::RNG::UNIFORM, 0, 256);
    // The random bytes are taken as the row's format without conversion, and copy() gives the
    // picture its own memory.
    QImage image = QImage(src.data, src.cols, src.rows, qsizetype(src.step), QImage::Format(format)).copy();
    // Wraps the stored bytes directly instead of using matOf, which would convert RGB32 to ARGB32
    // and hide a change in the fourth byte.
    const cv::Mat before = cv::Mat(image.height(), image.width(), CV_8UC4, image.bits()).clone();
    filterGamma(image, gamma);
    QCOMPARE(int(image.format()), format);

    std::array<int, 256> t{};
    // Entry 0 keeps the 0 from the initialiser. With gamma 0.01 the exponent is 100, so 254 falls
    // to 172 while 255 stays 255.
    for (int i = 1; i < 256; ++i)
        t[size_t(i)] = int(std::floor(255.0 * std::pow(i / 255.0, 1.0 / used)));
    cv::Mat expected;
    cv::LUT(before, lut4(t, t, t), expected);
    // Asks for the pixel address again, since the filter may have given the picture another
    // buffer.
    const cv::Mat after(image.height(), image.width(), CV_8UC4, image.bits());
    QCOMPARE(maxDiff(after, expected), 0.0);
}

void tst_PixelFilters::gaussianBlurIsTwoPasses_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("sigma");
    QTest::newRow("radius 2 sigma 1") << 47 << 31 << 2.0f << 1.0f;
    QTest::newRow("radius 3.5 sigma 2") << 39 << 53 << 3.5f << 2.0f;
    // Radius 0 makes the filter look for a width itself; the test finds the expected one with
    // searchedBlurWidth.
    QTest::newRow("searched, sigma 1.5") << 61 << 29 << 0.0f << 1.5f;
    QTest::newRow("searched, sigma 0.6") << 21 << 21 << 0.0f << 0.6f;
}

void tst_PixelFilters::gaussianBlurIsTwoPasses()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(float, radius);
    QFETCH(float, sigma);
    QImage image = imageOf(randomOpaque(w, h, 29));
    // Shares its pixels with image until the filter writes, and is the source of the line-by-line
    // reference at the end.
    const QImage before = image;
    const cv::Mat src = matOf(image);
    filterGaussianBlur(image, radius, sigma);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

    // A radius is rounded up before it is doubled: 2 gives a width of 5, and 3.5 gives 2 x 4 + 1 =
    // 9.
    int width = radius > 0 ? 2 * int(std::ceil(radius)) + 1 : searchedBlurWidth(sigma);
    const std::vector<float> k = filterops::gaussianKernel1D(width, sigma);
    // This matrix only points at the weights, so k has to stay alive and unchanged while kx is in
    // use.
    const cv::Mat kx(1, width, CV_32F, const_cast<float*>(k.data()));
    cv::Mat rowPass, expected;
    // The row pass is stored in 8 bits before the column pass reads it, so the reference rounds
    // twice.
    cv::filter2D(src, rowPass, CV_8U, kx, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    cv::filter2D(rowPass, expected, CV_8U, kx.t(), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    const int half = width / 2;
    // Near the borders filter2D repeats edge pixels while the blur divides by the weights it could
    // use, so the two agree only half a kernel inside. Width 5 on 47x31 leaves 43x27 to compare.
    const cv::Rect inside(half, half, w - 2 * half, h - 2 * half);
    // One level of difference is allowed for rounding; on failure the message shows the kernel
    // width.
    QVERIFY2(maxDiff(matOf(image)(inside), expected(inside)) <= 1.0, qPrintable(QString::number(width)));

    // Everywhere, borders included: rows then columns of the row pass, each read from a
    // picture the pass does not write.
    QCOMPARE(maxDiff(matOf(image), matOf(blurByLines(before, k))), 0.0);
}

void tst_PixelFilters::gaussianBlurHugeWidthIsCapped()
{
    const QImage before = imageOf(randomOpaque(7, 5, 31));
    // A kernel wider than both sides: every line renormalises over the pixels it has, so the
    // capped kernel (2 x 7 + 1 = 15) gives the picture of the full one.
    QImage image = before;
    QElapsedTimer timer;
    timer.start();
    filterGaussianBlur(image, 1e9f, 3.0f);
    // A kernel of 61 reaches 30 pixels, ten sigmas, to each side, far beyond a row of 7. It
    // therefore shows what the full kernel would give without building two billion weights.
    int full = 61;
    QVERIFY(maxDiff(matOf(image), matOf(blurByLines(before, filterops::gaussianKernel1D(full, 3.0f)))) <= 1.0);

    image = before;
    filterGaussianBlur(image, 0.0f, 1e6f); // a width search bounded by the picture
    QVERIFY(!image.isNull());
    // The clock was started before the first blur, so the limit covers both calls. It is meant to
    // catch a runaway width, not to measure speed.
    QVERIFY(timer.elapsed() < 20000);
}

void tst_PixelFilters::translucentResultsPremultipliedAsQtDoes()
{
    cv::Mat m = randomOpaque(35, 19, 53);
    cv::RNG(9).fill(m.reshape(1).colRange(0, 1), cv::RNG::UNIFORM, 0, 256); // every 4th byte: alpha
    const QImage straight = imageOf(m);

    // Gaussian: the two line passes over straight ARGB32, then Qt's premultiplication.
    QImage image = straight;
    filterGaussianBlur(image, 2.0f, 1.0f);
    // The width that radius 2 stands for, 2 x 2 + 1, kept in a variable because gaussianKernel1D
    // takes it by reference.
    int width = 5;
    const QImage gaussian =
        blurByLines(straight, filterops::gaussianKernel1D(width, 1.0f)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image, gaussian);

    // An opaque picture with a few translucent pixels: the blur spreads them into runs that
    // start, end or sit inside a run of opaque ones, and only those become premultiplied.
    QImage spotted = imageOf(randomOpaque(35, 19, 57));
    // The first and last of these are the corner pixels of the 35x19 picture, so translucent runs
    // touch both ends of the buffer; the other two sit in the middle of rows.
    for (const QPoint spot : {QPoint(0, 0), QPoint(13, 5), QPoint(21, 9), QPoint(34, 18)})
        spotted.setPixel(spot, qRgba(200, 100, 50, 40));
    image = spotted;
    filterGaussianBlur(image, 2.0f, 1.0f);
    QCOMPARE(image, blurByLines(spotted, filterops::gaussianKernel1D(width, 1.0f))
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // Box blur of a premultiplied picture: means of the truncating unpremultiplied values.
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cv::Mat plain(m.size(), CV_8UC4);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y))[x];
            const int a = qAlpha(p);
            // Undoes the premultiplication with truncation: a stored 31 at alpha 40 gives 31 x 255
            // / 40 = 197. Alpha 0 is handled apart, as it would divide by zero. The order is blue,
            // green, red, alpha, to match what the sums are read as below.
            plain.at<cv::Vec4b>(y, x) = a == 0 ? cv::Vec4b(0, 0, 0, 0)
                                               : cv::Vec4b(uchar(qBlue(p) * 255 / a), uchar(qGreen(p) * 255 / a),
                                                           uchar(qRed(p) * 255 / a), uchar(a));
        }
    cv::Mat sums, counts;
    cv::boxFilter(plain, sums, CV_32S, cv::Size(5, 5), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
    cv::boxFilter(cv::Mat(m.size(), CV_8UC1, cv::Scalar(1)), counts, CV_32S, cv::Size(5, 5), cv::Point(-1, -1),
                  false, cv::BORDER_CONSTANT);
    QImage means(m.cols, m.rows, QImage::Format_ARGB32);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const cv::Vec4i s = sums.at<cv::Vec4i>(y, x);
            const int n = counts.at<int>(y, x);
            // qRgba takes red first while the sums hold blue first, hence s[2], s[1], s[0]. The
            // means are straight colours and are premultiplied only in the final comparison.
            means.setPixel(x, y, qRgba(s[2] / n, s[1] / n, s[0] / n, s[3] / n));
        }
    image = premultiplied;
    filterBlur(image, 2);
    QCOMPARE(image, means.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void tst_PixelFilters::callersOtherCopyUntouched_data()
{
    addRowPerFilter();
}

void tst_PixelFilters::callersOtherCopyUntouched()
{
    QFETCH(int, which);
    // Filters write the result into the picture's memory: never into memory it shares.
    const QImage original = imageOf(randomOpaque(13, 11, 59));
    // A deep copy, while image below shares its memory with original. A filter that wrote without
    // detaching would change original, and the two would no longer match.
    const QImage keep = original.copy();
    QImage image = original;
    allFilters()[which].second(image);
    QCOMPARE(original, keep);
}

void tst_PixelFilters::kernelWidths()
{
    // The radius is rounded up to 2, giving 2 x 2 + 1.
    QCOMPARE(filterops::gaussianKernelWidth(1.2f, 1.0f), 5);
    // sigma 1: the edge weight at 4 is 8.8/65535 of the total, at 5 it is 0.1/65535: 11 fails.
    QCOMPARE(filterops::gaussianKernelWidth(0.0f, 1.0f), 9);
    // The third argument caps the search. With so large a sigma the weights are almost equal, so
    // the edge weight alone would not stop it by 31.
    QCOMPARE(filterops::gaussianKernelWidth(0.0f, 1e6f, 31), 31);
    // A width of 0 is replaced by the one chosen, which the caller reads back from the variable.
    int width = 0;
    const std::vector<float> k = filterops::gaussianKernel1D(width, 1.0f);
    QCOMPARE(width, 3);
    QCOMPARE(int(k.size()), 3);
    QVERIFY(std::fabs(k[0] + k[1] + k[2] - 1.0f) < 1e-6f);
    QCOMPARE(k[0], k[2]);
    // Sigma 0 yields no weights at all. searchedBlurWidth reads element 0 without checking, so it
    // must not be called with such a sigma.
    QVERIFY(filterops::gaussianKernel1D(width, 0.0f).empty());
}

void tst_PixelFilters::contrastAndEqualizeOverTwentyMegapixels_data()
{
    // Doubles as the switch between the two filters: 0 runs equalize, other values are the
    // contrast amount.
    QTest::addColumn<int>("amount");
    QTest::newRow("equalize") << 0;
    QTest::newRow("contrast 80") << 80;
    QTest::newRow("contrast -120") << -120;
}

void tst_PixelFilters::contrastAndEqualizeOverTwentyMegapixels()
{
    QFETCH(int, amount);
    // Bright enough that a channel's sum passes 2^31, many enough that 255 x count passes 2^32.
    const cv::Mat src = randomOpaque(5000, 4000, 37, 120, 256);
    QImage image = imageOf(src);
    const qint64 n = qint64(src.total());
    std::array<std::array<int, 256>, 3> maps{};
    if (amount == 0) {
        filterEqualize(image);
        for (int c = 0; c < 3; ++c) {
            cv::Mat hist;
            const int channel = c;
            const int bins = 256;
            const float range[] = {0, 256};
            const float* ranges[] = {range};
            // The upper end of the range is exclusive, so 256 bins hold one value each. Counts
            // come back as float, which is exact here: about 147 000 per used bin is far below
            // 2^24.
            cv::calcHist(&src, 1, &channel, cv::Mat(), hist, 1, &bins, ranges);
            std::array<quint64, 256> cum{};
            quint64 run = 0;
            for (int i = 0; i < 256; ++i)
                cum[size_t(i)] = run += quint64(hist.at<float>(i));
            // Checks the reference itself: the running total must end at the pixel count.
            QCOMPARE(cum[255], quint64(n));
            // Stretches the cumulative counts so the smallest maps to 0 and the full count to 255.
            // No pixel is below 120, so cum[0] is 0 here and entries under 120 map to 0.
            for (size_t i = 0; i < 256; ++i)
                maps[size_t(c)][i] = int((cum[i] - cum[0]) * 255 / (cum[255] - cum[0]));
        }
    } else {
        filterContrast(image, amount);
        const cv::Scalar mean = cv::mean(src);
        for (int c = 0; c < 3; ++c) {
            // Multiplying the mean by the count and rounding gives back the whole sum, which a
            // double holds exactly at this size. The filter's integer mean can then be formed by
            // truncating division.
            const qint64 sum = qint64(std::llround(mean[c] * double(n)));
            QVERIFY(sum > qint64(1) << 31);
            const qint64 m = sum / n;
            for (qint64 v = 0; v < 256; ++v) {
                // Values move away from or towards the mean. If m is 187, amount 80 takes 255 to
                // 187 + 68 x 256 / 176 = 285, clamped to 255, and 120 to 90; amount -120 takes 255
                // to 187 + 68 x 136 / 256 = 223. Division truncates towards zero, also below the
                // mean.
                const qint64 e = amount <= 0 ? m + (v - m) * (amount + 256) / 256 : m + ((v - m) * 256) / (256 - amount);
                maps[size_t(c)][size_t(v)] = int(std::clamp<qint64>(e, 0, 255));
            }
        }
    }
    cv::Mat expected;
    cv::LUT(src, lut4(maps[0], maps[1], maps[2]), expected);
    QCOMPARE(maxDiff(matOf(image), expected), 0.0);
}

void tst_PixelFilters::distortionsAtZeroMoveNothing_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("swirl");
    // Wide, tall and square pictures, so a mix-up of the two axes shows up.
    for (const auto& size : {QSize(45, 13), QSize(13, 45), QSize(31, 31), QSize(301, 201)}) {
        const QByteArray name = QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
        QTest::newRow("swirl 0 " + name) << size.width() << size.height() << true;
        QTest::newRow("implode 0 " + name) << size.width() << size.height() << false;
    }
}

void tst_PixelFilters::distortionsAtZeroMoveNothing()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, swirl);
    QImage image = imageOf(randomOpaque(w, h, 41));
    const cv::Mat src = matOf(image);
    if (swirl)
        filterSwirl(image, 0.0f);
    else
        filterImplode(image, 0.0f);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The comparison stops one column and one row short, so 45x13 is checked over 44x12; the last
    // column and row are left open.
    const cv::Rect beforeLast(0, 0, w - 1, h - 1);
    QCOMPARE(maxDiff(matOf(image)(beforeLast), src(beforeLast)), 0.0);
}

void tst_PixelFilters::interpolatorOnThinImages_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QPoint>("left");
    QTest::addColumn<QPoint>("right");
    QTest::addColumn<int>("t");
    // left/right: the two pixels mixed horizontally with weight t/255 on the right one; thin
    // images mix a pixel with itself.
    QTest::newRow("1x1 anywhere") << QSize(1, 1) << QPointF(3.5, -2.25) << QPoint(0, 0) << QPoint(0, 0) << 127;
    QTest::newRow("1x5 between rows") << QSize(1, 5) << QPointF(0.5, 2.0) << QPoint(0, 2) << QPoint(0, 2) << 127;
    // Position 3.5 lies between columns 3 and 4, and its fraction gives the weight 0.5 x 255, cut
    // to 127.
    QTest::newRow("7x1 between columns") << QSize(7, 1) << QPointF(3.5, 0.0) << QPoint(3, 0) << QPoint(4, 0) << 127;
    // Past the last column the pair is held at 5 and 6 with weight 0, so the result is pixel 5,
    // not the last pixel.
    QTest::newRow("7x1 past the end") << QSize(7, 1) << QPointF(9.0, 0.0) << QPoint(5, 0) << QPoint(6, 0) << 0;
}

void tst_PixelFilters::interpolatorOnThinImages()
{
    QFETCH(QSize, size);
    QFETCH(QPointF, at);
    QFETCH(QPoint, left);
    QFETCH(QPoint, right);
    QFETCH(int, t);
    const QImage image = imageOf(randomOpaque(size.width(), size.height(), 43));
    const filterops::PixelInterpolator sampler(image);
    const QRgb got = sampler.sample(float(at.x()), float(at.y()));
    // Vertically every row here mixes with itself (one row) or with weight 0 (y whole).
    auto mix = [](QRgb a, QRgb b, int w) {
        QRgb out = 0;
        for (int s = 0; s < 32; s += 8) {
            // The two weights add up to 255, and the next line divides by 255 with shifts and
            // rounding. Mixing 200 and 100 at weight 127 gives 38300, then (38300 + 149 + 128) >>
            // 8 = 150. Equal inputs come back unchanged, so a pixel mixed with itself keeps its
            // value.
            const uint v = ((a >> s) & 0xff) * uint(255 - w) + ((b >> s) & 0xff) * uint(w);
            out |= ((v + (v >> 8) + 0x80) >> 8) << s;
        }
        return out;
    };
    // Compared as hexadecimal text so that a failure prints readable channel bytes.
    QCOMPARE(QString::number(got, 16), QString::number(mix(image.pixel(left), image.pixel(right), t), 16));
}

void tst_PixelFilters::grayscaleOfPrimaries_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("gray");
    // These are the values of qGray, (11r + 16g + 5b) / 32 truncated: 255 x 11 / 32 is 87. White
    // must give 255, although the three primaries alone add up to 253, so truncation has to come
    // after the sum.
    QTest::newRow("red") << qRgb(255, 0, 0) << 87;
    QTest::newRow("green") << qRgb(0, 255, 0) << 127;
    QTest::newRow("blue") << qRgb(0, 0, 255) << 39;
    QTest::newRow("white") << qRgb(255, 255, 255) << 255;
}

void tst_PixelFilters::grayscaleOfPrimaries()
{
    QFETCH(QRgb, colour);
    QFETCH(int, gray);
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(colour);
    filterGrayscale(image);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The last pixel of the 5x3 picture, so the filter has to have run to the very end.
    QCOMPARE(image.pixel(4, 2), qRgb(gray, gray, gray));
}

void tst_PixelFilters::desaturate_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<float>("amount");
    QTest::addColumn<QRgb>("expected");
    // Channels move towards the brightest one: half of the way from 0 to 255 is 127.5, which
    // becomes 128, and red stays at 255.
    QTest::newRow("red, half") << qRgb(255, 0, 0) << 0.5f << qRgb(255, 128, 128);
    QTest::newRow("green-ish, whole: gray of the brightest") << qRgb(10, 200, 60) << 1.0f << qRgb(200, 200, 200);
    QTest::newRow("above 1 reads 1") << qRgb(10, 200, 60) << 7.0f << qRgb(200, 200, 200);
}

void tst_PixelFilters::desaturate()
{
    QFETCH(QRgb, colour);
    QFETCH(float, amount);
    QFETCH(QRgb, expected);
    QImage image(3, 5, QImage::Format_RGB32);
    image.fill(colour);
    filterDesaturate(image, amount);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.pixel(2, 4), expected);
}

void tst_PixelFilters::oneColourImages_data()
{
    // A numbering private to this test, matched by the switch in oneColourImages; it is not an
    // index into allFilters.
    QTest::addColumn<int>("which");
    QTest::addColumn<QRgb>("expected");
    // Has to equal the colour that oneColourImages fills its picture with.
    const QRgb c = qRgb(200, 90, 0);
    QTest::newRow("blur keeps it") << 0 << c;
    QTest::newRow("sharpen keeps it") << 1 << c;
    QTest::newRow("gaussian sharpen keeps it") << 2 << c;
    QTest::newRow("auto contrast keeps it") << 3 << c;
    // Blue is 0 everywhere, so its cumulative count never rises and there is no span to stretch
    // by; it must stay 0. For red and green the whole count lies above bin 0, which maps them to
    // 255.
    QTest::newRow("equalize: non-zero channels to 255") << 4 << qRgb(255, 255, 0);
    QTest::newRow("edge: black and opaque") << 5 << qRgb(0, 0, 0);
    QTest::newRow("brightness +300: white") << 6 << qRgb(255, 255, 255);
}

void tst_PixelFilters::oneColourImages()
{
    QFETCH(int, which);
    QFETCH(QRgb, expected);
    QImage image(11, 9, QImage::Format_RGB32);
    image.fill(qRgb(200, 90, 0));
    switch (which) {
    case 0: filterBlur(image, 2); break;
    case 1: filterSharpen(image, 1); break;
    case 2: filterGaussianSharpen(image, 1.0f, 1.0f); break;
    case 3: filterAutoContrast(image); break;
    case 4: filterEqualize(image); break;
    case 5: filterEdge(image); break;
    default: filterBrightness(image, 300); break;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), expected);
}

void tst_PixelFilters::despeckleRaisesDarkSpeck()
{
    QImage image(9, 9, QImage::Format_ARGB32);
    image.fill(qRgba(200, 200, 200, 255));
    image.setPixel(4, 4, qRgba(0, 0, 0, 255));
    filterDespeckle(image);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb centre = image.pixel(4, 4);
    // Asks only that the black pixel became lighter in the three colours; the exact level is left
    // open.
    QVERIFY(qRed(centre) > 0 && qGreen(centre) > 0 && qBlue(centre) > 0);
    QCOMPARE(qAlpha(centre), 255);
}

void tst_PixelFilters::noPixelsNoChange_data()
{
    addRowPerFilter();
}

void tst_PixelFilters::noPixelsNoChange()
{
    QFETCH(int, which);
    // filterContrast divided by the pixel count here.
    QImage image;
    allFilters()[which].second(image);
    QVERIFY(image.isNull());
    // Qt makes a null image from a width of 0, so this repeats the check with a picture that was
    // given a size and a format.
    QImage empty(0, 7, QImage::Format_ARGB32);
    allFilters()[which].second(empty);
    QVERIFY(empty.isNull());
}

void tst_PixelFilters::otherDepthsBecomeArgb32_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("format");
    // Crosses the 19 filters with three formats narrower than 32 bits, 57 rows in all. The row
    // name joins both, so a failure tells which pair it was.
    for (int i = 0; i < allFilters().size(); ++i)
        for (const auto& [name, format] : {std::pair{"grayscale8", QImage::Format_Grayscale8},
                                           std::pair{"rgb888", QImage::Format_RGB888},
                                           std::pair{"indexed8", QImage::Format_Indexed8}})
            QTest::newRow(qPrintable(allFilters()[i].first + " " + name)) << i << int(format);
}

void tst_PixelFilters::otherDepthsBecomeArgb32()
{
    QFETCH(int, which);
    QFETCH(int, format);
    // Narrow rows read as 32-bit words ran past the end of the picture.
    QImage narrow = imageOf(randomOpaque(23, 17, 47), QImage::Format(format));
    // Converted from narrow, not from the random source, so both pictures start from the same
    // already reduced colours.
    QImage wide = narrow.convertToFormat(QImage::Format_ARGB32);
    allFilters()[which].second(narrow);
    allFilters()[which].second(wide);
    // The filter has to change the format itself, since it was given 8 or 24 bits per pixel. The
    // colours are then compared through matOf, which brings both results to ARGB32.
    QCOMPARE(narrow.depth(), 32);
    QCOMPARE(maxDiff(matOf(narrow), matOf(wide)), 0.0);
}

QTEST_GUILESS_MAIN(tst_PixelFilters)
#include "tst_pixelfilters.moc"
