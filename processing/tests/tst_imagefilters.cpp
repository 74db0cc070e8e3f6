/*
 * Compares image filters with references built from OpenCV, from plain formulas or from
 * hand-worked constants. Inputs come from seeded generators, so a run can be repeated exactly.
 * Many destinations start with a known fill, which reveals whether a filter touched pixels or
 * padding that it must leave alone. Each slot ending in `_data` builds a table, and Qt Test then
 * calls the slot of the same name without that ending once per row. The helpers below move
 * pictures between QImage, raw padded buffers and cv::Mat, often by wrapping memory without a
 * copy, so the wrapped object has to outlive its user.
 */
#include "filters/imagefilters.h"

#include <QTest>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Differs from the 0 and 255 that thresholding writes, so a stray output byte in the padding is
// noticed.
constexpr uchar Guard = 0xA5;

// A raw buffer with padded rows: `pad` bytes after each row that no filter may touch.
struct Buffer
{
    // These must stay declared before `bytes`: members are initialised in declaration order, and
    // the initialiser of `bytes` calls stride(), which reads them.
    int width, height, bytesPerPixel, pad;
    std::vector<uchar> bytes;

    Buffer(int w, int h, int bpp, int padding, uchar fill)
        : width(w), height(h), bytesPerPixel(bpp), pad(padding), bytes(size_t(stride() * h), fill)
    {
    }
    // Bytes from the start of one row to the next: 37 pixels of 3 bytes with 5 bytes of padding
    // give 116.
    int stride() const { return width * bytesPerPixel + pad; }
    uchar* data() { return bytes.data(); }
    // Fills the padding as well as the pixels, so a filter that takes padding for image data gives
    // a different result.
    void randomize(unsigned seed)
    {
        std::mt19937 random(seed);
        for (auto& b : bytes)
            b = uchar(random());
    }
    // Wraps the bytes without copying. The Mat is usable only while this Buffer lives, and writing
    // through it changes the buffer.
    cv::Mat mat() { return cv::Mat(height, width, CV_8UC(bytesPerPixel), data(), size_t(stride())); }
};

// Pixels are drawn as ARGB32 and converted last, so one seed stands for the same picture in
// whatever format is asked for, as far as that format can hold it.
QImage randomImage(int w, int h, unsigned seed, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, uint(random()));
    return image.convertToFormat(format);
}

// RGB32 has no alpha, so pixel() reports 0xFF in the top byte: a fill with 0x12345678 reads back
// as 0xFF345678.
QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Largest byte difference of two 24-bit or 32-bit images of one size.
int maxDifference(const QImage& a, const QImage& b)
{
    // Unlike images yield the largest int, so a caller that tests for `<= 1` or 0 fails instead of
    // comparing bytes with different meanings.
    if (a.size() != b.size() || a.format() != b.format())
        return INT_MAX;
    int worst = 0;
    // Counts pixel bytes only and leaves out row alignment, whose content is not defined: 41
    // pixels of 24 bits are 123 bytes in a 124-byte row.
    const int bytes = a.width() * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < bytes; ++i)
            worst = std::max(worst, std::abs(a.constScanLine(y)[i] - b.constScanLine(y)[i]));
    return worst;
}

