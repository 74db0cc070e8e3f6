#include "cvmultifocus.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr int maxFrames = 64;
// Rows per strip: about a quarter megabyte of pixels, never fewer than this.
constexpr int minStripRows = 16;
constexpr size_t stripBytes = size_t(1) << 18;

} // namespace

struct cvMultiFocus::Private
{
    quint32 width = 0;
    quint32 height = 0;
    quint32 bytesPerLine = 0;
    quint32 bitsPerPixel = 0;
    std::vector<uchar*> frames;

    // The fold in progress.
    bool started = false;
    uchar* out = nullptr;
    int kernelWidth = 0;
    int kernelHeight = 0;
    int fused = 0;
    std::vector<uchar> best; // running best measure, width x channels bytes per row
    cv::Mat blurred;         // one strip with its halo

    int channels() const { return int(bitsPerPixel / 8); }
    size_t rowBytes() const { return size_t(width) * size_t(channels()); }

    bool descriptionUsable() const
    {
        if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
            return false;
        if (width == 0 || height == 0 || width > quint32(INT_MAX / 4) || height > quint32(INT_MAX))
            return false;
        return bytesPerLine >= rowBytes();
    }

    static bool kernelUsable(quint32 size) { return size > 0 && size % 2 == 1 && size < quint32(INT_MAX); }

    void fold(const uchar* frame);
};

// Blurs the frame strip by strip. Each strip is blurred on its own with a halo of half the kernel
// height on both sides, clipped at the frame's edges, so the rows kept are the rows a blur of the
// whole frame gives; the header over the halo range has no parent, so the blur replicates the
// range's own edge rows there, as it does at the frame's edges.
void cvMultiFocus::Private::fold(const uchar* frame)
{
    const int c = channels();
    const int h = int(height);
    const int w = int(width);
    const size_t rb = rowBytes();
    const int halo = kernelHeight / 2;
    const int stripRows = std::max<int>(minStripRows, int(stripBytes / std::max<size_t>(rb, 1)));
    const int type = CV_8UC(c);

    for (int r0 = 0; r0 < h; r0 += stripRows) {
        const int r1 = std::min(h, r0 + stripRows);
        const int a = std::max(0, r0 - halo);
        const int b = std::min(h, r1 + halo);
        const cv::Mat source(b - a, w, type, const_cast<uchar*>(frame) + size_t(a) * bytesPerLine, bytesPerLine);
        cv::GaussianBlur(source, blurred, cv::Size(kernelWidth, kernelHeight), 0, 0, cv::BORDER_REPLICATE);

        for (int r = r0; r < r1; ++r) {
            const uchar* f = frame + size_t(r) * bytesPerLine;
            const uchar* s = blurred.ptr<uchar>(r - a);
            uchar* o = out + size_t(r) * bytesPerLine;
            uchar* m = best.data() + size_t(r) * rb;
            for (size_t j = 0; j < rb; ++j) {
                const uchar diff = f[j] > s[j] ? uchar(f[j] - s[j]) : uchar(s[j] - f[j]);
                // Greater or equal: a tie goes to the later frame.
                if (diff >= m[j]) {
                    m[j] = diff;
                    o[j] = f[j];
                }
            }
        }
    }
    ++fused;
}

cvMultiFocus::cvMultiFocus() : d(std::make_unique<Private>()) {}

cvMultiFocus::~cvMultiFocus() = default;

void cvMultiFocus::setDescription(quint32 width, quint32 height, quint32 bytesPerLine, quint32 bitsPerPixel)
{
    d->width = width;
    d->height = height;
    d->bytesPerLine = bytesPerLine;
    d->bitsPerPixel = bitsPerPixel;
}

int cvMultiFocus::setImage(uchar* frame)
{
    d->frames.push_back(frame);
    return 0;
}

int cvMultiFocus::resetImages()
{
    d->frames.clear();
    return 0;
}

int cvMultiFocus::getImageNum() { return int(d->frames.size()); }

int cvMultiFocus::getMaxImageNum() { return maxFrames; }

int cvMultiFocus::compute(uchar* out, quint32 kernelWidth, quint32 kernelHeight, quint32, quint32)
{
    if (d->frames.empty())
        return NoFrames;
    if (const int refused = beginFusion(out, kernelWidth, kernelHeight))
        return refused;
    const size_t n = std::min<size_t>(d->frames.size(), maxFrames);
    for (size_t k = 0; k < n; ++k)
        addFrame(d->frames[k]);
    return finishFusion();
}

int cvMultiFocus::beginFusion(uchar* out, quint32 kernelWidth, quint32 kernelHeight)
{
    if (!d->descriptionUsable() || !out)
        return BadDescription;
    if (!Private::kernelUsable(kernelWidth) || !Private::kernelUsable(kernelHeight))
        return BadKernel;
    d->out = out;
    d->kernelWidth = int(kernelWidth);
    d->kernelHeight = int(kernelHeight);
    d->fused = 0;
    // Measures are never negative, so the first frame takes every byte.
    d->best.assign(d->rowBytes() * d->height, 0);
    d->started = true;
    return 0;
}

int cvMultiFocus::addFrame(const uchar* frame)
{
    if (!d->started || !frame)
        return NotStarted;
    if (d->fused >= maxFrames)
        return TooManyFrames;
    d->fold(frame);
    return 0;
}

int cvMultiFocus::finishFusion()
{
    if (!d->started)
        return NotStarted;
    const bool none = d->fused == 0;
    d->started = false;
    d->out = nullptr;
    std::vector<uchar>().swap(d->best);
    d->blurred.release();
    return none ? NoFrames : 0;
}

int cvMultiFocus::fusedFrames() const { return d->fused; }

namespace {

template<int Channels>
void fuse(uchar* out, uchar** frames, uchar** measures, int width, int height, int frameStep, int measureStep,
          int count)
{
    const int n = std::min(count, maxFrames);
    if (n <= 0 || width <= 0 || height <= 0)
        return;
    std::vector<const uchar*> f(frames, frames + n);
    std::vector<const uchar*> m(measures, measures + n);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int best = 0;
            if (n > 1 && !(m[0][x] > m[1][x]))
                best = 1;
            for (int k = 2; k < n; ++k) {
                if (m[k][x] > m[best][x])
                    best = k;
            }
            std::copy_n(f[best] + x * Channels, Channels, out + x * Channels);
        }
        for (int k = 0; k < n; ++k) {
            f[k] += frameStep;
            m[k] += measureStep;
        }
        out += frameStep;
    }
}

} // namespace

void opFusion8(uchar* out, uchar** frames, uchar** measures, int width, int height, int frameStep, int measureStep,
               int count)
{
    fuse<1>(out, frames, measures, width, height, frameStep, measureStep, count);
}

void opFusion24(uchar* out, uchar** frames, uchar** measures, int width, int height, int frameStep, int measureStep,
                int count)
{
    fuse<3>(out, frames, measures, width, height, frameStep, measureStep, count);
}

void opFusion32(uchar* out, uchar** frames, uchar** measures, int width, int height, int frameStep, int measureStep,
                int count)
{
    fuse<4>(out, frames, measures, width, height, frameStep, measureStep, count);
}
