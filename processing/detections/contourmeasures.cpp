#include "contourmeasures.h"
#include "contourpolygon.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero into the 32-bit range; a coordinate beyond it (or NaN) has no pixel,
// and converting it unchecked is undefined.
int toGrid(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (v <= lo)
        return std::numeric_limits<int>::min();
    if (v >= hi)
        return std::numeric_limits<int>::max();
    return int(v);
}

std::vector<cv::Point> toIntegerPoints(const QList<QPointF>& points)
{
    std::vector<cv::Point> out;
    out.reserve(size_t(points.size()));
    for (const QPointF& p : points)
        out.emplace_back(toGrid(p.x()), toGrid(p.y()));
    return out;
}

// A NaN scale is "not 1" as well and scales every point to NaN, that is to 0.
std::vector<cv::Point> toScaledIntegerPoints(const QList<QPointF>& points, double scale)
{
    if (scale == 1.0)
        return toIntegerPoints(points);
    std::vector<cv::Point> out;
    out.reserve(size_t(points.size()));
    for (const QPointF& p : points)
        out.emplace_back(toGrid(p.x() * scale), toGrid(p.y() * scale));
    return out;
}

void appendPoints(const std::vector<cv::Point>& points, QList<QPointF>& result)
{
    for (const cv::Point& p : points)
        result.append(QPointF(p.x, p.y));
}

} // namespace

void contourToPolygon(const std::vector<cv::Point>& contour, QList<QPointF>& polygon, double epsilon,
                      bool closed)
{
    if (contour.empty())
        return;
    std::vector<cv::Point> reduced;
    cv::approxPolyDP(contour, reduced, epsilon, closed);
    appendPoints(reduced, polygon);
}

void toApproximatePoly(QList<QPointF> points, QList<QPointF>& result, double epsilon, bool closed, double)
{
    contourToPolygon(toIntegerPoints(points), result, epsilon, closed);
}

double toArea(QList<QPointF> points, double scale)
{
    const std::vector<cv::Point> grid = toScaledIntegerPoints(points, scale);
    if (grid.empty())
        return 0.0;
    return cv::contourArea(grid, false);
}

double toArcLength(QList<QPointF> points, bool closed, double scale)
{
    const std::vector<cv::Point> grid = toScaledIntegerPoints(points, scale);
    if (grid.size() < 2)
        return 0.0;
    // Summed in double, not as OpenCV's single-precision sum: a stored perimeter keeps every digit.
    double length = 0;
    const auto add = [&length](const cv::Point& a, const cv::Point& b) {
        const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
        length += std::sqrt(dx * dx + dy * dy);
    };
    for (size_t i = 1; i < grid.size(); ++i)
        add(grid[i - 1], grid[i]);
    if (closed)
        add(grid.back(), grid.front());
    return length;
}
