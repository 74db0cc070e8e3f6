#include "contourtrace.h"

#include <opencv2/imgproc.hpp>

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
