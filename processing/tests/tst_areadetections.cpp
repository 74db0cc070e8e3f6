/*
 * Draws shapes of known size and place, runs the area detections on them and checks the outlines
 * and measures that come back. Pixels are painted through a matrix sharing the picture's memory,
 * then one operate call fills the lists of Run. An entry of sizes holds an outline's number in x
 * and its point count in y, and the points of all outlines lie end to end in one list, so
 * positions there come from adding up counts. The values map works both ways: settings go in under
 * their keys before the call, measures are read from it afterwards.
 */
#include "detections/areadetections.h"
#include "processingchecks.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

namespace {

QImage whiteImage(QSize size = QSize(200, 140))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Shares the picture's memory, so drawing on the result changes the picture. It is valid only
// while the picture lives and keeps its buffer, and fits four-byte pixels only: convert to another
// format after drawing, not before.
cv::Mat matOf(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}

// Sorted by x, then y, because two descriptions of the same rectangle can list its corners from
// different starting points; sorted, they can be compared index by index.
std::vector<cv::Point2f> corners(const cv::RotatedRect& r)
{
    cv::Mat box;
    cv::boxPoints(r, box);
    std::vector<cv::Point2f> c;
    for (int i = 0; i < 4; ++i)
        c.emplace_back(box.at<float>(i, 0), box.at<float>(i, 1));
    std::sort(c.begin(), c.end(), [](auto a, auto b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return c;
}

} // namespace

class TestAreaDetections : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, and a slot with the suffix _data supplies the rows
    // for the test of the same name.
    void discsByArea_data();
    void discsByArea();
    void circularityDropsBar();
    void oldAngleConventionSameCorners_data();
    void oldAngleConventionSameCorners();
    void shapePolyAreaRectangle();
    void polygonsOfASquare();
    void marginGivesOuterAndInner();
    void marginUnpairedOutlineStays();
    void refusedPixelSize();
    void keptBufferSameAsFresh_data();
    void keptBufferSameAsFresh();
};

void TestAreaDetections::discsByArea_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("found");
    // A radius of 20 covers about 1257 pixels and passes both limits; 15 covers about 707, which
    // is over 400 but under 800, so only FormArea drops it.
    QTest::newRow("ShapeArea r 20") << "ShapeArea" << 20 << 1;
    QTest::newRow("ShapeArea r 15 (limit 400)") << "ShapeArea" << 15 << 1;
    QTest::newRow("FormArea r 20") << "FormArea" << 20 << 1;
    QTest::newRow("FormArea r 15 (limit 800)") << "FormArea" << 15 << 0;
}

void TestAreaDetections::discsByArea()
{
    QFETCH(QString, key);
    QFETCH(int, radius);
    QFETCH(int, found);
    QImage image = whiteImage();
    cv::circle(matOf(image), {100, 70}, radius, {0, 0, 0, 255}, cv::FILLED);
    // A deep copy, since a shared one would change along with the picture if a detection wrote to
    // the pixels without detaching.
    const QImage before = image.copy();
    std::unique_ptr<cvProcessing> p(key == "ShapeArea" ? static_cast<cvProcessing*>(new ShapeArea)
                                                       : new FormArea);
    Run run;
    QCOMPARE(run.operate(*p, image), 0);
    QCOMPARE(image, before);
    QCOMPARE(run.sizes.size(), found);
    // With nothing found there is no first entry to read below.
    if (!found)
        return;
    QCOMPARE(run.sizes[0].x(), 0.0);
    QCOMPARE(int(run.sizes[0].y()), run.points.size());
    // A missing key reads as 0 and so fails the tolerance as well. For radius 20 the area may be
    // off by about 126 from 1257.
    const double area = run.values.value("AREA0");
    QVERIFY2(qAbs(area - M_PI * radius * radius) < 0.1 * M_PI * radius * radius, qPrintable(QString::number(area)));
    QVERIFY(qAbs(run.values.value("ARCLEN0") - 2 * M_PI * radius) < 0.15 * 2 * M_PI * radius);
    if (key == "FormArea") {
        QVERIFY(qAbs(run.values.value("CENTERX0") - 100) < 1);
        QVERIFY(qAbs(run.values.value("CENTERY0") - 70) < 1);
    }
}

