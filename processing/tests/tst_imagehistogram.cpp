/*
 * Tests a histogram that keeps four sets of bins: channels 1 to 3 count bytes 0 to 2 of a BGRA
 * pixel, and channel 0 counts the largest of those three. The order of use is setup(), then
 * calculate() on the calling thread or calculateInThread(), then queries once isValid() is true.
 * Expected values come from OpenCV or from pictures small enough to count by hand. Threaded counts
 * report through signals, so those tests run the event loop until the report arrives.
 */
#include "histogram/imagehistogram.h"
#include "histogram/lookuptables.h"

#include <QTest>
#include <QSignalSpy>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

// A BGRA picture with structure in every channel, in a buffer whose rows are padded.
cv::Mat sample(int width, int height, int padPixels = 3)
{
    // The noise also fills the padding columns, so counting them would change the bins. The
    // returned view shares this buffer and keeps it alive; 257 pixels have 1028 bytes but a row
    // step of 1040.
    cv::Mat buffer(height, width + padPixels, CV_8UC4);
    cv::RNG rng(7);
    rng.fill(buffer, cv::RNG::NORMAL, cv::Scalar(60, 128, 190, 9), cv::Scalar(30, 50, 40, 3));
    return buffer(cv::Rect(0, 0, width, height));
}

cv::Mat calcHist(const cv::Mat& plane)
{
    cv::Mat hist;
    const int channels[] = {0};
    const int size[] = {256};
    // The upper bound is exclusive, so 256 is needed for level 255 to be counted.
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&plane, 1, channels, cv::Mat(), hist, 1, size, ranges);
    return hist;
}

// Counts on the caller's thread, as an owner may.
void count(ImageHistogram& h, const cv::Mat& image, bool smooth = false)
{
    // The row length is passed in bytes and includes the padding. The last two flags are smoothing
    // and 16-bit samples.
    h.setup(image.data, uint(image.cols), uint(image.rows), uint(image.step), smooth, false);
    h.calculate();
}

// Reports as the owner sees them: delivered to an object of the test's thread, so queued from
// the histogram thread.
struct Reports : QObject
{
    // With `this` as context the lambdas run on the test's thread, so the counters need no lock.
    // For a threaded count they change only while the event loop runs.
    explicit Reports(ImageHistogram* h)
    {
        connect(h, &ImageHistogram::calculationStarted, this, [this] { ++started; });
        connect(h, &ImageHistogram::calculationFinished, this, [this](const ImageHistogram*, bool ok) {
            ++finished;
            lastSuccess = ok;
        });
    }
    int started = 0;
    int finished = 0;
    bool lastSuccess = false;
};

} // namespace

class TestImageHistogram : public QObject
{
    Q_OBJECT

private slots:
    void notSetUpReportsFailureAtOnce();
    void thresholds_data();
    void thresholds();
    void onePixelBins();
    void sixteenBit();
    void binsEqualCalcHist();
    void statisticsEqualMeanStdDev();
    void emptyRange();
    void blackAndExpoWithoutStop();
    void smoothingTouchesValueOnly();
    void modeChangeWithoutInvalidate();
    void stoppedCountIsNotValidAndLaterCountsReport();
    void threadedUse();
    void leftOpenCasesGiveNoInfinity();
    void equalizeFillsTables();
};

void TestImageHistogram::notSetUpReportsFailureAtOnce()
{
    ImageHistogram h;
    QSignalSpy started(&h, &ImageHistogram::calculationStarted);
    QSignalSpy finished(&h, &ImageHistogram::calculationFinished);
    // The failure is reported before this call returns, so the spies can be read without an event
    // loop. Argument 1 of the finished signal is the success flag.
    h.calculateInThread();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(started.count(), 0);
    QVERIFY(!h.isValid());
    QVERIFY(!h.isCalculating());
}

void TestImageHistogram::thresholds_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("otsu");
    QTest::addColumn<int>("rangeOtsu");
    // All black: no candidate has a positive variance. Half black, half white: all candidates
    // tie and the first wins, while the range form finds its split at 0.
    QTest::newRow("all black") << 0 << 0 << 0 << 127;
    QTest::newRow("half black half white") << 0 << 255 << 1 << 0;
}

