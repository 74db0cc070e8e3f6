#include "circlefinders.h"

#include "imagebridge.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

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

        // KeyPoint::size is a diameter here; callers take the radius.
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