// The bar covers 100 x 12 = 1200 pixels, nearly the disc's 1257, so area cannot separate the two
// and only the circularity filter can.
void TestAreaDetections::circularityDropsBar()
{
    QImage image = whiteImage(QSize(260, 140));
    cv::circle(matOf(image), {50, 70}, 20, {0, 0, 0, 255}, cv::FILLED);
    cv::rectangle(matOf(image), cv::Rect(120, 60, 100, 12), {0, 0, 0, 255}, cv::FILLED);
    ShapeArea shape;
    Run plain;
    QCOMPARE(plain.operate(shape, image), 0);
    QCOMPARE(plain.sizes.size(), 2);

    Run filtered;
    filtered.values.insert("FILTERCIRCLE", 1);
    QCOMPARE(filtered.operate(shape, image), 0);
    QCOMPARE(filtered.sizes.size(), 1);
    // Shows that the disc is the one left: its outline lies about 20 from the centre, while the
    // bar starts 70 away.
    for (const QPointF& p : filtered.points)
        QVERIFY(QLineF(p, QPointF(50, 70)).length() < 22);
}

void TestAreaDetections::oldAngleConventionSameCorners_data()
{
    QTest::addColumn<float>("angle");
    QTest::newRow("quarter turn") << 90.0f;
    QTest::newRow("30 degrees") << 30.0f;
    QTest::newRow("just above 0") << 0.5f;
    QTest::newRow("just below 90") << 89.5f;
}

void TestAreaDetections::oldAngleConventionSameCorners()
{
    QFETCH(float, angle);
    const cv::RotatedRect modern({50.0f, 40.0f}, {30.0f, 12.0f}, angle);
    const RotatedRectOld old = toOldAngleConvention(50, 40, 30, 12, angle);
    // The range is half open, which leaves one answer per angle: 30 becomes -60 with width and
    // height exchanged, while 90 becomes -90 with the sides kept, as 0 is excluded.
    QVERIFY(old.angle >= -90.0f && old.angle < 0.0f);
    const auto a = corners(modern);
    const auto b = corners(cv::RotatedRect({old.cx, old.cy}, {old.width, old.height}, old.angle));
    for (size_t i = 0; i < 4; ++i)
        QVERIFY(cv::norm(a[i] - b[i]) < 1e-3);
}

void TestAreaDetections::shapePolyAreaRectangle()
{
    QImage image = whiteImage();
    cv::rectangle(matOf(image), cv::Rect(40, 50, 80, 30), {0, 0, 0, 255}, cv::FILLED);
    ShapePolyArea shape;
    Run run;
    QCOMPARE(run.operate(shape, image), 0);
    QCOMPARE(run.sizes, QList<QPointF>({{0, 4}}));
    QCOMPARE(run.points.size(), 4);
    // The four points are not corners here but centre, side lengths, the angle twice, and zeros.
    // Columns 40 to 119 and rows 50 to 79 are filled, so the centre is (79.5, 64.5) and the sides,
    // from pixel centre to pixel centre, are 79 and 29.
    QVERIFY(QLineF(run.points[0], QPointF(79.5, 64.5)).length() < 1.0);
    const QPointF sides = run.points[1];
    // Larger and smaller side are compared because the angle decides which one is the width.
    QVERIFY(qAbs(qMax(sides.x(), sides.y()) - 79) < 1.5 && qAbs(qMin(sides.x(), sides.y()) - 29) < 1.5);
    QCOMPARE(run.points[2].x(), run.points[2].y());
    QVERIFY(run.points[2].x() >= -90 && run.points[2].x() < 0);
    QCOMPARE(run.points[3], QPointF(0, 0));
}

