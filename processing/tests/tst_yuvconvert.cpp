/*
 * Runs the BGRA converters, in plain and SSSE3 form, and the YUY2 unpacker on small pictures, then
 * checks the bytes they write and those they must leave alone. The BGRA tests pass a source
 * cv::Mat and a Frame to convert and read the result back through Frame::at. Expected values come
 * from the integer formulas luma, cb and cr, from the other form of the same converter, or from
 * swscale and OpenCV, where small differences are allowed. The YUY2 tests call unpack_yuy2
 * directly on byte buffers.
 */
#include "conversion/yuvconvert.h"

#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libswscale/swscale.h>
}

#include <functional>
#include <vector>

namespace {

enum Format { YUV444, YUV422, YUV420, NV12, BGR };

using Converter = PlanarConversion*;

struct Converters
{
    Converter plain, ssse3;
};

// The BGR functions take one plane and one stride instead of arrays, so they do not fit Converter.
// BGR gets null pointers here, and convert has to branch before calling them.
Converters convertersOf(Format f)
{
    switch (f) {
    case YUV444: return {BGRA_YUV444, BGRA_YUV444_SSSE3};
    case YUV422: return {BGRA_YUV422, BGRA_YUV422_SSSE3};
    case YUV420: return {BGRA_YUV420, BGRA_YUV420_SSSE3};
    case NV12: return {BGRA_NV12, BGRA_NV12_SSSE3};
    case BGR: break;
    }
    return {nullptr, nullptr};
}

// Written area (columns in bytes, rows) of each plane for a W x H picture.
QList<QSize> writtenArea(Format f, int w, int h)
{
    switch (f) {
    case YUV444: return {{w, h}, {w, h}, {w, h}};
    // Subsampled formats round down to whole pairs, so an odd last column or row stays unwritten.
    // A 7 x 5 picture in 4:2:0 gives 6 x 4 luma bytes and two 3 x 2 chroma planes; NV12 gives one
    // 6 x 2 plane of interleaved pairs.
    case YUV422: return {{w / 2 * 2, h}, {w / 2, h}, {w / 2, h}};
    case YUV420: return {{w / 2 * 2, h / 2 * 2}, {w / 2, h / 2}, {w / 2, h / 2}};
    case NV12: return {{w / 2 * 2, h / 2 * 2}, {w / 2 * 2, h / 2}};
    case BGR: return {{3 * w, h}};
    }
    return {};
}

// Output planes filled with a guard value, 16-byte aligned rows unless `skew` shifts them.
struct Frame
{
    static constexpr uchar Guard = 0xcc;

    Frame(Format f, int w, int h, int skew = 0) : area(writtenArea(f, w, h))
    {
        for (int k = 0; k < 3; ++k) {
            const QSize a = k < area.size() ? area[k] : QSize(1, 1);
            // Rounds width + 16 up to a multiple of 16, which leaves at least 16 guard bytes after
            // each row: width 16 gives 32, width 33 gives 64.
            strides[k] = qint32((a.width() + 16 + 15) / 16 * 16);
            // Two extra rows catch writes below the picture. The 64 spare bytes absorb the
            // alignment shift of at most 15 and the skew of 0 or 1 that the tests use.
            storage[k].assign(size_t(strides[k]) * size_t(a.height() + 2) + 64, Guard);
            auto base = reinterpret_cast<std::uintptr_t>(storage[k].data());
            // The outer % 16 turns a shift of 16 into 0 when the base is already aligned. Strides
            // are multiples of 16, so each row keeps the alignment of the first one, and a skew of
            // 1 misaligns them all.
            planes[k] = storage[k].data() + ((16 - base % 16) % 16) + skew;
        }
    }

    uchar at(int k, int x, int y) const { return planes[k][qint64(y) * strides[k] + x]; }

    // Every byte outside the written area still holds the guard.
    bool guardsIntact() const
    {
        for (int k = 0; k < area.size(); ++k)
            for (int y = 0; y < area[k].height() + 2; ++y)
                for (int x = 0; x < strides[k]; ++x)
                    if ((x >= area[k].width() || y >= area[k].height()) && at(k, x, y) != Guard)
                        return false;
        return true;
    }

