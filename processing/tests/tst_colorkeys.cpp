/*
 * Exercises pixel routines that take raw pointers and byte steps: colour keying, channel
 * arithmetic, plane splitting and merging, masked copy and negation. The slots build small
 * buffers, call one routine or a pair of related ones, and compare the result with values worked
 * out by hand or with the matching OpenCV or memcpy result. The OpenCV comparisons draw their data
 * from region(), and whole() gives access to the padding behind each row. Slots share no state, so
 * they can be run or changed one by one.
 */
#include "conversion/colorkeys.h"

#include <QTest>

#include <opencv2/core.hpp>

#include <vector>

namespace {

// Odd-sized regions inside buffers with padded rows, so that a wrapper that ignores a step or
// writes past a row shows.
cv::Mat region(int width, int height, int type, int seed, int pad = 7)
{
    // The returned header covers the left columns and shares the buffer, whose reference count
    // keeps the padding alive. With width 13 and four channels a row holds 20 pixels: the step is
    // 80 bytes, of which 52 belong to the region.
    cv::Mat buffer(height, width + pad, type);
    cv::RNG(seed).fill(buffer, cv::RNG::UNIFORM, 0, 256);
    return buffer(cv::Rect(0, 0, width, height));
}

// Recovers the full width from the step, for instance 80 / 1 / 4 = 20 columns. The result is a
// view that neither copies nor owns the bytes, so it must be cloned to keep the padding as it was
// before a call.
cv::Mat whole(const cv::Mat& roi) // the region with its padding
{
    return cv::Mat(roi.rows, int(roi.step / roi.elemSize1()) / roi.channels(), roi.type(), roi.data, roi.step);
}

// Largest absolute difference of any element, so 0.0 means that the two are identical.
double diff(const cv::Mat& a, const cv::Mat& b)
{
    return cv::norm(a, b, cv::NORM_INF);
}

quint32 word(const std::vector<quint32>& v, int i) { return v[size_t(i)]; }

} // namespace

class TestColorKeys : public QObject
{
    Q_OBJECT

private slots:
    void keyIgnoresByteThree();
    void rangeComparesPacked24Bits_data();
    void rangeComparesPacked24Bits();
    void forceColorClearsAlpha();
    void rectangleOffsets();
    void channelLimits();
    void primariesAtLevel40();
    void distanceClampsAt255();
    void xEqualize();
    void planarToRgbaOddCounts_data();
    void planarToRgbaOddCounts();
    void splitEqualsCv();
    void composeEqualsCvMerge();
    void maskedCopyEqualsCopyTo_data();
    void maskedCopyEqualsCopyTo();
    void negateEqualsBitwiseNot();
    void copyEqualsMemcpy();
};

// Key 0x77223344 matches on its low 24 bits, 0x223344, whatever the top byte of the pixel or the
// key. The replacement is written whole, top byte included, and a pixel that does not match leaves
// the destination as it was, here 0.
void TestColorKeys::keyIgnoresByteThree()
{
    std::vector<quint32> src = {0x11223344, 0xff223344, 0x00223345};
    std::vector<quint32> dst(3, 0);
    replaceCOLORKEY32(reinterpret_cast<uchar*>(dst.data()), reinterpret_cast<const uchar*>(src.data()),
                      12, 12, 3, 1, 0, 0, 0, 0, 0x77223344, 0x80a0b0c0);
    QCOMPARE(word(dst, 0), 0x80a0b0c0u);
    QCOMPARE(word(dst, 1), 0x80a0b0c0u);
    QCOMPARE(word(dst, 2), 0u);
}

// The low 24 bits are compared as one number, both bounds included. In the first row 0x200010 lies
// between the keys although its byte 0, 0x10, is below the 0x30 of the low key; a test of each
// channel by itself would reject it.
void TestColorKeys::rangeComparesPacked24Bits_data()
{
    QTest::addColumn<quint32>("pixel");
    QTest::addColumn<bool>("replaced");
    // Keys 0x102030 .. 0x304050.
    QTest::newRow("byte 0 below low, byte 2 above") << 0xff200010u << true;
    QTest::newRow("low bound") << 0x00102030u << true;
    QTest::newRow("high bound, other alpha") << 0x55304050u << true;
    QTest::newRow("just above high") << 0x00304051u << false;
    QTest::newRow("just below low") << 0x0010202fu << false;
}

