/*
 * Changes the tone and colour of a QImage pixel by pixel. Most filters turn their setting, or
 * statistics of the image itself, into 256-entry tables and then walk the rows to apply them.
 * Contrast, auto contrast and equalize need an earlier walk for means or histograms, so their
 * tables depend on the whole picture. Desaturation goes through integer HSV instead, and grayscale
 * through a weighted sum. Each filter settles the pixel format first and returns early when there
 * is nothing to work on.
 */
#include "filterops.h"
#include "filterpixels.h"
#include "pixelfilters.h"

#include <array>
#include <cmath>

using namespace filterops;

namespace {

using Table = std::array<uchar, 256>;

// Each colour byte through its own table; alpha as it was.
void mapColours(QImage& img, const Table& blue, const Table& green, const Table& red)
{
    const int w = img.width();
    for (int y = 0; y < img.height(); ++y) {
        QRgb* p = row(img, y);
        for (int x = 0; x < w; ++x) {
            const QRgb v = p[x];
            p[x] = (v & 0xff000000u) | uint(red[qRed(v)]) << 16 | uint(green[qGreen(v)]) << 8 | blue[qBlue(v)];
        }
    }
}

// The sum is clamped while still an int: 250 + 20 = 270 becomes 255, where narrowing first would
// wrap it to 14.
Table offsetTable(int delta)
{
    Table t;
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uchar(clampByte(i + delta));
    return t;
}

} // namespace

namespace filterops {

// Integer HSV: h in degrees, s and v from 0 to 255, and h = -1 for grays. For 255, 128, 0 it gives
// v = 255, s = 255 and h = (120 * 128 + 255) / 510 = 30.
void rgbToHsv(int r, int g, int b, int& h, int& s, int& v)
{
    int which = 0;
    v = r;
    if (g > v) {
        v = g;
        which = 1;
    }
    if (b > v) {
        v = b;
        which = 2;
    }
    const int lowest = std::min(r, std::min(g, b));
    const int delta = v - lowest;
    // 255 * delta / v rounded to nearest; both sides are doubled so that v is half the divisor.
    // Black would divide by zero.
    s = v == 0 ? 0 : (510 * delta + v) / (2 * v);
    // With v at most 255, s is 0 exactly when delta is 0, so this return also keeps d from being
    // zero.
    if (s == 0) {
        h = -1;
        return;
    }
    const int d = 2 * delta;
    switch (which) {
    case 0:
        // With b above g, adding delta keeps the numerator positive and the result counts from
        // 300. Rounding can reach 360: 255, 0, 1 gives 60 + 300.
        h = g >= b ? (120 * (g - b) + delta) / d : (120 * (g - b + delta) + delta) / d + 300;
        break;
    case 1:
        h = b > r ? 120 + (120 * (b - r) + delta) / d : 60 + (120 * (b - r + delta) + delta) / d;
        break;
    default:
        h = r > g ? 240 + (120 * (r - g) + delta) / d : 180 + (120 * (r - g + delta) + delta) / d;
        break;
    }
}

// The inverse of rgbToHsv. A hue below -1, or s or v above 255, leaves r, g and b as the caller
// set them.
void hsvToRgb(int h, int s, int v, int& r, int& g, int& b)
{
    if (h < -1 || s >= 256 || v >= 256)
        return;
    if (s == 0 || h == -1) {
        r = g = b = v;
        return;
    }
    // rgbToHsv can return 360. Unwrapped it would be sector 6, fall into the last default case and
    // turn red into blue.
    if (h >= 360)
        h %= 360;
    const uint uv = uint(v), us = uint(s);
    const uint sector = uint(h) / 60, f = uint(h) % 60;
    const int p = int((2 * uv * (255 - us) + 255) / 510);
    // Odd sectors have a channel falling with f, even ones a rising one. Hue 30 with s = v = 255
    // is sector 0, so t = (510 * 7650 + 15300) / 30600 = 128 and the colour is 255, 128, 0.
    if (sector & 1) {
        const int q = int((2 * uv * (15300 - us * f) + 15300) / 30600);
        switch (sector) {
        case 1: r = q, g = v, b = p; break;
        case 3: r = p, g = q, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    } else {
        const int t = int((2 * uv * (15300 - us * (60 - f)) + 15300) / 30600);
        switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 2: r = p, g = v, b = t; break;
        default: r = t, g = p, b = v; break;
        }
    }
}

} // namespace filterops

void filterBrightness(QImage& img, int delta)
{
    if (!ensure32(img))
        return;
    const Table t = offsetTable(delta);
    mapColours(img, t, t, t);
}

