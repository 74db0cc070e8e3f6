#pragma once

#include <QImage>

#include <opencv2/core.hpp>

// Pictures and comparisons shared by the tests that check the scene's pixels against OpenCV.

// Every pixel distinct from its neighbours, so a shifted or turned copy cannot pass for the right one.
inline QImage patternImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 13 + x * 3) % 256, (x * y) % 256));
    return image;
}

// A deep copy as a 4-channel matrix in the bytes' order (blue, green, red, alpha).
inline cv::Mat toMat(const QImage& image)
{
    const QImage rgb32 = image.convertToFormat(QImage::Format_RGB32);
    const cv::Mat view(rgb32.height(), rgb32.width(), CV_8UC4, const_cast<uchar*>(rgb32.constBits()),
                       size_t(rgb32.bytesPerLine()));
    return view.clone();
}

// The largest difference of any channel; a huge value when size or type differ.
inline double maxDifference(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}