void TestImageHistogram::thresholds()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, otsu);
    QFETCH(int, rangeOtsu);
    cv::Mat image(6, 10, CV_8UC4, cv::Scalar(left, left, left, 255));
    image.colRange(5, 10).setTo(cv::Scalar(right, right, right, 255));
    ImageHistogram h;
    count(h, image);
    QVERIFY(h.isValid());
    // Must be read before getThreshold() below, which replaces the remembered value, as the later
    // check shows.
    QCOMPARE(h.getLastThreshold(), otsu);
    QCOMPARE(h.getThresholdOTSU(0, 255), otsu);
    QCOMPARE(h.getThreshold(0, 255), rangeOtsu);
    QCOMPARE(h.getLastThreshold(), rangeOtsu);
    // This range lies wholly outside the 256 bins and gives the fallback of 127.
    QCOMPARE(h.getThreshold(300, 400), 127);
    // With one colour, all 10 x 6 pixels fall into bin 0 of each channel.
    if (left == right)
        for (int c = 0; c < 4; ++c)
            QCOMPARE(h.getValue(c, 0), 60.0);
}

void TestImageHistogram::onePixelBins()
{
    // The values differ, so swapped channels would be noticed. 200 is the largest of the first
    // three and lands in channel 0; byte 3 is larger still and would displace it if it were
    // included.
    const uchar pixel[4] = {10, 200, 30, 255};
    ImageHistogram h;
    h.setup(pixel, 1, 1, 4, false, false);
    h.calculate();
    QCOMPARE(h.getValue(1, 10), 1.0);
    QCOMPARE(h.getValue(2, 200), 1.0);
    QCOMPARE(h.getValue(3, 30), 1.0);
    QCOMPARE(h.getValue(0, 200), 1.0);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(h.getCount(c, 0, 255), 1.0); // byte 3 counts nowhere
    QCOMPARE(h.getMaxHeight(), 1u);
    QCOMPARE(h.getPixels(), 1.0);
}

void TestImageHistogram::sixteenBit()
{
    // Two pixels of four samples each. The largest of (1000, 20, 3) is 1000 and of (7, 65535, 2)
    // is 65535, which are the two entries of channel 0.
    const quint16 pixels[8] = {1000, 20, 3, 9, 7, 65535, 2, 0};
    ImageHistogram h;
    h.getThreshold(0, 0); // last threshold 127 -> stays 127 whatever is counted
    h.setup(reinterpret_cast<const uchar*>(pixels), 2, 1, 8, true, true);
    h.calculate();
    QVERIFY(h.isValid());
    QVERIFY(h.isSixteenBit());
    QCOMPARE(h.getHistogramSegments(), 65536);
    QCOMPARE(h.getMaxSegmentIndex(), 65535);
    QCOMPARE(h.getValue(3, 1000), 1.0);
    QCOMPARE(h.getValue(2, 20), 1.0);
    QCOMPARE(h.getValue(1, 3), 1.0);
    QCOMPARE(h.getValue(0, 1000), 1.0);
    QCOMPARE(h.getValue(0, 65535), 1.0);
    QCOMPARE(h.getValue(2, 9), 0.0); // the fourth value counts nowhere
    // The per-channel maximum stays 0 for 16-bit counts, although the bins are filled.
    for (int c = 0; c < 4; ++c)
        QCOMPARE(h.getMaximum(c), 0.0);
    QCOMPARE(h.getLastThreshold(), 127);
    // Smoothing was requested in setup(), but with empty neighbours a smoothed bin would hold 1/3
    // instead of 1.
    QCOMPARE(h.getValue(0, 1000), 1.0); // not smoothed
}

void TestImageHistogram::binsEqualCalcHist()
{
    const cv::Mat image = sample(257, 131);
    ImageHistogram h;
    count(h, image);
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    // Rebuilds channel 0 as the largest of the three colour planes; the fourth plane takes no
    // part.
    cv::Mat value;
    cv::max(planes[0], planes[1], value);
    cv::max(value, planes[2], value);
    const cv::Mat expected[4] = {calcHist(value), calcHist(planes[0]), calcHist(planes[1]), calcHist(planes[2])};
    for (int c = 0; c < 4; ++c) {
        double largest = 0;
        for (int level = 0; level < 256; ++level) {
            QCOMPARE(h.getValue(c, level), double(expected[c].at<float>(level)));
            largest = std::max(largest, double(expected[c].at<float>(level)));
        }
        QCOMPARE(h.getMaximum(c), largest);
    }
    double maxValue = 0;
    cv::minMaxLoc(expected[0], nullptr, &maxValue);
    // The maximum height is that of channel 0 alone, not of the tallest bin in all channels.
    QCOMPARE(double(h.getMaxHeight()), maxValue);
}

