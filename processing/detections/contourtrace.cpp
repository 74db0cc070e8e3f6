#include "contourtrace.h"

#include "maskbits.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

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

void traceFramedContours(cv::Mat& framed, const std::function<void(const std::vector<cv::Point>&)>& visit)
{
    CV_Assert(framed.type() == CV_8UC1 && framed.rows >= 2 && framed.cols >= 2);
    const auto release = [](CvMemStorage* storage) { cvReleaseMemStorage(&storage); };
    const std::unique_ptr<CvMemStorage, decltype(release)> storage(cvCreateMemStorage(0), release);
    CvMat image = cvMat(framed);
    CvSeq* first = nullptr;
    // What cv::findContours does after its copy: the frame is already there, so the points are
    // moved back by one pixel, and the tree is walked in the same order.
    cvFindContours(&image, storage.get(), &first, sizeof(CvContour), CV_RETR_LIST, CV_CHAIN_APPROX_NONE,
                   cvPoint(-1, -1));
    if (!first)
        return;
    CvSeq* all = cvTreeToNodeSeq(first, sizeof(CvSeq), storage.get());
    CvSeqReader reader;
    cvStartReadSeq(all, &reader, 0);
    std::vector<cv::Point> points;
    for (int i = 0; i < all->total; ++i) {
        CvSeq* contour = nullptr;
        CV_READ_SEQ_ELEM(contour, reader);
        points.resize(size_t(contour->total));
        cvCvtSeqToArray(contour, points.data());
        visit(points);
    }
}

double regionPixels(const std::vector<cv::Point>& contour)
{
    const size_t n = contour.size();
    if (n == 0)
        return 0;
    double twiceArea = 0;
    double steps = 0;
    for (size_t i = 0; i < n; ++i) {
        const cv::Point p = contour[i];
        const cv::Point q = contour[(i + 1) % n];
        twiceArea += double(p.x) * q.y - double(q.x) * p.y;
        steps += std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
    }
    // Outer borders are traced with negative area (y down), holes with positive.
    const double area = std::abs(twiceArea) / 2;
    return twiceArea > 0 ? area - steps / 2 + 1 : area + steps / 2 + 1;
}

namespace {

constexpr int kGroundDistance = 3; // the ground's level is learnt this far outside the region

// The median of a histogram of n values; -1 when it is empty.
int medianOf(const int (&histogram)[256], int n)
{
    if (n == 0)
        return -1;
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (2 * seen >= n)
            return v;
    }
    return 255;
}

// Each pixel and its left and right neighbours, joined by or (grow) or by and (shrink); beyond
// the window counts as 0.
template <bool Grow>
void acrossRow(const quint64* in, quint64* out, size_t words, quint64 lastMask)
{
    for (size_t k = 0; k < words; ++k) {
        const quint64 left = shifted(in, words, k, -1), right = shifted(in, words, k, 1);
        out[k] = Grow ? (in[k] | left | right) : (in[k] & left & right);
    }
    out[words - 1] &= lastMask;
}

// The window grown (a 3 x 3 dilation) or shrunk (a 3 x 3 erosion) by one pixel, beyond the
// window counting as 0 either way.
template <bool Grow>
void byOnePixel(const MaskBits& in, MaskBits& out, MaskBits& across, int rows, quint64 lastMask)
{
    for (int y = 0; y < rows; ++y)
        acrossRow<Grow>(in.row(y), across.row(y), in.perRow, lastMask);
    for (int y = 0; y < rows; ++y) {
        quint64* o = out.row(y);
        const quint64* c = across.row(y);
        for (size_t k = 0; k < in.perRow; ++k) {
            const quint64 up = y > 0 ? across.row(y - 1)[k] : 0;
            const quint64 down = y + 1 < rows ? across.row(y + 1)[k] : 0;
            o[k] = Grow ? (up | c[k] | down) : (up & c[k] & down);
        }
    }
}

// Calls f(x) for each set bit of a row's word k, lowest first.
template <typename F>
void forEachBit(quint64 w, size_t k, F&& f)
{
    while (w) {
        f(int(k) * 64 + __builtin_ctzll(w));
        w &= w - 1;
    }
}

} // namespace

cv::Rect darkAreaWindow(const cv::Rect& box, const cv::Size& picture)
{
    const int margin = kGroundDistance + 1;
    const cv::Rect window(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin);
    return (window & cv::Rect(cv::Point(), picture)) == window ? window : cv::Rect();
}

