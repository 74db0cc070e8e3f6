#pragma once

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <vector>

// State of one homography tracker; callers outside the library hold it as an opaque pointer.
class HomographyTracker
{
public:
    HomographyTracker();

    // FAST corners (threshold 10, non-maximum suppression) in a 4 x 4 grid, the strongest
    // 31 per cell, in frame coordinates.
    std::vector<cv::KeyPoint> detect(const cv::Mat& grey) const;
    // 32-byte binary descriptors of the points; points too near the border are dropped.
    void describe(const cv::Mat& grey, std::vector<cv::KeyPoint>& keyPoints, cv::Mat& descriptors) const;
    void run(cv::Mat& frame, bool newReference);

    cv::Ptr<cv::BFMatcher> matcher;
    cv::Ptr<cv::FastFeatureDetector> detector;
    cv::Ptr<cv::ORB> extractor;
    std::vector<cv::DMatch> matches;
    std::vector<cv::Point2f> referencePoints, currentPoints;
    std::vector<cv::KeyPoint> referenceKeyPoints, currentKeyPoints;
    std::vector<uchar> inlierMask;
    cv::Mat referenceDescriptors, currentDescriptors;
    cv::Mat previousHomography;  // 3 x 3 CV_32F, reference -> current
    cv::Mat grey, frame;

private:
    std::vector<cv::KeyPoint> transformKeyPoints(const std::vector<cv::KeyPoint>& keyPoints,
                                                 const cv::Mat& homography) const;
    void matchedPointPairs();
    void resetHomography();
    void drawMatchTracks();
};

// Matches may pair a query point only with a train point within maxDelta in x and in y.
cv::Mat windowedMask(const std::vector<cv::KeyPoint>& query, const std::vector<cv::KeyPoint>& train,
                     float maxDelta);