// On a little-endian machine RGB32 lies in memory as blue, green, red and filler, which is the
// order COLOR_BGRA2BGR expects. cvtColor writes to a Mat of its own, so the result does not depend
// on the local QImage.
cv::Mat bgrOf(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    cv::Mat bgr;
    cv::cvtColor(cv::Mat(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                         size_t(rgb.bytesPerLine())),
                 bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

// The QImage constructor wraps the Mat's rows and reads its BGR bytes as RGB888; rgbSwapped() then
// exchanges bytes 0 and 2. The wrapping makes no copy, so callers keep the Mat alive while they
// use the result.
QImage imageOfBgr(const cv::Mat& bgr)
{
    return QImage(bgr.data, bgr.cols, bgr.rows, qsizetype(bgr.step[0]), QImage::Format_RGB888)
        .rgbSwapped();
}

} // namespace

// Qt Test runs the private slots in declaration order. The class has no data members, so no test
// relies on another having run first.
class TestImageFilters : public QObject
{
    Q_OBJECT

private slots:
    void bufferFiltersMatchOpenCV_data();
    void bufferFiltersMatchOpenCV();
    void refusedArgumentsLeaveDestination_data();
    void refusedArgumentsLeaveDestination();
    void laplaceMatchesFilter2D_data();
    void laplaceMatchesFilter2D();
    void gaussCases_data();
    void gaussCases();
    void gaussSumSaturates();
    void mulAndAdd();
    void mulAndAddFollowFormula();
    void otherFormatsGiveTheirRgb32Result();
    void sameImageAsSourceAndDestination();
    void sharpenMatchesFilter2D_data();
    void sharpenMatchesFilter2D();
    void blendMatchesAddWeighted_data();
    void blendMatchesAddWeighted();
    void brannanLook_data();
    void brannanLook();
    void transformMatchesWarpAffine_data();
    void transformMatchesWarpAffine();
    void undistortMatchesOpenCV();
};

// Three channel counts times the edge filter and operations 0 to 6 give 24 rows, and the two
// radius 0 rows make 26. The edge rows carry 0 for radius and iterations because that branch does
// not use them.
void TestImageFilters::bufferFiltersMatchOpenCV_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("filter"); // -1 edges, else the morphology operation
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("iterations");
    for (int channels : {1, 3, 4}) {
        QTest::addRow("edges, %d channels", channels) << channels << -1 << 0 << 0;
        for (int op = 0; op <= 6; ++op)
            QTest::addRow("morphology %d, %d channels", op, channels) << channels << op << 2 << 2;
    }
    // Radius 0 means a 1 x 1 element, under which erosion and dilation both return the grey image
    // itself.
    QTest::newRow("erode radius 0") << 3 << 0 << 0 << 1;
    QTest::newRow("dilate radius 0") << 4 << 1 << 0 << 1;
}

