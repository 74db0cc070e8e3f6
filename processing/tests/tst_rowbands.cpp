/*
 * Compares matchTemplateInBands with one cv::matchTemplate call on the whole picture, where the
 * scores must agree in every bit. OpenCV sums the scores tile by tile, so the last bits depend on
 * where a picture is cut. The data rows therefore vary the height around the tile edges, and the
 * last test shows that a cut inside a tile changes the sums. Pictures come from a seeded
 * generator, so each run sees the same pixels.
 */
#include "detections/rowbands.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

// Template matching in bands, judged byte for byte against OpenCV's single call on the whole
// picture.
namespace {

// A coarse random field enlarged, with sharp-edged blocks over it.
cv::Mat texture(int width, int height, int type, int seed)
{
    // At least 2 x 2 cells, however small the picture: 260 x 60 gives 5 rows of 21.
    cv::Mat coarse(std::max(2, height / 12), std::max(2, width / 12), type);
    cv::RNG rng(seed);
    rng.fill(coarse, cv::RNG::UNIFORM, 0, 256);
    cv::Mat picture;
    cv::resize(coarse, picture, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    for (int i = 0; i < 12; ++i) {
        const cv::Point corner(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Size size(rng.uniform(4, 40), rng.uniform(4, 90));
        cv::rectangle(picture, cv::Rect(corner, size), cv::Scalar::all(rng.uniform(0, 256)), cv::FILLED);
    }
    return picture;
}

// The first row where two pictures differ, or -1.
int firstRowDiffering(const cv::Mat& a, const cv::Mat& b)
{
    // -2 keeps a wrong size or type apart from equality: it fails a check for -1 as well as one
    // for >= 0.
    if (a.size() != b.size() || a.type() != b.type())
        return -2;
    // Rows are compared as bytes, down to the last bit of a float and without any padding between
    // rows.
    for (int y = 0; y < a.rows; ++y)
        if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0)
            return y;
    return -1;
}

} // namespace

class TestRowBands : public QObject
{
    Q_OBJECT

private slots:
    void matchTemplateAsOneCall_data();
    void matchTemplateAsOneCall();
    void bandsOffTheTilesDiffer();
};

void TestRowBands::matchTemplateAsOneCall_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("templateSide");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("bands");

    // A 60-row template sums 301 rows of scores in a tile.
    QTest::newRow("normed correlation coefficient, two bands") << int(CV_8UC1) << 1400 << 60 << int(cv::TM_CCOEFF_NORMED) << 2;
    // 1,400 rows give 1,400 - 59 = 1,341 rows of scores: four tiles of 301 and a part of 137, so
    // nine bands are more than there are tiles.
    QTest::newRow("as many bands as whole tiles") << int(CV_8UC1) << 1400 << 60 << int(cv::TM_CCOEFF_NORMED) << 9;
    QTest::newRow("a last tile of one row") << int(CV_8UC1) << 59 + 4 * 301 + 1 << 60 << int(cv::TM_CCOEFF_NORMED) << 3;
    QTest::newRow("a last tile of nearly whole rows") << int(CV_8UC1) << 59 + 3 * 301 + 300 << 60 << int(cv::TM_CCOEFF_NORMED) << 3;
    QTest::newRow("no last part tile") << int(CV_8UC1) << 59 + 3 * 301 << 60 << int(cv::TM_CCOEFF_NORMED) << 3;
    QTest::newRow("squared differences") << int(CV_8UC1) << 1100 << 40 << int(cv::TM_SQDIFF) << 3;
    QTest::newRow("normed correlation, three channels") << int(CV_8UC3) << 900 << 25 << int(cv::TM_CCORR_NORMED) << 2;
    QTest::newRow("one whole tile: one call") << int(CV_8UC1) << 59 + 301 + 200 << 60 << int(cv::TM_CCOEFF_NORMED) << 2;
    QTest::newRow("template as tall as the picture") << int(CV_8UC1) << 60 << 60 << int(cv::TM_CCOEFF_NORMED) << 2;
    QTest::newRow("as many bands as threads") << int(CV_8UC1) << 1400 << 60 << int(cv::TM_CCOEFF_NORMED) << 0;
}

void TestRowBands::matchTemplateAsOneCall()
{
    QFETCH(int, type);
    QFETCH(int, height);
    QFETCH(int, templateSide);
    QFETCH(int, method);
    QFETCH(int, bands);
    const cv::Mat picture = texture(260, height, type, height);
    // The template is a piece of the picture, so one place matches it exactly.
    const cv::Mat templ = picture(cv::Rect(100, height / 2 - templateSide / 2, templateSide, templateSide)).clone();
    cv::Mat expected, banded;
    cv::matchTemplate(picture, templ, expected, method);
    matchTemplateInBands(picture, templ, banded, method, bands);
    QCOMPARE(firstRowDiffering(banded, expected), -1);
}

// The fixture shows a band cut elsewhere than at a tile's edge: the sums come out otherwise in
// their last bits.
void TestRowBands::bandsOffTheTilesDiffer()
{
    const cv::Mat picture = texture(260, 1400, CV_8UC1, 1400);
    const cv::Mat templ = picture(cv::Rect(100, 670, 60, 60)).clone();
    cv::Mat expected, top, bottom, joined;
    cv::matchTemplate(picture, templ, expected, cv::TM_CCOEFF_NORMED);
    // Row 595, seven rows before the second tile ends. The top band takes 59 picture rows more, as
    // a score needs 60 of them: 595 + 746 rows of scores join to the full 1,341.
    const int cut = 2 * 301 - 7;
    cv::matchTemplate(picture.rowRange(0, cut + 59), templ, top, cv::TM_CCOEFF_NORMED);
    cv::matchTemplate(picture.rowRange(cut, picture.rows), templ, bottom, cv::TM_CCOEFF_NORMED);
    cv::vconcat(top, bottom, joined);
    QVERIFY(firstRowDiffering(joined, expected) >= 0);
}

QTEST_APPLESS_MAIN(TestRowBands)
#include "tst_rowbands.moc"
