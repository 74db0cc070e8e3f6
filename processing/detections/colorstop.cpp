/*
 * Finds where a value jumps along a straight line through an image. The four exported functions
 * differ in what they compare, green bytes or an edge mask, and in whether the first stop ends the
 * walk. walkImage prepares 32-bit pixels, picks the source and runs walk, whose callback decides
 * whether to go on. firstStop and allStops judge by what their callback collected, not by
 * walkImage's result, so a null image simply gives no stop.
 */
#include "colorstop.h"
#include "conversion/imagebridge.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>

namespace {

// The walk reads 4-byte pixels; anything else is converted first rather than misread.
QImage as32Bit(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

cv::Mat wrap32(const QImage& image)
{
    // The matrix borrows the image's memory, so the QImage must outlive it. constBits avoids a
    // detaching deep copy, and the const_cast holds only while callers just read.
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

// 0 on strong edges, 255 elsewhere.
cv::Mat edgeMask(const cv::Mat& bgra)
{
    cv::Mat grey;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    cv::medianBlur(grey, grey, 7);
    cv::Mat lap;
    // The 8-bit output saturates negative responses to 0, so an edge answers on one side;
    // responses above 50 become 0 in the mask.
    cv::Laplacian(grey, lap, CV_8U, 5, 1.0, 0.0);
    cv::Mat mask;
    cv::threshold(lap, mask, 50, 255, cv::THRESH_BINARY_INV);
    fillSmallHoles(mask);
    return mask;
}

// Runs along the line over `values` (CV_8UC1 mask, or CV_8UC4 pixels read at `channel`).
// Each pixel is compared with its predecessor; `onStop` gets the stop and its index along the
// line and returns false to end the walk.
template<typename OnStop>
void walk(const cv::Mat& values, int channel, QPointF from, QPointF to, int tolerance,
          OnStop onStop)
{
    const cv::Point p1(int(from.x()), int(from.y()));
    const cv::Point p2(int(to.x()), int(to.y()));
    cv::LineIterator it(values, p1, p2, 8);
    // The full range keeps the first pixel from being a stop. With tolerance 10, the values 100,
    // 105, 120 move the band to 90..110, then 95..115, so 120 stops at index 2; a ramp rising by
    // 10 or less per pixel never stops.
    int low = 0;
    int high = 255;
    for (int i = 0; i < it.count; ++i, ++it) {
        const int v = (*it)[channel];
        if (v < low || v > high) {
            const cv::Point p = it.pos();
            if (!onStop(QPointF(p.x, p.y), i))
                return;
        }
        low = std::max(v - tolerance, 0);
        high = std::min(v + tolerance, 255);
    }
}

template<typename OnStop>
bool walkImage(const QImage& image, bool edges, QPointF from, QPointF to, int tolerance,
               OnStop onStop)
{
    if (image.isNull())
        return false;
    try {
        const QImage pixels = as32Bit(image);
        // The conversion yields a null image when it cannot allocate.
        if (pixels.isNull())
            return false;
        const cv::Mat bgra = wrap32(pixels);
        if (edges)
            walk(edgeMask(bgra), 0, from, to, tolerance, onStop);
        else
            walk(bgra, 1, from, to, tolerance, onStop);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool firstStop(const QImage& image, bool edges, QPointF& stop, QPointF from, QPointF to,
               int tolerance)
{
    bool found = false;
    QPointF at;
    walkImage(image, edges, from, to, tolerance, [&](QPointF p, int) {
        found = true;
        at = p;
        return false;
    });
    if (found)
        stop = at;
    return found;
}

bool allStops(const QImage& image, bool edges, QList<QPointF>& stops, QPointF from, QPointF to,
              int tolerance, int minGap)
{
    // Pixels walked since the last kept stop; the first stop is always kept.
    QList<QPointF> found;
    qint64 lastKept = 0;
    walkImage(image, edges, from, to, tolerance, [&](QPointF p, int index) {
        // The sum is 64-bit so that a large minGap cannot overflow. With minGap 5 and stops at 3,
        // 6 and 9, 6 is dropped (gap 3) and 9 is kept, as its gap of 6 counts from 3.
        const qint64 gap = found.isEmpty() ? qint64(minGap) + index : index - lastKept;
        if (gap >= minGap) {
            found.append(p);
            lastKept = index;
        }
        return true;
    });
    stops.append(found);
    return !found.isEmpty();
}

} // namespace

bool ColorStopPoint(QImage& image, QPointF& stop, QPointF from, QPointF to, int tolerance)
{
    return firstStop(image, false, stop, from, to, tolerance);
}

bool ColorStopPointTR(QImage& image, QPointF& stop, QPointF from, QPointF to, int tolerance)
{
    return firstStop(image, true, stop, from, to, tolerance);
}

bool ColorStopPoints(QImage& image, QList<QPointF>& stops, QPointF from, QPointF to,
                     int tolerance, int minGap)
{
    return allStops(image, false, stops, from, to, tolerance, minGap);
}

bool ColorStopPointsTR(QImage& image, QList<QPointF>& stops, QPointF from, QPointF to,
                       int tolerance, int minGap)
{
    return allStops(image, true, stops, from, to, tolerance, minGap);
}