// The filters take 1, 3 or 4 channels and write one, so the reference first converts to grey and
// then applies the matching OpenCV steps.
void TestImageFilters::bufferFiltersMatchOpenCV()
{
    QFETCH(int, channels);
    QFETCH(int, filter);
    QFETCH(int, radius);
    QFETCH(int, iterations);
    Buffer src(37, 23, channels, 5, 0);
    // Gives each channel count and filter its own picture: one channel with filter -1 uses seed
    // 16, four channels with operation 6 use 53.
    src.randomize(unsigned(channels * 10 + filter + 7));
    const std::vector<uchar> original = src.bytes;
    Buffer dst(37, 23, 1, 3, Guard);

    cv::Mat grey;
    // The clone is needed because medianBlur() below works in place. On a plain wrapper it would
    // overwrite the source, and the last check of this test would fail.
    if (channels == 1)
        grey = src.mat().clone();
    else
        cv::cvtColor(src.mat(), grey, channels == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
    cv::Mat expected;
    if (filter < 0) {
        // The arguments 5, 3 and 40 return in the reference below as median aperture, Laplacian
        // aperture and threshold; change them together.
        QVERIFY(toEdges(dst.data(), dst.stride(), src.data(), src.stride(), src.width, src.height,
                        channels, 5, 3, 40));
        cv::medianBlur(grey, grey, 5);
        // CV_8U output saturates, so negative responses become 0. The inverted threshold then
        // turns a response of 41 into 0 and one of 40 into 255, which leaves dark edges on white.
        cv::Laplacian(grey, expected, CV_8U, 3, 1.0, 0.0);
        cv::threshold(expected, expected, 40, 255, cv::THRESH_BINARY_INV);
    } else {
        QVERIFY(toMorphology(dst.data(), dst.stride(), src.data(), src.stride(), src.width,
                             src.height, channels, filter, radius, iterations));
        // Radius 2 gives a 5 x 5 square anchored at its centre (2, 2).
        const cv::Mat element = cv::getStructuringElement(
            cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(radius, radius));
        // With the default border value, pixels outside the image never win the minimum or
        // maximum. For compound operations the iterations repeat each stage: opening with 2 erodes
        // twice, then dilates twice.
        cv::morphologyEx(grey, expected, filter, element, cv::Point(-1, -1), iterations,
                         cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        // Checks the reference itself, so the comparison that follows also proves that the filter
        // returned the plain grey image.
        if (radius == 0)
            QCOMPARE(cv::norm(expected, grey, cv::NORM_INF), 0.0);
    }
    // NORM_INF is the largest single difference, so 0 demands equality in each pixel.
    QCOMPARE(cv::norm(dst.mat(), expected, cv::NORM_INF), 0.0);
    // The destination has one byte per pixel and a stride of 40, so the padding of row y covers
    // bytes 37 to 39 after y * 40.
    for (int y = 0; y < dst.height; ++y)
        for (int i = 0; i < dst.pad; ++i)
            QCOMPARE(dst.bytes[size_t(y * dst.stride() + dst.width + i)], Guard);
    QVERIFY(src.bytes == original);
}

// Each row spoils a single argument and keeps the others at ordinary values, so a refusal can be
// put down to that argument.
void TestImageFilters::refusedArgumentsLeaveDestination_data()
{
    QTest::addColumn<bool>("edges");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("a"); // median aperture, or operation
    QTest::addColumn<int>("b"); // Laplacian aperture, or radius
    QTest::addColumn<int>("c"); // unused, or iterations
    QTest::newRow("edges, 2 channels") << true << 2 << 3 << 3 << 0;
    QTest::newRow("edges, 0 channels") << true << 0 << 3 << 3 << 0;
    QTest::newRow("even median aperture") << true << 3 << 4 << 3 << 0;
    QTest::newRow("even Laplacian aperture") << true << 3 << 3 << 4 << 0;
    // 33 is odd and therefore passes a parity test; it needs the upper limit, as OpenCV's
    // derivative kernels end at 31.
    QTest::newRow("Laplacian aperture 33") << true << 1 << 3 << 33 << 0;
    QTest::newRow("morphology, 2 channels") << false << 2 << 0 << 1 << 1;
    QTest::newRow("operation 7 (hit-or-miss)") << false << 1 << 7 << 1 << 1;
    QTest::newRow("operation -1") << false << 1 << -1 << 1 << 1;
    QTest::newRow("iterations 0") << false << 4 << 1 << 1 << 0;
    QTest::newRow("negative radius") << false << 4 << 1 << -1 << 1;
}

void TestImageFilters::refusedArgumentsLeaveDestination()
{
    QFETCH(bool, edges);
    QFETCH(int, channels);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    // Four bytes per pixel whatever `channels` says. No row of the table asks for more than 4, so
    // the source is large enough even for a call that is wrongly accepted.
    Buffer src(16, 9, 4, 0, 0);
    src.randomize(3);
    Buffer dst(16, 9, 1, 2, Guard);
    const bool ok = edges ? toEdges(dst.data(), dst.stride(), src.data(), src.stride(), 16, 9,
                                    channels, a, b, 10)
                          : toMorphology(dst.data(), dst.stride(), src.data(), src.stride(), 16, 9,
                                         channels, a, b, c);
    // Returning false is only half of the contract: each destination byte, padding included, must
    // still hold the guard.
    QVERIFY(!ok);
    QVERIFY(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uchar v) { return v == Guard; }));
}

void TestImageFilters::laplaceMatchesFilter2D_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("31 x 17") << 31 << 17;
    // In these two small sizes each pixel touches a border, so the mirrored neighbours decide the
    // result.
    QTest::newRow("2 x 2") << 2 << 2;
    QTest::newRow("5 x 1") << 5 << 1;
}

