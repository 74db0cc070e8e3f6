/*
 * Checks WaterShed, MeansShed, PyrMeanSeg and DelaunayVoronoy on small generated pictures. Where
 * OpenCV has a call for the same work, the expected result is made apart with it and compared
 * pixel by pixel. A 32-bit QImage holds blue, green, red and a fourth byte on little-endian
 * machines, so pictures are cut to three channels for OpenCV and the fourth byte is checked to
 * survive. Refusal tests pass a wrong format, size or number and check that the call fails and
 * leaves its outputs alone. Random generators are global, so tests that compare two runs restore
 * or reseed them.
 */
#include "detections/segmentation.h"

#include "analysispictures.h"

#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <set>

namespace {

// Dark left half, light right half, a soft edge between: two basins for two strokes.
QImage twoHalves(QSize size = QSize(120, 80))
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Left 40 to 46, right 192 to 200, so the halves differ far more than the grain within
            // them; v - 20 and v + 10 stay within 0 to 255.
            const int v = x < size.width() / 2 ? 40 + (x + y) % 7 : 200 - (x * y) % 9;
            image.setPixel(x, y, qRgb(v, v + 10, v - 20));
        }
    return image;
}

QList<QList<QPointF>> strokes(const QList<QLineF>& lines)
{
    QList<QList<QPointF>> seeds;
    for (const QLineF& l : lines)
        seeds << QList<QPointF>{l.p1(), l.p2()};
    return seeds;
}

// The markers our watershed starts from, made apart with OpenCV, and OpenCV's watershed of them.
cv::Mat referenceWatershed(const QImage& source, const QList<QList<QPointF>>& seeds, int lineWidth,
                           int& regions)
{
    QImage copy = source.convertToFormat(QImage::Format_RGB32);
    cv::Mat bgr, mask;
    cv::cvtColor(viewOf(copy), bgr, cv::COLOR_BGRA2BGR);
    mask = cv::Mat::zeros(bgr.size(), CV_8U);
    // A seed is drawn segment by segment; one of a single point draws nothing.
    for (const auto& seed : seeds)
        for (qsizetype k = 0; k + 1 < seed.size(); ++k)
            cv::line(mask, cv::Point(int(seed[k].x()), int(seed[k].y())),
                     cv::Point(int(seed[k + 1].x()), int(seed[k + 1].y())), 255, lineWidth, cv::LINE_8);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // RETR_CCOMP puts outer outlines on the top level and their holes below. Strokes that touch
    // share one outline and so make one region.
    cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    cv::Mat markers = cv::Mat::zeros(bgr.size(), CV_32S);
    regions = 0;
    // hierarchy[i][0] is the next outline on the same level, -1 after the last, so holes get no
    // number of their own. Regions count from 1 in this order, as 0 means undecided to
    // cv::watershed, and the order decides which colour a region is compared with.
    for (int i = 0; i >= 0 && !contours.empty(); i = hierarchy[size_t(i)][0])
        cv::drawContours(markers, contours, i, cv::Scalar(++regions), cv::FILLED, cv::LINE_8, hierarchy, INT_MAX);
    // Fills in the 0 pixels and sets -1 on the lines between regions and on the picture's
    // outermost pixels.
    cv::watershed(bgr, markers);
    return markers;
}

std::set<QRgb> coloursIn(const QImage& image)
{
    std::set<QRgb> set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            set.insert(image.pixel(x, y) & 0xffffff);
    return set;
}

// Writes the fourth byte straight into the row, since setPixel() on an RGB32 image would store
// 0xff there. The image comes by value, so scanLine() detaches and the caller's pixels stay. The
// format must have 4 bytes a pixel.
QImage withAlphaByte(QImage image, uchar alpha)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[4 * x + 3] = alpha;
    return image;
}

