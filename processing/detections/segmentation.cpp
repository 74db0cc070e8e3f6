/*
 * Segments a picture with OpenCV and gives the result back as pixels, as lists of outlines and
 * vertices, or as a new picture. Each public function copies the QImage into a blue-green-red
 * matrix first, works on that copy, and touches the caller's pixels only once the segmentation
 * itself has succeeded. An OpenCV exception ends in false or a null image. Watershed colours and
 * the k-means starting centres draw from cv::theRNG and facet colours from std::rand, so they
 * depend on what was drawn before.
 */
#include "segmentation.h"

#include "contourtrace.h"
#include "conversion/imagebridge.h"

#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Blue-green-red copy of an RGB32 or RGB888 source, read without detaching it. False otherwise.
bool sourceBgr(QImage& image, cv::Mat& bgr)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_RGB888)
        return false;
    const cv::Mat view = QImage2Mat(image, false);
    if (view.empty())
        return false;
    // WaterShed paints its region map over bgr, so bgr must not share memory with the picture; the
    // conversion from four channels allocates its own.
    if (view.channels() == 4)
        cv::cvtColor(view, bgr, cv::COLOR_BGRA2BGR);
    else
        bgr = view;  // already a private copy
    return true;
}

// Results are written as 4-byte pixels over the source's rows and columns.
bool writableFor(const QImage& target, const QSize& source)
{
    switch (target.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return target.width() >= source.width() && target.height() >= source.height();
    default:
        return false;
    }
}

// The loops follow bgr's size, not the target's, so the target must have been checked first, or be
// the 32-bit picture bgr was read from.
void writeBgr(const cv::Mat& bgr, QImage& target)
{
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b* in = bgr.ptr<cv::Vec3b>(y);
        uchar* out = target.scanLine(y);
        for (int x = 0; x < bgr.cols; ++x, out += 4) {
            out[0] = in[x][0];
            out[1] = in[x][1];
            out[2] = in[x][2];
        }
    }
}

// Truncation toward zero, kept far inside int so no conversion overflows.
cv::Point truncated(const QPointF& p)
{
    const auto toInt = [](double v) {
        // A NaN would pass through the clamp and its conversion to int is undefined, so it becomes
        // 0 here, as an infinity does. Finite values lose their fraction: -2.7 gives -2.
        if (!std::isfinite(v))
            return 0;
        return int(std::trunc(std::clamp(v, -16777216.0, 16777216.0)));
    };
    return {toInt(p.x()), toInt(p.y())};
}

cv::Vec3b madeColour(QList<QColor>& colours)
{
    cv::RNG& rng = cv::theRNG();
    // The remainder runs from 0 to 254, so a made colour can be neither the white of the lines nor
    // the green of unclaimed pixels. Separate statements fix the order of the three draws.
    const uchar c1 = uchar(unsigned(rng) % 255);
    const uchar c2 = uchar(unsigned(rng) % 255);
    const uchar c3 = uchar(unsigned(rng) % 255);
    colours << QColor(c3, c2, c1);
    return {c1, c2, c3};
}

// Paint mode: the pure map into image2, the map blended with the grey source into image.
void writeWatershedResult(cv::Mat& map, const cv::Mat& greyBgr, QImage& image, QImage& image2,
                          double alpha)
{
    // The pure map has to be written first, because the blend below overwrites it. With alpha
    // 0.25, a map value of 200 over a grey of 100 becomes 125.
    writeBgr(map, image2);
    if (alpha < 1.0)
        cv::addWeighted(map, alpha, greyBgr, 1.0 - alpha, 0.0, map);
    writeBgr(map, image);
}