// Rebuilds the filter's output from one Laplacian sum per colour plane, then weights, truncates,
// clamps and applies the lower limit in that order.
void TestImageFilters::laplaceMatchesFilter2D()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QImage src = randomImage(width, height, 11);
    // Smooth regions too, so the "below 70" rule and the clamps all occur.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            src.setPixel(x, y, qRgb(100 + x, 100, 90 + y));
    QImage dst = filled(width, height, 0x12345678);

    cv::Mat bgra(height, width, CV_8UC4, const_cast<uchar*>(src.constBits()),
                 size_t(src.bytesPerLine()));
    std::vector<cv::Mat> planes;
    cv::split(bgra, planes);
    // Sum of the four direct neighbours minus four times the centre. Float output keeps negative
    // sums, which an 8-bit result would cut to 0 before the planes are weighted.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, 1, 0, 1, -4, 1, 0, 1, 0);
    std::vector<cv::Mat> sums(3);
    // BORDER_REFLECT_101 mirrors about the edge pixel without repeating it: column -1 reads column
    // 1. With a single row, the rows above and below are that row itself.
    for (int c = 0; c < 3; ++c)
        cv::filter2D(planes[size_t(c)], sums[size_t(c)], CV_32F, kernel, cv::Point(-1, -1), 0,
                     cv::BORDER_REFLECT_101);

    Qlaplace(src, dst);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb got = dst.pixel(x, y);
            if (x == width - 1) {
                QCOMPARE(got, QRgb(0xFF345678)); // the last pixel of a row is not written
                continue;
            }
            int s[3];
            for (int c = 0; c < 3; ++c)
                s[c] = int(sums[size_t(c)].at<float>(y, x));
            // The weights follow byte order, 0.299 for plane 0 and 0.114 for plane 2. Truncation
            // and clamping come before the test for 70: -300 becomes 0 and then 127, 69.9 becomes
            // 69 and then 127, 70 stays, and 400 becomes 255.
            int l = std::clamp(int(0.299 * s[0] + 0.587 * s[1] + 0.1140000000000001 * s[2]), 0, 255);
            if (l < 70)
                l = 127;
            QVERIFY2(got == qRgba(l, l, l, 0xFF), qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
}

void TestImageFilters::gaussCases_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("expected");
    // 127 and 128 both lie 0.5 from the centre 127.5: exp(-3 x 0.5^2 / 130050) x 255 is about
    // 254.998, truncated to 254.
    QTest::newRow("127, sigma 1") << qRgb(127, 127, 127) << 1.0 << 254;
    QTest::newRow("128, sigma 1") << qRgb(128, 128, 128) << 1.0 << 254;
    // Zero and NaN call for black pixels and a sum of 0, not for an untouched destination, which
    // would show (2, 3, 4).
    QTest::newRow("sigma 0") << qRgb(127, 127, 127) << 0.0 << 0;
    QTest::newRow("sigma not a number") << qRgb(127, 127, 127) << double(NAN) << 0;
    // exp(-3 x 127.5^2 / 130050) x 255 = 175.6
    QTest::newRow("white, sigma 1") << qRgb(255, 255, 255) << 1.0 << 175;
}

void TestImageFilters::gaussCases()
{
    QFETCH(QRgb, colour);
    QFETCH(double, sigma);
    QFETCH(int, expected);
    QImage src = filled(9, 4, colour);
    QImage dst = filled(9, 4, 0x01020304);
    // The return value is the sum of the written levels. Only 8 of the 9 columns are written, so
    // 254 gives 254 x 8 x 4 = 8128.
    QCOMPARE(Qgauss(src, dst, sigma), expected * 8 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            QCOMPARE(dst.pixel(x, y), qRgb(expected, expected, expected));
        // The ninth column keeps the fill: 0x01020304 reads back as (2, 3, 4) with full alpha.
        QCOMPARE(dst.pixel(8, y), qRgb(2, 3, 4));
    }
}

