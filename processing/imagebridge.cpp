#include "imagebridge.h"

#include <opencv2/imgproc.hpp>

#include <QList>

namespace {

const QList<QRgb>& greyTable()
{
    static const QList<QRgb> table = [] {
        QList<QRgb> t;
        t.reserve(256);
        for (int i = 0; i < 256; ++i)
            t.append(qRgb(i, i, i));
        return t;
    }();
    return table;
}

} // namespace

bool rawToGrayMat(cv::Mat& out, const uchar* data, int bytesPerLine, int width, int height,
                  int bytesPerPixel)
{
    int type = 0;
    switch (bytesPerPixel) {
    case 1: type = CV_8UC1; break;
    case 3: type = CV_8UC3; break;
    case 4: type = CV_8UC4; break;
    default: return false;
    }
    // A stride shorter than a row would read past the end of the buffer.
    if (!data || width <= 0 || height <= 0
        || qint64(bytesPerLine) < qint64(width) * bytesPerPixel)
        return false;

    // The header only reads; the buffer is never written.
    const cv::Mat src(height, width, type, const_cast<uchar*>(data), size_t(bytesPerLine));
    if (bytesPerPixel == 1)
        out = src.clone();
    else
        cv::cvtColor(src, out, bytesPerPixel == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
    return true;
}

cv::Mat QImage2Mat(QImage& image, bool copy)
{
    switch (image.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32: {
        const int type = image.format() == QImage::Format_Indexed8 ? CV_8UC1 : CV_8UC4;
        // Laid over the current buffer without detaching, like the callers drawing into frames expect.
        cv::Mat wrapped(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                        size_t(image.bytesPerLine()));
        return copy ? wrapped.clone() : wrapped;
    }
    case QImage::Format_RGB888: {
        QImage swapped = image.rgbSwapped();
        const cv::Mat wrapped(swapped.height(), swapped.width(), CV_8UC3,
                              const_cast<uchar*>(swapped.constBits()),
                              size_t(swapped.bytesPerLine()));
        return wrapped.clone();
    }
    default:
        return cv::Mat();
    }
}

QImage Mat2QImage(const cv::Mat& mat)
{
    if (mat.empty() || mat.dims != 2)
        return QImage();
    const qsizetype step = qsizetype(mat.step[0]);
    switch (mat.type()) {
    case CV_8UC1: {
        QImage image(mat.data, mat.cols, mat.rows, step, QImage::Format_Indexed8);
        image.setColorTable(greyTable());
        return image;
    }
    case CV_8UC4:
        return QImage(mat.data, mat.cols, mat.rows, step, QImage::Format_RGB32);
    case CV_8UC3:
        return QImage(mat.data, mat.cols, mat.rows, step, QImage::Format_RGB888).rgbSwapped();
    default:
        return QImage();
    }
}

void fillSmallHoles(cv::Mat& mask)
{
    if (mask.type() != CV_8UC1 || mask.dims != 2 || mask.rows < 9 || mask.cols < 9)
        return;

    const int lastRow = mask.rows - 5;
    const int lastCol = mask.cols - 7;
    for (int r = 4; r <= lastRow; ++r) {
        uchar* r0 = mask.ptr<uchar>(r - 2);
        uchar* r1 = mask.ptr<uchar>(r - 1);
        uchar* r2 = mask.ptr<uchar>(r);
        uchar* r3 = mask.ptr<uchar>(r + 1);
        uchar* r4 = mask.ptr<uchar>(r + 2);
        int c = 2;
        while (c <= lastCol) {
            if (r2[c] != 0) {
                ++c;
                continue;
            }
            const bool ringSet = r0[c - 2] && r0[c - 1] && r0[c] && r0[c + 1] && r0[c + 2]
                && r4[c - 2] && r4[c - 1] && r4[c] && r4[c + 1] && r4[c + 2]
                && r1[c - 2] && r2[c - 2] && r3[c - 2]
                && r1[c + 2] && r2[c + 2] && r3[c + 2];
            if (ringSet) {
                for (uchar* row : {r1, r2, r3}) {
                    row[c - 1] = 255;
                    row[c] = 255;
                    row[c + 1] = 255;
                }
            }
            c += 3;
        }
    }
}
