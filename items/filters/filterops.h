#pragma once

#include <QImage>
#include <QList>
#include <QVector>

#include <vector>

// The building blocks of the image filters, open to tests and benchmarks.
namespace filterops {

void rgbToHsv(int r, int g, int b, int& h, int& s, int& v);
// Leaves r, g, b alone for h < -1, s >= 256 or v >= 256.
void hsvToRgb(int h, int s, int v, int& r, int& g, int& b);

// A Gaussian's width for a radius (> 0) or, for radius <= 0, searched from sigma until the edge
// weight falls below 1/65535 of the total. The search never goes past maxWidth.
int gaussianKernelWidth(float radius, float sigma, int maxWidth = 0x7fffffff);
// Three samples per element, weights adding to 1; empty for sigma 0. width 0 becomes 3.
std::vector<float> gaussianKernel1D(int& width, float sigma);
// n pixels spaced stride words apart, from src into dst (which must not overlap src).
void blurLine(const float* kernel, int width, const QRgb* src, QRgb* dst, int n, int stride);

// size x size kernels read with edge replication; colours only, alpha copied. A copy of the
// source for an even size or an image under 3 x 3.
QImage convolveImage(const QImage& src, int size, const float* kernel);
QImage convolveImageInt(const QImage& src, int size, const int* kernel, int divisor);

// Bilinear sampling with 8-bit weights, as the distortions use it.
class PixelInterpolator
{
public:
    explicit PixelInterpolator(const QImage& image);
    QRgb sample(float x, float y) const;

private:
    QRgb pixel(int x, int y) const;

    QImage m_image;
    int m_width = 0;
    int m_height = 0;
    QList<QRgb> m_colorTable;
    bool m_wide = true;
};

} // namespace filterops