    QList<QSize> area;
    // planes points into these vectors, so a copied Frame would still write into the buffers of
    // the original.
    std::vector<uchar> storage[3];
    uchar* planes[3] = {};
    qint32 strides[3] = {};
};

// The same seed gives the same pixels, so a failure can be repeated. The extra column makes rows 4
// * (w + 1) bytes apart; a converter that assumed 4 * w would read wrong pixels from the second
// row on.
cv::Mat picture(int w, int h, int seed)
{
    cv::Mat m(h, w + 1, CV_8UC4); // padded rows
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    return m(cv::Rect(0, 0, w, h));
}

void convert(Format f, bool ssse3, const cv::Mat& src, Frame& out)
{
    if (f == BGR)
        (ssse3 ? BGRA_BGR_SSSE3 : BGRA_BGR)(quint32(src.cols), quint32(src.rows), src.data, qint32(src.step),
                                            out.planes[0], out.strides[0]);
    else {
        const Converters c = convertersOf(f);
        (ssse3 ? c.ssse3 : c.plain)(quint32(src.cols), quint32(src.rows), src.data, qint32(src.step),
                                    out.planes, out.strides);
    }
}

// Fixed point with 8 fraction bits: 4224 is 16 * 256 for the black level plus 128 for rounding.
// The weights add up to 220, so white gives (56100 + 4224) >> 8 = 235 and black gives 4224 >> 8 =
// 16.
int luma(int b, int g, int r) { return (16 * b + 157 * g + 47 * r + 4224) >> 8; }
// In both chroma formulas the weights cancel out, so any grey gives 32896 >> 8 = 128. For b 30, g
// 140, r 220, cb is 18496 >> 8 = 72 and cr is 42956 >> 8 = 167.
int cb(int b, int g, int r) { return (112 * b - 86 * g - 26 * r + 32896) >> 8; }
int cr(int b, int g, int r) { return (112 * r - 102 * g - 10 * b + 32896) >> 8; }

} // namespace

Q_DECLARE_METATYPE(Format)

class TestYuvConvert : public QObject
{
    Q_OBJECT

private slots:
    void whiteAndBlack();
    void oneColourBlock_data();
    void oneColourBlock();
    void plainAndVectorAgree_data();
    void plainAndVectorAgree();
    void lumaAndChromaNearSwscale();
    void yuy2StudioWhite();
    void yuy2NearOpenCv_data();
    void yuy2NearOpenCv();
    void yuy2StaysInsideBuffers_data();
    void yuy2StaysInsideBuffers();
};

void TestYuvConvert::whiteAndBlack()
{
    for (bool ssse3 : {false, true}) {
        cv::Mat src(1, 1, CV_8UC4, cv::Scalar(255, 255, 255, 0));
        Frame out(YUV444, 1, 1);
        convert(YUV444, ssse3, src, out);
        QCOMPARE(out.at(0, 0, 0), uchar(235));
        QCOMPARE(out.at(1, 0, 0), uchar(128));
        QCOMPARE(out.at(2, 0, 0), uchar(128));
        src.setTo(cv::Scalar(0, 0, 0, 255));
        convert(YUV444, ssse3, src, out);
        QCOMPARE(out.at(0, 0, 0), uchar(16));
        QCOMPARE(out.at(1, 0, 0), uchar(128));
        QCOMPARE(out.at(2, 0, 0), uchar(128));
    }
}

void TestYuvConvert::oneColourBlock_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("width");
    // 32 columns so that the vector form converts whole blocks.
    QTest::newRow("4:2:2 plain tail") << YUV422 << 2;
    QTest::newRow("4:2:2 blocks") << YUV422 << 32;
    QTest::newRow("4:2:0 plain tail") << YUV420 << 2;
    QTest::newRow("4:2:0 blocks") << YUV420 << 32;
    QTest::newRow("NV12 plain tail") << NV12 << 2;
    QTest::newRow("NV12 blocks") << NV12 << 32;
}

void TestYuvConvert::oneColourBlock()
{
    QFETCH(Format, format);
    QFETCH(int, width);
    const int b = 30, g = 140, r = 220;
    // With a single colour, averaging the pixels of a block changes nothing, so chroma must match
    // the formula exactly, whether a converter averages or weights first.
    const cv::Mat src(2, width, CV_8UC4, cv::Scalar(b, g, r, 7));
    for (bool ssse3 : {false, true}) {
        Frame out(format, width, 2);
        convert(format, ssse3, src, out);
        for (int j = 0; j < width / 2; ++j) {
            // NV12 keeps both chroma values in plane 1, U at even and V at odd bytes; the other
            // two formats have a plane for each.
            const uchar u = format == NV12 ? out.at(1, 2 * j, 0) : out.at(1, j, 0);
            const uchar v = format == NV12 ? out.at(1, 2 * j + 1, 0) : out.at(2, j, 0);
            QCOMPARE(int(u), cb(b, g, r));
            QCOMPARE(int(v), cr(b, g, r));
        }
        QVERIFY(out.guardsIntact());
    }
}

