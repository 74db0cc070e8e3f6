#pragma once

#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// OpenCV's view of an RGB32 image's pixels, without a copy.
inline cv::Mat matView(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}
inline cv::Mat matView(const QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

// A 20-megapixel RGB32 frame: the background fill draws, then forty bright discs of growing
// radius lie along the middle row.
template <typename Fill>
QImage discsFrame(Fill fill)
{
    QImage frame(5472, 3648, QImage::Format_RGB32);
    cv::Mat m = matView(frame);
    fill(m);
    for (int i = 0; i < 40; ++i)
        cv::circle(m, {100 + 130 * i, 1800}, 60 + i, {230, 210, 190, 255}, cv::FILLED);
    return frame;
}