// Arguments and outputs of one WaterShed call. The outputs start with marks, a point (9, 9) and a
// count of -5, so a test can tell a list that was cleared or a count that was written from one
// left alone. KEEP must survive, as results are added to the map.
struct WaterShedRun
{
    QList<QPointF> objects{{9, 9}}, points{{9, 9}};
    QList<QColor> colours;
    QList<_mesuresObjet> measured;
    QMap<QString, double> values{{"KEEP", 1}};
    int regionCount = -5;
    bool run(QImage& image, QImage& image2, const QList<QList<QPointF>>& seeds, int lineWidth = 3,
             double alpha = 1.0, bool keepColours = false, bool paint = true)
    {
        return WaterShed(image, image2, seeds, objects, points, colours, measured, values, regionCount,
                         lineWidth, alpha, keepColours, paint);
    }
};

// One stroke in each half of the 120 x 80 picture, at x 10 to 30 and 90 to 110.
const QList<QLineF> leftAndRight{{10, 40, 30, 40}, {90, 40, 110, 40}};

} // namespace

class TestSegmentation : public QObject
{
    Q_OBJECT

private slots:
    void waterShedTwoStrokesAsOpenCv();
    void waterShedBlendsWithGrey();
    void waterShedKeptColours_data();
    void waterShedKeptColours();
    void waterShedOutlines_data();
    void waterShedOutlines();
    void waterShedSinglePointSeeds();
    void waterShedRefusesBeforeWriting_data();
    void waterShedRefusesBeforeWriting();
    void meansShedAsKmeans();
    void meansShedBlackAndWhite();
    void meansShedRefused_data();
    void meansShedRefused();
    void pyrMeanSegAsOpenCv();
    void pyrMeanSegRefused_data();
    void pyrMeanSegRefused();
    void voronoiOfATriangle();
    void voronoiFacetsOnly();
    void voronoiBlendsPictureAndFacets();
    void voronoiSkipsOutsideSites();
    void voronoiRefused_data();
    void voronoiRefused();
};

void TestSegmentation::waterShedTwoStrokesAsOpenCv()
{
    QImage image = twoHalves();
    // The run paints into image as well, so the source is copied first: the reference must start
    // from the unpainted pixels.
    const QImage source = image.copy();
    // Four columns and two rows larger than the source: only the source's part may be painted.
    QImage image2 = withAlphaByte(QImage(image.size() + QSize(4, 2), QImage::Format_ARGB32), 0x40);
    image2.fill(0x40123456);
    WaterShedRun r;
    const auto seeds = strokes(leftAndRight);
    QVERIFY(r.run(image, image2, seeds));
    QCOMPARE(r.regionCount, 2);
    QCOMPARE(r.colours.size(), 2);
    QCOMPARE(r.objects, QList<QPointF>());
    QCOMPARE(r.points, QList<QPointF>());

    int regions = 0;
    const cv::Mat markers = referenceWatershed(source, seeds, 3, regions);
    QCOMPARE(regions, 2);
    int lines = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const int m = markers.at<int>(y, x);
            // Markers count from 1 and colours from 0: region 2 has colours[1]. Lines are white.
            const QRgb expected = m == -1 ? qRgb(255, 255, 255) : r.colours[m - 1].rgb();
            lines += m == -1;
            QCOMPARE(image2.pixel(x, y) & 0xffffff, expected & 0xffffff);
            QCOMPARE(qAlpha(image2.pixel(x, y)), 0x40);  // fourth byte kept
            // With alpha 1.0 nothing of the source shows through, and an RGB32 pixel reads back
            // with alpha 0xff.
            QCOMPARE(image.pixel(x, y), expected | 0xff000000);
        }
    QVERIFY(lines > source.height());  // the frame and the line between the halves
    QCOMPARE(image2.pixel(image.width() + 1, 3), 0x40123456u);  // beyond the source: untouched
    const std::set<QRgb> seen = coloursIn(image);
    QCOMPARE(seen.size(), size_t(3));
    keepPicture(image, "watershed-two-strokes");
}

