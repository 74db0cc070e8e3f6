#include "conversion/imagebridge.h"

#include <QFile>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using Pixels = QList<QPoint>; // (column, row)

static cv::Mat maskWith(int rows, int cols, int background, const Pixels& others)
{
    cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(background));
    for (const QPoint& p : others)
        mask.at<uchar>(p.y(), p.x()) = uchar(background ? 0 : 255);
    return mask;
}

// The scan as first written, one window after the other: the fast one must agree with it.
static void plainScan(cv::Mat& mask)
{
    if (mask.type() != CV_8UC1 || mask.dims != 2 || mask.rows < 9 || mask.cols < 9)
        return;
    const int lastRow = mask.rows - 5;
    const int lastCol = mask.cols - 7;
    for (int r = 4; r <= lastRow; ++r) {
        uchar* r0 = mask.ptr<uchar>(r - 2);
        uchar* r1 = mask.ptr<uchar>(r - 1);
        uchar* r2 = mask.ptr<uchar>(r);
        uchar* r3 = mask.ptr<uchar>(r + 1);
        uchar* r4 = mask.ptr<uchar>(r + 2);
        int c = 2;
        while (c <= lastCol) {
            if (r2[c] != 0) {
                ++c;
                continue;
            }
            const bool ringSet = r0[c - 2] && r0[c - 1] && r0[c] && r0[c + 1] && r0[c + 2] && r4[c - 2]
                && r4[c - 1] && r4[c] && r4[c + 1] && r4[c + 2] && r1[c - 2] && r2[c - 2] && r3[c - 2]
                && r1[c + 2] && r2[c + 2] && r3[c + 2];
            if (ringSet) {
                for (uchar* row : {r1, r2, r3}) {
                    row[c - 1] = 255;
                    row[c] = 255;
                    row[c + 1] = 255;
                }
            }
            c += 3;
        }
    }
}

class TestFillSmallHoles : public QObject
{
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void fixture();
    void subMatrixStaysInside();
    void otherTypesUntouched();
    void sameAsThePlainScan_data();
    void sameAsThePlainScan();
    void darkMaskSameAsOtsuAndFill_data();
    void darkMaskSameAsOtsuAndFill();
};

void TestFillSmallHoles::cases_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("background");
    QTest::addColumn<Pixels>("holes");
    QTest::addColumn<Pixels>("remaining");

    QTest::newRow("single hole filled") << 20 << 20 << 255 << Pixels{{10, 10}} << Pixels{};
    QTest::newRow("2x2 hole filled from its first pixel")
        << 20 << 20 << 255 << Pixels{{10, 10}, {11, 10}, {10, 11}, {11, 11}} << Pixels{};
    QTest::newRow("ring touching another hole")
        << 20 << 20 << 255 << Pixels{{10, 10}, {12, 10}} << Pixels{{10, 10}, {12, 10}};
    QTest::newRow("3x3 hole kept") << 20 << 20 << 255
        << Pixels{{9, 9}, {10, 9}, {11, 9}, {9, 10}, {10, 10}, {11, 10}, {9, 11}, {10, 11}, {11, 11}}
        << Pixels{{9, 9}, {10, 9}, {11, 9}, {9, 10}, {10, 10}, {11, 10}, {9, 11}, {10, 11}, {11, 11}};
    // After a zero centre the scan moves 3 columns on, past a neighbour that would fill.
    QTest::newRow("failed window skips its neighbours")
        << 20 << 20 << 255 << Pixels{{8, 9}, {10, 10}, {11, 10}} << Pixels{{8, 9}, {10, 10}, {11, 10}};
    QTest::newRow("rows before 4 not scanned") << 20 << 20 << 255 << Pixels{{10, 3}} << Pixels{{10, 3}};
    QTest::newRow("last scanned row") << 20 << 20 << 255 << Pixels{{10, 15}} << Pixels{};
    QTest::newRow("past the last row") << 20 << 20 << 255 << Pixels{{10, 16}} << Pixels{{10, 16}};
    QTest::newRow("first column") << 20 << 20 << 255 << Pixels{{2, 10}} << Pixels{};
    QTest::newRow("last column") << 20 << 20 << 255 << Pixels{{13, 10}} << Pixels{};
    QTest::newRow("past the last column") << 20 << 20 << 255 << Pixels{{14, 10}} << Pixels{{14, 10}};
    QTest::newRow("8 rows untouched") << 8 << 100 << 255 << Pixels{{10, 4}} << Pixels{{10, 4}};
    QTest::newRow("8 columns untouched") << 100 << 8 << 255 << Pixels{{2, 10}} << Pixels{{2, 10}};
    QTest::newRow("9x9 tests the window at row 4 column 2")
        << 9 << 9 << 255 << Pixels{{2, 4}} << Pixels{};
    QTest::newRow("9x9 no other window") << 9 << 9 << 255 << Pixels{{3, 4}} << Pixels{{3, 4}};
    QTest::newRow("all zero") << 30 << 31 << 0 << Pixels{} << Pixels{};
}

