// Frame conversion checked against OpenCV's own colour conversions and JPEG decoder.
#include "capture/frameconverter.h"

#include <linux/videodev2.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture with smooth areas and sharp edges, so chroma placement errors show.
cv::Mat testPicture(int w, int h)
{
    cv::Mat bgr(h, w, CV_8UC3);
    cv::RNG rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            {
                // Blue rises from left to right, green from top to bottom, and red falls with
                // both: the first pixel is (0, 0, 255), the last (255, 255, 0). Width and height
                // must be at least 2, or the division is by zero.
                const int b = x * 255 / (w - 1), g = y * 255 / (h - 1);
                bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(b), uchar(g), uchar(255 - (b + g) / 2));
            }
    // The filled shapes scale with the picture; at 640x480 the rectangle starts at (128, 120) and
    // measures 213x160, and the disc has a radius of 96.
    cv::rectangle(bgr, cv::Rect(w / 5, h / 4, w / 3, h / 3), cv::Scalar(30, 200, 90), cv::FILLED);
    cv::circle(bgr, cv::Point(w * 3 / 4, h / 2), h / 5, cv::Scalar(250, 20, 160), cv::FILLED);
    return bgr;
}

// Random bytes: every code of the source format, edges included.
cv::Mat randomBytes(int rows, int cols)
{
    cv::Mat m(rows, cols, CV_8UC1);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    cv::RNG rng(11);
    // The upper bound is exclusive, so 256 lets 255 occur.
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// Largest absolute difference in any channel of any pixel. Both matrices must have the same size
// and type, as absdiff throws otherwise.
double maxDiff(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    double m = 0;
    // minMaxLoc takes a single channel when no mask is used, so the channels are laid out side by
    // side first.
    cv::minMaxLoc(d.reshape(1), nullptr, &m);
    return m;
}

// Our bottom-up RGB32 output as a top-down BGRA matrix.
cv::Mat topDown(const std::vector<uint8_t> &out, int w, int h, int type, size_t stride)
{
    // This header only wraps the converter's buffer, with stride skipping the row padding. The
    // flip writes to a matrix of its own, so the input stays untouched and the result does not
    // depend on its lifetime.
    cv::Mat m(h, w, type, const_cast<uint8_t *>(out.data()), stride);
    cv::Mat flipped;
    cv::flip(m, flipped, 0);
    return flipped;
}

} // namespace

// Each _data slot fills a table, and Qt Test runs the slot of the same name once for every row.
// The conversion tests share a pattern: configure a converter, allocate outputSize() plus
// kOutputPadding, convert, then turn the bottom-up result over with topDown() and compare it with
// a reference.
class TestFrameConverter : public QObject
{
    Q_OBJECT
private slots:
    void rawFormatsMatchOpenCv_data();
    void rawFormatsMatchOpenCv();
    void jpegMatchesImdecode_data();
    void jpegMatchesImdecode();
    void rgb32ForcesAlpha_data();
    void rgb32ForcesAlpha();
    void copyFlippedMatchesFlip_data();
    void copyFlippedMatchesFlip();
    void otherTargets();
    void badFramesAreRefused_data();
    void badFramesAreRefused();
    void readsStayInsideTheFrame_data();
    void readsStayInsideTheFrame();
};