void filterColorize(QImage& img, int db, int dg, int dr)
{
    if (!ensure32(img))
        return;
    mapColours(img, offsetTable(db), offsetTable(dg), offsetTable(dr));
}

void filterContrast(QImage& img, int amount)
{
    if (!ensure32(img))
        return;
    // At 255 the divisor 256 - amount is still 1; at 256 it would be zero.
    amount = std::clamp(amount, -255, 255);
    const int w = img.width(), h = img.height();
    // 64-bit sums: 32 bits overflow above about 8.4 million pixels.
    qint64 sb = 0, sg = 0, sr = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* p = row(std::as_const(img), y);
        for (int x = 0; x < w; ++x) {
            sb += qBlue(p[x]);
            sg += qGreen(p[x]);
            sr += qRed(p[x]);
        }
    }
    const qint64 n = qint64(w) * h;
    // Distances from the mean m shrink for a negative amount and grow for a positive one. With m =
    // 100, level 120 becomes 100 + 20 * 128 / 256 = 110 at amount -128, and 100 + 20 * 256 / 128 =
    // 140 at 128.
    auto table = [amount](int m) {
        Table t;
        for (int v = 0; v < 256; ++v) {
            const int c = amount <= 0 ? m + (v - m) * (amount + 256) / 256 : m + ((v - m) * 256) / (256 - amount);
            t[size_t(v)] = uchar(clampByte(c));
        }
        return t;
    };
    mapColours(img, table(int(sb / n)), table(int(sg / n)), table(int(sr / n)));
}

