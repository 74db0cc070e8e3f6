#pragma once

#include <QImage>

// Pixel rules shared by the filter sources.
namespace filterops {

// Truncating quotients, unlike Qt's rounded qUnpremultiply; alpha 0 gives the zero pixel.
inline QRgb unpremultiply(QRgb p)
{
    const uint a = qAlpha(p);
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    return qRgba(int(uint(qRed(p)) * 255 / a), int(uint(qGreen(p)) * 255 / a), int(uint(qBlue(p)) * 255 / a),
                 int(a));
}

inline QRgb premultiply(QRgb p)
{
    return qPremultiply(p);
}

inline int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Raw filters address 32-bit words only: anything narrower becomes ARGB32 first.
inline bool ensure32(QImage& img)
{
    if (img.isNull())
        return false;
    if (img.depth() != 32)
        img = img.convertToFormat(QImage::Format_ARGB32);
    return !img.isNull();
}

// The caller's picture to work on as ARGB32: taken over without a copy when it already is one,
// so its memory takes the result. img is null afterwards.
inline QImage takeArgb32(QImage& img)
{
    if (img.format() == QImage::Format_ARGB32) {
        QImage work = std::move(img);
        img = QImage();
        return work;
    }
    const QImage work = img.convertToFormat(QImage::Format_ARGB32);
    img = QImage();
    return work;
}

// What converting an ARGB32 word to premultiplied ARGB32 gives.
inline QRgb premultipliedWord(QRgb p)
{
    return qAlpha(p) == 255 ? p : qPremultiply(p);
}

inline QImage argb32Of(const QImage& img)
{
    return img.format() == QImage::Format_ARGB32 ? img : img.convertToFormat(QImage::Format_ARGB32);
}

// Ends a converting filter. An image whose every alpha is 255 needs no arithmetic to change its
// name to premultiplied.
inline void finishPremultiplied(QImage& img, QImage result, bool opaque = false)
{
    if (opaque && (result.format() == QImage::Format_ARGB32 || result.format() == QImage::Format_RGB32)) {
        result.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        img = result;
        return;
    }
    img = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline const QRgb* row(const QImage& img, int y)
{
    return reinterpret_cast<const QRgb*>(img.constScanLine(y));
}

inline QRgb* row(QImage& img, int y)
{
    return reinterpret_cast<QRgb*>(img.scanLine(y));
}

} // namespace filterops
