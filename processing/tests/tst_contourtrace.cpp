/*
 * Checks a contour tracer that zeroes the outermost ring of pixels in the matrix it is given, so
 * that regions running into the edge close one pixel inside it. The tests draw filled blocks,
 * trace them, and compare the bounding box of the contour and the pixels left in the matrix. They
 * also cover a view into a larger matrix and matrices with no interior.
 */
#include "detections/contourtrace.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

// Lets cv::Rect travel through QVariant-based test columns; it has to stand at global scope, ahead
// of the first addColumn or QFETCH of that type.
Q_DECLARE_METATYPE(cv::Rect)

class TestContourTrace : public QObject
{
    Q_OBJECT

private slots:
    void regionsTouchingTheEdgeCloseInside_data();
    void regionsTouchingTheEdgeCloseInside();
    void subMatrixRingClearedInParent();
    void emptyAndThinMatrices();
};

void TestContourTrace::regionsTouchingTheEdgeCloseInside_data()
{
    QTest::addColumn<cv::Rect>("block");
    QTest::addColumn<cv::Rect>("traced");

    QTest::newRow("whole matrix") << cv::Rect(0, 0, 12, 10) << cv::Rect(1, 1, 10, 8);
    // Columns 0 to 4 lose column 0 to the ring, leaving x = 1 and width 4; rows 3 to 6 do not
    // touch it.
    QTest::newRow("touching the left edge") << cv::Rect(0, 3, 5, 4) << cv::Rect(1, 3, 4, 4);
    QTest::newRow("touching the bottom right corner") << cv::Rect(6, 5, 6, 5) << cv::Rect(6, 5, 5, 4);
    QTest::newRow("inside") << cv::Rect(3, 2, 4, 5) << cv::Rect(3, 2, 4, 5);
}

void TestContourTrace::regionsTouchingTheEdgeCloseInside()
{
    QFETCH(cv::Rect, block);
    QFETCH(cv::Rect, traced);
    // Mat takes rows first, so this is 12 wide and 10 high, matching the 12 x 10 rectangle of the
    // first row.
    cv::Mat image(10, 12, CV_8UC1, cv::Scalar(0));
    image(block).setTo(cv::Scalar(255));

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    traceContours(image, contours, hierarchy, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    QCOMPARE(contours.size(), size_t(1));
    QCOMPARE(hierarchy.size(), size_t(1));
    QCOMPARE(cv::boundingRect(contours.front()), traced);

    // The ring stays cleared in the caller's matrix.
    QCOMPARE(cv::countNonZero(image.row(0)) + cv::countNonZero(image.row(9))
                 + cv::countNonZero(image.col(0)) + cv::countNonZero(image.col(11)),
             0);
}

// Tracing a view clears the view's ring inside its parent, and nothing else of the parent.
void TestContourTrace::subMatrixRingClearedInParent()
{
    // The 8 x 6 view keeps a 6 x 4 interior at (1,1), which the offset (5,4) moves to (6,5). The
    // ring is 48 - 24 = 24 pixels, so 376 of the parent's 400 stay set.
    cv::Mat parent(20, 20, CV_8UC1, cv::Scalar(255));
    cv::Mat view = parent(cv::Rect(5, 4, 8, 6));
    std::vector<std::vector<cv::Point>> contours;
    traceContours(view, contours, cv::noArray(), cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE,
                  cv::Point(5, 4));
    QCOMPARE(contours.size(), size_t(1));
    QCOMPARE(cv::boundingRect(contours.front()), cv::Rect(6, 5, 6, 4));
    QCOMPARE(cv::countNonZero(parent), 20 * 20 - (8 * 6 - 6 * 4));
    // at() takes row, then column: this is the view's top left corner, and the next check reads
    // the parent pixel directly above it.
    QCOMPARE(parent.at<uchar>(4, 5), uchar(0));
    QCOMPARE(parent.at<uchar>(3, 5), uchar(255));
}

void TestContourTrace::emptyAndThinMatrices()
{
    // Starts with a stale contour, so the test fails if the tracer returns early without emptying
    // the output.
    std::vector<std::vector<cv::Point>> contours{{cv::Point(1, 1)}};
    cv::Mat empty;
    traceContours(empty, contours, cv::noArray(), cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    QVERIFY(contours.empty());

    // A single row is all ring: it is cleared entirely and nothing is left to trace.
    cv::Mat line(1, 7, CV_8UC1, cv::Scalar(255));
    traceContours(line, contours, cv::noArray(), cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    QVERIFY(contours.empty());
    QCOMPARE(cv::countNonZero(line), 0);
}

QTEST_GUILESS_MAIN(TestContourTrace)
#include "tst_contourtrace.moc"