void TestFrameConverter::rawFormatsMatchOpenCv_data()
{
    QTest::addColumn<uint>("fourcc");
    QTest::addColumn<int>("rowsFactor2");   // source rows per picture row, times 2
    QTest::addColumn<int>("colsFactor");
    QTest::addColumn<int>("code");
    QTest::newRow("YUYV") << uint(V4L2_PIX_FMT_YUYV) << 2 << 2 << int(cv::COLOR_YUV2BGRA_YUY2);
    QTest::newRow("UYVY") << uint(V4L2_PIX_FMT_UYVY) << 2 << 2 << int(cv::COLOR_YUV2BGRA_UYVY);
    // The 4:2:0 formats carry one and a half bytes per pixel, so at 160x120 the source is a matrix
    // of 120 * 3 / 2 = 180 rows with 160 bytes each.
    QTest::newRow("NV12") << uint(V4L2_PIX_FMT_NV12) << 3 << 1 << int(cv::COLOR_YUV2BGRA_NV12);
    QTest::newRow("YU12") << uint(V4L2_PIX_FMT_YUV420) << 3 << 1 << int(cv::COLOR_YUV2BGRA_I420);
    QTest::newRow("YV12") << uint(V4L2_PIX_FMT_YVU420) << 3 << 1 << int(cv::COLOR_YUV2BGRA_YV12);
    QTest::newRow("BGR24") << uint(V4L2_PIX_FMT_BGR24) << 2 << 3 << int(cv::COLOR_BGR2BGRA);
    QTest::newRow("GREY") << uint(V4L2_PIX_FMT_GREY) << 2 << 1 << int(cv::COLOR_GRAY2BGRA);
    QTest::newRow("RGB565") << uint(V4L2_PIX_FMT_RGB565) << 2 << 2 << int(cv::COLOR_BGR5652BGRA);
}

void TestFrameConverter::rawFormatsMatchOpenCv()
{
    QFETCH(uint, fourcc);
    QFETCH(int, rowsFactor2);
    QFETCH(int, colsFactor);
    QFETCH(int, code);
    const int w = 160, h = 120;
    // Luma 16..235 as cameras deliver: OpenCV and the scaler clamp out-of-range luma differently.
    cv::Mat src = randomBytes(h * rowsFactor2 / 2, w * colsFactor);
    // The three formats excluded here have no limited luma range and keep their full random codes.
    const bool yuv = fourcc != V4L2_PIX_FMT_BGR24 && fourcc != V4L2_PIX_FMT_GREY && fourcc != V4L2_PIX_FMT_RGB565;
    if (yuv) {
        for (int y = 0; y < src.rows; ++y)
            for (int x = 0; x < src.cols; ++x) {
                uchar &v = src.at<uchar>(y, x);
                // Maps 0 to 16, 128 to 125 and 255 to 235. The loop covers every byte, so chroma
                // is squeezed into the same range.
                v = uchar(16 + v * 219 / 255);
            }
    }
    cv::Mat expected;
    // The byte matrix is reinterpreted with as many channels as bytes per pixel: BGR24 has 480 /
    // 160 = 3, RGB565 has 2 and GREY has 1. Packed 4:2:2 needs two channels, while planar 4:2:0
    // stays a single tall channel.
    if (fourcc == V4L2_PIX_FMT_BGR24 || fourcc == V4L2_PIX_FMT_RGB565 || fourcc == V4L2_PIX_FMT_GREY)
        cv::cvtColor(src.reshape(src.cols / w), expected, code);
    else
        cv::cvtColor(fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_UYVY ? src.reshape(2) : src, expected, code);

    FrameConverter conv;
    QVERIFY(conv.configure(fourcc, w, h, 0, FrameConverter::Target::Rgb32));
    QCOMPARE(conv.outputSize(), size_t(w * h * 4));
    std::vector<uint8_t> out(conv.outputSize() + FrameConverter::kOutputPadding);
    // src itself still has one channel, so total() is its size in bytes, 28800 for NV12.
    QVERIFY(conv.convert(src.data, src.total(), out.data()));
    const cv::Mat ours = topDown(out, w, h, CV_8UC4, size_t(w) * 4);
    QVERIFY2(maxDiff(ours, expected) <= 3, qPrintable(QString("max difference %1").arg(maxDiff(ours, expected))));
    std::vector<cv::Mat> planes;
    cv::split(ours, planes);
    // Alpha must be exactly 255; the tolerance above would let 252 pass.
    QCOMPARE(cv::countNonZero(planes[3] != 255), 0);
}

