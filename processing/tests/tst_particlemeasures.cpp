// Areas and radii of detected particles against shapes of known area: discs and squares from 20
// to 20,000 px², anti-aliased and hard-edged, at sub-pixel places. The known area is the ink the
// picture holds (each pixel counts by how dark it is), so hard-edged shapes are judged by the
// pixels actually drawn.
#include "detections/areadetections.h"
#include "detections/circledetections.h"
#include "detections/contourtrace.h"
#include "processingchecks.h"

#include <QPainter>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr double kPi = 3.141592653589793;

struct Shape
{
    bool disc = true;
    double area = 0;
    bool antialiased = true;
    double turn = 0; // degrees, squares only
};

// A black shape on white, centred at a sub-pixel place.
QImage draw(const Shape& s, double& ink)
{
    const int side = int(std::ceil(std::sqrt(s.area) * 1.6)) + 40;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, s.antialiased);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.translate(side / 2.0 + 0.31, side / 2.0 + 0.17);
        if (s.disc) {
            const double r = std::sqrt(s.area / kPi);
            painter.drawEllipse(QPointF(0, 0), r, r);
        } else {
            const double a = std::sqrt(s.area);
            painter.rotate(s.turn);
            painter.drawRect(QRectF(-a / 2, -a / 2, a, a));
        }
    }
    ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += (255 - qGray(image.pixel(x, y))) / 255.0;
    return image;
}

void shapes()
{
    QTest::addColumn<bool>("disc");
    QTest::addColumn<double>("area");
    QTest::addColumn<bool>("antialiased");
    QTest::addColumn<double>("turn");
    for (const double area : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 20000.0})
        for (const bool aa : {true, false}) {
            const char* edge = aa ? "anti-aliased" : "hard-edged";
            QTest::addRow("disc %g px², %s", area, edge) << true << area << aa << 0.0;
            QTest::addRow("square %g px², %s", area, edge) << false << area << aa << 0.0;
            QTest::addRow("square %g px² turned 30°, %s", area, edge) << false << area << aa << 30.0;
        }
}

} // namespace

class TestParticleMeasures : public QObject
{
    Q_OBJECT

private slots:
    void areaIsThePixelCount_data() { shapes(); }
    void areaIsThePixelCount();
    void circleRadiusFromTheArea_data();
    void circleRadiusFromTheArea();
    void darkAreaAsByMorphology();
};

namespace {

// The dark area's definition in OpenCV's own operations: inside is the region eroded by a 3 x 3
// square, the edge the region dilated once less inside, the ground the ring between three and two
// dilations.
double darkAreaByMorphology(const cv::Mat& grey, const cv::Mat& region, double pixels)
{
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    cv::Mat inside, around, near, far;
    cv::erode(region, inside, square, {-1, -1}, 1, cv::BORDER_CONSTANT, 0);
    cv::dilate(region, around, square, {-1, -1}, 1, cv::BORDER_CONSTANT, 0);
    cv::dilate(region, near, square, {-1, -1}, 2, cv::BORDER_CONSTANT, 0);
    cv::dilate(region, far, square, {-1, -1}, 3, cv::BORDER_CONSTANT, 0);
    const auto median = [&](const cv::Mat& mask) {
        std::vector<uchar> values;
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x)
                if (mask.at<uchar>(y, x))
                    values.push_back(grey.at<uchar>(y, x));
        if (values.empty())
            return -1;
        std::sort(values.begin(), values.end());
        return int(values[(values.size() - 1) / 2]);
    };
    const int dark = median(inside);
    const int ground = median(far & ~near);
    if (dark < 0 || ground < 0 || ground - dark < 16)
        return pixels;
    double area = cv::countNonZero(inside);
    const cv::Mat edge = around & ~inside;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            if (edge.at<uchar>(y, x))
                area += (ground - grey.at<uchar>(y, x)) / double(ground - dark);
    return area;
}

} // namespace

// Random blobs, rings and specks over noise, some touching the window's edge: the same value to
// the last bit as the morphology above, or the pixel count where that gives up.
void TestParticleMeasures::darkAreaAsByMorphology()
{
    std::mt19937 random(7);
    int measured = 0;
    for (int round = 0; round < 300; ++round) {
        const int w = 12 + int(random() % 60), h = 12 + int(random() % 60);
        cv::Mat grey(h, w, CV_8UC1), region = cv::Mat::zeros(h, w, CV_8UC1);
        cv::randu(grey, 150, 256);
        const int blobs = 1 + int(random() % 3);
        for (int b = 0; b < blobs; ++b) {
            const cv::Point centre(int(random() % unsigned(w)), int(random() % unsigned(h)));
            const cv::Size axes(1 + int(random() % unsigned(w / 2)), 1 + int(random() % unsigned(h / 2)));
            cv::ellipse(region, centre, axes, double(random() % 180), 0, 360, 255, random() % 4 ? cv::FILLED : 2);
        }
        cv::Mat dark(h, w, CV_8UC1);
        cv::randu(dark, 0, 90);
        dark.copyTo(grey, region);
        const double pixels = cv::countNonZero(region);
        const double expected = darkAreaByMorphology(grey, region, pixels);
        measured += expected != pixels;
        QCOMPARE(darkArea(grey, region, {0, 0}, pixels), expected);
    }
    // Most rounds learnt both levels, so the edge counting was compared, not only the fallback.
    QVERIFY2(measured > 150, qPrintable(QString::number(measured)));
}

