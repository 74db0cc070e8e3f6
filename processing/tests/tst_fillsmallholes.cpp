#include "imagebridge.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>

using Pixels = QList<QPoint>; // (column, row)

static cv::Mat maskWith(int rows, int cols, int background, const Pixels& others)
{
    cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(background));
    for (const QPoint& p : others)
        mask.at<uchar>(p.y(), p.x()) = uchar(background ? 0 : 255);
    return mask;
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
    const QString in = QFINDTESTDATA("data/holes.pgm");
    const QString out = QFINDTESTDATA("data/holes_filled.pgm");
    QVERIFY(!in.isEmpty() && !out.isEmpty());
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

QTEST_GUILESS_MAIN(TestFillSmallHoles)
#include "tst_fillsmallholes.moc"