void TestImageFilters::gaussSumSaturates()
{
    // 3001 x 3000 mid-grey pixels give 254 x 9 M, beyond a 32-bit sum.
    QImage src = filled(3001, 3000, qRgb(127, 127, 127));
    // Starts null, so the filter has to give it a size before writing.
    QImage dst;
    QCOMPARE(Qgauss(src, dst, 1.0), INT_MAX);
    // One row adds 254 x 3000, so a sum taken from the top passes INT_MAX near row 2818. A pixel
    // of row 2999 shows that the output stays right after that.
    QCOMPARE(dst.pixel(1234, 2999), qRgb(254, 254, 254));
}

void TestImageFilters::mulAndAdd()
{
    QImage white = filled(6, 3, qRgb(255, 255, 255));
    QImage black = filled(6, 3, qRgb(0, 0, 0));
    QImage small = filled(5, 3, qRgb(255, 255, 255));
    QImage dst = filled(6, 3, qRgb(9, 9, 9));

    // A single image is too few for either function, so the fill of 9 has to survive both calls.
    QVector<QImage*> one{&white};
    Qmul(one, dst, 0);
    Qadd(one, dst, false);
    QCOMPARE(dst.pixel(0, 0), qRgb(9, 9, 9));

    QVector<QImage*> mixedSizes{&white, &small};
    Qmul(mixedSizes, dst, 0);
    Qadd(mixedSizes, dst, false);
    // The null entry goes to Qadd() only; this test makes no statement about Qmul() with one.
    QVector<QImage*> nullInside{&white, nullptr};
    Qadd(nullInside, dst, false);
    QCOMPARE(dst.pixel(0, 0), qRgb(9, 9, 9));

    QVector<QImage*> whites{&white, &white};
    Qmul(whites, dst, 0);
    QCOMPARE(dst.pixel(4, 2), qRgb(255, 255, 255)); // 257 clamped
    // The last column is not written, so it still shows the fill from the start of the test.
    QCOMPARE(dst.pixel(5, 2), qRgb(9, 9, 9));

    QVector<QImage*> blackWhite{&black, &white};
    // (0 + 255) / 2 is 127.5, truncated to 127.
    Qadd(blackWhite, dst, false);
    QCOMPARE(dst.pixel(4, 1), qRgb(127, 127, 127));

    // A destination of another size starts as a copy of the first image.
    QImage other(2, 2, QImage::Format_RGB32);
    Qadd(blackWhite, other, false);
    QCOMPARE(other.size(), QSize(6, 3));
    // Column 5 is the last one and is not averaged, so it still shows the black first image that
    // was copied in.
    QCOMPARE(other.pixel(5, 0), qRgb(0, 0, 0));
    QCOMPARE(other.pixel(2, 0), qRgb(127, 127, 127));
}

// Compares the three colour bytes of each pixel and leaves out byte 3. The loop stops before the
// last column, which neither function computes.
void TestImageFilters::mulAndAddFollowFormula()
{
    QImage a = randomImage(7, 5, 1), b = randomImage(7, 5, 2), c = randomImage(7, 5, 3);
    QVector<QImage*> images{&a, &b, &c};
    QImage product = filled(7, 5, 0), mean = filled(7, 5, 0);
    Qmul(images, product, 0);
    Qadd(images, mean, false);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x + 1 < 7; ++x)
            for (int k = 0; k < 3; ++k) {
                const int va = a.constScanLine(y)[4 * x + k], vb = b.constScanLine(y)[4 * x + k],
                          vc = c.constScanLine(y)[4 * x + k];
                // Float and the order of the factors matter here: a wider type or another order
                // can round differently and move the truncated level by one.
                const float p = va / 255.0f * (vb / 255.0f) * (vc / 255.0f);
                // With three images the factor is 258, against 257 for the pair in mulAndAdd().
                // Three white pixels give 258, cut to 255.
                QCOMPARE(int(product.constScanLine(y)[4 * x + k]), std::min(255, int(p * 258.0f)));
                QCOMPARE(int(mean.constScanLine(y)[4 * x + k]), (va + vb + vc) / 3);
            }
}

