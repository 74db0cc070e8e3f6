#pragma once

#include <opencv2/features2d.hpp>

#include <limits>

// OpenCV's own blob detector with the parameters the Circle detection documents, written apart
// from the detection: the reference its results are checked and its speed is timed against.
inline cv::Ptr<cv::SimpleBlobDetector> referenceBlobDetector(float minArea)
{
    cv::SimpleBlobDetector::Params p;
    p.thresholdStep = 50;
    p.minThreshold = 50;
    p.maxThreshold = 200;
    p.minDistBetweenBlobs = 10;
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
    return cv::SimpleBlobDetector::create(p);
}