void TestImageHistogram::statisticsEqualMeanStdDev()
{
    const cv::Mat image = sample(120, 90);
    ImageHistogram h;
    count(h, image);
    cv::Scalar mean, dev;
    cv::meanStdDev(image, mean, dev);
    for (int c = 1; c <= 3; ++c) {
        // OpenCV numbers the planes from 0, so channel c belongs to entry c - 1. Both sides divide
        // the deviation by the pixel count, not by the count less one.
        QVERIFY(std::abs(h.getMean(c, 0, 255) - mean[c - 1]) < 1e-9);
        QVERIFY(std::abs(h.getStdDev(c, 0, 255) - dev[c - 1]) < 1e-9);
    }
    // Median: first level where more than half of the pixels lie at or below.
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    std::vector<uchar> green(planes[1].begin<uchar>(), planes[1].end<uchar>());
    std::sort(green.begin(), green.end());
    // For 10800 sorted pixels this is index 5400, the 5401st value and so the first with more than
    // half at or below it.
    QCOMPARE(h.getMedian(2, 0, 255), int(green[green.size() / 2]));
}

void TestImageHistogram::emptyRange()
{
    cv::Mat image(4, 4, CV_8UC4, cv::Scalar(100, 100, 100, 0));
    ImageHistogram h;
    count(h, image);
    // -1 marks a range without pixels, since 0 would be a real level.
    QCOMPARE(h.getMedian(2, 0, 50), -1);
    QCOMPARE(h.getStdDev(2, 0, 50), 0.0);
    QCOMPARE(h.getMean(2, 0, 50), 0.0);
    // A range that reaches past bin 255 gives 0 as a whole; it is not cut down to the bins, which
    // would give 16.
    QCOMPARE(h.getCount(2, 0, 256), 0.0); // outside the bins
    QCOMPARE(h.getValue(2, 256), 0.0);
}

void TestImageHistogram::blackAndExpoWithoutStop()
{
    const cv::Mat image = sample(20, 20);
    ImageHistogram h;
    count(h, image);
    for (double stop : {0.0, -5.0}) {
        // -1 is neither of the expected results, so an output that was not written is noticed.
        double black = -1, expo = -1;
        QVERIFY(h.getBlackAndExpo(stop, black, expo));
        QCOMPARE(black, 1.0 / 512);
        QCOMPARE(float(expo), float(-std::log2(257.0 / 256)));
    }
}

void TestImageHistogram::smoothingTouchesValueOnly()
{
    const cv::Mat image = sample(64, 48);
    ImageHistogram raw, smoothed;
    count(raw, image, false);
    count(smoothed, image, true);
    // Expected values come from the raw neighbours. Averaging in place with an already smoothed
    // left neighbour would give other results. The two end bins have one neighbour and are divided
    // by 2.
    auto h = [&](int level) { return raw.getValue(0, level); };
    QCOMPARE(smoothed.getValue(0, 0), (h(0) + h(1)) / 2);
    QCOMPARE(smoothed.getValue(0, 255), (h(254) + h(255)) / 2);
    for (int k = 1; k < 255; ++k)
        QCOMPARE(smoothed.getValue(0, k), (h(k - 1) + h(k) + h(k + 1)) / 3);
    for (int c = 1; c < 4; ++c)
        for (int k = 0; k < 256; ++k)
            QCOMPARE(smoothed.getValue(c, k), raw.getValue(c, k));
}

void TestImageHistogram::modeChangeWithoutInvalidate()
{
    // The kept bins of an 8-bit count must not be reused for 65536 levels.
    const quint16 pixel[4] = {60000, 1, 1, 0};
    const cv::Mat image = sample(8, 8);
    ImageHistogram h;
    // Leaves bins for 256 levels behind, and the set-up below follows without any call that
    // discards them.
    count(h, image);
    h.setup(reinterpret_cast<const uchar*>(pixel), 1, 1, 4, false, true);
    h.calculate();
    QCOMPARE(h.getValue(3, 60000), 1.0);
}

void TestImageHistogram::stoppedCountIsNotValidAndLaterCountsReport()
{
    const cv::Mat image = sample(40, 30);
    ImageHistogram h;
    h.setup(image.data, uint(image.cols), uint(image.rows), uint(image.step), false, false);
    {
        QSignalSpy finished(&h, &ImageHistogram::calculationFinished);
        // Stopped as soon as it starts, before the first row.
        auto stopper = connect(&h, &ImageHistogram::calculationStarted, &h, [&] { h.stopCalculation(); },
                               Qt::DirectConnection);
        // The direct connection runs stopCalculation() inside the emission, so the stop is in
        // force before the counting goes on. A stopped count sends no finished signal.
        h.calculate();
        // Without this the next count would be stopped too.
        disconnect(stopper);
        QVERIFY(!h.isValid());
        QCOMPARE(finished.count(), 0);
    }
    Reports reports(&h);
    h.calculateInThread();
    QTRY_COMPARE_WITH_TIMEOUT(reports.finished, 1, 30000);
    // Read after the finished report: queued signals from one thread arrive in order, so the start
    // has been delivered by then.
    QCOMPARE(reports.started, 1);
    QVERIFY(reports.lastSuccess);
    QVERIFY(h.isValid());
    QCOMPARE(h.getCount(0, 0, 255), 40.0 * 30);
}