// The outline runs through the boundary pixels' centres: its own area missed half a pixel along
// it, -1.6 % on a 1,000 px² disc and -7 % on a 100 px² one. Edge pixels count by how dark they
// are, so that anti-aliased edges, straight ones too, count the part of a pixel they cover.
void TestParticleMeasures::areaIsThePixelCount()
{
    QFETCH(bool, disc);
    QFETCH(double, area);
    QFETCH(bool, antialiased);
    QFETCH(double, turn);
    double ink = 0;
    QImage image = draw({disc, area, antialiased, turn}, ink);
    for (const char* key : {"ShapeArea", "FormArea"}) {
        std::unique_ptr<cvProcessing> p(QByteArray(key) == "ShapeArea" ? static_cast<cvProcessing*>(new ShapeArea)
                                                                        : new FormArea);
        Run run;
        run.values.insert("MINAREA", 1);
        QCOMPARE(run.operate(*p, image), 0);
        QCOMPARE(run.sizes.size(), 1);
        const double measured = run.values.value("AREA0");
        // Below 100 px² the digitised edge is a large part of the shape: a few pixels either way.
        const double tolerance = area > 100 ? 0.01 * ink : 0.2 * ink;
        QVERIFY2(std::abs(measured - ink) <= tolerance,
                 qPrintable(QStringLiteral("%1: %2 px² for %3 px² of ink").arg(key).arg(measured).arg(ink)));
        // A hard edge is whole pixels: the count is exact.
        if (!antialiased)
            QCOMPARE(measured, ink);
    }
}

void TestParticleMeasures::circleRadiusFromTheArea_data()
{
    QTest::addColumn<double>("area");
    QTest::addColumn<bool>("antialiased");
    QTest::addColumn<double>("minArea");
    QTest::addColumn<double>("noise"); // grey levels; the shape then grey on a light grey ground
    // The detection's smallest area is 200 px² by default.
    for (const double area : {200.0, 500.0, 1000.0, 2000.0, 5000.0, 20000.0})
        for (const bool aa : {true, false})
            QTest::addRow("disc %g px², %s", area, aa ? "anti-aliased" : "hard-edged") << area << aa << 200.0 << 0.0;
    // Discs of radius 3 to 6.4 px: grey on grey with noise, the detector's radius is a third or more
    // too large, beyond the fifth within which the area was let decide.
    for (const double radius : {3.0, 3.42, 4.0, 5.0, 6.38}) {
        QTest::addRow("small disc r %g px", radius) << kPi * radius * radius << true << 10.0 << 0.0;
        QTest::addRow("small disc r %g px, grey with noise", radius) << kPi * radius * radius << true << 10.0 << 6.0;
    }
}

// The detector's radius is the median distance to the same outline over several thresholds:
// half a pixel too large, +2 % to +8 % on the area. It is the area's radius now.
void TestParticleMeasures::circleRadiusFromTheArea()
{
    QFETCH(double, area);
    QFETCH(bool, antialiased);
    QFETCH(double, minArea);
    QFETCH(double, noise);
    double ink = 0;
    QImage image = draw({true, area, antialiased, 0}, ink);
    if (noise > 0) {
        // The ink stays: the levels are mapped linearly.
        std::mt19937 random(7);
        std::normal_distribution<double> grain(0, noise);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double level = 90 + qGray(image.pixel(x, y)) * (225 - 90) / 255.0;
                const int g = std::clamp(int(std::lround(level + grain(random))), 0, 255);
                image.setPixel(x, y, qRgb(g, g, g));
            }
    }
    Circle circle;
    Run run;
    run.values.insert("MINAREA", minArea);
    QCOMPARE(run.operate(circle, image), 0);
    QCOMPARE(run.sizes.size(), 1);
    const double radius = run.sizes[0].x();
    // Kept in double: a float would drop digits of the area's radius.
    QVERIFY(double(float(radius)) != radius);
    const double expected = std::sqrt(ink / kPi);
    QVERIFY2(std::abs(radius - expected) <= 0.1,
             qPrintable(QStringLiteral("radius %1 px for %2 px").arg(radius).arg(expected)));
    QVERIFY2(std::abs(kPi * radius * radius - ink) <= (ink < 100 ? 0.02 : 0.01) * ink,
             qPrintable(QStringLiteral("area %1 px² for %2 px²").arg(kPi * radius * radius).arg(ink)));
    const QPointF centre(image.width() / 2.0 + 0.31 - 0.5, image.height() / 2.0 + 0.17 - 0.5);
    QVERIFY(QLineF(run.points[0], centre).length() < 0.5);
}

QTEST_MAIN(TestParticleMeasures)
#include "tst_particlemeasures.moc"
