#include "blobreference.h"
#include "detections/circledetections.h"
#include "detections/circlefinders.h"
#include "detections/darkblobs.h"
#include "detections/detectionbuffers.h"

#include <QTest>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <memory>

namespace {

// White ground with black discs, as a 32-bit picture.
QImage discs(const QList<QPair<QPoint, int>>& list, QSize size = QSize(200, 120))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    cv::Mat m(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    for (const auto& [centre, radius] : list)
        cv::circle(m, {centre.x(), centre.y()}, radius, {0, 0, 0, 255}, cv::FILLED, cv::LINE_AA);
    return image;
}

// OpenCV's own detector with the parameters the Circle detection documents.
std::vector<cv::KeyPoint> referenceBlobs(const QImage& image)
{
    cv::Mat grey;
    cv::cvtColor(cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                         size_t(image.bytesPerLine())),
                 grey, cv::COLOR_BGRA2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(9, 9), 2.0, 2.0);
    std::vector<cv::KeyPoint> points;
    referenceBlobDetector(200)->detect(255 - grey, points);
    return points;
}

struct Run
{
    QList<QColor> colours{Qt::black, Qt::white};
    QList<QPointF> sizes{{99, 99}}, points{{1, 1}};
    QList<_mesuresObjet> mesures;
    QMap<QString, double> values;
    int operate(cvProcessing& p, QImage& image)
    {
        QImage image8;
        return p.Operate(image, image8, colours, sizes, points, mesures, values, nullptr);
    }
};

} // namespace

class TestCircleDetections : public QObject
{
    Q_OBJECT

private slots:
    void circleLargestFirst();
    void circleAreaLimitFromMap();
    void circleJoinedToALongBar();
    void circleTwoDiscsOfOneRegion();
    void nothingFound_data();
    void nothingFound();
    void circleRefusesOtherPixelSizes();
    void shapeCircleFindsDisc();
    void blobsAsTheDetectorFindsThem_data();
    void blobsAsTheDetectorFindsThem();
};

void TestCircleDetections::circleLargestFirst()
{
    // The small disc comes first in scan order, so the reordering is what puts the large one first.
    QImage image = discs({{{150, 30}, 10}, {{60, 70}, 20}});
    const QImage before = image.copy();
    Circle circle;
    Run run;
    QCOMPARE(run.operate(circle, image), 0);
    QCOMPARE(image, before);
    QVERIFY(run.colours.isEmpty());
    QCOMPARE(run.sizes.size(), 2);
    QCOMPARE(run.points.size(), 2);
    QVERIFY(qAbs(run.sizes[0].x() - 20) < 1.5);
    QCOMPARE(run.sizes[0].y(), run.sizes[0].x());
    QVERIFY(qAbs(run.sizes[1].x() - 10) < 1.5);
    QVERIFY(QLineF(run.points[0], QPointF(60, 70)).length() < 1.0);
    QVERIFY(QLineF(run.points[1], QPointF(150, 30)).length() < 1.0);

    // The blobs are OpenCV's key points, largest first; their radii come from the regions' pixel
    // counts (tst_particlemeasures), within half a pixel of the key points' half sizes.
    std::vector<cv::KeyPoint> reference = referenceBlobs(before);
    QCOMPARE(int(reference.size()), 2);
    std::sort(reference.begin(), reference.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(run.points[i], QPointF(reference[size_t(i)].pt.x, reference[size_t(i)].pt.y));
        QVERIFY(qAbs(run.sizes[i].x() - reference[size_t(i)].size / 2) < 1.0);
    }
}

void TestCircleDetections::circleAreaLimitFromMap()
{
    QImage image = discs({{{150, 30}, 10}, {{60, 70}, 20}});
    Circle circle;
    Run run;
    run.values.insert("MINAREA", 800);  // the small disc is about 314 px
    QCOMPARE(run.operate(circle, image), 0);
    QCOMPARE(run.sizes.size(), 1);
    // The small disc is told as left out under the minimum, as the area detections tell it.
    QCOMPARE(run.values, (QMap<QString, double>{{"MINAREA", 800}, {"UNDERMINAREA", 1}}));
}