void filterGamma(QImage& img, double gamma)
{
    if (!ensure32(img))
        return;
    if (gamma <= 0)
        gamma = 0.01;
    Table t;
    t[0] = 0;
    // Gamma above 1 brightens: with gamma 2, level 64 becomes floor(255 * sqrt(64 / 255)) = 127.
    for (int i = 1; i < 256; ++i)
        t[size_t(i)] = uchar(std::floor(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
    mapColours(img, t, t, t);
}

// Stretches each channel between a low and a high bound taken from its histogram. Green is
// searched within red's bounds and blue within green's, so the order of the channels matters.
void filterAutoContrast(QImage& img)
{
    if (!ensure32(img))
        return;
    const int w = img.width(), h = img.height();
    std::array<qint64, 256> hr{}, hg{}, hb{};
    for (int y = 0; y < h; ++y) {
        const QRgb* p = row(std::as_const(img), y);
        for (int x = 0; x < w; ++x) {
            const QRgb u = unpremultiply(p[x]);
            ++hr[size_t(qRed(u))];
            ++hg[size_t(qGreen(u))];
            ++hb[size_t(qBlue(u))];
        }
    }
    // For 2,000,000 pixels this is 2000; below 1000 pixels it is 0, and the first occupied level
    // ends a search.
    const qint64 threshold = qint64(w) * h / 1000;
    // Low bound from `from` upward while below `to`, high bound from `to` downward while above
    // `from`; each ends at the other end when the threshold is never passed.
    auto lowBound = [threshold](const std::array<qint64, 256>& hist, int from, int to) {
        qint64 count = 0;
        int i = from;
        for (; i < to; ++i) {
            count += hist[size_t(i)];
            if (count > threshold)
                break;
        }
        return i;
    };
    auto highBound = [threshold](const std::array<qint64, 256>& hist, int from, int to) {
        qint64 count = 0;
        int i = to;
        for (; i > from; --i) {
            count += hist[size_t(i)];
            if (count > threshold)
                break;
        }
        return i;
    };
    // Red over the whole range: the level itself counts at 0 and at 255.
    int lowR = 256, highR = 0;
    {
        qint64 count = 0;
        for (int i = 0; i < 256; ++i) {
            count += hr[size_t(i)];
            if (count > threshold) {
                lowR = i;
                break;
            }
        }
        count = 0;
        for (int i = 255; i >= 0; --i) {
            count += hr[size_t(i)];
            if (count > threshold) {
                highR = i;
                break;
            }
        }
    }
    const int lowG = lowBound(hg, lowR, highR), highG = highBound(hg, lowR, highR);
    const int lowB = lowBound(hb, lowG, highG), highB = highBound(hb, lowG, highG);

    auto table = [](int low, int high) {
        Table t;
        for (int v = 0; v < 256; ++v) {
            // Equal bounds would divide by zero, so the channel then keeps its levels. With low =
            // 50 and high = 200, level 100 becomes 50 * 255 / 150 = 85.
            if (low == high)
                t[size_t(v)] = uchar(v);
            else if (v < low)
                t[size_t(v)] = 0;
            else if (v > high)
                t[size_t(v)] = 255;
            else
                t[size_t(v)] = uchar((v - low) * 255 / (high - low));
        }
        return t;
    };
    const Table mr = table(lowR, highR), mg = table(lowG, highG), mb = table(lowB, highB);
    for (int y = 0; y < h; ++y) {
        QRgb* p = row(img, y);
        for (int x = 0; x < w; ++x) {
            const QRgb u = unpremultiply(p[x]);
            p[x] = premultiply(qRgba(mr[size_t(qRed(u))], mg[size_t(qGreen(u))], mb[size_t(qBlue(u))], qAlpha(u)));
        }
    }
}

void filterEqualize(QImage& img)
{
    if (img.isNull())
        return;
    QImage work = takeArgb32(img);
    const int w = work.width(), h = work.height();
    std::array<quint64, 256> hr{}, hg{}, hb{};
    for (int y = 0; y < h; ++y) {
        const QRgb* p = row(std::as_const(work), y);
        for (int x = 0; x < w; ++x) {
            ++hr[size_t(qRed(p[x]))];
            ++hg[size_t(qGreen(p[x]))];
            ++hb[size_t(qBlue(p[x]))];
        }
    }
    // Cumulative counts times 255 need 64 bits above about 16.8 million pixels.
    auto table = [](const std::array<quint64, 256>& hist) {
        std::array<quint64, 256> c{};
        quint64 run = 0;
        for (size_t i = 0; i < 256; ++i)
            c[i] = run += hist[i];
        std::array<uint, 256> t;
        // Subtracting c[0] maps level 0 to 0. With 1000 pixels, 200 of them at level 0 and 600 up
        // to level i, the entry is 400 * 255 / 800 = 127. A channel that is 0 in every pixel has
        // no spread and keeps its levels.
        for (size_t i = 0; i < 256; ++i)
            t[i] = c[255] != c[0] ? uint((c[i] - c[0]) * 255 / (c[255] - c[0])) : uint(i);
        return t;
    };
    const std::array<uint, 256> mr = table(hr), mg = table(hg), mb = table(hb);
    // Mapped and premultiplied in one walk, into the picture's own memory.
    for (int y = 0; y < h; ++y) {
        QRgb* p = row(work, y);
        for (int x = 0; x < w; ++x) {
            const QRgb v = p[x];
            p[x] = premultipliedWord((v & 0xff000000u) | mr[size_t(qRed(v))] << 16 | mg[size_t(qGreen(v))] << 8
                                     | mb[size_t(qBlue(v))]);
        }
    }
    // The words are premultiplied already, so just the format label changes; a real conversion
    // would premultiply them twice.
    work.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    img = std::move(work);
}

void filterDesaturate(QImage& img, float amount)
{
    if (!ensure32(img))
        return;
    if (amount > 1)
        amount = 1;
    // Written as a negation so that NaN also becomes 0.
    if (!(amount > 0))
        amount = 0;
    const int w = img.width(), h = img.height();
    QRgb lastIn = 0, lastOut = 0;
    bool cached = false;
    for (int y = 0; y < h; ++y) {
        QRgb* p = row(img, y);
        for (int x = 0; x < w; ++x) {
            // Runs of equal pixels reuse the last result; the flag keeps the starting 0 in lastIn
            // from matching too early.
            if (cached && p[x] == lastIn) {
                p[x] = lastOut;
                continue;
            }
            lastIn = p[x];
            const QRgb u = unpremultiply(p[x]);
            int r = qRed(u), g = qGreen(u), b = qBlue(u), hue = 0, s = 0, v = 0;
            rgbToHsv(r, g, b, hue, s, v);
            s = int(float(s) * (1.0f - amount));
            hsvToRgb(hue, s, v, r, g, b);
            p[x] = lastOut = premultiply(qRgba(r, g, b, qAlpha(u)));
            cached = true;
        }
    }
}

void filterGrayscale(QImage& img)
{
    if (img.isNull())
        return;
    const QImage src = argb32Of(img);
    const int w = src.width(), h = src.height();
    // The gray of an opaque 256-gray palette, written straight as opaque words.
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb* s = row(src, y);
        QRgb* d = row(out, y);
        for (int x = 0; x < w; ++x) {
            // The weights 11, 16 and 5 add up to 32, so the shift by 5 divides by their sum and
            // white stays 255.
            const uint gray = (11u * uint(qRed(s[x])) + 16u * uint(qGreen(s[x])) + 5u * uint(qBlue(s[x]))) >> 5;
            d[x] = 0xff000000u | gray * 0x010101u;
        }
    }
    // A fully opaque pixel has the same word in both ARGB32 formats, so nothing has to be
    // premultiplied here.
    finishPremultiplied(img, out, true);
}
