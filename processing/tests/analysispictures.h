#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// Shared by the analysis tests: a deterministic texture with corners everywhere, and a way to keep
// result pictures for a look by eye (set OPTRIX_KEEP_PICTURES to a folder).
inline QImage textureImage(int width, int height, quint64 seed = 7)
{
    cv::Mat noise(height / 4 + 1, width / 4 + 1, CV_8UC1);
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat big, grey;
    cv::resize(noise, big, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    cv::GaussianBlur(big, grey, cv::Size(0, 0), 1.0);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int v = grey.at<uchar>(y, x);
            line[x] = qRgb(v, (v * 3 + x) & 0xff, 255 - v);
        }
    }
    return image;
}

// Blue-green-red(-x) view of a 32-bit image's pixels.
inline cv::Mat viewOf(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
}

inline void keepPicture(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("OPTRIX_KEEP_PICTURES");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
