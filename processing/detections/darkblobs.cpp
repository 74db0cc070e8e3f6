#include "darkblobs.h"

#include "contourtrace.h"
#include "conversion/imagebridge.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A blob of one threshold as the blob detector weighs it, in double until the key point.
struct BlobCentre
{
    cv::Point2d location;
    double radius = 0;
    double confidence = 1;
};

// The blobs of one threshold: grey's pixels at or below level are the blob side (the detector's
// inverse above 254 - level), in a frame of zeros that buffer keeps. Each contour passes the
// detector's filters in the detector's order; those not large enough to be a blob are passed
// over before their moments are taken.
void blobsAt(const cv::Mat& grey, double level, const cv::SimpleBlobDetector::Params& p, GreyBuffer& buffer,
             std::vector<BlobCentre>& centres)
{
    centres.clear();
    cv::Mat framed = pictureIn(buffer, grey.rows + 2, grey.cols + 2);
    const cv::Scalar zero = cv::Scalar::all(0);
    framed.row(0).setTo(zero);
    framed.row(framed.rows - 1).setTo(zero);
    framed.col(0).setTo(zero);
    framed.col(framed.cols - 1).setTo(zero);
    cv::Mat inside = framed(cv::Rect(1, 1, grey.cols, grey.rows));
    cv::threshold(grey, inside, level, 255, cv::THRESH_BINARY_INV);
    // A closed outline of n unit or diagonal steps encloses less than n * n / (2 pi).
    const double smallest = p.filterByArea ? double(p.minArea) * 2 * CV_PI : 0;
    std::vector<cv::Point> hull;
    std::vector<double> distances;
    traceFramedContours(framed, [&](const std::vector<cv::Point>& contour) {
        if (double(contour.size()) * double(contour.size()) < smallest)
            return;
        BlobCentre centre;
        const cv::Moments moms = cv::moments(contour);
        if (p.filterByArea && (moms.m00 < p.minArea || moms.m00 >= p.maxArea))
            return;
        if (p.filterByCircularity) {
            const double perimeter = cv::arcLength(contour, true);
            const double ratio = 4 * CV_PI * moms.m00 / (perimeter * perimeter);
            if (ratio < p.minCircularity || ratio >= p.maxCircularity)
                return;
        }
        if (p.filterByInertia) {
            const double denominator = std::sqrt(std::pow(2 * moms.mu11, 2) + std::pow(moms.mu20 - moms.mu02, 2));
            double ratio = 1;
            if (denominator > 1e-2) {
                const double cosmin = (moms.mu20 - moms.mu02) / denominator;
                const double sinmin = 2 * moms.mu11 / denominator;
                const double imin = 0.5 * (moms.mu20 + moms.mu02) - 0.5 * (moms.mu20 - moms.mu02) * cosmin
                                    - moms.mu11 * sinmin;
                const double imax = 0.5 * (moms.mu20 + moms.mu02) - 0.5 * (moms.mu20 - moms.mu02) * -cosmin
                                    - moms.mu11 * -sinmin;
                ratio = imin / imax;
            }
            if (ratio < p.minInertiaRatio || ratio >= p.maxInertiaRatio)
                return;
            centre.confidence = ratio * ratio;
        }
        if (p.filterByConvexity) {
            cv::convexHull(contour, hull);
            const double hullArea = cv::contourArea(hull);
            if (std::fabs(hullArea) < DBL_EPSILON)
                return;
            const double ratio = moms.m00 / hullArea;
            if (ratio < p.minConvexity || ratio >= p.maxConvexity)
                return;
        }
        if (moms.m00 == 0.0)
            return;
        centre.location = cv::Point2d(moms.m10 / moms.m00, moms.m01 / moms.m00);
        if (p.filterByColor) {
            const uchar value = grey.at<uchar>(cvRound(centre.location.y), cvRound(centre.location.x)) <= level ? 255 : 0;
            if (value != p.blobColor)
                return;
        }
        // The median distance from the centre to the outline's points.
        distances.resize(contour.size());
        for (size_t i = 0; i < contour.size(); ++i)
            distances[i] = cv::norm(centre.location - cv::Point2d(contour[i]));
        // The two middle distances of the sorted list (one when the count is odd).
        const auto upper = distances.begin() + std::ptrdiff_t(distances.size() / 2);
        std::nth_element(distances.begin(), upper, distances.end());
        const double lower = distances.size() % 2 ? *upper : *std::max_element(distances.begin(), upper);
        centre.radius = (lower + *upper) / 2.;
        centres.push_back(centre);
    });
}

} // namespace

bool findDarkBlobs(const cv::Mat& grey, const cv::SimpleBlobDetector::Params& p, DetectionBuffers& buffers,
                   std::vector<cv::KeyPoint>& keyPoints)
{
    keyPoints.clear();
    if (grey.empty() || grey.type() != CV_8UC1 || p.minRepeatability == 0 || !(p.thresholdStep > 0))
        return false;
    std::vector<double> levels;
    for (double thresh = p.minThreshold; thresh < p.maxThreshold; thresh += p.thresholdStep)
        levels.push_back(254 - std::floor(thresh));
    if (buffers.framed.size() < levels.size())
        buffers.framed.resize(levels.size());
    std::vector<std::vector<BlobCentre>> found(levels.size());
    cv::parallel_for_(cv::Range(0, int(levels.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i)
            blobsAt(grey, levels[size_t(i)], p, buffers.framed[size_t(i)], found[size_t(i)]);
    });

    // Grouped threshold by threshold as the detector groups them: a blob joins the first group
    // whose middle blob is near, kept in order of radius; a blob near none starts a group.
    std::vector<std::vector<BlobCentre>> groups;
    std::vector<std::vector<BlobCentre>> started;
    for (const std::vector<BlobCentre>& level : found) {
        started.clear();
        for (const BlobCentre& c : level) {
            bool isNew = true;
            for (std::vector<BlobCentre>& group : groups) {
                const BlobCentre& middle = group[group.size() / 2];
                const double dist = cv::norm(middle.location - c.location);
                isNew = dist >= p.minDistBetweenBlobs && dist >= middle.radius && dist >= c.radius;
                if (isNew)
                    continue;
                group.push_back(c);
                size_t k = group.size() - 1;
                while (k > 0 && c.radius < group[k - 1].radius) {
                    group[k] = group[k - 1];
                    --k;
                }
                group[k] = c;
                break;
            }
            if (isNew)
                started.push_back({c});
        }
        groups.insert(groups.end(), started.begin(), started.end());
    }
    for (const std::vector<BlobCentre>& group : groups) {
        if (group.size() < p.minRepeatability)
            continue;
        cv::Point2d sum(0, 0);
        double normalizer = 0;
        for (const BlobCentre& c : group) {
            sum += c.confidence * c.location;
            normalizer += c.confidence;
        }
        sum *= (1. / normalizer);
        keyPoints.emplace_back(sum, float(group[group.size() / 2].radius) * 2.0f);
    }
    return true;
}
