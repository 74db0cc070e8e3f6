/*
 * Checks the conversions between raw pixel buffers, QImage and cv::Mat for channel order, row
 * padding, buffer sharing and refusal of input they do not handle. patterned makes the pictures
 * and matHoldsImage compares a matrix with one; from there pixels go to a matrix and back, or by
 * way of a PNG through OpenCV's decoder. Input that cannot be converted shows up as a false
 * return, an empty matrix or a null image, depending on the function called.
 */
#include "conversion/imagebridge.h"

#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// Deterministic, varied pixels so a swapped channel or a shifted row shows.
static QImage patterned(QImage::Format format, int width, int height)
{
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
        // A grey table makes pixel() agree with the index, so a saved file shows the same values
        // as the indices.
        image.setColorTable(table);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The three channels move at different rates: (0, 0) is red 0, green 40, blue 90 and
            // (1, 0) is 37, 45, 103. The mask wraps at 256, so red at x = 7, y = 0 is 259 - 256 =
            // 3.
            const int r = (x * 37 + y * 11) & 0xff;
            const int g = (x * 5 + y * 71 + 40) & 0xff;
            const int b = (x * 13 + y * 29 + 90) & 0xff;
            if (format == QImage::Format_Indexed8)
                image.setPixel(x, y, uint(r));
            else
                image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return image;
}

// The matrix as blue-green-red(-x) or grey must hold exactly the image's pixels.
static bool matHoldsImage(const cv::Mat& mat, const QImage& image)
{
    if (mat.rows != image.height() || mat.cols != image.width())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.format() == QImage::Format_Indexed8) {
                if (mat.at<uchar>(y, x) != image.pixelIndex(x, y))
                    return false;
                continue;
            }
            const QRgb p = image.pixel(x, y);
            // Steps by 3 or 4 bytes; with 4 the last byte is left out of the comparison. pixel()
            // names the channels whatever their order in memory, so a missing swap shows.
            const uchar* m = mat.ptr<uchar>(y) + x * mat.channels();
            if (m[0] != qBlue(p) || m[1] != qGreen(p) || m[2] != qRed(p))
                return false;
        }
    }
    return true;
}

class TestImageBridge : public QObject
{
    Q_OBJECT

private slots:
    void rawToGray_data();
    void rawToGray();
    void rawToGrayRefusesUnusableBuffers_data();
    void rawToGrayRefusesUnusableBuffers();
    void roundTripKeepsEveryPixel_data();
    void roundTripKeepsEveryPixel();
    void matchesOpenCvDecoder_data();
    void matchesOpenCvDecoder();
    void sharing_data();
    void sharing();
    void unhandledFormatsGiveEmptyMatrix_data();
    void unhandledFormatsGiveEmptyMatrix();
    void matToImageSwapsRedAndBlue();
    void unhandledTypesGiveNullImage_data();
    void unhandledTypesGiveNullImage();
};

void TestImageBridge::rawToGray_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");

    // Qt pads rows to 4 bytes: 5 indexed pixels take 8, 7 rgb888 pixels take 24 instead of 21,
    // while 8 indexed ones need no padding.
    QTest::newRow("indexed, padded rows") << int(QImage::Format_Indexed8) << 5;
    QTest::newRow("indexed, aligned rows") << int(QImage::Format_Indexed8) << 8;
    QTest::newRow("rgb888, padded rows") << int(QImage::Format_RGB888) << 7;
    QTest::newRow("rgb888, one column") << int(QImage::Format_RGB888) << 1;
    QTest::newRow("rgb32") << int(QImage::Format_RGB32) << 6;
    QTest::newRow("argb32 is read as 4 bytes") << int(QImage::Format_ARGB32) << 3;
}

