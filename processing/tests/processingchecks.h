#pragma once

#include "cvprocessing.h"

#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// Shared by the processing tests: one Operate call with the lists it fills kept for the checks,
// and the grey pictures a result is compared with OpenCV's in.
struct Run
{
    QList<QColor> colours;
    QList<QPointF> sizes, points;
    QList<_mesuresObjet> mesures;
    QMap<QString, double> values;
    int operate(cvProcessing& p, QImage& image, QImage& image8)
    {
        return p.Operate(image, image8, colours, sizes, points, mesures, values, nullptr);
    }
    int operate(cvProcessing& p, QImage& image)
    {
        QImage image8;
        return operate(p, image, image8);
    }
};

// OpenCV's grey conversion of a 32-bit image.
inline cv::Mat greyOf(const QImage& image)
{
    cv::Mat grey;
    cv::cvtColor(cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                         size_t(image.bytesPerLine())),
                 grey, cv::COLOR_BGRA2GRAY);
    return grey;
}

// An 8-bit image's pixels as a matrix, without a copy.
inline cv::Mat grey8View(const QImage& image8)
{
    return cv::Mat(image8.height(), image8.width(), CV_8UC1, const_cast<uchar*>(image8.constBits()),
                   size_t(image8.bytesPerLine()));
}

inline int differing(const cv::Mat& a, const cv::Mat& b)
{
    return cv::countNonZero(a != b);
}