void TestColorKeys::rangeComparesPacked24Bits()
{
    QFETCH(quint32, pixel);
    QFETCH(bool, replaced);
    quint32 out = 1;
    // The top bytes 0xee and 0x11 would make the low key larger than the high one, so nothing
    // could match if they took part.
    replaceCOLORKEY32_Ex(reinterpret_cast<uchar*>(&out), reinterpret_cast<const uchar*>(&pixel), 4, 4,
                         1, 1, 0, 0, 0, 0, 0xee102030, 0x11304050, 0xdeadbeef);
    QCOMPARE(out, replaced ? 0xdeadbeefu : 1u);
}

// Works the other way round from replaceCOLORKEY32: pixels that differ from the key are written
// and those equal to it are skipped. The colour 0xff00ff00 arrives as 0x0000ff00.
void TestColorKeys::forceColorClearsAlpha()
{
    std::vector<quint32> src = {0x00000000, 0xff123456, 0x77000000};
    std::vector<quint32> dst(3, 0x99999999);
    forceColorCOLORKEY32(reinterpret_cast<uchar*>(dst.data()), reinterpret_cast<const uchar*>(src.data()),
                         12, 12, 3, 1, 0, 0, 0, 0, 0, qRgba(0, 255, 0, 255));
    QCOMPARE(word(dst, 0), 0x99999999u);
    QCOMPARE(word(dst, 1), 0x0000ff00u);
    QCOMPARE(word(dst, 2), 0x99999999u); // the key, alpha aside
}

void TestColorKeys::rectangleOffsets()
{
    // 2 x 2 rectangle from (1, 1) of a 4-wide source into (2, 0) of a 5-wide destination.
    std::vector<quint32> src(16, 0x00abcdef), dst(15, 0);
    // After the two steps in bytes, destination first, come width and height, the source corner
    // and the destination corner. Destination row 0 starts at index 0 and row 1 at index 5, so
    // column 2 gives indices 2, 3, 7 and 8.
    replaceCOLORKEY32(reinterpret_cast<uchar*>(dst.data()), reinterpret_cast<const uchar*>(src.data()),
                      20, 16, 2, 2, 1, 1, 2, 0, 0xabcdef, 7);
    const std::vector<quint32> expected = {0, 0, 7, 7, 0, 0, 0, 7, 7, 0, 0, 0, 0, 0, 0};
    QCOMPARE(dst, expected);
    // A width of 0 must write nothing; a stray 9 would show.
    replaceCOLORKEY32(reinterpret_cast<uchar*>(dst.data()), reinterpret_cast<const uchar*>(src.data()),
                      20, 16, 0, 2, 0, 0, 0, 0, 0xabcdef, 9);
    QCOMPARE(dst, expected);
}

// Byte 1 is capped by byte 2, then byte 2 by byte 1: 200 falls to 50 in the first pixel, 80 to 10
// in the second. Values already under the limit and byte 3 pass through.
void TestColorKeys::channelLimits()
{
    uchar px[8] = {1, 200, 50, 9, 2, 10, 80, 8};
    uchar out[8];
    green_limited_by_blue_32(2, px, out);
    const uchar green[8] = {1, 50, 50, 9, 2, 10, 80, 8};
    QVERIFY(memcmp(out, green, 8) == 0);
    blue_limited_by_green_32(2, px, px); // in place
    const uchar blue[8] = {1, 200, 50, 9, 2, 10, 10, 8};
    QVERIFY(memcmp(px, blue, 8) == 0);
}

