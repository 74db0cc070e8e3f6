#include "circlefinders.h"

#include "contourtrace.h"
#include "darkblobs.h"
#include "conversion/imagebridge.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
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
                    float minDistBetweenBlobs, DetectionBuffers& buffers)
{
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
        // The dark region under a centre is filled to take its pixels and box: from 255 (not
        // reached yet) to Done, or from Done (the region of an earlier centre) back to Reached.
        // The fills go in order, as a region's values depend on the fills before; the areas are
        // then weighed side by side, each from its region's own stretches.
        constexpr uchar Reached = 128, Done = 64;
        struct Found
        {
            cv::Rect box;
            double area = 0;
            size_t firstRun = 0, endRun = 0;
        };
        std::vector<Found> found(keyPoints.size());
        std::vector<Run> runs, regionRuns;
        std::vector<cv::Point> pending;
        for (size_t i = 0; i < keyPoints.size(); ++i) {
            const cv::KeyPoint& k = keyPoints[i];
            const cv::Point centre(int(std::lround(k.pt.x)), int(std::lround(k.pt.y)));
            if (centre.x < 0 || centre.y < 0 || centre.x >= dark.cols || centre.y >= dark.rows
                || dark.at<uchar>(centre) == 0)
                continue;
            const uchar before = dark.at<uchar>(centre);
            Found& f = found[i];
            const uchar to = before == Done ? Reached : Done;
            f.area = fillRegion(dark, centre, before, to, regionRuns, pending, f.box);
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
                f.area = darkArea(grey, cv::Mat(window.height, window.width, CV_8UC1, bytes.data()),
                                  window.tl(), f.area);
            }
        });
        std::vector<double> radii;
        radii.reserve(keyPoints.size());
        for (size_t i = 0; i < keyPoints.size(); ++i) {
            const cv::KeyPoint& k = keyPoints[i];
            const Found& f = found[i];
            radii.push_back(k.size / 2.0);
            if (f.endRun == f.firstRun)
                continue;
            const double diameter = 2 * std::sqrt(f.area / 3.141592653589793);
            if (std::abs(diameter - k.size) <= 0.2 * k.size || isolatedDisc(f.box, k.pt, diameter))
                radii.back() = diameter / 2;
        }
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
        if (chosen < 0)
            return false;
        const auto append = [&](int i) {
            const cv::KeyPoint& k = keyPoints[size_t(i)];
            sizes << QPointF(radii[size_t(i)], radii[size_t(i)]);
            centres << QPointF(k.pt.x, k.pt.y);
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
