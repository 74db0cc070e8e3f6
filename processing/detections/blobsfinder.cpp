/*
 * Turns exactly black areas of an image into numbered outlines, measurements and a coloured map.
 * The black pixels become a 0/1 marker, which is labelled region by region, and each region is
 * then traced in that same marker. Labelling must come first because it works on a copy, while
 * tracing alters the marker that later regions share. Outlines are numbered separately from
 * regions, so positions in the outline results and the colour list need not match.
 */
#include "blobsfinder.h"

#include "contourtrace.h"
#include "conversion/imagebridge.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>

namespace {

struct Region
{
    std::vector<cv::Point> pixels;
    cv::Rect bounds;
    std::vector<std::vector<cv::Point>> contours;
};

// Labels 2, 3, ... in scan order on a 32-bit copy of the marker (1 = foreground).
std::vector<Region> labelBlobs(const cv::Mat& marker)
{
    std::vector<Region> regions;
    cv::Mat labels;
    // 32-bit labels let the numbering run past 255 regions.
    marker.convertTo(labels, CV_32S, 1, 0);
    int label = 2;
    for (int y = 0; y < labels.rows; ++y) {
        for (int x = 0; x < labels.cols; ++x) {
            // Background is 0 and pixels of regions already filled hold 2 or more, so each region
            // is started once.
            if (labels.at<int>(y, x) != 1)
                continue;
            Region region;
            cv::floodFill(labels, cv::Point(x, y), cv::Scalar(label), &region.bounds, cv::Scalar(0),
                          cv::Scalar(0), 4);
            // Bounding boxes may overlap, so the label decides which pixels in the box belong to
            // this region.
            for (int ry = region.bounds.y; ry < region.bounds.y + region.bounds.height; ++ry)
                for (int rx = region.bounds.x; rx < region.bounds.x + region.bounds.width; ++rx)
                    if (labels.at<int>(ry, rx) == label)
                        region.pixels.emplace_back(rx, ry);
            regions.push_back(std::move(region));
            ++label;
        }
    }
    return regions;
}

// 0 .. 254 from the generator's low 15 bits, whatever its range.
int randomLevel()
{
    // The largest draw gives 32767 / 32768 * 255 = 254.99, truncated to 254.
    return int(double(std::rand() & 0x7fff) / 32768.0 * 255.0);
}

} // namespace

QImage BlobsFinder(QImage& image, QList<QPointF>& objects, QList<QPointF>& contourPoints,
                   QList<QColor>& colours, QMap<QString, double>& values, void*)
{
    try {
        cv::Mat grey;
        // This exit comes before the lists are cleared, so they keep their earlier contents.
        if (!rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                          image.height(), image.depth() / 8))
            return image.copy();
        cv::Mat marker = (grey == 0) / 255;  // 1 on black, 0 elsewhere
        std::vector<Region> regions = labelBlobs(marker);

        for (Region& region : regions) {
            cv::Mat part = marker(region.bounds);  // shares the marker's pixels
            // The region's top left corner is passed as the offset, which puts the points in image
            // coordinates.
            traceContours(part, region.contours, cv::noArray(), cv::RETR_EXTERNAL,
                          cv::CHAIN_APPROX_SIMPLE, region.bounds.tl());
        }

        objects.clear();
        contourPoints.clear();
        int n = 0;
        for (const Region& region : regions) {
            for (const auto& contour : region.contours) {
                // Straight runs are reduced to their end points, so even a large triangle with
                // just 3 corners is dropped.
                if (contour.size() < 4)
                    continue;
                const double length = cv::arcLength(contour, true);
                const double area = std::abs(cv::contourArea(contour));
                if (area == 0)
                    continue;
                objects << QPointF(n, double(contour.size()));
                values.insert(QStringLiteral("AREA%1").arg(n), area);
                values.insert(QStringLiteral("ARCLEN%1").arg(n), length);
                for (const cv::Point& p : contour)
                    contourPoints << QPointF(p.x, p.y);
                // Advances for kept outlines only, so n stays equal to the index in objects.
                ++n;
            }
        }

        cv::Mat map(grey.size(), CV_8UC3, cv::Scalar::all(0));
        for (const Region& region : regions) {
            // Separate variables fix the order of the three random draws, which function arguments
            // would not.
            const int red = randomLevel(), green = randomLevel(), blue = randomLevel();
            colours << QColor(red, green, blue);
            for (const cv::Point& p : region.pixels)
                map.at<cv::Vec3b>(p) = cv::Vec3b(uchar(blue), uchar(green), uchar(red));
        }
        return Mat2QImage(map);
    } catch (const cv::Exception&) {
        return {};
    }
}