void TestFrameConverter::jpegMatchesImdecode_data()
{
    // JPEGs from two encoders we did not write: OpenCV's (4:2:0, grey) and the ffmpeg program's
    // (4:2:2 as cameras send, 4:4:4). Odd sizes leave half chroma blocks at the borders.
    QTest::addColumn<QString>("sampling");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("4:2:0") << "420" << 640 << 480;
    // Chroma is halved both ways and rounded up, 322x241 here, so the last column and the last row
    // each have a chroma sample covering only one picture column or row.
    QTest::newRow("4:2:0 odd size") << "420" << 643 << 481;
    // Any name other than "420" and "grey" is handed to ffmpeg as its pixel format.
    QTest::newRow("4:2:2") << "yuvj422p" << 640 << 480;
    QTest::newRow("4:2:2 odd size") << "yuvj422p" << 323 << 241;
    QTest::newRow("4:4:4") << "yuvj444p" << 320 << 240;
    QTest::newRow("grey") << "grey" << 320 << 240;
}

void TestFrameConverter::jpegMatchesImdecode()
{
    QFETCH(QString, sampling);
    QFETCH(int, width);
    QFETCH(int, height);
    const int w = width, h = height;
    std::vector<uint8_t> jpeg;
    const cv::Mat picture = testPicture(w, h);
    if (sampling == "420") {
        QVERIFY(cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90}));
    } else if (sampling == "grey") {
        cv::Mat grey;
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
        QVERIFY(cv::imencode(".jpg", grey, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90}));
    } else {
        QTemporaryDir dir;
        // PNG is lossless, so ffmpeg starts from exactly the picture the other branches encode.
        QVERIFY(cv::imwrite(dir.filePath("in.png").toStdString(), picture));
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", dir.filePath("in.png"), "-pix_fmt", sampling, "-q:v", "2",
                                dir.filePath("out.jpg")});
        // Without the program these rows are skipped rather than failed; once it has started, a
        // timeout or a nonzero exit code is a failure.
        if (!ffmpeg.waitForStarted())
            QSKIP("the ffmpeg program is not installed");
        QVERIFY(ffmpeg.waitForFinished(30000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QFile file(dir.filePath("out.jpg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The bytes are copied out because the temporary directory is removed at the end of this
        // block.
        jpeg.assign(bytes.begin(), bytes.end());
    }
    // The reference is the decoded JPEG, not the original picture, so compression loss is on both
    // sides and only the decoders are compared.
    const cv::Mat expected = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    const cv::Mat expectedGrey = cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE);
    QCOMPARE(expected.cols, w);

    // The whole picture within 3 per channel, the sharp colour edges of the rectangle and the
    // disc included: both decoders must place and interpolate the chroma alike.
    FrameConverter conv;
    QVERIFY(conv.configure(V4L2_PIX_FMT_MJPEG, w, h, 0, FrameConverter::Target::Rgb32));
    std::vector<uint8_t> out(conv.outputSize() + FrameConverter::kOutputPadding);
    QVERIFY(conv.convert(jpeg.data(), jpeg.size(), out.data()));
    const cv::Mat ours = topDown(out, w, h, CV_8UC4, size_t(w) * 4);
    cv::Mat oursBgr;
    cv::cvtColor(ours, oursBgr, cv::COLOR_BGRA2BGR);
    QVERIFY2(maxDiff(oursBgr, expected) <= 3, qPrintable(QString("max difference %1").arg(maxDiff(oursBgr, expected))));
    std::vector<cv::Mat> planes;
    cv::split(ours, planes);
    QCOMPARE(cv::countNonZero(planes[3] != 255), 0);

    // The same converter is configured anew for each target, which also checks that no state of
    // the previous one lingers. The buffer sized for four bytes per pixel is large enough for the
    // narrower outputs.
    QVERIFY(conv.configure(V4L2_PIX_FMT_MJPEG, w, h, 0, FrameConverter::Target::Rgb24));
    QVERIFY(conv.convert(jpeg.data(), jpeg.size(), out.data()));
    const cv::Mat ours24 = topDown(out, w, h, CV_8UC3, FrameConverter::outputStride(FrameConverter::Target::Rgb24, w));
    QVERIFY(maxDiff(ours24, expected) <= 3);

    QVERIFY(conv.configure(V4L2_PIX_FMT_MJPEG, w, h, 0, FrameConverter::Target::Grey8));
    QVERIFY(conv.convert(jpeg.data(), jpeg.size(), out.data()));
    const cv::Mat oursGrey = topDown(out, w, h, CV_8UC1, FrameConverter::outputStride(FrameConverter::Target::Grey8, w));
    QVERIFY2(maxDiff(oursGrey, expectedGrey) <= 3, qPrintable(QString("grey max difference %1").arg(maxDiff(oursGrey, expectedGrey))));
}

void TestFrameConverter::rgb32ForcesAlpha_data()
{
    // The copy works in blocks of 16 or 64 bytes from an aligned destination: rows that start
    // anywhere and widths that leave pixels over.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("offset");   // bytes the destination starts past a 64-byte boundary
    QTest::newRow("aligned rows") << 640 << 0;
    // A row of 83 pixels has 332 bytes, 12 more than a multiple of 64, so even from an aligned
    // start the following rows begin at other alignments.
    QTest::newRow("odd width") << 83 << 0;
    QTest::newRow("destination off by 4") << 64 << 4;
    QTest::newRow("destination off by 36") << 101 << 36;
    QTest::newRow("destination off by 60, 1 block and a pixel") << 33 << 60;
    // Rows of 84 bytes from an odd address: no row ever begins on a 4-byte boundary.
    QTest::newRow("destination off by 1") << 21 << 1;
    // Three pixels are 12 bytes, less than the smallest block.
    QTest::newRow("narrow") << 3 << 8;
}

void TestFrameConverter::rgb32ForcesAlpha()
{
    QFETCH(int, width);
    QFETCH(int, offset);
    const int h = 7;
    const cv::Mat src = randomBytes(h, width * 4);   // the fourth byte is whatever the driver left
    FrameConverter conv;
    QVERIFY(conv.configure(V4L2_PIX_FMT_BGR32, width, h, 0, FrameConverter::Target::Rgb32));
    std::vector<uint8_t> buffer(conv.outputSize() + FrameConverter::kOutputPadding + 64);
    // Steps up to the next 64-byte boundary: a remainder of 16 gives a step of 48. The outer
    // modulo turns a step of 64 into 0 when the buffer is already aligned.
    uint8_t *aligned = buffer.data() + (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) % 64;
    QVERIFY(conv.convert(src.data, src.total(), aligned + offset));
    // Cloned because the reshaped matrix shares its data with src, and the merge below would write
    // into it.
    cv::Mat expected = src.reshape(4).clone();
    std::vector<cv::Mat> planes;
    cv::split(expected, planes);
    planes[3].setTo(255);
    cv::merge(planes, expected);
    const std::vector<uint8_t> out(aligned + offset, aligned + offset + conv.outputSize());
    // Colour bytes are merely copied, so no difference at all is allowed.
    QCOMPARE(maxDiff(topDown(out, width, h, CV_8UC4, size_t(width) * 4), expected), 0.0);
}

void TestFrameConverter::copyFlippedMatchesFlip_data()
{
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<int>("offset");   // bytes the destination starts past a 64-byte boundary
    QTest::addColumn<int>("padding");  // bytes between rows, in the source and in the destination
    QTest::newRow("aligned rows") << 1024 << 0 << 0;
    // 333 bytes are five blocks of 64 and 13 bytes over; with the padding, rows lie 336 bytes
    // apart.
    QTest::newRow("blocks and bytes over") << 333 << 0 << 3;
    QTest::newRow("destination off by 7") << 200 << 7 << 0;
    // From offset 50 the first 14 bytes reach the boundary and 26 follow, so no whole 64-byte
    // block fits.
    QTest::newRow("shorter than a block") << 40 << 50 << 5;
}

void TestFrameConverter::copyFlippedMatchesFlip()
{
    QFETCH(int, rowBytes);
    QFETCH(int, offset);
    QFETCH(int, padding);
    const int rows = 9, stride = rowBytes + padding;
    const cv::Mat src = randomBytes(rows, stride);
    // Aligning can use up to 63 bytes, hence the 64 extra. The fill value marks the bytes that the
    // copy must not touch.
    std::vector<uint8_t> buffer(size_t(rows * stride + offset + 64), 0xA5);
    uint8_t *dst = buffer.data() + (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) % 64 + offset;
    FrameConverter::copyFlipped(src.data, size_t(stride), dst, size_t(stride), size_t(rowBytes), rows);
    cv::Mat expected;
    cv::flip(src, expected, 0);
    const cv::Mat out(rows, stride, CV_8UC1, dst);
    const cv::Rect row(0, 0, rowBytes, rows), gap(rowBytes, 0, padding, rows);
    // Only the row bytes are compared, as the source has random bytes in its padding while the
    // destination must keep its fill there.
    QCOMPARE(maxDiff(out(row), expected(row)), 0.0);
    if (padding)   // the bytes between rows are left alone
        QCOMPARE(cv::countNonZero(out(gap) != 0xA5), 0);
}

void TestFrameConverter::otherTargets()
{
    // Odd width: RGB24 and grey rows are padded to 4 bytes; YUY2 stays top-down.
    const int w = 82, h = 6;
    cv::Mat bgr = testPicture(w, h);
    FrameConverter conv;
    QVERIFY(conv.configure(V4L2_PIX_FMT_BGR24, w, h, 0, FrameConverter::Target::Rgb24));
    const uint32_t stride24 = FrameConverter::outputStride(FrameConverter::Target::Rgb24, w);
    // 82 pixels take 246 bytes, rounded up to the next multiple of 4.
    QCOMPARE(stride24, 248u);
    std::vector<uint8_t> out(conv.outputSize() + FrameConverter::kOutputPadding);
    // total() counts pixels in this three-channel matrix, so it is multiplied by 3 to get bytes;
    // yuyv below has one channel and needs no factor.
    QVERIFY(conv.convert(bgr.data, bgr.total() * 3, out.data()));
    QCOMPARE(maxDiff(topDown(out, w, h, CV_8UC3, stride24), bgr), 0.0);

    cv::Mat yuyv = randomBytes(h, w * 2);
    // In YUYV every second byte, starting with the first, is luma; only those are limited to
    // 16..235, and chroma keeps all codes.
    for (int i = 0; i < int(yuyv.total()); i += 2)
        yuyv.data[i] = uchar(16 + yuyv.data[i] * 219 / 255);
    QVERIFY(conv.configure(V4L2_PIX_FMT_YUYV, w, h, 0, FrameConverter::Target::Grey8));
    std::vector<uint8_t> grey(conv.outputSize() + FrameConverter::kOutputPadding);
    QVERIFY(conv.convert(yuyv.data, yuyv.total(), grey.data()));
    // Grey is the luma brought to full range.
    cv::Mat luma;
    cv::cvtColor(yuyv.reshape(2), luma, cv::COLOR_YUV2GRAY_YUY2);
    // Stretches 16 to 0 and 235 to 255; the tolerance of 1 below leaves room for rounding.
    luma.convertTo(luma, CV_8U, 255.0 / 219.0, -16.0 * 255.0 / 219.0);
    const double greyDiff = maxDiff(topDown(grey, w, h, CV_8UC1, FrameConverter::outputStride(FrameConverter::Target::Grey8, w)), luma);
    QVERIFY2(greyDiff <= 1, qPrintable(QString("max difference %1").arg(greyDiff)));

    // Size and target are unchanged, so the grey buffer can be used again.
    QVERIFY(conv.configure(V4L2_PIX_FMT_BGR24, w, h, 0, FrameConverter::Target::Grey8));
    QVERIFY(conv.convert(bgr.data, bgr.total() * 3, grey.data()));
    cv::cvtColor(bgr, luma, cv::COLOR_BGR2GRAY);
    QVERIFY(maxDiff(topDown(grey, w, h, CV_8UC1, FrameConverter::outputStride(FrameConverter::Target::Grey8, w)), luma) <= 3);

    QVERIFY(conv.configure(V4L2_PIX_FMT_YUYV, w, h, 0, FrameConverter::Target::Yuy2));
    std::vector<uint8_t> same(conv.outputSize() + FrameConverter::kOutputPadding);
    QVERIFY(conv.convert(yuyv.data, yuyv.total(), same.data()));
    // YUYV already has the layout of this target, so the output must equal the input byte for
    // byte, without a flip.
    QVERIFY(std::equal(same.begin(), same.begin() + ptrdiff_t(conv.outputSize()), yuyv.data));
}

void TestFrameConverter::badFramesAreRefused_data()
{
    QTest::addColumn<uint>("fourcc");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("jpegHeaderOnly");
    // One byte less than a full frame: 6143 instead of 6144.
    QTest::newRow("short YUYV") << uint(V4L2_PIX_FMT_YUYV) << 64 * 48 * 2 - 1 << false;
    QTest::newRow("short NV12") << uint(V4L2_PIX_FMT_NV12) << 64 * 48 * 3 / 2 - 1 << false;
    QTest::newRow("empty MJPEG") << uint(V4L2_PIX_FMT_MJPEG) << 0 << false;
    // The byte count here is a placeholder that the test replaces once it has encoded a JPEG.
    QTest::newRow("cut MJPEG") << uint(V4L2_PIX_FMT_MJPEG) << 0 << true;
}

void TestFrameConverter::badFramesAreRefused()
{
    QFETCH(uint, fourcc);
    QFETCH(int, bytes);
    QFETCH(bool, jpegHeaderOnly);
    const int w = 64, h = 48;
    // The buffer holds more than any of the stated lengths, so a refusal must come from the length
    // passed to convert() and not from what lies in memory.
    std::vector<uint8_t> src(size_t(w) * h * 4, 128);
    if (jpegHeaderOnly) {
        QVERIFY(cv::imencode(".jpg", testPicture(w, h), src));
        // The whole JPEG stays in src, but the converter is told of its first 200 bytes only.
        bytes = 200;
    }
    FrameConverter conv;
    QVERIFY(conv.configure(fourcc, w, h, 0, FrameConverter::Target::Rgb32));
    std::vector<uint8_t> out(conv.outputSize() + FrameConverter::kOutputPadding);
    QVERIFY(!conv.convert(src.data(), size_t(bytes), out.data()));
    // A JPEG of another size than the format's is refused too.
    if (fourcc == V4L2_PIX_FMT_MJPEG) {
        std::vector<uint8_t> other;
        // This JPEG is intact but 128x48, while the converter is configured for 64x48.
        QVERIFY(cv::imencode(".jpg", testPicture(w * 2, h), other));
        QVERIFY(!conv.convert(other.data(), other.size(), out.data()));
    }
}

void TestFrameConverter::readsStayInsideTheFrame_data()
{
    QTest::addColumn<uint>("fourcc");
    // The target is stored as an int and cast back to the enum in the test.
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Doubled so that one and a half bytes can be written as 3. The test works out the 4:2:0 sizes
    // from width and height instead and does not use this column for them.
    QTest::addColumn<int>("bytesPerPixel2");   // bytes per pixel, times 2
    const int yuy2 = int(FrameConverter::Target::Yuy2), rgb24 = int(FrameConverter::Target::Rgb24),
              rgb32 = int(FrameConverter::Target::Rgb32), grey = int(FrameConverter::Target::Grey8);
    QTest::newRow("RGB565 1x3 to YUY2") << uint(V4L2_PIX_FMT_RGB565) << yuy2 << 1 << 3 << 4;
    QTest::newRow("BGR24 17x5 to YUY2") << uint(V4L2_PIX_FMT_BGR24) << yuy2 << 17 << 5 << 6;
    QTest::newRow("BGR32 101x3 to YUY2") << uint(V4L2_PIX_FMT_BGR32) << yuy2 << 101 << 3 << 8;
    QTest::newRow("BGR24 17x3 to grey") << uint(V4L2_PIX_FMT_BGR24) << grey << 17 << 3 << 6;
    QTest::newRow("GREY 17x4 to RGB24") << uint(V4L2_PIX_FMT_GREY) << rgb24 << 17 << 4 << 2;
    QTest::newRow("YUYV 6x3 to RGB24") << uint(V4L2_PIX_FMT_YUYV) << rgb24 << 6 << 3 << 4;
    // Five luma rows need three chroma rows: 30 + 6 * 3 = 48 bytes, where one and a half bytes per
    // pixel would give only 45.
    QTest::newRow("NV12 6x5 to RGB32") << uint(V4L2_PIX_FMT_NV12) << rgb32 << 6 << 5 << 3;
    QTest::newRow("YU12 34x3 to YUY2") << uint(V4L2_PIX_FMT_YUV420) << yuy2 << 34 << 3 << 3;
}

// A frame that ends where the mapping ends, as a driver's buffer may: the conversion reads
// nothing after it, and gives what it gives from a buffer with room after the frame.
void TestFrameConverter::readsStayInsideTheFrame()
{
    QFETCH(uint, fourcc);
    QFETCH(int, target);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytesPerPixel2);
    FrameConverter conv;
    QVERIFY(conv.configure(fourcc, width, height, 0, FrameConverter::Target(target)));
    // 4:2:0 frames: the luma plane, then half as much again for the chroma, rounded up by row.
    const size_t bytes = fourcc == V4L2_PIX_FMT_NV12 || fourcc == V4L2_PIX_FMT_YUV420
                             ? size_t(width) * height + size_t(width) * ((height + 1) / 2)
                             : size_t(width) * height * size_t(bytesPerPixel2) / 2;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages, since protection works by page: 48 bytes become 4096 with pages
    // of that size.
    const size_t span = (bytes + page - 1) / page * page;
    void *map = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(map != MAP_FAILED);
    // The page after the frame becomes inaccessible, so reading even one byte too many ends the
    // test with a segmentation fault.
    QVERIFY(mprotect(static_cast<uint8_t *>(map) + span, page, PROT_NONE) == 0);
    // Placed so that its last byte is the last readable one: a 48-byte frame starts at 4048 in a
    // 4096-byte page.
    uint8_t *frame = static_cast<uint8_t *>(map) + span - bytes;
    const cv::Mat noise = randomBytes(1, int(bytes));
    std::memcpy(frame, noise.data, bytes);
    std::vector<uint8_t> roomy(bytes + 4096, 0);
    std::memcpy(roomy.data(), noise.data, bytes);

    // Both outputs start as zeros, so bytes the conversion leaves unwritten, such as the padding,
    // do not disturb the comparison of the whole vectors.
    std::vector<uint8_t> atEdge(conv.outputSize() + FrameConverter::kOutputPadding, 0), inRoom = atEdge;
    const bool edgeOk = conv.convert(frame, bytes, atEdge.data());
    // Unmapped before the result is checked, because a failing QVERIFY returns from the function
    // at once.
    munmap(map, span + page);
    QVERIFY(edgeOk);
    QVERIFY(conv.convert(roomy.data(), bytes, inRoom.data()));
    QVERIFY(atEdge == inRoom);

    // Chroma shared by two pixels needs an even width.
    if (fourcc == V4L2_PIX_FMT_NV12 || fourcc == V4L2_PIX_FMT_YUV420 || fourcc == V4L2_PIX_FMT_YUYV)
        QVERIFY(!conv.configure(fourcc, width + 1, height, 0, FrameConverter::Target(target)));
}

// Runs the tests under a QCoreApplication, without a display; that is enough for QProcess.
QTEST_GUILESS_MAIN(TestFrameConverter)
#include "tst_frameconverter.moc"