// At level 40 the bytes 90 and 127 go to 0 while 128 and 200 go to 255, and byte 3 of the
// destination keeps its own 42 and 43. At level 0 the mean is 61 / 3, about 20.3, so 20 goes to 0
// and 31 to 255.
void TestColorKeys::primariesAtLevel40()
{
    uchar px[8] = {127, 128, 0, 5, 255, 90, 200, 6};
    uchar out[8] = {0, 0, 0, 42, 0, 0, 0, 43};
    reduce32Toprimaries(2, 40, px, out);
    const uchar expected[8] = {0, 255, 0, 42, 255, 0, 255, 43};
    QVERIFY(memcmp(out, expected, 8) == 0);
    // Level 0: the threshold is the mean of the three bytes.
    uchar mean[4] = {10, 20, 31, 0};
    reduce32Toprimaries(1, 0, mean, mean);
    QCOMPARE(mean[0], uchar(0));
    QCOMPARE(mean[1], uchar(0));
    QCOMPARE(mean[2], uchar(255));
}

void TestColorKeys::distanceClampsAt255()
{
    uchar px[8] = {255, 255, 255, 17, 0, 3, 4, 18}; // white: distance 441.7 from black
    // Left unset on purpose of the check below: 17 and 18 can only get there from the source.
    uchar out[8];
    adjust32FromDistance(2, QColor(0, 0, 0), px, out);
    const uchar expected[8] = {255, 255, 255, 17, 3, 3, 3, 18};
    QVERIFY(memcmp(out, expected, 8) == 0);
}

// Each channel becomes its share of the channel sum, scaled to 255 and cut down: 30 * 255 / 60 =
// 127.5 gives 127. Black has the sum 0 and must stay black. An 8-bit grey image is refused and
// keeps its pixels.
void TestColorKeys::xEqualize()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(30, 20, 10, 77));
    image.setPixel(1, 0, qRgba(0, 0, 0, 66));
    QVERIFY(toXEqualize(image));
    QCOMPARE(image.pixel(0, 0), qRgba(127, 85, 42, 77));
    QCOMPARE(image.pixel(1, 0), qRgba(0, 0, 0, 66));

    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(100);
    QVERIFY(!toXEqualize(grey));
    QCOMPARE(grey.pixel(4, 2), qRgb(100, 100, 100));
}

void TestColorKeys::planarToRgbaOddCounts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("fewer than a group") << 5 << 1;
    QTest::newRow("groups and a tail") << 13 << 3;
    QTest::newRow("whole groups") << 16 << 2;
    QTest::newRow("empty") << 0 << 4;
}

void TestColorKeys::planarToRgbaOddCounts()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const int n = width * height;
    const auto count = static_cast<size_t>(n);
    // The planes start 100 apart and stay below 256 for the largest count, 39, so a swapped plane
    // shows. In the empty row data() may be null.
    std::vector<uchar> p1(count), p2(count), p3(count);
    for (int i = 0; i < n; ++i) {
        p1[size_t(i)] = uchar(i);
        p2[size_t(i)] = uchar(100 + i);
        p3[size_t(i)] = uchar(200 + i);
    }
    // Unaligned destination with a guard after the last pixel.
    std::vector<uchar> dst(size_t(4 * n + 1 + 32), 0xcc);
    planarToRGBA_SSE2(dst.data() + 1, p1.data(), p2.data(), p3.data(), width, height);
    for (int i = 0; i < n; ++i) {
        const uchar* px = dst.data() + 1 + 4 * i;
        QCOMPARE(px[0], p1[size_t(i)]);
        QCOMPARE(px[1], p2[size_t(i)]);
        QCOMPARE(px[2], p3[size_t(i)]);
        QCOMPARE(px[3], uchar(0));
    }
    QCOMPARE(dst[0], uchar(0xcc));
    for (size_t i = size_t(4 * n + 1); i < dst.size(); ++i)
        QCOMPARE(dst[i], uchar(0xcc));
}