void TestYuvConvert::plainAndVectorAgree_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("skew"); // a skewed output cannot take streaming stores: plain fall-back
    const struct { Format f; const char* name; } formats[] = {
        {YUV444, "4:4:4"}, {YUV422, "4:2:2"}, {YUV420, "4:2:0"}, {NV12, "NV12"}, {BGR, "BGR"}};
    // Odd widths leave a column over in the subsampled formats, and height 5 leaves a row over in
    // 4:2:0 and NV12. At width 1 the subsampled formats have nothing to write, so the guards must
    // hold everywhere.
    for (const auto& f : formats)
        for (int w : {1, 7, 16, 17, 33, 70})
            for (int skew : {0, 1})
                QTest::addRow("%s %dx5%s", f.name, w, skew ? " skewed" : "") << f.f << w << 5 << skew;
}

void TestYuvConvert::plainAndVectorAgree()
{
    QFETCH(Format, format);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, skew);
    const cv::Mat src = picture(width, height, width);
    Frame plain(format, width, height, skew), vector(format, width, height, skew);
    convert(format, false, src, plain);
    convert(format, true, src, vector);
    QVERIFY(plain.guardsIntact());
    QVERIFY(vector.guardsIntact());
    const bool subsampled = format == YUV422 || format == YUV420 || format == NV12;
    for (int k = 0; k < plain.area.size(); ++k)
        for (int y = 0; y < plain.area[k].height(); ++y)
            for (int x = 0; x < plain.area[k].width(); ++x) {
                const int d = std::abs(plain.at(k, x, y) - vector.at(k, x, y));
                // Vector blocks average subsampled chroma before weighting; the fall-back is the
                // plain form itself.
                const int allowed = (k > 0 && subsampled && !skew) ? 1 : 0;
                if (d > allowed)
                    QFAIL(qPrintable(QStringLiteral("plane %1 at (%2, %3): %4 and %5")
                                         .arg(k).arg(x).arg(y).arg(plain.at(k, x, y)).arg(vector.at(k, x, y))));
            }
    // Luma from its own pixel in every form.
    for (int y = 0; y < plain.area[0].height() && format != BGR; ++y)
        for (int x = 0; x < plain.area[0].width(); ++x) {
            const cv::Vec4b p = src.at<cv::Vec4b>(y, x);
            QCOMPARE(int(vector.at(0, x, y)), luma(p[0], p[1], p[2]));
        }
    // BGR output must be the three colour bytes in source order without alpha. Looking at the last
    // row also shows that both row steps were followed down the picture.
    if (format == BGR)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(vector.at(0, 3 * x + c, height - 1), src.at<cv::Vec4b>(height - 1, x)[c]);
}

void TestYuvConvert::lumaAndChromaNearSwscale()
{
    const int w = 64, h = 8;
    const cv::Mat src = picture(w, h, 99).clone();
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV444P,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    QVERIFY(sws);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Has to come before sws_scale, because swscale starts out with BT.601 coefficients. Output
    // range 0 is studio range, the 16 to 235 of luma; contrast and saturation of 1 << 16 mean 1.0
    // in 16.16 fixed point.
    sws_setColorspaceDetails(sws, bt709, 0, bt709, 0, 0, 1 << 16, 1 << 16);
    std::vector<uchar> ref[3];
    uint8_t* refPlanes[3];
    int refStrides[3];
    for (int k = 0; k < 3; ++k) {
        ref[k].assign(size_t(w * h), 0);
        refPlanes[k] = ref[k].data();
        refStrides[k] = w;
    }
    const uint8_t* srcPlanes[1] = {src.data};
    const int srcStrides[1] = {int(src.step)};
    sws_scale(sws, srcPlanes, srcStrides, 0, h, refPlanes, refStrides);
    sws_freeContext(sws);
    for (bool ssse3 : {false, true}) {
        Frame out(YUV444, w, h);
        convert(YUV444, ssse3, src, out);
        int worst[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    worst[k] = std::max(worst[k], std::abs(out.at(k, x, y) - ref[k][size_t(y * w + x)]));
        QVERIFY2(worst[0] <= 1, qPrintable(QString::number(worst[0])));
        QVERIFY2(worst[1] <= 2 && worst[2] <= 2, qPrintable(QStringLiteral("%1 %2").arg(worst[1]).arg(worst[2])));
    }
}

void TestYuvConvert::yuy2StudioWhite()
{
    // The byte order is Y0, U, Y1, V: one white and one black pixel, both with neutral chroma.
    const uchar src[4] = {235, 128, 16, 128};
    uchar out[6];
    uchar* planes[1] = {out};
    unpack_yuy2(planes, src, 2, 4);
    const uchar expected[6] = {254, 254, 254, 0, 0, 0};
    QVERIFY(memcmp(out, expected, 6) == 0);
}

void TestYuvConvert::yuy2NearOpenCv_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("bytes");
    // Each row pairs a mode of unpack_yuy2 with the OpenCV code for the same channel order and the
    // bytes per output pixel.
    QTest::newRow("RGB") << 2 << int(cv::COLOR_YUV2RGB_YUY2) << 3;
    QTest::newRow("RGBA") << 3 << int(cv::COLOR_YUV2RGBA_YUY2) << 4;
    QTest::newRow("BGR") << 4 << int(cv::COLOR_YUV2BGR_YUY2) << 3;
    QTest::newRow("BGRA") << 5 << int(cv::COLOR_YUV2BGRA_YUY2) << 4;
}

