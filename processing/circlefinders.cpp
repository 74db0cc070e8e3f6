#include "circlefinders.h"

#include "contourtrace.h"
#include "imagebridge.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

bool operateCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                    QList<QPointF>& centres, QList<_mesuresObjet>&, float minArea,
                    float thresholdStep, float minThreshold, float maxThreshold,
                    float minDistBetweenBlobs, void*)
{
    const int bytesPerPixel = image.depth() / 8;
    if (image.depth() % 8 != 0 || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    try {
        const cv::Mat pixels(image.height(), image.width(), CV_8UC(bytesPerPixel),
                             const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine()));
        cv::Mat grey;
        if (bytesPerPixel == 1)
            grey = pixels.clone();
        else
            cv::cvtColor(pixels, grey, cv::COLOR_BGRA2GRAY);
        // The dark regions as the area detections take them, before the blur widens them.
        cv::Mat dark, labels, stats, centroids;
        cv::threshold(grey, dark, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::connectedComponentsWithStats(dark, labels, stats, centroids, 8, CV_32S);
        const cv::Mat levels = grey.clone();
        cv::GaussianBlur(grey, grey, cv::Size(9, 9), 2.0, 2.0);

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
        const cv::Mat inverted = 255 - grey;
        cv::SimpleBlobDetector::create(p)->detect(inverted, keyPoints);

        // KeyPoint::size is a diameter here; callers take the radius. The detector's is the median
        // distance to the outline through the boundary pixels' centres over several thresholds,
        // half a pixel off: the radius is taken from the area of the dark region under the centre
        // instead (as the area detections measure it), where there is one and it is that blob,
        // not one merged with its neighbours.
        for (cv::KeyPoint& k : keyPoints) {
            const int x = int(std::lround(k.pt.x)), y = int(std::lround(k.pt.y));
            if (x < 0 || y < 0 || x >= labels.cols || y >= labels.rows)
                continue;
            const int label = labels.at<int>(y, x);
            if (label <= 0)
                continue;
            double area = stats.at<int>(label, cv::CC_STAT_AREA);
            const cv::Rect box(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                               stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
            const cv::Rect window = darkAreaWindow(box, levels.size());
            if (!window.empty())
                area = darkArea(levels, labels(window) == label, window.tl(), area);
            const double diameter = 2 * std::sqrt(area / 3.141592653589793);
            if (std::abs(diameter - k.size) <= 0.2 * k.size)
                k.size = float(diameter);
        }
        int chosen = -1;
        float largest = 1.0f;
        for (int i = 0; i < int(keyPoints.size()); ++i) {
            const float radius = keyPoints[size_t(i)].size / 2.0f;
            if (radius > largest) {
                largest = radius;
                chosen = i;
            }
        }
        colours.clear();
        sizes.clear();
        centres.clear();
        if (chosen < 0)
            return false;
        const auto append = [&](const cv::KeyPoint& k) {
            sizes << QPointF(k.size / 2.0f, k.size / 2.0f);
            centres << QPointF(k.pt.x, k.pt.y);
        };
        append(keyPoints[size_t(chosen)]);
        for (int i = 0; i < int(keyPoints.size()); ++i)
            if (i != chosen)
                append(keyPoints[size_t(i)]);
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
