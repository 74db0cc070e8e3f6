// The colour-space converter against its fixed-point definition and against OpenCV's cvtColor.
#include "colorspaceconverter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QTest>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// One 2 x 2 block of equal pixels in each 4:2:0 layout and in YUY2.
std::vector<unsigned char> frameOf(const GUID &subtype, int y, int u, int v)
{
    // Two pixels share one U and one V in the order Y U Y V, so the eight bytes are two rows of
    // two pixels.
    if (subtype == MEDIASUBTYPE_YUY2)
        return {uchar(y), uchar(u), uchar(y), uchar(v), uchar(y), uchar(u), uchar(y), uchar(v)};
    if (subtype == MEDIASUBTYPE_NV12)
        return {uchar(y), uchar(y), uchar(y), uchar(y), uchar(u), uchar(v)};
    // YV12 stores the V plane before the U plane, so the two chroma bytes swap places.
    if (subtype == MEDIASUBTYPE_YV12)
        return {uchar(y), uchar(y), uchar(y), uchar(y), uchar(v), uchar(u)};
    // I420 and IYUV end up here. With a single sample per chroma plane, their bytes equal those of
    // NV12, so this block cannot tell planar from interleaved chroma.
    return {uchar(y), uchar(y), uchar(y), uchar(y), uchar(u), uchar(v)};
}

} // namespace

class TestColorSpaceConverter : public QObject
{
    Q_OBJECT
private slots:
    void yuvPixels_data();
    void yuvPixels();
    void rgbPixels_data();
    void rgbPixels();
    void matchesCvtColor_data();
    void matchesCvtColor();
    void bufferModes();
    void concurrentConstruction();
};

void TestColorSpaceConverter::yuvPixels_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("r");
    QTest::newRow("black") << 16 << 128 << 128 << 0 << 0 << 0;
    // (235 - 16) x 1.164 is about 254.9, which truncates to 254; a converter that rounded would
    // give 255 and fail this row.
    QTest::newRow("white, no rounding term") << 235 << 128 << 128 << 254 << 254 << 254;
    // (255 - 16) x 1.164 is about 278, beyond a byte, so the result has to be clamped rather than
    // wrap round.
    QTest::newRow("luma 255 clips") << 255 << 128 << 128 << 255 << 255 << 255;
    // Red is about 65 x 1.164 + 112 x 1.596 = 254.4, cut to 254. Green and blue come out slightly
    // below zero, so this row also checks the lower clamp.
    QTest::newRow("BT.601 red") << 81 << 90 << 240 << 0 << 0 << 254;
}

void TestColorSpaceConverter::yuvPixels()
{
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(int, b);
    QFETCH(int, g);
    QFETCH(int, r);
    // Output pixels are four bytes in the order blue, green, red, alpha, with alpha at 255.
    const std::array<unsigned char, 4> expected{uchar(b), uchar(g), uchar(r), 255};
    for (const GUID &subtype : {MEDIASUBTYPE_YV12, MEDIASUBTYPE_I420, MEDIASUBTYPE_IYUV, MEDIASUBTYPE_NV12, MEDIASUBTYPE_YUY2}) {
        CColorSpaceConverter conv(subtype, 2, 2, false);
        std::vector<unsigned char> src = frameOf(subtype, y, u, v);
        const unsigned char *out = conv.convert_to_rgb32(src.data());
        QVERIFY(out);
        for (int p = 0; p < 4; ++p)
            QVERIFY2(std::equal(expected.begin(), expected.end(), out + 4 * p), qPrintable(QString("pixel %1").arg(p)));
    }
}

void TestColorSpaceConverter::rgbPixels_data()
{
    QTest::addColumn<QByteArray>("subtype");
    QTest::addColumn<QByteArray>("pixel");
    QTest::addColumn<QByteArray>("expected");
    // The bytes are 0x7FFF in little-endian order. Each 5-bit channel of 31 is shifted left by 3
    // to 248 (F8), and the low bits stay zero rather than being filled.
    QTest::newRow("RGB555 white") << QByteArray("555") << QByteArray("\xFF\x7F", 2) << QByteArray("\xF8\xF8\xF8\xFF", 4);
    // Green has six bits here, so 63 shifted left by 2 gives 252 (FC) while red and blue reach F8.
    QTest::newRow("RGB565 white") << QByteArray("565") << QByteArray("\xFF\xFF", 2) << QByteArray("\xF8\xFC\xF8\xFF", 4);
    // The explicit length matters: without it the byte array would end at the leading zero byte.
    // 0xF800 sets only the top five bits, and they must land in the third output byte.
    QTest::newRow("RGB565 pure red") << QByteArray("565") << QByteArray("\x00\xF8", 2) << QByteArray("\x00\x00\xF8\xFF", 4);
    QTest::newRow("RGB24 copied") << QByteArray("24") << QByteArray("\x01\x02\x03", 3) << QByteArray("\x01\x02\x03\xFF", 4);
}

void TestColorSpaceConverter::rgbPixels()
{
    QFETCH(QByteArray, subtype);
    QFETCH(QByteArray, pixel);
    QFETCH(QByteArray, expected);
    // A tag other than "555" or "565" selects RGB24.
    const GUID type = subtype == "555" ? MEDIASUBTYPE_RGB555 : subtype == "565" ? MEDIASUBTYPE_RGB565 : MEDIASUBTYPE_RGB24;
    CColorSpaceConverter conv(type, 1, 1, false);
    const unsigned char *out = conv.convert_to_rgb32(reinterpret_cast<unsigned char *>(pixel.data()));
    QVERIFY(out);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 4), expected);
}

