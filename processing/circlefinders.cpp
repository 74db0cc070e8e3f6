#include "circlefinders.h"

#include "contourtrace.h"
#include "imagebridge.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Fills the 8-connected region of value `from` at seed with `to`, and answers its pixel count and
// (in box) its bounding box. Tried within `reach` of the seed first, as filling the whole picture
// costs a pass over it; a region that reaches that window's edge inside the picture is put back and
// filled whole.
int fillRegion(cv::Mat& mask, cv::Point seed, int reach, uchar from, uchar to, cv::Rect& box)
{
    const cv::Rect all(0, 0, mask.cols, mask.rows);
    const cv::Rect near = cv::Rect(seed.x - reach, seed.y - reach, 2 * reach + 1, 2 * reach + 1) & all;
    cv::Mat part = mask(near);
    cv::Rect local;
    const int count = cv::floodFill(part, seed - near.tl(), to, &local, 0, 0, 8);
    const bool cut = (local.x == 0 && near.x > 0) || (local.y == 0 && near.y > 0)
                     || (local.br().x == near.width && near.br().x < all.width)
                     || (local.br().y == near.height && near.br().y < all.height);
    if (!cut) {
        box = local + near.tl();
        return count;
    }
    cv::floodFill(part, seed - near.tl(), from, nullptr, 0, 0, 8);
    return cv::floodFill(mask, seed, to, &box, 0, 0, 8);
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
        cv::threshold(grey, dark, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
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
        cv::bitwise_not(blurred, blurred);
        cv::SimpleBlobDetector::create(p)->detect(blurred, keyPoints);

        // KeyPoint::size is a diameter here; callers take the radius. The detector's is the median
        // distance to the outline through the boundary pixels' centres over several thresholds,
        // half a pixel off, and on discs of a few pixels off by more than that: the radius is taken
        // from the area of the dark region under the centre instead (as the area detections measure
        // it), where there is one and it is that blob, not one merged with its neighbours. Kept in
        // double: the key point's float would drop digits of the area's radius.
        // The dark region under a centre is filled to take its pixels and box: from 255 (not
        // reached yet) or Done (the region of an earlier centre) to Reached, then to Done. Distinct
        // regions never touch, so only the current one is Reached.
        constexpr uchar Reached = 128, Done = 64;
        std::vector<double> radii;
        radii.reserve(keyPoints.size());
        for (const cv::KeyPoint& k : keyPoints) {
            radii.push_back(k.size / 2.0);
            const cv::Point centre(int(std::lround(k.pt.x)), int(std::lround(k.pt.y)));
            if (centre.x < 0 || centre.y < 0 || centre.x >= dark.cols || centre.y >= dark.rows
                || dark.at<uchar>(centre) == 0)
                continue;
            const uchar before = dark.at<uchar>(centre);
            cv::Rect box;
            const int reach = int(k.size) + 8;
            double area = fillRegion(dark, centre, reach, before, Reached, box);
            const cv::Rect window = darkAreaWindow(box, grey.size());
            if (!window.empty())
                area = darkArea(grey, dark(window) == Reached, window.tl(), area);
            fillRegion(dark, centre, reach, Reached, Done, box);
            const double diameter = 2 * std::sqrt(area / 3.141592653589793);
            if (std::abs(diameter - k.size) <= 0.2 * k.size || isolatedDisc(box, k.pt, diameter))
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
                         QList<QPointF>& centres, QList<_mesuresObjet>&, float, int minRadius,
                         int maxRadius, void*)
{
    try {
        cv::Mat grey;
        if (!rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                          image.height(), image.depth() / 8))
            return false;
        cv::GaussianBlur(grey, grey, cv::Size(9, 9), 2.2, 0);
        std::vector<cv::Vec3f> circles;
        cv::HoughCircles(grey, circles, cv::HOUGH_GRADIENT, 2.0, double(grey.rows / 16), 80.0, 100.0,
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
