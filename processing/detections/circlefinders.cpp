#include "circlefinders.h"

#include "contourtrace.h"
#include "darkblobs.h"
#include "conversion/imagebridge.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// One row's stretch of a filled region: columns from..to inclusive.
struct Run
{
    int y, from, to;
};

// Fills the 8-connected region of value `from` at seed with `to` (which must differ), row stretch
// by row stretch, and answers its pixel count, its stretches and (in box) its bounding box. The
// work follows the region alone, however large the picture.
int fillRegion(cv::Mat& mask, cv::Point seed, uchar from, uchar to, std::vector<Run>& runs,
               std::vector<cv::Point>& pending, cv::Rect& box)
{
    runs.clear();
    pending.assign(1, seed);
    int count = 0;
    int left = seed.x, right = seed.x, top = seed.y, bottom = seed.y;
    while (!pending.empty()) {
        const cv::Point p = pending.back();
        pending.pop_back();
        uchar* row = mask.ptr<uchar>(p.y);
        if (row[p.x] != from)
            continue;
        int l = p.x, r = p.x;
        while (l > 0 && row[l - 1] == from)
            --l;
        while (r + 1 < mask.cols && row[r + 1] == from)
            ++r;
        std::fill(row + l, row + r + 1, to);
        runs.push_back({p.y, l, r});
        count += r - l + 1;
        left = std::min(left, l);
        right = std::max(right, r);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        // Diagonal neighbours count: the rows above and below are looked at one column further.
        const int lo = std::max(0, l - 1), hi = std::min(mask.cols - 1, r + 1);
        for (const int y : {p.y - 1, p.y + 1}) {
            if (y < 0 || y >= mask.rows)
                continue;
            const uchar* next = mask.ptr<uchar>(y);
            for (int x = lo; x <= hi; ++x) {
                if (next[x] != from)
                    continue;
                pending.emplace_back(x, y);
                while (x < hi && next[x + 1] == from)
                    ++x;
            }
        }
    }
    box = cv::Rect(left, top, right - left + 1, bottom - top + 1);
    return count;
}

// Whether a dark region of the given box and area-equivalent diameter is one disc under the blob
// centre: as wide as high, as large as its area's disc, the centre in its middle. Such a region
// decides the radius whatever the blob detector said; one joined to a bar or a neighbour does not.
bool isolatedDisc(const cv::Rect& box, cv::Point2f centre, double diameter)
{
    const double w = box.width, h = box.height;
    const double side = (w + h) / 2;
    const double middleX = box.x + (w - 1) / 2, middleY = box.y + (h - 1) / 2;
    return std::abs(w - h) <= std::max(1.0, 0.1 * side) && std::abs(diameter - side) <= std::max(1.5, 0.15 * side)
           && std::abs(centre.x - middleX) <= 0.15 * side + 0.5 && std::abs(centre.y - middleY) <= 0.15 * side + 0.5;
}

} // namespace

bool operateCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                    QList<QPointF>& centres, QList<_mesuresObjet>& objects, float minArea,
                    float thresholdStep, float minThreshold, float maxThreshold,
                    float minDistBetweenBlobs, void*)
{
    DetectionBuffers buffers;
    return operateCircles(image, colours, sizes, centres, objects, minArea, thresholdStep, minThreshold,
                          maxThreshold, minDistBetweenBlobs, buffers);
}

