#include "contourtrace.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

void clearOuterRing(cv::Mat& image)
{
    if (image.empty() || image.dims != 2)
        return;
    const cv::Scalar zero = cv::Scalar::all(0);
    image.row(0).setTo(zero);
    image.row(image.rows - 1).setTo(zero);
    image.col(0).setTo(zero);
    image.col(image.cols - 1).setTo(zero);
}

void traceContours(cv::Mat& image, std::vector<std::vector<cv::Point>>& contours,
                   cv::OutputArray hierarchy, int mode, int method, cv::Point offset)
{
    contours.clear();
    if (image.empty()) {
        if (hierarchy.needed())
            hierarchy.release();
        return;
    }
    clearOuterRing(image);
    cv::findContours(image, contours, hierarchy, mode, method, offset);
}

double regionPixels(const std::vector<cv::Point>& contour)
{
    const size_t n = contour.size();
    if (n == 0)
        return 0;
    double twiceArea = 0;
    double steps = 0;
    for (size_t i = 0; i < n; ++i) {
        const cv::Point p = contour[i];
        const cv::Point q = contour[(i + 1) % n];
        twiceArea += double(p.x) * q.y - double(q.x) * p.y;
        steps += std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
    }
    // Outer borders are traced with negative area (y down), holes with positive.
    const double area = std::abs(twiceArea) / 2;
    return twiceArea > 0 ? area - steps / 2 + 1 : area + steps / 2 + 1;
}

namespace {

constexpr int kGroundDistance = 3; // the ground's level is learnt this far outside the region

// The median of grey where mask is set; -1 for an empty mask. Pixels outside the mask are counted
// in a bin of their own, without a branch.
int medianWhere(const cv::Mat& grey, const cv::Mat& mask)
{
    int histogram[257] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* g = grey.ptr<uchar>(y);
        const uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x)
            ++histogram[m[x] ? g[x] : 256];
    }
    const int n = grey.rows * grey.cols - histogram[256];
    if (n == 0)
        return -1;
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (2 * seen >= n)
            return v;
    }
    return 255;
}

} // namespace

cv::Rect darkAreaWindow(const cv::Rect& box, const cv::Size& picture)
{
    const int margin = kGroundDistance + 1;
    const cv::Rect window(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin);
    return (window & cv::Rect(cv::Point(), picture)) == window ? window : cv::Rect();
}

double darkArea(const cv::Mat& grey, const cv::Mat& region, cv::Point at, double pixels)
{
    if (grey.type() != CV_8UC1 || region.type() != CV_8UC1 || region.empty())
        return pixels;
    const cv::Rect window(at, region.size());
    if ((window & cv::Rect(0, 0, grey.cols, grey.rows)) != window)
        return pixels;
    const cv::Mat g = grey(window);
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    cv::Mat inside, around, near, far;
    cv::erode(region, inside, square, {-1, -1}, 1, cv::BORDER_CONSTANT, 0);
    cv::dilate(region, around, square, {-1, -1}, 1, cv::BORDER_CONSTANT, 0);
    cv::dilate(region, near, square, {-1, -1}, kGroundDistance - 1, cv::BORDER_CONSTANT, 0);
    cv::dilate(region, far, square, {-1, -1}, kGroundDistance, cv::BORDER_CONSTANT, 0);
    const int dark = medianWhere(g, inside);
    const int ground = medianWhere(g, far & ~near);
    if (dark < 0 || ground < 0 || ground - dark < 16)
        return pixels;
    // Whole pixels inside, parts of pixels across the edge (one pixel in and one out): noise
    // there averages out instead of being clipped.
    double area = cv::countNonZero(inside);
    const cv::Mat edge = around & ~inside;
    const double span = ground - dark;
    for (int y = 0; y < g.rows; ++y) {
        const uchar* v = g.ptr<uchar>(y);
        const uchar* e = edge.ptr<uchar>(y);
        for (int x = 0; x < g.cols; ++x)
            if (e[x])
                area += (ground - v[x]) / span;
    }
    return area;
}
