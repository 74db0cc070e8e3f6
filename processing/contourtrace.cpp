#include "contourtrace.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// The median of a histogram of n values; -1 when it is empty.
int medianOf(const int (&histogram)[256], int n)
{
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
    const int rows = region.rows, cols = region.cols;

    // Each pixel's distance to the region in steps of a 3 x 3 square (0 in the region), as far as
    // the ground: what dilating the region that many times reaches. Two passes give it exactly.
    constexpr uchar kBeyond = kGroundDistance + 1;
    std::vector<uchar> distance(size_t(rows) * size_t(cols));
    const auto at2 = [&](int y, int x) -> uchar& { return distance[size_t(y) * size_t(cols) + size_t(x)]; };
    for (int y = 0; y < rows; ++y) {
        const uchar* r = region.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
            uchar d = r[x] ? 0 : kBeyond;
            if (d != 0) {
                if (x > 0)
                    d = std::min<uchar>(d, at2(y, x - 1) + 1);
                if (y > 0)
                    for (int dx = std::max(0, x - 1); dx <= std::min(cols - 1, x + 1); ++dx)
                        d = std::min<uchar>(d, at2(y - 1, dx) + 1);
            }
            at2(y, x) = d;
        }
    }
    for (int y = rows - 1; y >= 0; --y) {
        for (int x = cols - 1; x >= 0; --x) {
            uchar d = at2(y, x);
            if (d > 1) {
                if (x + 1 < cols)
                    d = std::min<uchar>(d, at2(y, x + 1) + 1);
                if (y + 1 < rows)
                    for (int dx = std::max(0, x - 1); dx <= std::min(cols - 1, x + 1); ++dx)
                        d = std::min<uchar>(d, at2(y + 1, dx) + 1);
                at2(y, x) = d;
            }
        }
    }

    // Inside: region pixels whose eight neighbours are all in the region (the region eroded once,
    // nothing beyond the window counting as region). The dark level is their median, the ground's
    // the median of the ring at the ground's distance.
    std::vector<uchar> inside(size_t(rows) * size_t(cols));
    int darkLevels[256] = {}, groundLevels[256] = {};
    int insideCount = 0, groundCount = 0;
    for (int y = 0; y < rows; ++y) {
        const uchar* v = g.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
            const uchar d = at2(y, x);
            if (d == kGroundDistance) {
                ++groundLevels[v[x]];
                ++groundCount;
            } else if (d == 0 && y > 0 && x > 0 && y + 1 < rows && x + 1 < cols) {
                bool whole = true;
                for (int ny = y - 1; ny <= y + 1 && whole; ++ny)
                    for (int nx = x - 1; nx <= x + 1; ++nx)
                        whole = whole && at2(ny, nx) == 0;
                if (whole) {
                    inside[size_t(y) * size_t(cols) + size_t(x)] = 1;
                    ++darkLevels[v[x]];
                    ++insideCount;
                }
            }
        }
    }
    const int dark = medianOf(darkLevels, insideCount);
    const int ground = medianOf(groundLevels, groundCount);
    if (dark < 0 || ground < 0 || ground - dark < 16)
        return pixels;
    // Whole pixels inside, parts of pixels across the edge (one pixel in and one out): noise
    // there averages out instead of being clipped.
    double area = insideCount;
    const double span = ground - dark;
    for (int y = 0; y < rows; ++y) {
        const uchar* v = g.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x)
            if (at2(y, x) <= 1 && !inside[size_t(y) * size_t(cols) + size_t(x)])
                area += (ground - v[x]) / span;
    }
    return area;
}