bool operateCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                    QList<QPointF>& centres, QList<_mesuresObjet>&, float minArea,
                    float thresholdStep, float minThreshold, float maxThreshold,
                    float minDistBetweenBlobs, DetectionBuffers& buffers, CircleFindings* findings)
{
    if (findings)
        *findings = CircleFindings();
    const int bytesPerPixel = image.depth() / 8;
    if (image.depth() % 8 != 0 || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    try {
        // Each picture is written whole into a buffer of its size and type.
        cv::Mat grey = pictureIn(buffers.grey, image.height(), image.width());
        if (!rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(), image.height(),
                          bytesPerPixel))
            return false;
        // The dark regions as the area detections take them, before the blur widens them.
        cv::Mat dark = pictureIn(buffers.mask, grey.rows, grey.cols);
        darkMask(grey, dark);
        cv::Mat blurred = pictureIn(buffers.blurred, grey.rows, grey.cols);
        cv::GaussianBlur(grey, blurred, cv::Size(9, 9), 2.0, 2.0);

        cv::SimpleBlobDetector::Params p;
        p.thresholdStep = thresholdStep;
        p.minThreshold = minThreshold;
        p.maxThreshold = maxThreshold;
        p.minDistBetweenBlobs = minDistBetweenBlobs;
        p.minRepeatability = 1;
        p.filterByColor = false;
        p.filterByArea = true;
        p.minArea = minArea;
        p.maxArea = std::numeric_limits<float>::max();
        p.filterByCircularity = true;
        p.minCircularity = 0.8f;
        p.maxCircularity = std::numeric_limits<float>::max();
        p.filterByInertia = false;
        p.filterByConvexity = true;
        p.minConvexity = 0.95f;
        p.maxConvexity = std::numeric_limits<float>::max();
        std::vector<cv::KeyPoint> keyPoints;
        if (!findDarkBlobs(blurred, p, buffers, keyPoints))
            return false;

        // KeyPoint::size is a diameter here; callers take the radius. The detector's is the median
        // distance to the outline through the boundary pixels' centres over several thresholds,
        // half a pixel off, and on discs of a few pixels off by more than that: the radius is taken
        // from the area of the dark region under the centre instead (as the area detections measure
        // it), where there is one and it is that blob, not one merged with its neighbours. Kept in
        // double: the key point's float would drop digits of the area's radius.
        // A centre on a light pixel may be that of a ring: the dark region around it is the one
        // first met to its left, and when it encloses the centre the blob is either the ring's
        // outline (its radius from the area inside it, holes included) or its hole.
        // The dark region under (or around) a centre is filled to take its pixels and box: from 255
        // (not reached yet) to Done, or from Done (the region of an earlier centre) back to
        // Reached. The fills go in order, as a region's values depend on the fills before; the
        // areas are then weighed side by side, each from its region's own stretches.
        constexpr uchar Reached = 128, Done = 64, LeftOut = 32;
        struct Found
        {
            cv::Rect box;
            double area = 0;
            size_t firstRun = 0, endRun = 0;
            // Around a light centre: whether the region encloses it, the hole holding it and the
            // area inside the region's outer outline (area is then that one).
            bool ring = false, enclosed = false;
            cv::Point centre;
            cv::Rect holeBox;
            double holeArea = 0;
        };
        std::vector<Found> found(keyPoints.size());
        std::vector<Run> runs, regionRuns;
        std::vector<cv::Point> pending;
        for (size_t i = 0; i < keyPoints.size(); ++i) {
            const cv::KeyPoint& k = keyPoints[i];
            const cv::Point centre(int(std::lround(k.pt.x)), int(std::lround(k.pt.y)));
            if (centre.x < 0 || centre.y < 0 || centre.x >= dark.cols || centre.y >= dark.rows)
                continue;
            Found& f = found[i];
            f.centre = centre;
            cv::Point seed = centre;
            if (dark.at<uchar>(centre) == 0) {
                const uchar* row = dark.ptr<uchar>(centre.y);
                int x = centre.x;
                while (x >= 0 && row[x] == 0)
                    --x;
                if (x < 0)
                    continue;
                seed.x = x;
                f.ring = true;
            }
            const uchar before = dark.at<uchar>(seed);
            const uchar to = before == Done ? Reached : Done;
            f.area = fillRegion(dark, seed, before, to, regionRuns, pending, f.box);
            f.firstRun = runs.size();
            runs.insert(runs.end(), regionRuns.begin(), regionRuns.end());
            f.endRun = runs.size();
        }
        cv::parallel_for_(cv::Range(0, int(found.size())), [&](const cv::Range& range) {
            std::vector<uchar> bytes;
            for (int i = range.start; i < range.end; ++i) {
                Found& f = found[size_t(i)];
                const bool filled = f.endRun > f.firstRun;
                const cv::Rect window = filled ? darkAreaWindow(f.box, grey.size()) : cv::Rect();
                if (window.empty())
                    continue;
                // The region alone, drawn from its stretches over its window.
                bytes.assign(size_t(window.area()), 0);
                for (size_t r = f.firstRun; r < f.endRun; ++r)
                    std::fill_n(bytes.begin() + std::ptrdiff_t(runs[r].y - window.y) * window.width
                                    + (runs[r].from - window.x),
                                runs[r].to - runs[r].from + 1, uchar(255));
                const cv::Mat region(window.height, window.width, CV_8UC1, bytes.data());
                if (!f.ring) {
                    f.area = darkArea(grey, region, window.tl(), f.area);
                    continue;
                }
                // What the light outside the region reaches (4-connected, as light between
                // 8-connected dark regions goes) is not inside it; the rest are its holes.
                cv::Mat marks = region.clone();
                constexpr uchar Outside = 1, Hole = 2;
                cv::floodFill(marks, cv::Point(0, 0), Outside, nullptr, 0, 0, 4);
                const cv::Point centre = f.centre - window.tl();
                if (!window.contains(f.centre) || marks.at<uchar>(centre) != 0)
                    continue;
                const int holePixels = cv::floodFill(marks, centre, Hole, &f.holeBox, 0, 0, 4);
                f.holeBox += window.tl();
                const cv::Mat inside = marks != Outside;
                const int insidePixels = cv::countNonZero(inside);
                const DarkAreas areas = darkAreaWithHoles(grey, region, inside, window.tl(), f.area, insidePixels);
                // The holes' share of the area, the one under the centre by its pixels.
                const double holesPixels = insidePixels - f.area;
                f.holeArea = holesPixels > 0 ? (areas.filled - areas.region) * holePixels / holesPixels : 0;
                f.area = areas.filled;
                f.enclosed = true;
            }
        });
        std::vector<double> radii;
        std::vector<bool> holes;
        radii.reserve(keyPoints.size());
        holes.reserve(keyPoints.size());
        // The rings met, each with whether a blob was its hole.
        struct RingMet
        {
            cv::Rect box, holeBox;
            double holeArea = 0;
            bool holeFound = false;
        };
        std::vector<RingMet> ringsMet;
        for (size_t i = 0; i < keyPoints.size(); ++i) {
            const cv::KeyPoint& k = keyPoints[i];
            const Found& f = found[i];
            radii.push_back(k.size / 2.0);
            holes.push_back(false);
            if (f.endRun == f.firstRun || (f.ring && !f.enclosed))
                continue;
            const double diameter = 2 * std::sqrt(f.area / 3.141592653589793);
            if (f.ring) {
                auto met = std::find_if(ringsMet.begin(), ringsMet.end(), [&](const RingMet& r) {
                    return r.box == f.box && r.holeBox == f.holeBox;
                });
                if (met == ringsMet.end())
                    met = ringsMet.insert(ringsMet.end(), {f.box, f.holeBox, f.holeArea, false});
                // The blob nearer the hole's size is the hole.
                const double holeDiameter = 2 * std::sqrt(f.holeArea / 3.141592653589793);
                if (std::abs(k.size - holeDiameter) < std::abs(k.size - diameter)) {
                    holes.back() = true;
                    met->holeFound = true;
                    if (isolatedDisc(f.holeBox, k.pt, holeDiameter) && isolatedDisc(f.box, k.pt, diameter))
                        radii.back() = holeDiameter / 2;
                    continue;
                }
            }
            if (std::abs(diameter - k.size) <= 0.2 * k.size || isolatedDisc(f.box, k.pt, diameter))
                radii.back() = diameter / 2;
        }
        // The dark regions no blob was found in: those under the minimum area are counted, weighed
        // as the area detections weigh them. Specks of a pixel's width make no outline there. So
        // are the holes of rings that no blob was found in for their size.
        int underMinimum = 0;
        for (const RingMet& r : ringsMet)
            underMinimum += !r.holeFound && r.holeArea < minArea;
        for (int y = 0; y < dark.rows; ++y) {
            const uchar* row = dark.ptr<uchar>(y);
            for (const uchar* at = row; (at = static_cast<const uchar*>(std::memchr(at, 255, size_t(row + dark.cols - at))));
                 ++at) {
                const int x = int(at - row);
                cv::Rect box;
                const int pixels = fillRegion(dark, cv::Point(x, y), 255, LeftOut, regionRuns, pending, box);
                if (box.width < 2 || box.height < 2 || pixels >= 2 * double(minArea))
                    continue;
                double area = pixels;
                const cv::Rect window = darkAreaWindow(box, grey.size());
                if (!window.empty()) {
                    cv::Mat region = cv::Mat::zeros(window.size(), CV_8UC1);
                    for (const Run& r : regionRuns)
                        region.row(r.y - window.y).colRange(r.from - window.x, r.to - window.x + 1).setTo(255);
                    area = darkArea(grey, region, window.tl(), area);
                }
                underMinimum += area < minArea;
            }
        }
        if (findings)
            findings->underMinimum = underMinimum;

        int chosen = -1;
        double largest = 1.0;
        for (int i = 0; i < int(keyPoints.size()); ++i) {
            if (radii[size_t(i)] > largest) {
                largest = radii[size_t(i)];
                chosen = i;
            }
        }
        colours.clear();
        sizes.clear();
        centres.clear();
        if (findings)
            findings->holes.clear();
        if (chosen < 0)
            return false;
        const auto append = [&](int i) {
            const cv::KeyPoint& k = keyPoints[size_t(i)];
            sizes << QPointF(radii[size_t(i)], radii[size_t(i)]);
            centres << QPointF(k.pt.x, k.pt.y);
            if (findings)
                findings->holes << holes[size_t(i)];
        };
        append(chosen);
        for (int i = 0; i < int(keyPoints.size()); ++i)
            if (i != chosen)
                append(i);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

bool operateHoughCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                         QList<QPointF>& centres, QList<_mesuresObjet>& objects, float minArea,
                         int minRadius, int maxRadius, void*)
{
    DetectionBuffers buffers;
    return operateHoughCircles(image, colours, sizes, centres, objects, minArea, minRadius, maxRadius, buffers);
}

bool operateHoughCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                         QList<QPointF>& centres, QList<_mesuresObjet>&, float, int minRadius,
                         int maxRadius, DetectionBuffers& buffers)
{
    try {
        cv::Mat grey = pictureIn(buffers.grey, image.height(), image.width());
        if (!rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                          image.height(), image.depth() / 8))
            return false;
        cv::Mat blurred = pictureIn(buffers.blurred, grey.rows, grey.cols);
        cv::GaussianBlur(grey, blurred, cv::Size(9, 9), 2.2, 0);
        std::vector<cv::Vec3f> circles;
        cv::HoughCircles(blurred, circles, cv::HOUGH_GRADIENT, 2.0, double(blurred.rows / 16), 80.0, 100.0,
                         minRadius, maxRadius);
        colours.clear();
        sizes.clear();
        centres.clear();
        for (const cv::Vec3f& c : circles) {
            sizes << QPointF(c[2], c[2]);
            centres << QPointF(c[0], c[1]);
        }
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}