void TestYuvConvert::yuy2NearOpenCv()
{
    QFETCH(int, mode);
    QFETCH(int, code);
    QFETCH(int, bytes);
    // Every luma level from studio black up against a spread of chroma pairs, 16 pixels per row.
    // (OpenCV takes luma below 16 as 16; these converters extend the line below black.)
    cv::Mat yuy2(60, 16, CV_8UC2);
    cv::RNG(4).fill(yuy2, cv::RNG::UNIFORM, 0, 256);
    // The 960 pixels run four times through the 240 levels from 16 to 255. Only the even bytes,
    // the luma, are replaced; the odd ones keep their random U and V.
    for (int i = 0; i < int(yuy2.total()); ++i)
        yuy2.data[2 * i] = uchar(16 + i % 240);
    cv::Mat expected;
    cv::cvtColor(yuy2, expected, code);
    std::vector<uchar> out(size_t(yuy2.total()) * size_t(bytes));
    uchar* planes[1] = {out.data()};
    // The picture goes in as one run of 960 pixels, which works because a newly allocated cv::Mat
    // has no gaps between its rows.
    unpack_yuy2(planes, yuy2.data, qint32(yuy2.total()), mode);
    const cv::Mat ours(yuy2.rows, yuy2.cols, CV_8UC(bytes), out.data());
    QVERIFY2(cv::norm(ours, expected, cv::NORM_INF) <= 2, qPrintable(QString::number(cv::norm(ours, expected, cv::NORM_INF))));
}

void TestYuvConvert::yuy2StaysInsideBuffers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("written");
    QTest::newRow("none") << 0 << 5 << 0;
    // The last column is the even part of count times the bytes per pixel: 1 in mode 0, 2 in mode
    // 1, 3 in mode 4, 4 in modes 3 and 5. So 41 pixels in mode 5 give 40 * 4 = 160.
    QTest::newRow("two blocks and a tail, luma") << 40 << 0 << 40;
    QTest::newRow("two blocks and a tail, words") << 40 << 1 << 80;
    QTest::newRow("two blocks and a tail, BGR") << 40 << 4 << 120;
    QTest::newRow("two blocks and a tail, RGBA") << 40 << 3 << 160;
    QTest::newRow("odd count drops its last pixel") << 41 << 5 << 160;
    QTest::newRow("other mode writes nothing") << 40 << 6 << 0;
}

void TestYuvConvert::yuy2StaysInsideBuffers()
{
    QFETCH(int, count);
    QFETCH(int, mode);
    QFETCH(int, written);
    // Exactly sized source followed by bytes that would show as red if read.
    std::vector<uchar> src(size_t(2 * count + 64), 0);
    for (int i = 0; i < 2 * count; ++i)
        src[size_t(i)] = uchar(i % 4 == 1 || i % 4 == 3 ? 128 : 100);
    for (size_t i = size_t(2 * count); i < src.size(); ++i)
        src[i] = 255;
    // The 256 bytes past the expected output keep an overlong write inside the vector, where the
    // loop below finds it.
    std::vector<uchar> dst(size_t(written + 256), 0xcc);
    uchar* planes[1] = {dst.data()};
    unpack_yuy2(planes, src.data(), count, mode);
    for (size_t i = size_t(written); i < dst.size(); ++i)
        QCOMPARE(dst[i], uchar(0xcc));
    if (mode == 1 && written)
        QCOMPARE(dst[1], uchar(100)); // Y << 8, little-endian
}

QTEST_GUILESS_MAIN(TestYuvConvert)
#include "tst_yuvconvert.moc"