void TestSegmentation::waterShedBlendsWithGrey()
{
    QImage image = twoHalves();
    const QImage source = image.copy();
    QImage image2(image.size(), QImage::Format_RGB32);
    WaterShedRun r;
    QVERIFY(r.run(image, image2, strokes(leftAndRight), 3, 0.5));

    // image2 keeps the plain map, so it serves as one half of the expected blend and the region
    // colours need not be known.
    QImage pure = image2.copy();
    cv::Mat map, grey, greyBgr, expected;
    cv::cvtColor(viewOf(pure), map, cv::COLOR_BGRA2BGR);
    QImage src = source.copy();
    cv::cvtColor(viewOf(src), grey, cv::COLOR_BGRA2GRAY);
    cv::cvtColor(grey, greyBgr, cv::COLOR_GRAY2BGR);
    cv::addWeighted(map, 0.5, greyBgr, 0.5, 0.0, expected);
    // image2 holds only map colours; image their average with the grey source.
    QCOMPARE(coloursIn(image2).size(), size_t(3));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const cv::Vec3b e = expected.at<cv::Vec3b>(y, x);
            QCOMPARE(image.pixel(x, y) & 0xffffff, qRgb(e[2], e[1], e[0]) & 0xffffff);
        }
    keepPicture(image, "watershed-alpha-half");
}

void TestSegmentation::waterShedKeptColours_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("listAfter");
    QTest::newRow("5 colours for 3 regions") << 5 << 5;
    // Too few colours: three new ones are appended to the one given, 1 + 3 = 4, and the regions
    // take the first three of the list.
    QTest::newRow("1 colour for 3 regions") << 1 << 4;
}

void TestSegmentation::waterShedKeptColours()
{
    QFETCH(int, given);
    QFETCH(int, listAfter);
    QImage image = twoHalves(QSize(180, 80));
    QImage image2(image.size(), QImage::Format_RGB32);
    WaterShedRun r;
    const QList<QColor> palette{QColor(200, 10, 10), QColor(10, 200, 10), QColor(10, 10, 200),
                                QColor(90, 90, 10), QColor(10, 90, 90)};
    r.colours = palette.mid(0, given);
    // Two strokes share the dark half and still make two regions, since each separate stroke
    // starts one.
    QVERIFY(r.run(image, image2, strokes({{10, 20, 30, 20}, {10, 60, 30, 60}, {140, 40, 170, 40}}), 3,
                  1.0, true));
    QCOMPARE(r.regionCount, 3);
    QCOMPARE(r.colours.size(), listAfter);
    QCOMPARE(r.colours.mid(0, given), palette.mid(0, given));
    std::set<QRgb> expected{qRgb(255, 255, 255) & 0xffffff};
    for (int i = 0; i < 3; ++i)
        expected.insert(r.colours[i].rgb() & 0xffffff);  // the first three of the list, whatever made them
    QCOMPARE(coloursIn(image2), expected);
}

void TestSegmentation::waterShedOutlines_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("square");
    QTest::addColumn<int>("objects");
    // The basin around the square shrinks with the image, the square's own stays 20 x 20.
    QTest::newRow("20 x 20 region, small surround") << QSize(30, 30) << 20 << 0;
    // The line around the square gives an outer outline and its hole; the hole, of as many points
    // and within a tenth of the area, counts as a repeat. The frame line is on the cleared ring.
    QTest::newRow("60 x 60 region in 120 x 120") << QSize(120, 120) << 60 << 1;
}

// Without painting, WaterShed reports outlines instead: each object holds its number and its count
// of points, all points lie in one list, and area and length go into the map under AREA0, ARCLEN0
// and so on.
void TestSegmentation::waterShedOutlines()
{
    QFETCH(QSize, size);
    QFETCH(int, square);
    QFETCH(int, objects);
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(230, 230, 230));
    // Centred: (120 - 60) / 2 = 30, so the square covers 30 to 89 and the seed at x = 2 lies
    // outside it.
    const int at = (size.width() - square) / 2;
    for (int y = at; y < at + square; ++y)
        for (int x = at; x < at + square; ++x)
            image.setPixel(x, y, qRgb(20, 20, 20));
    const QImage before = image.copy();
    QImage image2(QSize(1, 1), QImage::Format_Mono);  // not written in this mode
    WaterShedRun r;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    QVERIFY(r.run(image, image2, {{c - QPointF(3, 0), c + QPointF(3, 0)}, {QPointF(2, 2), QPointF(2, 8)}},
                  1, 1.0, false, false));
    QCOMPARE(r.regionCount, 2);
    QCOMPARE(image, before);
    QCOMPARE(r.objects.size(), objects);
    double lastArea = 0;
    qsizetype pointCount = 0;
    for (int n = 0; n < objects; ++n) {
        QCOMPARE(r.objects[n].x(), double(n));
        pointCount += qsizetype(r.objects[n].y());
        const double area = r.values.value(QStringLiteral("AREA%1").arg(n));
        // An object must have at least 800 px², which the 20 x 20 square with its 400 does not
        // reach. lastArea starts at 0, where the second condition holds for any positive area;
        // from then on it asks for more than a tenth of difference from the object before.
        QVERIFY2(area >= 800 && std::abs(area - lastArea) > 0.1 * std::min(area, lastArea),
                 qPrintable(QString::number(area)));
        QVERIFY(r.values.contains(QStringLiteral("ARCLEN%1").arg(n)));
        lastArea = area;
    }
    QCOMPARE(r.points.size(), pointCount);
    QCOMPARE(r.values.value("KEEP"), 1.0);
}