// A filter given another format has to act as if the caller had converted the image to RGB32
// first, so both routes are run and compared.
void TestImageFilters::otherFormatsGiveTheirRgb32Result()
{
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_RGB888,
                                  QImage::Format_Indexed8, QImage::Format_ARGB32}) {
        QImage odd = randomImage(13, 8, 5, format);
        // Converted from `odd` rather than drawn again from the seed: Grayscale8 and Indexed8 lose
        // colour, and only this way do both images show the same picture.
        QImage rgb32 = odd.convertToFormat(QImage::Format_RGB32);
        QImage d1, d2;
        Qlaplace(odd, d1);
        Qlaplace(rgb32, d2);
        // QImage equality includes the format, so an ARGB32 result is converted first. A result in
        // any other format must already have that of `d2`.
        QCOMPARE(d1.format() == QImage::Format_ARGB32 ? d1.convertToFormat(QImage::Format_RGB32) : d1, d2);
        // Compares the returned sums only, not the pixels of `d1` and `d2`.
        QCOMPARE(Qgauss(odd, d1, 0.4), Qgauss(rgb32, d2, 0.4));
        QImage s1, s2;
        Sharpen(odd, s1);
        Sharpen(rgb32, s2);
        QCOMPARE(s1.convertToFormat(QImage::Format_RGB32), s2);
        QCOMPARE(ImageTransform(odd, 20, 6, 4, 1, 1, 0, 0),
                 ImageTransform(rgb32, 20, 6, 4, 1, 1, 0, 0));
        QCOMPARE(ImageUndistort(odd, 0.1f, 0, 0, 0, 10, 10, 6, 4),
                 ImageUndistort(rgb32, 0.1f, 0, 0, 0, 10, 10, 6, 4));
    }
    // A null source is a valid call: it leaves a null destination null, and the functions that
    // return an image return a null one.
    QImage null;
    QImage dst;
    Qlaplace(null, dst);
    QVERIFY(dst.isNull());
    QVERIFY(ImageTransform(null, 0, 0, 0, 1, 1, 0, 0).isNull());
    QVERIFY(ImageUndistort(null, 0, 0, 0, 0, 1, 1, 0, 0).isNull());
}

void TestImageFilters::sameImageAsSourceAndDestination()
{
    // Written rows must not feed the rows still to be read.
    const QImage original = randomImage(19, 11, 6);
    // `inPlace` and `src` share the pixels of `original` until a write detaches them. `expected`
    // starts with the same content, so columns that a filter skips compare equal as well.
    QImage inPlace = original, expected = original.copy(), src = original;
    Qlaplace(inPlace, inPlace);
    Qlaplace(src, expected);
    QCOMPARE(inPlace, expected);

    // Puts the starting picture back, since the Laplace call has overwritten both images.
    inPlace = original;
    expected = original.copy();
    Sharpen(inPlace, inPlace);
    Sharpen(original, expected);
    QCOMPARE(inPlace, expected);
}

// The sizes differ in both directions because only the common area is sharpened: 29 x 17 into 20 x
// 11 fills the whole destination, 12 x 9 into 20 x 11 leaves the rest as it was.
void TestImageFilters::sharpenMatchesFilter2D_data()
{
    QTest::addColumn<QSize>("srcSize");
    QTest::addColumn<QSize>("dstSize");
    QTest::newRow("same size") << QSize(29, 17) << QSize(29, 17);
    QTest::newRow("smaller destination") << QSize(29, 17) << QSize(20, 11);
    QTest::newRow("smaller source") << QSize(12, 9) << QSize(20, 11);
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(1, 1);
}

