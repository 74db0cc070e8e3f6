#include "blobreference.h"
#include "detections/circledetections.h"
#include "detections/circlefinders.h"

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
    QCOMPARE(run.values.size(), 1);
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

QTEST_MAIN(TestCircleDetections)
#include "tst_circledetections.moc"