// Seeds of one point pass the first checks but draw no stroke, so the call fails later than a
// refusal: the lists, colours too, are already cleared, while the region count and both pictures
// are as before.
void TestSegmentation::waterShedSinglePointSeeds()
{
    QImage image = twoHalves();
    const QImage before = image.copy();
    QImage image2 = image.copy();
    WaterShedRun r;
    r.colours = {Qt::red};
    QVERIFY(!r.run(image, image2, {{QPointF(20, 20)}, {QPointF(100, 40)}}));
    QCOMPARE(r.regionCount, -5);
    QVERIFY(r.objects.isEmpty());
    QVERIFY(r.points.isEmpty());
    QVERIFY(r.colours.isEmpty());
    QCOMPARE(image, before);
    QCOMPARE(image2, before);
    QVERIFY(!r.run(image, image2, {}));
}

void TestSegmentation::waterShedRefusesBeforeWriting_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QImage>("image2");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<bool>("paint");
    const QImage rgb32 = twoHalves();
    QTest::newRow("image2 smaller") << rgb32 << rgb32.copy(0, 0, 119, 80) << 3 << true;
    QTest::newRow("image2 RGB888") << rgb32 << rgb32.convertToFormat(QImage::Format_RGB888) << 3 << true;
    QTest::newRow("image2 RGB16") << rgb32 << rgb32.convertToFormat(QImage::Format_RGB16) << 3 << true;
    QTest::newRow("painting into an RGB888 source") << rgb32.convertToFormat(QImage::Format_RGB888)
                                                    << rgb32.copy() << 3 << true;
    QTest::newRow("ARGB32 source") << rgb32.convertToFormat(QImage::Format_ARGB32) << rgb32.copy() << 3 << true;
    // Paletted and grey sources are refused even when nothing is to be painted.
    QTest::newRow("Indexed8 source") << rgb32.convertToFormat(QImage::Format_Indexed8) << rgb32.copy() << 3
                                     << false;
    QTest::newRow("Grayscale8 source") << rgb32.convertToFormat(QImage::Format_Grayscale8) << rgb32.copy()
                                       << 3 << false;
    QTest::newRow("line width 0") << rgb32 << rgb32.copy() << 0 << true;
    // OpenCV draws lines of at most 32,767 pixels.
    QTest::newRow("line width 40000") << rgb32 << rgb32.copy() << 40000 << false;
}

void TestSegmentation::waterShedRefusesBeforeWriting()
{
    QFETCH(QImage, image);
    QFETCH(QImage, image2);
    QFETCH(int, lineWidth);
    QFETCH(bool, paint);
    const QImage before = image.copy(), before2 = image2.copy();
    WaterShedRun r;
    r.colours = {Qt::red};
    QVERIFY(!r.run(image, image2, strokes(leftAndRight), lineWidth, 1.0, false, paint));
    QCOMPARE(image, before);
    QCOMPARE(image2, before2);
    QCOMPARE(r.regionCount, -5);
    // One colour and one object, as set before: the refusal comes before the lists are cleared.
    QCOMPARE(r.colours.size(), 1);
    QCOMPARE(r.objects.size(), 1);
}