// Set-up, threaded count, queries, a stop and destruction of a running count: the sequence a
// ThreadSanitizer build checks.
void TestImageHistogram::threadedUse()
{
    // A large picture makes it likely that a count is still running at the stop and at the delete.
    // It is declared before the histogram and outlives it, so the thread never reads freed pixels.
    const cv::Mat image = sample(1500, 1000);
    auto* h = new ImageHistogram;
    h->setup(image.data, uint(image.cols), uint(image.rows), uint(image.step), true, false);
    Reports reports(h);
    h->calculateInThread();
    QTRY_COMPARE_WITH_TIMEOUT(reports.finished, 1, 30000);
    QVERIFY(h->isValid()); // read first: it orders the bins before the queries
    QCOMPARE(h->getPixels(), 1500.0 * 1000);
    QCOMPARE(h->getCount(1, 0, 255), 1500.0 * 1000);
    h->calculateInThread();
    h->stopCalculation();
    // Once stopCalculation() has returned, the histogram must be idle.
    QVERIFY(!h->isCalculating());
    h->calculateInThread();
    delete h; // while counting
}

void TestImageHistogram::leftOpenCasesGiveNoInfinity()
{
    const quint16 pixel[4] = {5, 5, 5, 0};
    ImageHistogram h;
    h.setup(reinterpret_cast<const uchar*>(pixel), 1, 1, 4, false, true);
    h.calculate();
    QCOMPARE(h.getWeightedAverage(0, 0, 255, 2.0), 0.0);
    // One entry for each 16-bit level, although the range asked for ends at 255.
    std::vector<double_packet> bins(65536);
    h.getNormalized(0, 0, 255, bins.data());
    QCOMPARE(bins[5].value, 1.0);

    const cv::Mat image(2, 2, CV_8UC4, cv::Scalar(10, 10, 10, 0));
    ImageHistogram e;
    count(e, image);
    // No pixel lies in this range, so the total is 0 and the average must be 0, not the result of
    // a division by it.
    QCOMPARE(e.getWeightedAverage(0, 100, 200, 1.0), 0.0);
    // normalized() changes the stored bins. With an empty range they must stay 0 instead of
    // turning into NaN.
    e.normalized(0, 100, 200, 1.0f);
    QCOMPARE(e.getValue(0, 150), 0.0);
    e.normalized(0, 0, 255, 1.0f);
    QCOMPARE(e.getValue(0, 10), 1.0);
}

void TestImageHistogram::equalizeFillsTables()
{
    cv::Mat image(1, 4, CV_8UC4);
    // Byte 0 takes the levels 0, 50, 100 and 150, so each step adds a quarter of the pixels.
    for (int x = 0; x < 4; ++x)
        image.at<cv::Vec4b>(0, x) = cv::Vec4b(uchar(x * 50), 0, 0, 0);
    ImageHistogram h;
    count(h, image);
    IPPLUTS luts;
    // Sets the tables to identity first, because equalize() fills only the table of its channel:
    // channel 1 goes to table 0.
    LUTreset(&luts);
    std::vector<double_packet> cumulative(256);
    h.equalize(1, 0, 255, &luts, cumulative.data());
    // 255 x 1/4 is 63.75, truncated to 63; it holds up to level 49, as the next pixel is at 50.
    QCOMPARE(luts.tables[0][0], 63);   // 1/4 of the pixels at or below 0
    QCOMPARE(luts.tables[0][49], 63);
    QCOMPARE(luts.tables[0][150], 255);
    // The entry past level 255 keeps its identity value.
    QCOMPARE(luts.tables[0][256], 256);
    QCOMPARE(luts.tables[2][10], 10);  // other tables untouched
    // Three of the four pixels, at 0, 50 and 100, lie at or below level 100.
    QCOMPARE(cumulative[100].blue, 0.75);
}

QTEST_GUILESS_MAIN(TestImageHistogram)
#include "tst_imagehistogram.moc"