void TestAreaDetections::polygonsOfASquare()
{
    QImage image = whiteImage();
    cv::rectangle(matOf(image), cv::Rect(40, 40, 50, 50), {0, 0, 0, 255}, cv::FILLED);
    FormPolyArea form;
    Run run;
    QCOMPARE(run.operate(form, image), 0);
    QCOMPARE(run.sizes, QList<QPointF>({{0, 4}}));
    ShapePolyArea2 shape;
    Run run2;
    QCOMPARE(run2.operate(shape, image), 0);
    QVERIFY(!run2.sizes.isEmpty());
    QCOMPARE(run2.sizes[0], QPointF(0, 4));
}

void TestAreaDetections::marginGivesOuterAndInner()
{
    QImage image = whiteImage();
    cv::circle(matOf(image), {100, 70}, 30, {0, 0, 0, 255}, cv::FILLED);
    FormAreaMargin margin;
    Run run;
    QCOMPARE(run.operate(margin, image), 0);
    QCOMPARE(run.sizes.size(), 2);
    QCOMPARE(run.sizes[0].x(), 0.0);
    QCOMPARE(run.sizes[1].x(), 1.0);
    const int outerCount = int(run.sizes[0].y());
    QCOMPARE(outerCount + int(run.sizes[1].y()), run.points.size());
    // Both outlines sit on the object's centre: outer about 31.5, inner about 28.5 from it.
    double outer = 0, inner = 0;
    // The outer outline's points come first, so the index alone tells which sum a distance belongs
    // to.
    for (int i = 0; i < run.points.size(); ++i)
        (i < outerCount ? outer : inner) += QLineF(run.points[i], QPointF(100, 70)).length();
    outer /= outerCount;
    inner /= run.points.size() - outerCount;
    QVERIFY2(outer > 30.5 && outer < 33.0, qPrintable(QString::number(outer)));
    QVERIFY2(inner > 27.0 && inner < 29.5, qPrintable(QString::number(inner)));
}