void TestImageBridge::rawToGray()
{
    QFETCH(int, format);
    QFETCH(int, width);
    const QImage image = patterned(QImage::Format(format), width, 4);

    cv::Mat grey;
    QVERIFY(rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                         image.height(), image.depth() / 8));
    QCOMPARE(grey.type(), CV_8UC1);
    QCOMPARE(grey.cols, width);
    QCOMPARE(grey.rows, 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            int expected = 0;
            if (image.format() == QImage::Format_Indexed8) {
                expected = image.pixelIndex(x, y);
            } else {
                // Three-byte pixels are taken in blue-green-red order whatever Qt calls them.
                const uchar* px = image.constScanLine(y) + x * (image.depth() / 8);
                // Format_RGB888 stores red first, so there red gets blue's weight: bytes 37, 45,
                // 103 at pixel (1, 0) give 4.2 + 26.4 + 30.8, so 61. In Format_RGB32 the same
                // pixel lies as 103, 45, 37 and gives 49.
                expected = qRound(0.114 * px[0] + 0.587 * px[1] + 0.299 * px[2]);
            }
            // One level of slack covers the rounding of a conversion done with integer weights.
            QVERIFY2(qAbs(grey.at<uchar>(y, x) - expected) <= 1,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void TestImageBridge::rawToGrayRefusesUnusableBuffers_data()
{
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::addColumn<bool>("nullData");

    // Each row breaks a single condition. Here 8 pixels of 2 bytes fit the 64-byte stride, and
    // even 8 bytes per pixel just fit, so only the pixel size can cause the refusal.
    QTest::newRow("2 bytes per pixel") << 64 << 8 << 4 << 2 << false;
    QTest::newRow("8 bytes per pixel") << 64 << 8 << 4 << 8 << false;
    QTest::newRow("0 bytes per pixel") << 64 << 8 << 4 << 0 << false;
    QTest::newRow("stride shorter than a row") << 20 << 8 << 4 << 4 << false;
    QTest::newRow("no pixels") << 64 << 8 << 4 << 4 << true;
    QTest::newRow("zero width") << 64 << 0 << 4 << 4 << false;
    QTest::newRow("zero height") << 64 << 8 << 0 << 3 << false;
}

void TestImageBridge::rawToGrayRefusesUnusableBuffers()
{
    QFETCH(int, bytesPerLine);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytesPerPixel);
    QFETCH(bool, nullData);
    std::vector<uchar> buffer(size_t(64 * 4), 77);

    // out starts with content of its own: a refused call must neither reallocate it nor touch its
    // pixels.
    cv::Mat out(3, 3, CV_8UC1, cv::Scalar(9));
    const uchar* before = out.data;
    QVERIFY(!rawToGrayMat(out, nullData ? nullptr : buffer.data(), bytesPerLine, width, height,
                          bytesPerPixel));
    QCOMPARE(out.data, before);
    QCOMPARE(out.rows, 3);
    QCOMPARE(cv::countNonZero(out != 9), 0);
}

void TestImageBridge::roundTripKeepsEveryPixel_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("copy");

    const struct { QImage::Format format; const char* name; } formats[] = {
        {QImage::Format_Indexed8, "indexed8"},
        {QImage::Format_RGB888, "rgb888"},
        {QImage::Format_RGB32, "rgb32"},
    };
    for (const auto& f : formats) {
        // Of these widths only 8 leaves rows unpadded in both the 8-bit and the 24-bit format.
        for (int width : {1, 3, 5, 8, 13}) {
            for (bool copy : {false, true}) {
                QTest::addRow("%s w%d %s", f.name, width, copy ? "copy" : "wrap")
                    << int(f.format) << width << copy;
            }
        }
    }
}

void TestImageBridge::roundTripKeepsEveryPixel()
{
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(bool, copy);
    QImage image = patterned(QImage::Format(format), width, 7);
    // copy() takes a deep copy, so a write through a wrapping matrix could not reach the picture
    // compared against.
    const QImage original = image.copy();

    const cv::Mat mat = QImage2Mat(image, copy);
    QCOMPARE(mat.channels(), format == QImage::Format_Indexed8 ? 1
                             : format == QImage::Format_RGB888 ? 3 : 4);
    QVERIFY(matHoldsImage(mat, original));

    // For these 8-bit matrices the channel count tells which format must come back: 1 gives
    // Indexed8, 3 RGB888 and 4 RGB32.
    const QImage back = Mat2QImage(mat);
    QCOMPARE(int(back.format()), format);
    QCOMPARE(back.size(), original.size());
    // A matrix carries no colour table, so Mat2QImage has to supply the greys; indices and table
    // entries are checked apart.
    if (format == QImage::Format_Indexed8) {
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x)
                QCOMPARE(back.pixelIndex(x, y), original.pixelIndex(x, y));
        QCOMPARE(back.color(0), qRgb(0, 0, 0));
        QCOMPARE(back.color(200), qRgb(200, 200, 200));
    } else {
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x)
                QCOMPARE(back.pixel(x, y), original.pixel(x, y));
    }
    QCOMPARE(image, original);
}

void TestImageBridge::matchesOpenCvDecoder_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("indexed8") << int(QImage::Format_Indexed8);
    QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    QTest::newRow("rgb32") << int(QImage::Format_RGB32);
}