void TestColorSpaceConverter::matchesCvtColor_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<int>("code");
    QTest::newRow("I420") << QByteArray("I420") << int(cv::COLOR_YUV2BGRA_I420);
    QTest::newRow("YV12") << QByteArray("YV12") << int(cv::COLOR_YUV2BGRA_YV12);
    QTest::newRow("NV12") << QByteArray("NV12") << int(cv::COLOR_YUV2BGRA_NV12);
    QTest::newRow("YUY2") << QByteArray("YUY2") << int(cv::COLOR_YUV2BGRA_YUY2);
}

void TestColorSpaceConverter::matchesCvtColor()
{
    QFETCH(QByteArray, layout);
    QFETCH(int, code);
    const int w = 64, h = 48;
    const bool packed = layout == "YUY2";
    // 4:2:0 layouts hold the luma plane plus half as many chroma bytes, here 72 rows of 64; YUY2
    // has 48 rows of 128 bytes.
    cv::Mat src(packed ? h : h * 3 / 2, packed ? w * 2 : w, CV_8UC1);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    cv::RNG rng(3);
    rng.fill(src, cv::RNG::UNIFORM, 0, 256);
    // OpenCV clamps luma below 16 before converting; above it both follow BT.601.
    for (int i = 0; i < w * h; ++i) {
        // Luma sits at the even bytes of YUY2 and fills the first w * h bytes of the other
        // layouts. Chroma is left as generated.
        uchar &yv = packed ? src.data[2 * i] : src.data[i];
        yv = uchar(std::max<int>(yv, 16));
    }
    const GUID subtype = layout == "I420" ? MEDIASUBTYPE_I420 : layout == "YV12" ? MEDIASUBTYPE_YV12
                         : layout == "NV12" ? MEDIASUBTYPE_NV12 : MEDIASUBTYPE_YUY2;
    CColorSpaceConverter conv(subtype, w, h, false);
    const unsigned char *out = conv.convert_to_rgb32(src.data);
    QVERIFY(out);
    cv::Mat expected;
    // cvtColor takes YUY2 as a two-channel image, so the 128-byte rows are viewed as 64 pixels of
    // two bytes without copying.
    cv::cvtColor(packed ? src.reshape(2) : src, expected, code);
    // Wraps the converter's own buffer instead of copying it, so conv has to outlive this matrix.
    cv::Mat ours(h, w, CV_8UC4, const_cast<unsigned char *>(out)), diff;
    cv::absdiff(ours, expected, diff);
    double m = 0;
    // minMaxLoc finds its maximum in single-channel data, so the four channels are laid side by
    // side first.
    cv::minMaxLoc(diff.reshape(1), nullptr, &m);
    // One step of difference is allowed because the two converters do not round alike.
    QVERIFY2(m <= 1, qPrintable(QString("max difference %1").arg(m)));
}

void TestColorSpaceConverter::bufferModes()
{
    unsigned char src[8] = {81, 90, 81, 240, 81, 90, 81, 240};
    CColorSpaceConverter mjpg(MEDIASUBTYPE_MJPG, 2, 1, false);
    // The converter does not decode MJPG, so both forms must report failure, even with a
    // destination supplied.
    QVERIFY(!mjpg.convert_to_rgb32(src));
    unsigned char dest[8] = {};
    QVERIFY(!mjpg.convert_to_rgb32(src, dest));

    CColorSpaceConverter inPlace(MEDIASUBTYPE_YUY2, 2, 1, true);
    // In in-place mode only a destination from the caller counts: the one-argument form fails, and
    // so does a null destination.
    QVERIFY(!inPlace.convert_to_rgb32(src));
    QVERIFY(inPlace.convert_to_rgb32(src, dest));
    // Byte 2 is the red of the first pixel and byte 7 the alpha of the second, so both pixels are
    // known to have been written.
    QCOMPARE(int(dest[2]), 254);
    QCOMPARE(int(dest[7]), 255);
    QVERIFY(!inPlace.convert_to_rgb32(src, nullptr));

    // Own buffer again after in-place use; a null source leaves it untouched (zeroed).
    inPlace.set_inPlace(false);
    const unsigned char *own = inPlace.convert_to_rgb32(nullptr);
    QVERIFY(own);
    QCOMPARE(int(own[3]), 0);
    QCOMPARE(int(inPlace.convert_to_rgb32(src)[2]), 254);
}

void TestColorSpaceConverter::concurrentConstruction()
{
    // Converters built on several threads while others convert: the shared tables are filled
    // once, so every conversion sees the same values.
    std::vector<std::thread> threads;
    // Worker threads only count mismatches; the comparison is made on the test's thread after they
    // have been joined.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            unsigned char src[4] = {81, 90, 81, 240};
            for (int i = 0; i < 2000; ++i) {
                // A new converter in every round makes construction overlap with conversions on
                // the other threads, 4 x 2000 times in all.
                CColorSpaceConverter conv(MEDIASUBTYPE_YUY2, 2, 1, false);
                const unsigned char *out = conv.convert_to_rgb32(src);
                if (!out || out[0] != 0 || out[1] != 0 || out[2] != 254)
                    ++wrong;
            }
        });
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestColorSpaceConverter)
#include "tst_colorspaceconverter.moc"