void TestFillSmallHoles::cases()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, background);
    QFETCH(Pixels, holes);
    QFETCH(Pixels, remaining);

    cv::Mat mask = maskWith(rows, cols, background, holes);
    fillSmallHoles(mask);
    const cv::Mat expected = maskWith(rows, cols, background, remaining);
    QCOMPARE(cv::countNonZero(mask != expected), 0);
}

// Hand-drawn masks: pin holes, a 2x2 hole, two close holes, a chain in which an earlier fill
// completes a later ring, a 3x3 hole and holes beyond the scanned rows and columns.
void TestFillSmallHoles::fixture()
{
    const QString in = QStringLiteral(OPTRIX_TEST_DATA "/holes.pgm");
    const QString out = QStringLiteral(OPTRIX_TEST_DATA "/holes_filled.pgm");
    QVERIFY(QFile::exists(in) && QFile::exists(out));
    cv::Mat mask = cv::imread(in.toStdString(), cv::IMREAD_GRAYSCALE);
    const cv::Mat expected = cv::imread(out.toStdString(), cv::IMREAD_GRAYSCALE);
    QCOMPARE(mask.size(), cv::Size(24, 16));
    QCOMPARE(expected.size(), mask.size());

    fillSmallHoles(mask);
    QCOMPARE(cv::countNonZero(mask != expected), 0);
}

// Row pointers follow the matrix's step: a view into a larger matrix writes only inside it.
void TestFillSmallHoles::subMatrixStaysInside()
{
    cv::Mat parent(40, 40, CV_8UC1, cv::Scalar(0));
    cv::Mat view = parent(cv::Rect(10, 10, 20, 20));
    view.setTo(cv::Scalar(255));
    view.at<uchar>(10, 10) = 0;
    view.at<uchar>(10, 12) = 0;
    view.at<uchar>(5, 5) = 0;
    cv::Mat expected = parent.clone();
    expected.at<uchar>(15, 15) = 255;

    fillSmallHoles(view);
    QCOMPARE(cv::countNonZero(parent != expected), 0);
}

void TestFillSmallHoles::otherTypesUntouched()
{
    cv::Mat colour(20, 20, CV_8UC3, cv::Scalar::all(255));
    colour.at<cv::Vec3b>(10, 10) = cv::Vec3b(0, 0, 0);
    fillSmallHoles(colour);
    QCOMPARE(colour.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 0));
}

void TestFillSmallHoles::sameAsThePlainScan_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<double>("setShare");
    // Widths around the 64-column words and the 16-column loads; shares from noise to pin holes,
    // where fills touch and chain along rows and from one row to the next. Taller masks are
    // scanned in bands of rows side by side, fills chaining across the band edges.
    const int sizes[][2] = {{9, 9},    {12, 23},  {40, 63},  {40, 64},  {41, 65},
                            {70, 129}, {33, 200}, {17, 1000}, {300, 41}, {161, 97}};
    const double shares[] = {0.5, 0.85, 0.93, 0.97, 0.995};
    for (const auto& size : sizes)
        for (double share : shares)
            QTest::addRow("%dx%d, %.3f set", size[0], size[1], share) << size[0] << size[1] << share;
}