void TestSegmentation::meansShedAsKmeans()
{
    QImage image = textureImage(40, 30);
    QImage image2 = withAlphaByte(image.copy(), 0x21);
    QList<QPointF> p1, p2;
    QList<QColor> colours;
    // k-means picks its first centres at random. The generator's state is copied before the call
    // and put back below, so cv::kmeans draws the same numbers.
    const cv::RNG saved = cv::theRNG();
    QVERIFY(MeansShed(image, image2, {}, p1, p2, colours, 3, 2, 0.5));

    cv::theRNG() = saved;
    QImage copy = image.copy();
    cv::Mat bgr;
    cv::cvtColor(viewOf(copy), bgr, cv::COLOR_BGRA2BGR);
    // OpenCV's own column-major reshaping of the transposed image: the same sample order.
    cv::Mat samples = bgr.t();
    samples = samples.reshape(1, bgr.rows * bgr.cols);
    samples.convertTo(samples, CV_32F);
    cv::Mat labels, centres;
    cv::kmeans(samples, 3, labels, cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 10000, 0.0001),
               2, cv::KMEANS_PP_CENTERS, centres);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Samples run down the columns: with 30 rows, pixel (2, 5) is sample 5 + 2 * 30 = 65.
            const float* c = centres.ptr<float>(labels.at<int>(y + x * image.height()));
            const uchar* px = image2.constScanLine(y) + 4 * x;
            // Centres are cut to whole numbers, not rounded: 99.8 becomes 99.
            QCOMPARE(int(px[0]), int(c[0]));
            QCOMPARE(int(px[1]), int(c[1]));
            QCOMPARE(int(px[2]), int(c[2]));
            QCOMPARE(int(px[3]), 0x21);
        }
}

void TestSegmentation::meansShedBlackAndWhite()
{
    QImage image(50, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 10; y < 30; ++y)
        for (int x = 5; x < 25; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    QImage image2(image.size(), QImage::Format_ARGB32_Premultiplied);
    // Neither black nor white, so a pixel left unwritten would show up as a third colour.
    image2.fill(qRgb(1, 2, 3));
    QList<QPointF> p1, p2;
    QList<QColor> colours;
    // 400 black and 1,600 white pixels: two clusters settle on exactly 0 and 255, and no mixed
    // colour appears.
    QVERIFY(MeansShed(image, image2, {}, p1, p2, colours, 2, 1, 0));
    QCOMPARE(coloursIn(image2), (std::set<QRgb>{qRgb(0, 0, 0) & 0xffffff, qRgb(255, 255, 255) & 0xffffff}));
}

void TestSegmentation::meansShedRefused_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QImage>("image2");
    QTest::addColumn<int>("clusters");
    const QImage src = textureImage(20, 10);
    QTest::newRow("image2 smaller") << src << src.copy(0, 0, 20, 9) << 2;
    QTest::newRow("image2 RGB888") << src << src.convertToFormat(QImage::Format_RGB888) << 2;
    QTest::newRow("Indexed8 source") << src.convertToFormat(QImage::Format_Indexed8) << src.copy() << 2;
    QTest::newRow("no cluster") << src << src.copy() << 0;
    // 20 x 10 = 200 pixels; cv::kmeans needs at least one sample for each cluster.
    QTest::newRow("more clusters than pixels") << src << src.copy() << 201;
}

void TestSegmentation::meansShedRefused()
{
    QFETCH(QImage, image);
    QFETCH(QImage, image2);
    QFETCH(int, clusters);
    const QImage before2 = image2.copy();
    QList<QPointF> p1, p2;
    QList<QColor> colours;
    QVERIFY(!MeansShed(image, image2, {}, p1, p2, colours, clusters, 1, 0));
    QCOMPARE(image2, before2);
}