// OpenCV's own decoder of a PNG that Qt wrote must see the same channels as our matrix.
void TestImageBridge::matchesOpenCvDecoder()
{
    QFETCH(int, format);
    QImage image = patterned(QImage::Format(format), 11, 6);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QVERIFY(image.save(path));
    const bool grey = format == QImage::Format_Indexed8;
    const cv::Mat decoded = cv::imread(path.toStdString(),
                                       grey ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
    QVERIFY(!decoded.empty());

    const cv::Mat mat = QImage2Mat(image, true);
    cv::Mat comparable = mat;
    // imread with IMREAD_COLOR gives three channels, so the unused fourth byte of rgb32 is dropped
    // before comparing.
    if (mat.channels() == 4)
        cv::cvtColor(mat, comparable, cv::COLOR_BGRA2BGR);
    QCOMPARE(comparable.type(), decoded.type());
    QCOMPARE(cv::norm(comparable, decoded, cv::NORM_INF), 0.0);
}

void TestImageBridge::sharing_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("writesReachImage");

    QTest::newRow("indexed8 wrapped") << int(QImage::Format_Indexed8) << false << true;
    QTest::newRow("indexed8 copied") << int(QImage::Format_Indexed8) << true << false;
    QTest::newRow("rgb32 wrapped") << int(QImage::Format_RGB32) << false << true;
    QTest::newRow("rgb32 copied") << int(QImage::Format_RGB32) << true << false;
    // The channels change order, which in place would alter the image, so copy = false makes no
    // difference for this format.
    QTest::newRow("rgb888 always copied") << int(QImage::Format_RGB888) << false << false;
}

void TestImageBridge::sharing()
{
    QFETCH(int, format);
    QFETCH(bool, copy);
    QFETCH(bool, writesReachImage);
    QImage image = patterned(QImage::Format(format), 5, 3);
    const QImage before = image.copy();

    cv::Mat mat = QImage2Mat(image, copy);
    // Clearing the matrix shows whose buffer it uses: if wrapped, the image goes black with it; if
    // copied, the image stays.
    mat.setTo(cv::Scalar::all(0));
    QCOMPARE(image == before, !writesReachImage);

    // A matrix-backed image shares the matrix's buffer.
    if (mat.channels() != 3) {
        // One- and four-channel results are made without copying, so both pointers must be equal.
        // constBits() is used because bits() could detach and return another address.
        const QImage over = Mat2QImage(mat);
        QCOMPARE(over.constBits(), mat.data);
    }
}

void TestImageBridge::unhandledFormatsGiveEmptyMatrix_data()
{
    QTest::addColumn<int>("format");
    // Same 4-byte pixels as rgb32, but refused here, while rawToGrayMat reads them when told 4
    // bytes per pixel.
    QTest::newRow("argb32") << int(QImage::Format_ARGB32);
    QTest::newRow("argb32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("grayscale8") << int(QImage::Format_Grayscale8);
    QTest::newRow("rgb16") << int(QImage::Format_RGB16);
    QTest::newRow("bgr888") << int(QImage::Format_BGR888);
    QTest::newRow("mono") << int(QImage::Format_Mono);
    QTest::newRow("null image") << int(QImage::Format_Invalid);
}

void TestImageBridge::unhandledFormatsGiveEmptyMatrix()
{
    QFETCH(int, format);
    QImage image;
    if (format != QImage::Format_Invalid) {
        image = QImage(6, 4, QImage::Format(format));
        image.fill(Qt::white);
    }
    QVERIFY(QImage2Mat(image, false).empty());
    QVERIFY(QImage2Mat(image, true).empty());
}

void TestImageBridge::matToImageSwapsRedAndBlue()
{
    cv::Mat mat(2, 3, CV_8UC3, cv::Scalar(10, 20, 30));
    const QImage image = Mat2QImage(mat);
    QCOMPARE(image.format(), QImage::Format_RGB888);
    // OpenCV's scalar is blue 10, green 20, red 30; qRgb takes red first.
    QCOMPARE(image.pixel(1, 1), qRgb(30, 20, 10));
    // The three-channel result owns its pixels.
    mat.setTo(cv::Scalar::all(0));
    // mat is black by now, so the old colour here proves that the image does not read from it.
    QCOMPARE(image.pixel(2, 0), qRgb(30, 20, 10));
}

void TestImageBridge::unhandledTypesGiveNullImage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::newRow("16-bit grey") << int(CV_16UC1) << 4;
    QTest::newRow("float grey") << int(CV_32FC1) << 4;
    QTest::newRow("two channels") << int(CV_8UC2) << 4;
    // The channel count is one that Mat2QImage handles, but the depth is signed, so the type is
    // not CV_8UC3.
    QTest::newRow("signed bytes") << int(CV_8SC3) << 4;
    QTest::newRow("empty grey") << int(CV_8UC1) << 0;
}

void TestImageBridge::unhandledTypesGiveNullImage()
{
    QFETCH(int, type);
    QFETCH(int, rows);
    const cv::Mat mat(rows, rows ? 5 : 0, type, cv::Scalar::all(3));
    QVERIFY(Mat2QImage(mat).isNull());
}

QTEST_GUILESS_MAIN(TestImageBridge)
#include "tst_imagebridge.moc"
