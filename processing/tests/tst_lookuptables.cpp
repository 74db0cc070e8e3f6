/*
 * Compares the lookup-table, histogram and threshold routines with OpenCV's LUT, calcHist and
 * inRange on the same pseudo-random bytes. The expected result is computed into separate memory
 * before an in-place routine runs, and then has to match exactly. Planes with padded rows check
 * that the routines step by the row stride and not by the width.
 */
#include "histogram/lookuptables.h"

#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

QImage noise(int width, int height, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    // The Mat is a view on the image's own memory, so filling it writes the pixels directly.
    // Channels follow from the depth: 32 bits give 4, 24 give 3 and 8 give 1. Alpha becomes random
    // as well.
    cv::Mat view(height, width, CV_8UC(image.depth() / 8), image.bits(), size_t(image.bytesPerLine()));
    cv::RNG(3).fill(view, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// An 8-bit plane of odd width inside a buffer with padded rows.
cv::Mat plane(int width, int height)
{
    cv::Mat buffer(height, width + 5, CV_8UC1);
    cv::RNG(11).fill(buffer, cv::RNG::UNIFORM, 0, 256);
    // The returned view shares ownership of the buffer, so the memory outlives this function. Its
    // step stays width + 5, for example 106 for a width of 101.
    return buffer(cv::Rect(0, 0, width, height));
}

// Compares only pixel bytes, since the padding at the end of a scan line may differ. For 13 RGB888
// pixels that is 39 bytes of a 40-byte line. Both images must have the same size and format; this
// is not checked.
bool sameBytes(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width() * a.depth() / 8)) != 0)
            return false;
    return true;
}

} // namespace

class TestLookupTables : public QObject
{
    Q_OBJECT

private slots:
    void resetLeavesImageUnchanged();
    void entriesWrapToTheirLowByte();
    void applyEqualsCvLut_data();
    void applyEqualsCvLut();
    void otherDepthsUnchanged();
    void grayHistoEqualsCalcHist();
    void grayTreshEqualsInRange_data();
    void grayTreshEqualsInRange();
};

void TestLookupTables::resetLeavesImageUnchanged()
{
    IPPLUTS luts;
    // Filled with a nonzero pattern first, so an entry that LUTreset fails to write stands out.
    memset(&luts, 0x5a, sizeof luts);
    LUTreset(&luts);
    LUTreset(nullptr);
    // Eight tables of 257 four-byte entries take 8224 bytes, and the size field adds 4.
    QCOMPARE(luts.size, 8228);
    for (int t = 0; t < 8; ++t)
        QCOMPARE(luts.tables[t][256], 256);
    const QImage before = noise(33, 7);
    QImage image = before;
    LUTapply32(image, &luts);
    QVERIFY(sameBytes(image, before));
}

void TestLookupTables::entriesWrapToTheirLowByte()
{
    IPPLUTS luts;
    LUTreset(&luts);
    luts.tables[0][10] = 300;
    luts.tables[2][20] = -1;
    for (int t : {1, 3, 5, 6, 7}) // read by nothing
        for (int i = 0; i < 257; ++i)
            luts.tables[t][i] = 7;
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(30, 20, 10, 99));
    LUTapply32(image, &luts);
    // Blue 10 goes through table 0 to 300, whose low byte is 44; green 20 goes through table 2 to
    // -1, which becomes 255. Red 30 meets the identity in table 4, and alpha 99 is left alone.
    QCOMPARE(image.pixel(0, 0), qRgba(30, 255, 44, 99));
}

void TestLookupTables::applyEqualsCvLut_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("small") << 37 << 11;
    QTest::newRow("rows worked in bands") << 1001 << 777;
}