void TestImageFilters::sharpenMatchesFilter2D()
{
    QFETCH(QSize, srcSize);
    QFETCH(QSize, dstSize);
    const QImage src = randomImage(srcSize.width(), srcSize.height(), 21, QImage::Format_ARGB32);
    QImage dst = filled(dstSize.width(), dstSize.height(), 0x01020304);
    Sharpen(src, dst);
    const int w = std::min(srcSize.width(), dstSize.width());
    const int h = std::min(srcSize.height(), dstSize.height());
    // This header is built from a pointer and knows nothing of source columns beyond `w`, so the
    // replicated border starts at the edge of the common area.
    const cv::Mat in(h, w, CV_8UC4, const_cast<uchar*>(src.constBits()), size_t(src.bytesPerLine()));
    // Divided by 8, the centre weighs 2 and the eight neighbours together -1, so flat areas keep
    // their level. A pixel of 100 among neighbours of 92 becomes 200 - 92 = 108.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 16, -1, -1, -1, -1) / 8;
    cv::Mat expected;
    cv::filter2D(in, expected, CV_8U, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    const cv::Mat out(h, w, CV_8UC4, dst.bits(), size_t(dst.bytesPerLine()));
    // All four bytes are compared, alpha included. One level of tolerance leaves room for
    // different rounding.
    QVERIFY(cv::norm(out, expected, cv::NORM_INF) <= 1);
    for (int y = 0; y < dstSize.height(); ++y)
        for (int x = 0; x < dstSize.width(); ++x)
            if (x >= w || y >= h)
                QCOMPARE(dst.pixel(x, y), QRgb(0xFF020304));
    // Something sharpened: a noisy image changes.
    if (w > 2 && h > 2)
        QVERIFY(cv::norm(out, in, cv::NORM_INF) > 0);
}

// `effective` is the weight after limiting to 0..1, written out by hand so that the reference does
// not repeat the filter's own clamp.
void TestImageFilters::blendMatchesAddWeighted_data()
{
    QTest::addColumn<double>("weight");
    QTest::addColumn<double>("effective");
    QTest::newRow("1 copies the first") << 1.0 << 1.0;
    QTest::newRow("0 copies the second") << 0.0 << 0.0;
    QTest::newRow("0.3") << 0.3 << 0.3;
    QTest::newRow("0.75") << 0.75 << 0.75;
    QTest::newRow("2 is clamped to 1") << 2.0 << 1.0;
    QTest::newRow("-1 is clamped to 0") << -1.0 << 0.0;
    QTest::newRow("not a number is 0") << double(NAN) << 0.0;
}

void TestImageFilters::blendMatchesAddWeighted()
{
    QFETCH(double, weight);
    QFETCH(double, effective);
    // 7 pixels: one 16-byte group and a 12-byte tail per row.
    Buffer a(7, 5, 4, 12, 0), b(7, 5, 4, 4, 0), dst(7, 5, 4, 12, Guard);
    a.randomize(1);
    b.randomize(2);
    // The strides differ, 40 bytes for `a` and `dst` but 32 for `b`, so using one in place of
    // another would shift the rows.
    BlendRgba(weight, 7, 5, a.data(), a.stride(), b.data(), b.stride(), dst.data(), dst.stride());
    // The weight works in 256ths, truncated: 0.3 blends as 76 / 256.
    const double k = int(effective * 256) / 256.0;
    cv::Mat expected;
    cv::addWeighted(a.mat(), k, b.mat(), 1 - k, 0, expected);
    QVERIFY(cv::norm(dst.mat(), expected, cv::NORM_INF) <= 1);
    // At these ends the factors are exactly 1 and 0, so nothing may be lost to rounding and the
    // result must be a plain copy.
    if (effective == 1.0 || effective == 0.0)
        QCOMPARE(cv::norm(dst.mat(), expected, cv::NORM_INF), 0.0);
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < dst.pad; ++i)
            QCOMPARE(dst.bytes[size_t(y * dst.stride() + 28 + i)], Guard);
}

void TestImageFilters::brannanLook_data()
{
    QTest::addColumn<QRgb>("in"); // bytes 0, 1, 2 = blue, green, red of a QRgb
    QTest::addColumn<QRgb>("out");
    // qRgb() takes red first, so (48, 5, 50) means 50 in byte 0, 5 in byte 1 and 48 in byte 2.
    QTest::newRow("black") << qRgb(0, 0, 0) << qRgb(48, 5, 50);
    QTest::newRow("white") << qRgb(255, 255, 255) << qRgb(228, 252, 254);
    // byte 1 curve 128 -> 182 is the largest: byte 0 (170) +1, byte 2 (144) +4
    QTest::newRow("mid grey") << qRgb(128, 128, 128) << qRgb(148, 182, 171);
}