// `grey2` is scratch of the map's size: memory already faulted in is cheaper than new.
void reportWatershedRegions(const cv::Mat& map, cv::Mat& grey2, QList<QPointF>& objects, QList<QPointF>& points,
                            QMap<QString, double>& values)
{
    cv::cvtColor(map, grey2, cv::COLOR_BGR2GRAY);
    std::vector<std::vector<cv::Point>> contours;
    traceContours(grey2, contours, cv::noArray(), cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    int n = 0;
    // These describe the last contour reported, not the last one seen. A contour with the same
    // number of points and an area of 1000 after one of 1050 is dropped as its repeat, since 50 is
    // within a tenth of 1000.
    size_t lastCount = 0;
    double lastArea = 0;
    for (const auto& contour : contours) {
        // Straight runs are stored by their end points only, so this counts corners rather than
        // outline length.
        if (contour.size() < 4)
            continue;
        const double area = std::abs(cv::contourArea(contour));
        if (area < 800)
            continue;
        // Each black region shows as the hole of the lines around it and may show twice.
        if (contour.size() == lastCount && std::abs(area - lastArea) <= 0.1 * std::min(area, lastArea))
            continue;
        // Moments of the outline as a polygon: m00 is the area it encloses, not a count of pixels.
        const cv::Moments m = cv::moments(contour, false);
        values.insert(QStringLiteral("AREA%1").arg(n), m.m00);
        values.insert(QStringLiteral("ARCLEN%1").arg(n), cv::arcLength(contour, true));
        // The point count lets a reader cut the flat points list into contours: after a first
        // contour of 5 points, the second starts at index 5.
        objects << QPointF(n, double(contour.size()));
        for (const cv::Point& p : contour)
            points << QPointF(p.x, p.y);
        ++n;
        lastCount = contour.size();
        lastArea = area;
    }
}

void buildVoronoiImage(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& sites)
{
    // A site outside the subdivision's rectangle raises an exception here, so the caller filters
    // them beforehand.
    for (const cv::Point2f& site : sites)
        subdiv.insert(site);
}

void collectTriangles(cv::Subdiv2D& subdiv, const cv::Size& size, QList<QPointF>& triangles,
                      QList<QPointF>& sites)
{
    std::vector<cv::Vec6f> list;
    subdiv.getTriangleList(list);
    int t = 0;
    for (const cv::Vec6f& tri : list) {
        const cv::Point v[3] = {{cvRound(tri[0]), cvRound(tri[1])},
                                {cvRound(tri[2]), cvRound(tri[3])},
                                {cvRound(tri[4]), cvRound(tri[5])}};
        // Corners are tested after rounding and against the picture, not the subdivision's
        // rectangle: in a picture 640 wide, a corner at 639.6 rounds to 640 and drops the whole
        // triangle.
        bool inside = true;
        for (const cv::Point& p : v)
            inside = inside && p.x >= 0 && p.x < size.width && p.y >= 0 && p.y < size.height;
        if (!inside)
            continue;
        // Only kept triangles are numbered, so with sites emptied by the caller, triangle t has
        // its corners at sites 3t to 3t + 2.
        triangles << QPointF(t++, 3);
        for (const cv::Point& p : v)
            sites << QPointF(p.x, p.y);
    }
}

void paintVoronoiFacets(cv::Subdiv2D& subdiv, cv::Mat& facets, QList<QColor>& colours)
{
    std::vector<std::vector<cv::Point2f>> facetList;
    std::vector<cv::Point2f> centres;
    // The empty index list asks for the facets of all sites.
    subdiv.getVoronoiFacetList(std::vector<int>(), facetList, centres);
    std::vector<cv::Point> polygon;
    for (const auto& facet : facetList) {
        polygon.clear();
        for (const cv::Point2f& p : facet)
            polygon.emplace_back(cvRound(p.x), cvRound(p.y));
        const int c0 = std::rand() & 0xff;
        const int c1 = std::rand() & 0xff;
        const int c2 = std::rand() & 0xff;
        // Voronoi cells are convex, which this fill relies on. The outline comes after the fill so
        // that it stays visible on top of it.
        cv::fillConvexPoly(facets, polygon, cv::Scalar(c0, c1, c2), cv::LINE_8);
        const std::vector<std::vector<cv::Point>> outline{polygon};
        cv::polylines(facets, outline, true, cv::Scalar(), 1, cv::LINE_AA);
        // The list's red is the facet's blue, as stored colours have always been.
        colours << QColor(c0, c1, c2);
    }
}

} // namespace

