/*
 * Owns a heap copy of one image and reads colours from it at fractional positions by nearest
 * pixel, bilinear or bicubic weighting. Constructors, assignment and loaders pass new pictures
 * through replace(), which keeps m_image and m_size in step; null or failed input resets both
 * together. The samplers turn away an absent or null image first, then send their coordinates
 * through clampIndex, so pixel() gets indices inside the image.
 */
#include "imginterpolator.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Index of a coordinate clamped to 0..n - 1; a coordinate that is not a number reads index 0.
int clampIndex(double v, int n)
{
    // Negated so that NaN, which fails any ordered comparison, ends here together with zero and
    // the negatives.
    if (!(v > 0))
        return 0;
    // Compared as doubles before the cast, because a value such as 1e300 does not fit an int.
    // Needs n >= 1, which the samplers ensure by their null check.
    if (v >= n - 1)
        return n - 1;
    return int(v);
}

// The cubic through four samples that returns b at t = 0 and c at t = 1.
double cubic(double a, double b, double c, double d, double t)
{
    // Samples 0, 1, 1, 0 give k3 = 0, k2 = -1, k1 = 1, k0 = 1, so t = 0.5 yields 1.25: the curve
    // can overshoot its samples.
    const double k3 = d - c - a + b;
    const double k2 = a - b - k3;
    const double k1 = c - a;
    const double k0 = b;
    return k3 * t * t * t + k2 * t * t + k1 * t + k0;
}

// Like QColor's 16-bit channels: the row results keep that precision between the two passes.
QColor cubicColour(const QColor (&s)[4], double t)
{
    double channel[3];
    for (int k = 0; k < 3; ++k) {
        auto get = [k](const QColor& c) {
            return double(k == 0 ? c.redF() : k == 1 ? c.greenF() : c.blueF());
        };
        // The clamp takes back that overshoot, since a channel must stay within 0..1.
        channel[k] = std::clamp(cubic(get(s[0]), get(s[1]), get(s[2]), get(s[3]), t), 0.0, 1.0);
    }
    QColor result;
    result.setRgbF(float(channel[0]), float(channel[1]), float(channel[2]));
    return result;
}

} // namespace

ImgInterpolator::ImgInterpolator() = default;

ImgInterpolator::ImgInterpolator(QSize size)
{
    createNewImg(size);
}

ImgInterpolator::ImgInterpolator(QPixmap* pixmap)
{
    if (pixmap)
        replace(pixmap->toImage());
}

ImgInterpolator::ImgInterpolator(QImage* image)
{
    if (image)
        replace(*image);
}

ImgInterpolator::ImgInterpolator(const ImgInterpolator& other)
{
    if (other.m_image)
        replace(*other.m_image);
}

ImgInterpolator& ImgInterpolator::operator=(const ImgInterpolator& other)
{
    // Without this test a self-assignment would delete the very image it is about to copy.
    if (this != &other) {
        delete m_image;
        m_image = nullptr;
        m_size = QSize(0, 0);
        if (other.m_image)
            replace(*other.m_image);
    }
    return *this;
}

ImgInterpolator::~ImgInterpolator()
{
    delete m_image;
}

void ImgInterpolator::replace(const QImage& image)
{
    delete m_image;
    // QImage shares pixels until one side is modified, so the copy is cheap yet independent of the
    // source.
    m_image = new QImage(image);
    m_size = m_image->size();
}

void ImgInterpolator::createNewImg(QSize size)
{
    // An empty size makes a null QImage, which is why the samplers test isNull() as well as the
    // pointer.
    QImage image(size, QImage::Format_RGB32);
    image.fill(0xFFFFFF);
    replace(image);
}

void ImgInterpolator::loadNewImg(const QImage* image)
{
    if (image)
        replace(*image);
    else {
        delete m_image;
        m_image = nullptr;
        m_size = QSize(0, 0);
    }
}

bool ImgInterpolator::loadNewImg(const QString& path)
{
    QImage image;
    if (!image.load(path)) {
        delete m_image;
        m_image = nullptr;
        m_size = QSize(0, 0);
        return false;
    }
    replace(image);
    return true;
}

QRgb ImgInterpolator::iClamp(QPointF p) const
{
    if (!m_image || m_image->isNull())
        return 0;
    // Nearest pixel, halves away from zero as QPointF::toPoint rounds.
    const int x = clampIndex(std::round(p.x()), m_size.width());
    const int y = clampIndex(std::round(p.y()), m_size.height());
    return m_image->pixel(x, y);
}

QRgb ImgInterpolator::iBilinear(QPointF p) const
{
    if (!m_image || m_image->isNull())
        return 0;
    const int w = m_size.width(), h = m_size.height();
    const double fx = std::floor(p.x()), fy = std::floor(p.y());
    // In the last column x0 and x1 clamp to the same pixel, so the blend there falls back to the
    // edge colour.
    const int x0 = clampIndex(fx, w), x1 = clampIndex(fx + 1, w);
    const int y0 = clampIndex(fy, h), y1 = clampIndex(fy + 1, h);
    const QColor c00(m_image->pixel(x0, y0)), c10(m_image->pixel(x1, y0));
    const QColor c01(m_image->pixel(x0, y1)), c11(m_image->pixel(x1, y1));
    float dx = float(p.x() - fx), dy = float(p.y() - fy);
    if (!std::isfinite(dx))
        dx = 0;
    if (!std::isfinite(dy))
        dy = 0;
    // The four weights add up to 1: dx = 0.25 and dy = 0.5 give 0.375, 0.125, 0.375 and 0.125.
    const float w00 = (1 - dy) * (1 - dx), w10 = (1 - dy) * dx, w01 = dy * (1 - dx), w11 = dy * dx;
    auto mix = [&](float a, float b, float c, float d) {
        float sum = w00 * a;
        sum += w10 * b;
        sum += w01 * c;
        sum += w11 * d;
        return std::clamp(int(sum * 255), 0, 255);
    };
    return qRgb(mix(c00.redF(), c10.redF(), c01.redF(), c11.redF()),
                mix(c00.greenF(), c10.greenF(), c01.greenF(), c11.greenF()),
                mix(c00.blueF(), c10.blueF(), c01.blueF(), c11.blueF()));
}

QRgb ImgInterpolator::iBicubic(QPointF p) const
{
    if (!m_image || m_image->isNull())
        return 0;
    const int w = m_size.width(), h = m_size.height();
    const double fx = std::floor(p.x()), fy = std::floor(p.y());
    float tx = float(p.x() - fx), ty = float(p.y() - fy);
    // An infinite coordinate makes infinity minus infinity, which is NaN; a zero offset keeps it
    // out of the cubic.
    if (!std::isfinite(tx))
        tx = 0;
    if (!std::isfinite(ty))
        ty = 0;
    QColor rows[4];
    for (int j = 0; j < 4; ++j) {
        // The window runs from one row before the point to two after: y = 2.25 reads rows 1 to 4
        // with ty = 0.25. Columns work alike, each row being reduced to one colour before the
        // vertical pass.
        const int y = clampIndex(fy - 1 + j, h);
        QColor samples[4];
        for (int i = 0; i < 4; ++i)
            samples[i] = QColor(m_image->pixel(clampIndex(fx - 1 + i, w), y));
        rows[j] = cubicColour(samples, tx);
    }
    return cubicColour(rows, ty).rgb();
}