void TestSegmentation::pyrMeanSegAsOpenCv()
{
    QImage image = withAlphaByte(textureImage(64, 48), 0x33);
    // PyrMeanSeg writes into the image it reads, so the reference works on a copy taken before.
    QImage copy = image.copy();
    cv::Mat bgr, expected;
    cv::cvtColor(viewOf(copy), bgr, cv::COLOR_BGRA2BGR);
    cv::pyrMeanShiftFiltering(bgr, expected, 20, 40, 1,
                              cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 5, 1.0));
    QVERIFY(PyrMeanSeg(image, 20, 40, 1));
    int changed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uchar* px = image.constScanLine(y) + 4 * x;
            const cv::Vec3b e = expected.at<cv::Vec3b>(y, x);
            QCOMPARE(cv::Vec3b(px[0], px[1], px[2]), e);
            QCOMPARE(int(px[3]), 0x33);
            changed += e != bgr.at<cv::Vec3b>(y, x);
        }
    QVERIFY(changed > 100);  // the filter did something
}

void TestSegmentation::pyrMeanSegRefused_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("maxLevel");
    const QImage src = textureImage(20, 10);
    QTest::newRow("RGB888") << src.convertToFormat(QImage::Format_RGB888) << 1;
    QTest::newRow("ARGB32") << src.convertToFormat(QImage::Format_ARGB32) << 1;
    QTest::newRow("level beyond OpenCV's 8") << src << 9;
}

void TestSegmentation::pyrMeanSegRefused()
{
    QFETCH(QImage, image);
    QFETCH(int, maxLevel);
    const QImage before = image.copy();
    QVERIFY(!PyrMeanSeg(image, 5, 10, maxLevel));
    QCOMPARE(image, before);
}

void TestSegmentation::voronoiOfATriangle()
{
    QImage image = textureImage(100, 90);
    const QImage before = image.copy();
    QRectF rect(0, 0, 100, 90);
    // sites goes in as points and comes back as triangle corners, three for each triangle, rounded
    // to whole pixels: (20.4, 20.6) returns as (20, 21).
    QList<QPointF> triangles, sites{{20.4, 20.6}, {80, 30}, {50, 80}};
    QList<QColor> colours;
    const QImage result = DelaunayVoronoy(image, rect, {}, triangles, sites, colours, 1.0);
    QCOMPARE(triangles, QList<QPointF>({{0, 3}}));
    QCOMPARE(colours.size(), 3);
    QCOMPARE(result.format(), QImage::Format_RGB888);
    // With alpha 1.0 the facets vanish and the picture is left, in RGB888.
    QCOMPARE(result, before.convertToFormat(QImage::Format_RGB888));
    QCOMPARE(image, before);

    cv::Subdiv2D subdiv(cv::Rect(0, 0, 100, 90));
    subdiv.insert(std::vector<cv::Point2f>{{20.4F, 20.6F}, {80, 30}, {50, 80}});
    std::vector<cv::Vec6f> list;
    subdiv.getTriangleList(list);
    QList<QPointF> expected;
    // The subdivision starts from helper points far outside the rectangle, and triangles that
    // reach them can be in the list; only those with all three corners inside count.
    for (const cv::Vec6f& t : list)
        if (t[0] >= 0 && t[0] < 100 && t[1] >= 0 && t[1] < 90 && t[2] >= 0 && t[2] < 100 && t[3] >= 0
            && t[3] < 90 && t[4] >= 0 && t[4] < 100 && t[5] >= 0 && t[5] < 90)
            for (int k = 0; k < 6; k += 2)
                expected << QPointF(cvRound(t[k]), cvRound(t[k + 1]));
    QCOMPARE(sites, expected);
    QCOMPARE(sites.size(), 3);
    QVERIFY(sites.contains(QPointF(20, 21)));
}

void TestSegmentation::voronoiFacetsOnly()
{
    QImage image = textureImage(100, 90);
    QRectF rect(0, 0, 100, 90);
    QList<QPointF> triangles{{7, 7}}, sites{{20, 20}, {80, 30}, {50, 80}};
    // The call replaces sites by triangle corners, so the points are kept for looking up each
    // facet.
    const QList<QPointF> given = sites;
    QList<QColor> colours{Qt::black};
    const QImage facets = DelaunayVoronoy(image, rect, {}, triangles, sites, colours, 0.0);
    QCOMPARE(triangles, QList<QPointF>({{7, 7}, {0, 3}}));  // appended
    QCOMPARE(colours.size(), 4);
    // Facet i belongs to site i; the list names the facet's blue as red.
    for (int i = 0; i < 3; ++i) {
        const QColor c = colours[i + 1];
        QCOMPARE(facets.pixel(given[i].toPoint()), qRgb(c.blue(), c.green(), c.red()));
    }
    keepPicture(facets, "voronoi-facets");
    QImage half = image;
    sites = given;
    keepPicture(DelaunayVoronoy(half, rect, {}, triangles, sites, colours, 0.5), "voronoi-half");
}