// Strokes are drawn into a mask, their outlines are filled with region numbers as markers, the
// watershed grows these over the picture, and the numbered map is then turned into colours or
// outlines.
bool WaterShed(QImage& image, QImage& image2, QList<QList<QPointF>> seeds, QList<QPointF>& objects,
               QList<QPointF>& points, QList<QColor>& colours, QList<_mesuresObjet>&,
               QMap<QString, double>& values, int& regionCount, int lineWidth, double alpha,
               bool keepColours, bool paint)
{
    try {
        cv::Mat bgr;
        // These checks come before the lists are cleared, so a refused call leaves them as they
        // were. cv::line takes no thickness above 32767.
        if (lineWidth < 1 || lineWidth > 32767 || !sourceBgr(image, bgr))
            return false;
        const QSize size = image.size();
        if (paint && (!writableFor(image, size) || !writableFor(image2, size)))
            return false;

        objects.clear();
        points.clear();
        if (!keepColours)
            colours.clear();

        // The grey source in colour is only blended into a painted result.
        cv::Mat mask, greyBgr;
        cv::cvtColor(bgr, mask, cv::COLOR_BGR2GRAY);
        if (paint)
            cv::cvtColor(mask, greyBgr, cv::COLOR_GRAY2BGR);
        // The grey picture has served its purpose, and its memory now becomes the stroke mask,
        // later the scratch for the outlines.
        mask.setTo(cv::Scalar::all(0));
        // A seed of a single point draws nothing. Strokes that touch or cross merge into one shape
        // and so give one region.
        for (const QList<QPointF>& seed : seeds)
            for (qsizetype k = 0; k + 1 < seed.size(); ++k)
                cv::line(mask, truncated(seed[k]), truncated(seed[k + 1]), cv::Scalar(255),
                         lineWidth, cv::LINE_8, 0);

        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        traceContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
        // The loop below starts at hierarchy[0], which exists only if there is a contour.
        if (contours.empty())
            return false;

        // cv::watershed wants 32-bit signed markers, with 0 for pixels still to be decided; region
        // numbers therefore start at 1.
        cv::Mat markers(bgr.size(), CV_32S, cv::Scalar::all(0));
        int regions = 0;
        // Follows the links between outer contours until -1. Holes get no number of their own and
        // stay 0 inside the filled shape, so the middle of a ring is left for the watershed to
        // decide.
        for (int idx = 0; idx >= 0; idx = hierarchy[size_t(idx)][0])
            cv::drawContours(markers, contours, idx, cv::Scalar(++regions), cv::FILLED, cv::LINE_8,
                             hierarchy, INT_MAX);

        std::vector<cv::Vec3b> table;
        if (keepColours)
            for (const QColor& c : std::as_const(colours))
                table.emplace_back(uchar(c.blue()), uchar(c.green()), uchar(c.red()));
        // With too few kept colours, a full set is added rather than the difference: 2 kept and 3
        // regions give 5 entries, of which the regions use the 2 kept and the first new one.
        if (int(table.size()) < regions)
            for (int i = 0; i < regions; ++i)
                table.push_back(madeColour(colours));

        // Needs the source colours still in bgr, so it must run before the loop below overwrites
        // them. It sets -1 on the lines between regions and along the picture's border.
        cv::watershed(bgr, markers);

        for (int y = 0; y < markers.rows; ++y) {
            const int* m = markers.ptr<int>(y);
            cv::Vec3b* out = bgr.ptr<cv::Vec3b>(y);
            for (int x = 0; x < markers.cols; ++x) {
                // The range test also guards the table index. Without painting, regions turn black
                // so that the lines stand out for the contour tracing.
                const int region = m[x];
                if (region == -1)
                    out[x] = cv::Vec3b(255, 255, 255);
                else if (region < 1 || region > regions)
                    out[x] = cv::Vec3b(0, 255, 0);
                else
                    out[x] = paint ? table[size_t(region - 1)] : cv::Vec3b(0, 0, 0);
            }
        }
        regionCount = regions;

        if (paint)
            writeWatershedResult(bgr, greyBgr, image, image2, alpha);
        else
            reportWatershedRegions(bgr, mask, objects, points, values);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

bool MeansShed(QImage& image, QImage& image2, QList<QList<QPointF>>, QList<QPointF>&, QList<QPointF>&,
               QList<QColor>&, int clusterCount, int attempts, double)
{
    try {
        cv::Mat bgr;
        if (!sourceBgr(image, bgr) || !writableFor(image2, image.size()))
            return false;
        const qint64 pixels = qint64(bgr.rows) * bgr.cols;
        // k-means cannot form more clusters than there are samples.
        if (clusterCount < 1 || clusterCount > pixels)
            return false;

        // Column-major pixel order, as the clusters were always seeded from it.
        cv::Mat samples(int(pixels), 3, CV_32F);
        for (int y = 0; y < bgr.rows; ++y) {
            const cv::Vec3b* in = bgr.ptr<cv::Vec3b>(y);
            for (int x = 0; x < bgr.cols; ++x) {
                // In a picture of 3 rows, the pixel at x 2, y 1 is sample 7. The labels are read
                // back below with the same formula, and the two must change together.
                float* s = samples.ptr<float>(y + x * bgr.rows);
                s[0] = in[x][0];
                s[1] = in[x][1];
                s[2] = in[x][2];
            }
        }
        cv::Mat labels, centres;
        cv::kmeans(samples, clusterCount, labels,
                   cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 10000, 0.0001),
                   attempts, cv::KMEANS_PP_CENTERS, centres);

        for (int y = 0; y < bgr.rows; ++y) {
            uchar* out = image2.scanLine(y);
            for (int x = 0; x < bgr.cols; ++x, out += 4) {
                const float* c = centres.ptr<float>(labels.at<int>(y + x * bgr.rows));
                // Centres are cut, not rounded: 127.9 is stored as 127. As means of 8-bit values
                // they fit a byte.
                out[0] = uchar(int(c[0]));
                out[1] = uchar(int(c[1]));
                out[2] = uchar(int(c[2]));
            }
        }
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

bool PyrMeanSeg(QImage& image, int spatialRadius, int colourRadius, int maxLevel)
{
    try {
        cv::Mat bgr;
        // sourceBgr would also take RGB888, but the result is written back as 4-byte pixels.
        if (image.format() != QImage::Format_RGB32 || !sourceBgr(image, bgr))
            return false;
        cv::Mat dst;
        // Filters into a separate matrix, so parameters that OpenCV refuses leave the picture
        // unchanged.
        cv::pyrMeanShiftFiltering(bgr, dst, double(spatialRadius), double(colourRadius), maxLevel,
                                  cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 5, 1.0));
        writeBgr(dst, image);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

QImage DelaunayVoronoy(QImage& image, QRectF& rect, QList<QList<QPointF>>, QList<QPointF>& triangles,
                       QList<QPointF>& sites, QList<QColor>& colours, double alpha)
{
    try {
        cv::Mat bgr;
        if (!sourceBgr(image, bgr))
            return {};
        const cv::Point tl = truncated(rect.topLeft());
        const cv::Point wh = truncated(QPointF(rect.width(), rect.height()));
        // The size is already truncated, so a width of 0.9 counts as 0.
        if (wh.x < 1 || wh.y < 1)
            return {};
        const cv::Rect area(tl.x, tl.y, wh.x, wh.y);

        // The subdivision refuses a point outside its rectangle; centroids may lie off the image.
        std::vector<cv::Point2f> points;
        for (const QPointF& p : std::as_const(sites)) {
            // Tested as float, the type the subdivision gets: a huge double may turn infinite, and
            // 639.99999999 becomes 640, which a rectangle ending at 640 excludes.
            const cv::Point2f site(float(p.x()), float(p.y()));
            if (std::isfinite(site.x) && std::isfinite(site.y) && site.x >= float(area.x)
                && site.y >= float(area.y) && site.x < float(area.x + area.width)
                && site.y < float(area.y + area.height))
                points.push_back(site);
        }
        // The list is input up to here and output from here on, refilled with triangle corners.
        sites.clear();

        cv::Subdiv2D subdiv(area);
        buildVoronoiImage(subdiv, points);
        collectTriangles(subdiv, bgr.size(), triangles, sites);
        // The facets are painted, blended and put in the picture's channel order in the
        // picture itself: each frame-sized block made afresh is faulted in page by page.
        QImage result(bgr.cols, bgr.rows, QImage::Format_RGB888);
        if (result.isNull())
            return {};
        // Wraps the result's own memory. The line length is passed because QImage pads lines to 4
        // bytes: 5 pixels take 15 bytes but 16 per line. Later steps must keep size and type, or
        // OpenCV would move facets to new memory and leave the result behind.
        cv::Mat facets(result.height(), result.width(), CV_8UC3, result.bits(), size_t(result.bytesPerLine()));
        facets.setTo(cv::Scalar::all(0));
        paintVoronoiFacets(subdiv, facets, colours);
        cv::addWeighted(bgr, alpha, facets, 1.0 - alpha, 0.0, facets);
        // Comes last, since the source and the facets are both blue first while they are blended.
        cv::cvtColor(facets, facets, cv::COLOR_BGR2RGB);
        return result;
    } catch (const cv::Exception&) {
        return {};
    }
}