void TestImageFilters::brannanLook()
{
    QFETCH(QRgb, in);
    QFETCH(QRgb, out);
    const QRgb src[2] = {in, in};
    // The top bytes differ from each other and from the source's 0xFF, which shows that the
    // destination keeps its own alpha. The third element lies past the count of 2 and must not
    // change.
    QRgb dst[3] = {0x11000000, 0x22000000, 0x33000000};
    instaBrannan_RGBA(reinterpret_cast<const uchar*>(src), reinterpret_cast<uchar*>(dst), 2);
    QCOMPARE(dst[0], (out & 0xFFFFFF) | 0x11000000);
    QCOMPARE(dst[1], (out & 0xFFFFFF) | 0x22000000);
    QCOMPARE(dst[2], QRgb(0x33000000));
}

void TestImageFilters::transformMatchesWarpAffine_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("scale");
    QTest::newRow("identity") << 0.f << 1.f;
    QTest::newRow("30 degrees") << 30.f << 1.f;
    QTest::newRow("-100 degrees, 1.5") << -100.f << 1.5f;
    QTest::newRow("45 degrees, 0.5") << 45.f << 0.5f;
}

void TestImageFilters::transformMatchesWarpAffine()
{
    QFETCH(float, angle);
    QFETCH(float, scale);
    QImage src = randomImage(41, 27, 8);
    const QImage got = ImageTransform(src, angle, 17.f, 11.f, scale, scale, 0, 0);
    // Checked first because maxDifference() would report a wrong format merely as a huge
    // difference.
    QCOMPARE(got.format(), QImage::Format_RGB888);
    cv::Mat expected;
    cv::warpAffine(bgrOf(src), expected, cv::getRotationMatrix2D(cv::Point2f(17, 11), angle, scale),
                   cv::Size(41, 27), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    // One level of tolerance for interpolated samples; the identity below samples exactly on the
    // pixels and must match in full.
    QVERIFY(maxDifference(got, imageOfBgr(expected)) <= 1);
    if (angle == 0 && scale == 1)
        QCOMPARE(got, src.convertToFormat(QImage::Format_RGB888));

    // Alpha is dropped the way the RGB32 conversion drops it.
    QImage translucent = randomImage(41, 27, 9, QImage::Format_ARGB32);
    QImage opaque = translucent.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(ImageTransform(translucent, angle, 17.f, 11.f, scale, scale, 0, 0),
             ImageTransform(opaque, angle, 17.f, 11.f, scale, scale, 0, 0));
    // An angle that is not a number yields a null image.
    QVERIFY(ImageTransform(src, NAN, 0, 0, 1, 1, 0, 0).isNull());
}

void TestImageFilters::undistortMatchesOpenCV()
{
    QImage src = randomImage(64, 48, 12);
    const QImage got = ImageUndistort(src, -0.2f, 0.05f, 0.001f, -0.002f, 60.f, 58.f, 31.5f, 24.f);
    // The arguments 60 and 58 are the focal lengths and (31.5, 24) the principal point, placed as
    // OpenCV's camera matrix expects; the four before them are k1, k2, p1 and p2.
    const cv::Matx33f camera(60.f, 0, 31.5f, 0, 58.f, 24.f, 0, 0, 1);
    const cv::Matx14f distortion(-0.2f, 0.05f, 0.001f, -0.002f);
    cv::Mat expected;
    cv::undistort(bgrOf(src), expected, camera, distortion);
    // Demands exact equality, so a change of interpolation or border away from the defaults of
    // cv::undistort() shows up here.
    QCOMPARE(maxDifference(got, imageOfBgr(expected)), 0);
}

// Runs with a QCoreApplication, which is enough for QImage and needs no display. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestImageFilters)
#include "tst_imagefilters.moc"