// Each channel of the blend is the weighted sum of the picture's and the facets', rounded as
// OpenCV rounds it.
void TestSegmentation::voronoiBlendsPictureAndFacets()
{
    QImage image = textureImage(100, 90);
    QRectF rect(0, 0, 100, 90);
    const QList<QPointF> given{{20, 20}, {80, 30}, {50, 80}, {33, 61}};
    const auto run = [&](double alpha) {
        // Fresh lists each time, since a call overwrites sites and appends to the others.
        QList<QPointF> triangles, sites = given;
        QList<QColor> colours;
        std::srand(7); // the same facet colours each time
        return DelaunayVoronoy(image, rect, {}, triangles, sites, colours, alpha);
    };
    // alpha is the picture's weight: 1.0 gives it alone, 0.0 the facets alone. At 0.3 a channel of
    // 100 over a facet's 200 gives 30 + 140 = 170.
    const QImage picture = run(1.0), facets = run(0.0), blended = run(0.3);
    QCOMPARE(picture, image.convertToFormat(QImage::Format_RGB888));
    // A view without copying; the row length comes from QImage, which pads rows to 4 bytes.
    const auto view = [](const QImage& rgb) {
        return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       size_t(rgb.bytesPerLine()));
    };
    cv::Mat expected;
    cv::addWeighted(view(picture), 0.3, view(facets), 0.7, 0.0, expected);
    QCOMPARE(blended.format(), QImage::Format_RGB888);
    QCOMPARE(cv::norm(view(blended), expected, cv::NORM_INF), 0.0);
    QVERIFY(cv::norm(view(blended), view(picture), cv::NORM_INF) > 0);
}

void TestSegmentation::voronoiSkipsOutsideSites()
{
    QImage image = textureImage(100, 90);
    QRectF rect(0, 0, 100, 90);
    // The rectangle is half open, so x = 100 and y = 90 are outside, and NaN fails every range
    // comparison. Four of the seven sites drop out; cv::Subdiv2D would throw on a point outside
    // its rectangle.
    QList<QPointF> triangles, sites{{20, 20}, {-3, 40}, {80, 30}, {100, 10}, {50, 80},
                                    {qQNaN(), 5}, {40, 90}};
    QList<QColor> colours;
    const QImage result = DelaunayVoronoy(image, rect, {}, triangles, sites, colours, 0.5);
    QVERIFY(!result.isNull());
    QCOMPARE(triangles, QList<QPointF>({{0, 3}}));
    QCOMPARE(colours.size(), 3);
}

void TestSegmentation::voronoiRefused_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QRectF>("rect");
    const QImage src = textureImage(30, 20);
    QTest::newRow("Indexed8") << src.convertToFormat(QImage::Format_Indexed8) << QRectF(0, 0, 30, 20);
    QTest::newRow("Grayscale8") << src.convertToFormat(QImage::Format_Grayscale8) << QRectF(0, 0, 30, 20);
    QTest::newRow("rectangle 0.9 wide") << src << QRectF(0, 0, 0.9, 20);
    QTest::newRow("empty rectangle") << src << QRectF();
}

void TestSegmentation::voronoiRefused()
{
    QFETCH(QImage, image);
    QFETCH(QRectF, rect);
    // All three sites lie within 0.9 of the left edge, so the narrow rectangle is refused for its
    // size and not for want of sites.
    QList<QPointF> triangles, sites{{0.2, 0.5}, {0.5, 10}, {0.7, 15}};
    QList<QColor> colours;
    QVERIFY(DelaunayVoronoy(image, rect, {}, triangles, sites, colours, 0.5).isNull());
    QCOMPARE(sites.size(), 3);
    QVERIFY(triangles.isEmpty());
    QVERIFY(colours.isEmpty());
}

QTEST_MAIN(TestSegmentation)
#include "tst_segmentation.moc"