void TestAreaDetections::marginUnpairedOutlineStays()
{
    // Traced as it is: two discs joined by a neck of grey level 1, one outline at full size. At
    // a quarter size the neck averages to 0 and the discs come apart: the reduced picture has an
    // outline more than the full one, which has no partner to take its shift from.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    cv::Mat m = matOf(image);
    cv::circle(m, {50, 50}, 25, {255, 255, 255, 255}, cv::FILLED);
    cv::circle(m, {150, 50}, 25, {255, 255, 255, 255}, cv::FILLED);
    // One row of level 1 in a 4 x 4 block averages 0.25, which is lost at a quarter size. The ends
    // reach into both discs, which span to x 75 and from x 125.
    cv::line(m, {70, 50}, {130, 50}, {1, 1, 1, 255}, 1);
    FormAreaMargin margin;
    Run run;
    run.values.insert(QStringLiteral("DIRECTGRAY"), 1);
    run.values.insert(QStringLiteral("MAXFORMLIMIT"), 1.0);
    run.values.insert(QStringLiteral("MINFORMLIMIT"), 0.25);
    QCOMPARE(run.operate(margin, image), 0);
    // One outline at full size (the "enlarged" one), two at a quarter.
    QCOMPARE(run.sizes.size(), 3);
    // Skips the full-size outline and the first reduced one; what remains is the third outline.
    int start = int(run.sizes[0].y()) + int(run.sizes[1].y());
    QCOMPARE(start + int(run.sizes[2].y()), run.points.size());
    // The unpaired outline is the reduced picture's own, unshifted: equal to one of the outlines
    // OpenCV finds in the same reduced picture.
    QImage reduced = image.scaled(50, 25, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cv::Mat grey;
    cv::cvtColor(matOf(reduced), grey, cv::COLOR_BGRA2GRAY);
    std::vector<std::vector<cv::Point>> expected;
    cv::findContours(grey, expected, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    QCOMPARE(int(expected.size()), 2);
    const QList<QPointF> block = run.points.mid(start);
    bool found = false;
    for (const auto& contour : expected) {
        QList<QPointF> points;
        for (const cv::Point& p : contour)
            points << QPointF(p.x, p.y);
        // The order of OpenCV's contours does not matter, but within one the points must match in
        // sequence, starting point included.
        found = found || points == block;
    }
    QVERIFY(found);
}

void TestAreaDetections::refusedPixelSize()
{
    // Two bytes per pixel: each detection listed must return 1 and leave no outlines.
    QImage image = whiteImage().convertToFormat(QImage::Format_RGB16);
    for (cvProcessing* p : std::initializer_list<cvProcessing*>{new ShapeArea, new FormArea, new FormAreaMargin,
                                                                new ShapePolyArea, new FormPolyArea}) {
        Run run;
        QCOMPARE(run.operate(*p, image), 1);
        QVERIFY(run.sizes.isEmpty());
        delete p;
    }
}

void TestAreaDetections::keptBufferSameAsFresh_data()
{
    QTest::addColumn<QString>("key");
    for (const char* key : {"ShapeArea", "FormArea", "FormAreaMargin", "ShapePolyArea", "ShapePolyArea2", "FormPolyArea"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

// One object run on pictures of other sizes and pixel sizes, larger ones first, gives what a new
// object gives on each: its kept grey buffer never shows through.
void TestAreaDetections::keptBufferSameAsFresh()
{
    QFETCH(QString, key);
    // A key without a branch falls through to FormPolyArea, so a new row in the table needs a line
    // here too.
    const auto make = [&key]() -> std::unique_ptr<cvProcessing> {
        if (key == "ShapeArea") return std::make_unique<ShapeArea>();
        if (key == "FormArea") return std::make_unique<FormArea>();
        if (key == "FormAreaMargin") return std::make_unique<FormAreaMargin>();
        if (key == "ShapePolyArea") return std::make_unique<ShapePolyArea>();
        if (key == "ShapePolyArea2") return std::make_unique<ShapePolyArea2>();
        return std::make_unique<FormPolyArea>();
    };
    const auto picture = [](QSize size, int seed) {
        QImage image = whiteImage(size);
        cv::RNG rng{uint64(seed)};
        cv::Mat m = matOf(image);
        // The deviation of 0 in the fourth channel keeps alpha at 255 while the colours get noise.
        rng.fill(m, cv::RNG::NORMAL, cv::Scalar(200, 200, 200, 255), cv::Scalar(8, 8, 8, 0));
        // Centres stay at least 30 from the borders and radii end at 27, so no disc touches an
        // edge.
        for (int i = 0; i < 6; ++i)
            cv::circle(m, {rng.uniform(30, size.width() - 30), rng.uniform(30, size.height() - 30)},
                       rng.uniform(16, 28), {30, 40, 50, 255}, cv::FILLED);
        return image;
    };
    const QImage large = picture({330, 210}, 1);
    // The RGB888 picture also has padded rows, 510 bytes of pixels in 512. The large one returns
    // last, to follow smaller ones in the kept object.
    const QList<QImage> pictures{large, picture({171, 123}, 2), picture({170, 240}, 3).convertToFormat(QImage::Format_RGB888),
                                 picture({201, 99}, 4), large};
    std::unique_ptr<cvProcessing> kept = make();
    for (const QImage& source : pictures) {
        QImage a = source, b = source;
        Run again, fresh;
        std::unique_ptr<cvProcessing> p = make();
        QCOMPARE(again.operate(*kept, a), 0);
        QCOMPARE(fresh.operate(*p, b), 0);
        // Two empty results would compare equal and prove nothing.
        QVERIFY(!fresh.sizes.isEmpty());
        QCOMPARE(again.sizes, fresh.sizes);
        QCOMPARE(again.points, fresh.points);
        QCOMPARE(again.values, fresh.values);
    }
}

// The moc include has to follow because a class with Q_OBJECT is declared in this source file, not
// in a header.
QTEST_MAIN(TestAreaDetections)
#include "tst_areadetections.moc"