void TestColorKeys::splitEqualsCv()
{
    const cv::Mat src = region(13, 5, CV_8UC4, 1);
    cv::Mat planes[4];
    for (auto& p : planes)
        p = region(13, 5, CV_8UC1, 2, 3);
    // Cloned before the call because whole() only views the bytes that the call could overwrite.
    const cv::Mat padding = whole(planes[2]).clone();
    // One step serves all four planes, so they must share the same row length.
    Splitt_32(src.data, planes[0].data, planes[1].data, planes[2].data, planes[3].data, 13, 5,
              int(planes[0].step), int(src.step));
    std::vector<cv::Mat> expected;
    cv::split(src, expected);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(diff(planes[k], expected[size_t(k)]), 0.0);
    QCOMPARE(diff(whole(planes[2]).colRange(13, 16), padding.colRange(13, 16)), 0.0);
}

void TestColorKeys::composeEqualsCvMerge()
{
    cv::Mat planes[4];
    for (int k = 0; k < 4; ++k)
        planes[k] = region(11, 3, CV_8UC1, 10 + k);
    cv::Mat dst24 = region(11, 3, CV_8UC3, 20);
    const cv::Mat before24 = whole(dst24).clone();
    Compose_24(dst24.data, planes[0].data, planes[1].data, planes[2].data, 11, 3, int(dst24.step),
               int(planes[0].step));
    cv::Mat expected;
    cv::merge(planes, 3, expected);
    QCOMPARE(diff(dst24, expected), 0.0);
    QCOMPARE(diff(whole(dst24).colRange(11, 18), before24.colRange(11, 18)), 0.0);

    cv::Mat dst32 = region(11, 3, CV_8UC4, 21);
    Compose_32(dst32.data, planes[0].data, planes[1].data, planes[2].data, planes[3].data, 11, 3,
               int(dst32.step), int(planes[0].step));
    cv::merge(planes, 4, expected);
    QCOMPARE(diff(dst32, expected), 0.0);
}

void TestColorKeys::maskedCopyEqualsCopyTo_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("grey") << 1;
    QTest::newRow("colour") << 3;
    QTest::newRow("colour and alpha") << 4;
    QTest::newRow("two channels do nothing") << 2;
}

void TestColorKeys::maskedCopyEqualsCopyTo()
{
    QFETCH(int, channels);
    const cv::Mat src = region(9, 7, CV_8UC(channels), 30);
    cv::Mat mask = region(9, 7, CV_8UC1, 31);
    // About half the mask becomes 0 and the rest keeps values from 128 to 255, so any non-zero
    // value has to count as set, not just 255.
    mask.setTo(0, mask < 128);
    cv::Mat dst = region(9, 7, CV_8UC(channels), 32);
    cv::Mat expected = dst.clone();
    if (channels != 2)
        src.copyTo(expected, mask);
    copyWithMask(dst.data, int(dst.step), src.data, int(src.step), mask.data, int(mask.step), 9, 7, channels);
    QCOMPARE(diff(dst, expected), 0.0);
}

void TestColorKeys::negateEqualsBitwiseNot()
{
    cv::Mat buffer = region(15, 4, CV_8UC1, 40);
    const cv::Mat before = whole(buffer).clone();
    cv::Mat expected;
    cv::bitwise_not(buffer, expected);
    NegateY(buffer.data, int(buffer.step), 15, 4);
    QCOMPARE(diff(buffer, expected), 0.0);
    QCOMPARE(diff(whole(buffer).colRange(15, 22), before.colRange(15, 22)), 0.0);

    const cv::Mat src = region(15, 4, CV_8UC1, 41);
    cv::Mat dst = region(15, 4, CV_8UC1, 42, 2);
    CopyNegateY(dst.data, int(dst.step), src.data, int(src.step), 15, 4);
    cv::bitwise_not(src, expected);
    QCOMPARE(diff(dst, expected), 0.0);
}

void TestColorKeys::copyEqualsMemcpy()
{
    // An odd length, an odd offset and one guard byte at either end, 1 + 1001 + 1 = 1003.
    std::vector<uchar> src(1001), dst(1003, 0x5a), expected(1003, 0x5a);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uchar(i * 7);
    ippCopy_8u(src.data(), dst.data() + 1, 1001);
    memcpy(expected.data() + 1, src.data(), 1001);
    QCOMPARE(dst, expected);
}

QTEST_GUILESS_MAIN(TestColorKeys)
#include "tst_colorkeys.moc"