// A disc joined by a thin bar that reaches far beyond it: the blur parts them, so the detector finds
// the disc alone, but the dark region under its centre is disc and bar, too large for the disc's
// radius to come from it. The detector's own radius stays.
void TestCircleDetections::circleJoinedToALongBar()
{
    QImage image = discs({{{60, 70}, 20}}, QSize(320, 140));
    cv::Mat m(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    cv::rectangle(m, cv::Rect(75, 69, 230, 3), {0, 0, 0, 255}, cv::FILLED);
    std::vector<cv::KeyPoint> reference = referenceBlobs(image);
    QCOMPARE(int(reference.size()), 1);
    Circle circle;
    Run run;
    QCOMPARE(run.operate(circle, image), 0);
    QCOMPARE(run.sizes.size(), 1);
    QCOMPARE(run.points[0], QPointF(reference[0].pt.x, reference[0].pt.y));
    QCOMPARE(run.sizes[0].x(), double(reference[0].size / 2));

    // Without the bar the radius is the disc's area's, not the detector's.
    QImage alone = discs({{{60, 70}, 20}}, QSize(320, 140));
    const std::vector<cv::KeyPoint> disc = referenceBlobs(alone);
    Run plain;
    QCOMPARE(plain.operate(circle, alone), 0);
    QCOMPARE(plain.sizes.size(), 1);
    QVERIFY(plain.sizes[0].x() != double(disc[0].size / 2));
}

// Two discs joined by a thin bar: the detector finds both, and the dark region under the second
// centre is the one already taken for the first. Each keeps the detector's radius, as the region
// is far larger than either disc.
void TestCircleDetections::circleTwoDiscsOfOneRegion()
{
    QImage image = discs({{{60, 70}, 20}, {{200, 70}, 20}}, QSize(280, 140));
    cv::Mat m(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    cv::rectangle(m, cv::Rect(75, 69, 110, 3), {0, 0, 0, 255}, cv::FILLED);
    std::vector<cv::KeyPoint> reference = referenceBlobs(image);
    QCOMPARE(int(reference.size()), 2);
    Circle circle;
    Run run;
    QCOMPARE(run.operate(circle, image), 0);
    QCOMPARE(run.sizes.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto k = std::find_if(reference.begin(), reference.end(), [&](const cv::KeyPoint& p) {
            return run.points[i] == QPointF(p.pt.x, p.pt.y);
        });
        QVERIFY(k != reference.end());
        QCOMPARE(run.sizes[i].x(), double(k->size / 2));
    }
}

void TestCircleDetections::nothingFound_data()
{
    QTest::addColumn<bool>("hough");
    QTest::addColumn<int>("result");
    QTest::newRow("Circle: 1") << false << 1;
    QTest::newRow("ShapeCircle: 0 all the same") << true << 0;
}

// A uniform image: no circle, and the lists are emptied all the same.
void TestCircleDetections::nothingFound()
{
    QFETCH(bool, hough);
    QFETCH(int, result);
    QImage image = discs({});
    std::unique_ptr<cvProcessing> p(hough ? static_cast<cvProcessing*>(new ShapeCircle) : new Circle);
    Run run;
    QCOMPARE(run.operate(*p, image), result);
    QVERIFY(run.sizes.isEmpty());
    QVERIFY(run.points.isEmpty());
    QVERIFY(run.colours.isEmpty());
}

void TestCircleDetections::circleRefusesOtherPixelSizes()
{
    QImage image = discs({{{60, 70}, 20}}).convertToFormat(QImage::Format_RGB16);
    Circle circle;
    Run run;
    QCOMPARE(run.operate(circle, image), 1);
    QCOMPARE(run.sizes, QList<QPointF>({{99, 99}}));
    QCOMPARE(run.colours.size(), 2);
}

void TestCircleDetections::shapeCircleFindsDisc()
{
    QImage image = discs({{{100, 60}, 30}});
    ShapeCircle shape;
    Run run;
    QCOMPARE(run.operate(shape, image), 0);
    QVERIFY(!run.sizes.isEmpty());
    QCOMPARE(run.sizes.size(), run.points.size());
    QVERIFY(qAbs(run.sizes[0].x() - 30) < 3);
    QVERIFY(QLineF(run.points[0], QPointF(100, 60)).length() < 3);
    QVERIFY(run.colours.isEmpty());
}

namespace {

// A grey picture: a ground (noisy or not) with dark discs, some across the picture's edge, two
// joined, one with a light hole, then blurred as the Circle detection blurs.
cv::Mat blobPicture(bool noisy)
{
    cv::Mat grey(240, 320, CV_8UC1, cv::Scalar(205));
    if (noisy) {
        cv::RNG rng(7);
        rng.fill(grey, cv::RNG::NORMAL, cv::Scalar(205), cv::Scalar(6));
    }
    const int lineType = noisy ? cv::LINE_8 : cv::LINE_AA;
    for (int i = 0; i < 24; ++i)
        cv::circle(grey, {25 + (i % 6) * 52, 25 + (i / 6) * 55}, 6 + i / 2, cv::Scalar(40 + 3 * i), cv::FILLED, lineType);
    const struct
    {
        cv::Point centre;
        int radius, level;
    } more[] = {{{0, 120}, 18, 30}, {{319, 239}, 22, 30}, {{150, 200}, 12, 20}, {{172, 200}, 12, 20},
                {{285, 135}, 4, 230}};
    for (const auto& disc : more)
        cv::circle(grey, disc.centre, disc.radius, cv::Scalar(disc.level), cv::FILLED, lineType);
    cv::GaussianBlur(grey, grey, cv::Size(9, 9), 2.0, 2.0);
    return grey;
}

} // namespace

// The Circle detection's blob search against OpenCV's detector, key point for key point and to
// the last bit, over parameters that change how blobs are filtered and grouped; parameters the
// detector refuses are refused.
void TestCircleDetections::blobsAsTheDetectorFindsThem_data()
{
    QTest::addColumn<bool>("noisy");
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("from");
    QTest::addColumn<float>("to");
    QTest::addColumn<int>("repeatability");
    QTest::addColumn<int>("filters"); // 1 inertia, 2 colour 255, 4 colour 0, 8 no area, 16 no circularity

    QTest::newRow("Circle's parameters") << false << 50.f << 50.f << 200.f << 1 << 0;
    QTest::newRow("noisy ground") << true << 50.f << 50.f << 200.f << 1 << 0;
    QTest::newRow("fractional step, seen twice") << true << 12.5f << 10.f << 240.f << 2 << 0;
    QTest::newRow("one threshold") << false << 50.f << 100.f << 150.f << 1 << 0;
    QTest::newRow("inertia, centres on the blob side") << true << 30.f << 20.f << 250.f << 1 << 1 + 2;
    QTest::newRow("centres off the blob side") << false << 30.f << 20.f << 250.f << 1 << 4;
    QTest::newRow("every contour") << true << 40.f << 0.f << 260.f << 1 << 8 + 16;
    QTest::newRow("no step") << false << 0.f << 50.f << 200.f << 1 << 0;
    QTest::newRow("never repeated") << false << 50.f << 50.f << 200.f << 0 << 0;
}

void TestCircleDetections::blobsAsTheDetectorFindsThem()
{
    QFETCH(bool, noisy);
    QFETCH(float, step);
    QFETCH(float, from);
    QFETCH(float, to);
    QFETCH(int, repeatability);
    QFETCH(int, filters);
    cv::SimpleBlobDetector::Params p;
    p.thresholdStep = step;
    p.minThreshold = from;
    p.maxThreshold = to;
    p.minDistBetweenBlobs = 10;
    p.minRepeatability = size_t(repeatability);
    p.filterByArea = !(filters & 8);
    p.minArea = 30;
    p.maxArea = 5000;
    p.filterByCircularity = !(filters & 16);
    p.minCircularity = 0.8f;
    p.filterByInertia = filters & 1;
    p.minInertiaRatio = 0.3f;
    p.filterByConvexity = true;
    p.minConvexity = 0.95f;
    p.filterByColor = filters & (2 | 4);
    p.blobColor = (filters & 2) ? 255 : 0;

    const cv::Mat grey = blobPicture(noisy);
    std::vector<cv::KeyPoint> expected;
    bool refused = false;
    try {
        cv::SimpleBlobDetector::create(p)->detect(255 - grey, expected);
    } catch (const cv::Exception&) {
        refused = true;
    }
    DetectionBuffers buffers;
    std::vector<cv::KeyPoint> found{cv::KeyPoint()};
    QCOMPARE(findDarkBlobs(grey, p, buffers, found), !refused);
    if (!refused && filters == 0)
        QVERIFY2(expected.size() >= 15, qPrintable(QString::number(expected.size())));
    // Run twice: the second run works in the buffers the first one left.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i)
            QVERIFY2(found[i].pt == expected[i].pt && found[i].size == expected[i].size,
                     qPrintable(QStringLiteral("point %1: (%2, %3) %4 where the detector says (%5, %6) %7")
                                    .arg(i)
                                    .arg(double(found[i].pt.x), 0, 'g', 9)
                                    .arg(double(found[i].pt.y), 0, 'g', 9)
                                    .arg(double(found[i].size), 0, 'g', 9)
                                    .arg(double(expected[i].pt.x), 0, 'g', 9)
                                    .arg(double(expected[i].pt.y), 0, 'g', 9)
                                    .arg(double(expected[i].size), 0, 'g', 9)));
        QCOMPARE(findDarkBlobs(grey, p, buffers, found), !refused);
    }
}

QTEST_MAIN(TestCircleDetections)
#include "tst_circledetections.moc"