void TestFillSmallHoles::sameAsThePlainScan()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(double, setShare);
    cv::RNG rng(uint64(rows * 7919 + cols));
    int filled = 0;
    for (int round = 0; round < 40; ++round) {
        cv::Mat noise(rows, cols, CV_32F);
        rng.fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
        cv::Mat mask = (noise < setShare) / 255 * 255;
        // Values other than 255 count as set too.
        mask.setTo(7, noise < setShare * 0.1);
        cv::Mat fast = mask.clone();
        cv::Mat plain = mask.clone();
        fillSmallHoles(fast);
        plainScan(plain);
        QCOMPARE(cv::norm(fast, plain, cv::NORM_INF), 0.0);
        filled += cv::countNonZero(plain != mask) > 0;
    }
    // The comparison means something only where holes were filled.
    if (setShare >= 0.93 && setShare < 0.99 && rows * cols >= 2000)
        QVERIFY(filled > 0);
}

void TestFillSmallHoles::darkMaskSameAsOtsuAndFill_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("mean");
    QTest::addColumn<int>("spread");
    QTest::addColumn<int>("discs");
    // Light noisy grounds with dark discs (what the detections see), wide noise (pin holes by the
    // thousand), flat pictures (no threshold to find) and masks too small to fill; widths around
    // the 64-column words and the 16-column loads.
    QTest::newRow("discs on a light ground") << 600 << 901 << 200 << 6 << 40;
    QTest::newRow("wide noise") << 333 << 517 << 120 << 40 << 5;
    QTest::newRow("narrow noise") << 97 << 64 << 128 << 3 << 0;
    QTest::newRow("flat") << 40 << 41 << 77 << 0 << 0;
    QTest::newRow("flat black") << 40 << 41 << 0 << 0 << 0;
    QTest::newRow("flat white") << 40 << 41 << 255 << 0 << 0;
    QTest::newRow("two levels") << 50 << 65 << 255 << 0 << 3;
    QTest::newRow("8 rows") << 8 << 100 << 120 << 40 << 0;
    QTest::newRow("8 columns") << 100 << 8 << 120 << 40 << 0;
    QTest::newRow("one pixel") << 1 << 1 << 90 << 0 << 0;
}

// One pass fewer, the same mask: the threshold as OpenCV finds it (the mask before the filling
// too), the holes as fillSmallHoles closes them, into another matrix or in place.
void TestFillSmallHoles::darkMaskSameAsOtsuAndFill()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, mean);
    QFETCH(int, spread);
    QFETCH(int, discs);
    cv::RNG rng(uint64(rows * 31 + cols));
    for (int round = 0; round < 6; ++round) {
        cv::Mat grey(rows, cols, CV_8UC1, cv::Scalar(mean));
        if (spread)
            rng.fill(grey, cv::RNG::NORMAL, mean, spread);
        for (int i = 0; i < discs; ++i)
            cv::circle(grey, {rng.uniform(0, cols), rng.uniform(0, rows)}, rng.uniform(2, 30),
                       cv::Scalar(rng.uniform(0, 80)), cv::FILLED);
        cv::Mat expected;
        const double threshold = cv::threshold(grey, expected, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::Mat unfilled;
        QCOMPARE(darkMask(grey, unfilled), int(threshold));
        QCOMPARE(cv::norm(unfilled, expected, cv::NORM_INF), 0.0);
        fillSmallHoles(expected);

        cv::Mat mask;
        QCOMPARE(darkMaskFilled(grey, mask), int(threshold));
        QCOMPARE(mask.size(), grey.size());
        QCOMPARE(cv::norm(mask, expected, cv::NORM_INF), 0.0);
        cv::Mat inPlace = grey.clone();
        darkMaskFilled(inPlace, inPlace);
        QCOMPARE(cv::norm(inPlace, expected, cv::NORM_INF), 0.0);

        // At a level given: the inverted threshold at it, then the holes closed; at and beyond
        // the ends of the grey range too.
        for (const int level : {-1, 0, 50, int(threshold) + 7, 254, 255, 300}) {
            cv::threshold(grey, expected, level, 255, cv::THRESH_BINARY_INV);
            fillSmallHoles(expected);
            cv::Mat atLevel;
            levelMaskFilled(grey, atLevel, level);
            QVERIFY2(cv::norm(atLevel, expected, cv::NORM_INF) == 0.0, QByteArray::number(level).constData());
            inPlace = grey.clone();
            levelMaskFilled(inPlace, inPlace, level);
            QVERIFY2(cv::norm(inPlace, expected, cv::NORM_INF) == 0.0, QByteArray::number(level).constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestFillSmallHoles)
#include "tst_fillsmallholes.moc"