void TestLookupTables::applyEqualsCvLut()
{
    QFETCH(int, width);
    QFETCH(int, height);
    IPPLUTS luts;
    LUTreset(&luts);
    cv::RNG rng(5);
    cv::Mat table(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c)
            luts.tables[2 * c][i] = rng.uniform(0, 256);
        // Channels are in memory order, blue, green, red, from tables 0, 2 and 4. The fourth maps
        // i to itself because LUTapply32 must not change alpha.
        table.at<cv::Vec4b>(0, i) = cv::Vec4b(uchar(luts.tables[0][i]), uchar(luts.tables[2][i]),
                                              uchar(luts.tables[4][i]), uchar(i));
    }
    QImage image = noise(width, height);
    const cv::Mat in(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                     size_t(image.bytesPerLine()));
    cv::Mat expected;
    cv::LUT(in, table, expected);
    LUTapply32(image, &luts);
    const cv::Mat out(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    QCOMPARE(cv::norm(out, expected, cv::NORM_INF), 0.0);
}

void TestLookupTables::otherDepthsUnchanged()
{
    IPPLUTS luts;
    LUTreset(&luts);
    // 255 - i never equals i for a whole number, so a single byte put through these tables would
    // differ from before.
    for (int i = 0; i < 256; ++i)
        luts.tables[0][i] = luts.tables[2][i] = luts.tables[4][i] = 255 - i;
    for (auto format : {QImage::Format_Grayscale8, QImage::Format_RGB888}) {
        const QImage before = noise(13, 5, format);
        QImage image = before;
        LUTapply32(image, &luts);
        QVERIFY(sameBytes(image, before));
    }
}

void TestLookupTables::grayHistoEqualsCalcHist()
{
    cv::Mat p = plane(101, 37);
    GRAYHISTO histo;
    sGrayHisto(p.data, p.cols, p.rows, int(p.step), histo);
    cv::Mat expected;
    const int channels[] = {0}, size[] = {256};
    // The upper bound is exclusive, so 256 is needed for level 255 to be counted.
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&p, 1, channels, cv::Mat(), expected, 1, size, ranges);
    double largest = 0;
    cv::minMaxLoc(expected, nullptr, &largest);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(histo.counts[i], qint32(expected.at<float>(i)));
    QCOMPARE(histo.maximum, qint32(largest));

    // With a width of 0 nothing is counted, yet the results of the previous call must be cleared
    // from histo.
    sGrayHisto(p.data, 0, p.rows, int(p.step), histo);
    QCOMPARE(histo.maximum, 0);
    QCOMPARE(std::count(std::begin(histo.counts), std::end(histo.counts), 0), qsizetype(256));
}

void TestLookupTables::grayTreshEqualsInRange_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("band") << 40 << 90;
    QTest::newRow("one level") << 128 << 128;
    QTest::newRow("whole range") << 0 << 255;
    // No level is both at least 90 and at most 40, so the mask is empty and the plane must stay as
    // it was.
    QTest::newRow("low above high") << 90 << 40;
}

void TestLookupTables::grayTreshEqualsInRange()
{
    QFETCH(int, low);
    QFETCH(int, high);
    cv::Mat p = plane(99, 23); // rows padded by 5 bytes
    cv::Mat expected = p.clone();
    cv::Mat mask;
    cv::inRange(expected, low, high, mask);
    // Levels from low to high, both included, become 255 and the others keep their value.
    expected.setTo(255, mask);
    // Cloned because a plain header would look at the same memory later and compare the padding
    // with itself.
    const cv::Mat padding = cv::Mat(p.rows, 5, CV_8UC1, p.data + p.cols, p.step).clone();
    sGrayTresh(p.data, p.cols, p.rows, int(p.step), low, high);
    QCOMPARE(cv::norm(p, expected, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(cv::Mat(p.rows, 5, CV_8UC1, p.data + p.cols, p.step), padding, cv::NORM_INF), 0.0);
}

// QImage works without a GUI application, so the plain core one is enough.
QTEST_GUILESS_MAIN(TestLookupTables)
#include "tst_lookuptables.moc"