namespace {

// A region's pixels as bits, with what growing it by one, two and three pixels in steps of a
// 3 x 3 square reaches (the pixels at a distance of at most 1, 2 and 3 from it) and its inside:
// the region pixels whose eight neighbours are all in the region (the region shrunk once, nothing
// beyond the window counting as region).
struct GrownRegion
{
    GrownRegion(const cv::Mat& region)
        : rows(region.rows), cols(region.cols), in(rows, cols), near(rows, cols), d2(rows, cols), d3(rows, cols),
          inside(rows, cols)
    {
        const quint64 lastMask = cols % 64 ? (quint64(1) << (cols % 64)) - 1 : ~quint64(0);
        MaskBits across(rows, cols);
        for (int y = 0; y < rows; ++y)
            toBits(region.ptr<uchar>(y), cols, in.row(y), in.perRow);
        byOnePixel<true>(in, near, across, rows, lastMask);
        byOnePixel<true>(near, d2, across, rows, lastMask);
        byOnePixel<true>(d2, d3, across, rows, lastMask);
        byOnePixel<false>(in, inside, across, rows, lastMask);
    }

    // The median level of the inside (the region's own), or of the ring at the ground's distance.
    int insideLevel(const cv::Mat& g) const { return medianLevel(g, false); }
    int groundLevel(const cv::Mat& g) const { return medianLevel(g, true); }

    // Whole pixels inside, parts of pixels across the edge (one pixel in and one out): noise
    // there averages out instead of being clipped.
    double area(const cv::Mat& g, int dark, int ground) const
    {
        double sum = 0;
        for (int y = 0; y < rows; ++y)
            for (size_t k = 0; k < in.perRow; ++k)
                sum += __builtin_popcountll(inside.row(y)[k]);
        const double span = ground - dark;
        for (int y = 0; y < rows; ++y) {
            const uchar* v = g.ptr<uchar>(y);
            for (size_t k = 0; k < in.perRow; ++k)
                forEachBit(near.row(y)[k] & ~inside.row(y)[k], k, [&](int x) { sum += (ground - v[x]) / span; });
        }
        return sum;
    }

    int rows, cols;
    MaskBits in, near, d2, d3, inside;

private:
    int medianLevel(const cv::Mat& g, bool ground) const
    {
        int levels[256] = {};
        int count = 0;
        for (int y = 0; y < rows; ++y) {
            const uchar* v = g.ptr<uchar>(y);
            for (size_t k = 0; k < in.perRow; ++k) {
                const quint64 bits = ground ? d3.row(y)[k] & ~d2.row(y)[k] : inside.row(y)[k];
                count += __builtin_popcountll(bits);
                forEachBit(bits, k, [&](int x) { ++levels[v[x]]; });
            }
        }
        return medianOf(levels, count);
    }
};

// The grey window under a region's window, or an empty matrix when the region is no 8-bit window
// lying in the picture.
cv::Mat greyUnder(const cv::Mat& grey, const cv::Mat& region, cv::Point at)
{
    if (grey.type() != CV_8UC1 || region.type() != CV_8UC1 || region.empty())
        return {};
    const cv::Rect window(at, region.size());
    if ((window & cv::Rect(0, 0, grey.cols, grey.rows)) != window)
        return {};
    return grey(window);
}

// Levels a region's edge can be weighed between: the ground clearly lighter than the region.
bool weighable(int dark, int ground)
{
    return dark >= 0 && ground >= 0 && ground - dark >= 16;
}

} // namespace

double darkArea(const cv::Mat& grey, const cv::Mat& region, cv::Point at, double pixels)
{
    const cv::Mat g = greyUnder(grey, region, at);
    if (g.empty())
        return pixels;
    // The dark level is the median of the inside, the ground's the median of the ring at the
    // ground's distance.
    const GrownRegion r(region);
    const int dark = r.insideLevel(g);
    const int ground = r.groundLevel(g);
    if (!weighable(dark, ground))
        return pixels;
    return r.area(g, dark, ground);
}

DarkAreas darkAreaWithHoles(const cv::Mat& grey, const cv::Mat& region, const cv::Mat& filled, cv::Point at,
                            double regionPixels, double filledPixels)
{
    const DarkAreas counted{regionPixels, filledPixels};
    const cv::Mat g = greyUnder(grey, region, at);
    if (g.empty() || filled.type() != CV_8UC1 || filled.size() != region.size())
        return counted;
    // The ground is learnt around the outer outline only: a hole may be too small to hold a ring
    // at the ground's distance, or hold something else.
    const GrownRegion r(region), f(filled);
    const int dark = r.insideLevel(g);
    const int ground = f.groundLevel(g);
    if (!weighable(dark, ground))
        return counted;
    return {r.area(g, dark, ground), f.area(g, dark, ground)};
}
