#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

// Contour tracing with the border rule the detections were tuned on: the outermost one-pixel
// ring of the traced matrix is set to 0 in place first, so regions touching the edge of a
// (sub-)matrix are closed one pixel inside it. Every tracing in the library goes through here.
void traceContours(cv::Mat& image, std::vector<std::vector<cv::Point>>& contours,
                   cv::OutputArray hierarchy, int mode, int method,
                   cv::Point offset = cv::Point());

// The other border rule, OpenCV's own: a picture framed by a one-pixel ring of zeros, traced in
// place without the framed copy cv::findContours makes. visit is handed each contour in turn, in
// the inside's coordinates: the same contours, point for point and in the same order, as
// cv::findContours(the inside, RETR_LIST, CHAIN_APPROX_NONE). framed must be CV_8UC1 and is
// changed; the vector handed over is reused from one contour to the next.
void traceFramedContours(cv::Mat& framed, const std::function<void(const std::vector<cv::Point>&)>& visit);

// The ring clearing alone, for callers that rely on the matrix after tracing.
void clearOuterRing(cv::Mat& image);

// The pixels a traced contour encloses, its own included (the region's pixel count); for a hole's
// contour, the pixels of the hole. The contour runs through the boundary pixels' centres, so its
// polygon's area misses half a pixel along the outline: Pick's theorem counts them instead from
// the polygon's area and its steps (each one pixel, straight or diagonal).
double regionPixels(const std::vector<cv::Point>& contour);

// The area of a dark region of a grey picture, its edge pixels counted by how dark they are
// between the region's own level and the ground's around it, so that an anti-aliased or blurred
// edge counts to the part of a pixel it covers; a hard edge counts whole pixels. region: 255 on
// the region's pixels, a window of grey whose top left is at `at`. `pixels` (the region's pixel
// count) is the answer where the levels cannot be learnt: a region without an inside, one near the
// picture's edge, one hardly darker than its ground.
double darkArea(const cv::Mat& grey, const cv::Mat& region, cv::Point at, double pixels);

// A dark region with holes, weighed as darkArea weighs a region: its own area, and the area inside
// its outer outline with the holes counted whole (their edges by how light they are). filled: 255
// on the region and its holes, over the region's window. Both come from the same levels, the
// region's own and the ground's around its outer outline; the pixel counts are the answers where
// those cannot be learnt.
struct DarkAreas
{
    double region = 0;
    double filled = 0;
};
DarkAreas darkAreaWithHoles(const cv::Mat& grey, const cv::Mat& region, const cv::Mat& filled, cv::Point at,
                            double regionPixels, double filledPixels);

// The window around a region's bounding box that darkArea needs, or an empty one near the edge.
cv::Rect darkAreaWindow(const cv::Rect& box, const cv::Size& picture);
