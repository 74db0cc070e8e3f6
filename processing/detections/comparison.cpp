/*
 * Finds objects by contour and hands them on as numbered outlines: shapes two pictures share,
 * regions where they differ, or the region around a point. Each function makes grey matrices,
 * traces contours and lets appendObject fill two lists, where an entry (n, k) in objects owns the
 * next k entries of points. The lists are appended to, not cleared, while numbering starts at 0 in
 * each call. An OpenCV exception ends the call quietly, and what was appended before it stays.
 */
#include "comparison.h"

#include "contourtrace.h"
#include "conversion/imagebridge.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

using Contour = std::vector<cv::Point>;

bool greyOf(const QImage& image, cv::Mat& grey)
{
    return rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                        image.height(), image.depth() / 8);
}

bool contourAreaGreater(const Contour& a, const Contour& b)
{
    return std::abs(cv::contourArea(a)) > std::abs(cv::contourArea(b));
}

// Dark objects as white on black, traced and sorted by falling area.
bool darkObjects(const QImage& image, std::vector<Contour>& contours)
{
    cv::Mat grey, binary;
    if (!greyOf(image, grey))
        return false;
    // Otsu picks the level, so the 0 is ignored; pixels at or below that level become 255.
    cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    fillSmallHoles(binary);
    // RETR_LIST returns the outlines of holes as well, so a hole counts as an object of its own.
    traceContours(binary, contours, cv::noArray(), cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    // similarity relies on this order: index 0 is the largest object.
    std::sort(contours.begin(), contours.end(), contourAreaGreater);
    return true;
}

void appendObject(int n, const Contour& contour, QList<QPointF>& objects, QList<QPointF>& points)
{
    objects << QPointF(n, double(contour.size()));
    for (const cv::Point& p : contour)
        points << QPointF(p.x, p.y);
}

void simplifyContours(std::vector<Contour>& contours)
{
    for (Contour& contour : contours) {
        Contour simple;
        cv::approxPolyDP(contour, simple, 0.1, true);
        contour = std::move(simple);
    }
}

int innermostEnclosingContour(const std::vector<Contour>& contours,
                              const std::vector<cv::Vec4i>& hierarchy, const cv::Point2f& point)
{
    int enclosing = -1;
    int current = contours.empty() ? -1 : 0;
    // Hierarchy entry 2 is the first child and entry 0 the next sibling. If 0 encloses the point,
    // its child 1 does not and sibling 2 does, the walk goes 0, 1, 2 and returns 2 once no child
    // of 2 encloses it. A point on an outline counts as outside.
    while (current >= 0) {
        if (cv::pointPolygonTest(contours[size_t(current)], point, false) > 0) {
            enclosing = current;
            current = hierarchy[size_t(current)][2];
        } else {
            current = hierarchy[size_t(current)][0];
        }
    }
    return enclosing;
}

int truncatedCoordinate(double v)
{
    if (!std::isfinite(v))
        return -1;  // outside every contour
    // Whole numbers within these limits convert exactly to the float the polygon test takes; 12.9
    // gives 12.
    return int(std::trunc(std::clamp(v, -16777216.0, 16777216.0)));
}

} // namespace

bool similarity(QImage& image1, QImage& image2, QList<QPointF>& objects, QList<QPointF>& points,
                QList<_mesuresObjet>&, QMap<QString, double>& values, double maxLargestDifference,
                double maxObjectDifference, int, int method)
{
    try {
        const double minArea = values.value(QStringLiteral("MINAREA"), 800.0);
        std::vector<Contour> contours1, contours2;
        if (!darkObjects(image1, contours1) || !darkObjects(image2, contours2))
            return false;
        if (contours1.empty() || contours2.empty())
            return false;
        if (cv::matchShapes(contours1[0], contours2[0], method, 0) > maxLargestDifference)
            return false;

        // An object of image1 is used up by the first image2 object it fits, taken largest first,
        // so two equal shapes in image2 need two in image1.
        std::vector<bool> matched1(contours1.size(), false);
        int n = 0;
        for (const Contour& c2 : contours2) {
            const double area = std::abs(cv::contourArea(c2));
            if (area < minArea)
                continue;
            bool matched2 = false;
            for (size_t i = 0; i < contours1.size() && !matched2; ++i) {
                if (matched1[i] || cv::matchShapes(contours1[i], c2, method, 0) >= maxObjectDifference)
                    continue;
                // Used up even when c2 has fewer than 4 points and is not reported.
                matched1[i] = true;
                matched2 = true;
                if (c2.size() >= 4) {
                    values.insert(QStringLiteral("AREA%1").arg(n), area);
                    values.insert(QStringLiteral("ARCLEN%1").arg(n), cv::arcLength(c2, true));
                    // n advances after both keys are written, so AREA0 and ARCLEN0 describe object
                    // 0.
                    appendObject(n++, c2, objects, points);
                }
            }
        }
        return !objects.isEmpty();
    } catch (const cv::Exception&) {
        return false;
    }
}

void ImageAbsDiff(QImage& image1, QImage& image2, QList<QPointF>& objects, QList<QPointF>& points,
                  double threshold)
{
    try {
        if (image1.size() != image2.size())
            return;
        cv::Mat grey1, grey2, diff;
        if (!greyOf(image1, grey1) || !greyOf(image2, grey2))
            return;
        cv::absdiff(grey1, grey2, diff);
        // With threshold 200, a difference of 60 gives 195 and is marked, while 50 gives 205 and
        // is not.
        cv::Mat inv = 255 - diff;
        cv::threshold(inv, inv, threshold, 255, cv::THRESH_BINARY_INV);
        fillSmallHoles(inv);
        std::vector<Contour> contours;
        traceContours(inv, contours, cv::noArray(), cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        int n = 0;
        for (const Contour& contour : contours)
            if (contour.size() > 3 && std::abs(cv::contourArea(contour)) >= 100)
                appendObject(n++, contour, objects, points);
    } catch (const cv::Exception&) {
    }
}

bool ImagePointEnclosed(QImage& image, QPointF& point, QList<QPointF>& objects, QList<QPointF>& points)
{
    try {
        cv::Mat grey;
        if (!greyOf(image, grey))
            return false;
        std::vector<Contour> contours;
        std::vector<cv::Vec4i> hierarchy;
        traceContours(grey, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
        if (contours.empty())
            return false;
        // Outlines are replaced in place so that indices still match hierarchy; the size test
        // below counts the corners left.
        simplifyContours(contours);
        const cv::Point2f at(float(truncatedCoordinate(point.x())), float(truncatedCoordinate(point.y())));
        const int found = innermostEnclosingContour(contours, hierarchy, at);
        // Both index 0 and the -1 for no enclosing outline fail here.
        if (found < 1 || contours[size_t(found)].size() < 4)
            return false;
        appendObject(0, contours[size_t(found)], objects, points);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}
