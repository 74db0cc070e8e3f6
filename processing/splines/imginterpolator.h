#pragma once

#include "pixelorglobal.h"

#include <QImage>
#include <QPointF>
#include <QSize>

class QPixmap;
class QString;

// Holds one image and samples it at fractional positions. Every sampler clamps the pixels it
// reads to the image, so any point answers with an edge pixel at worst; without an image the
// samplers answer 0. Copies hold images of their own.
class PIXELOR_EXPORT ImgInterpolator
{
public:
    ImgInterpolator();
    explicit ImgInterpolator(QSize size);
    explicit ImgInterpolator(QPixmap* pixmap);
    explicit ImgInterpolator(QImage* image);
    ImgInterpolator(const ImgInterpolator& other);
    ImgInterpolator& operator=(const ImgInterpolator& other);
    ~ImgInterpolator();

    // A white RGB32 image of that size.
    void createNewImg(QSize size);
    void loadNewImg(const QImage* image);
    // False, and no image, when the file cannot be read.
    [[nodiscard]] bool loadNewImg(const QString& path);

    QSize size() const { return m_size; }

    QRgb iClamp(QPointF p) const;
    QRgb iBilinear(QPointF p) const;
    QRgb iBicubic(QPointF p) const;

private:
    void replace(const QImage& image);

    QImage* m_image = nullptr;
    QSize m_size{0, 0};
};
