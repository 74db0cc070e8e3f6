#pragma once

#include "pixelorglobal.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <vector>

struct DetectionBuffers;

// The key points cv::SimpleBlobDetector(params) finds in the inverse of grey (CV_8UC1): dark
// blobs of grey. The same points to the last bit and in the same order, found another way: the
// thresholds are traced side by side, each in a framed picture kept in buffers from run to run.
// False, with no key points, for parameters the detector refuses.
PIXELOR_EXPORT bool findDarkBlobs(const cv::Mat& grey, const cv::SimpleBlobDetector::Params& params,
                                  DetectionBuffers& buffers, std::vector<cv::KeyPoint>& keyPoints);
