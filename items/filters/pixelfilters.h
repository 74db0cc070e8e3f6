#pragma once

#include <QImage>

// In-place effects on a QImage. Pixels are 32-bit words 0xAARRGGBB.
//
// "Converting" filters turn any image that is not ARGB32 into ARGB32, work on that, and leave
// the image as premultiplied ARGB32. "Raw" filters keep a 32-bit image's format and treat its
// bytes as they are (or, where marked premultiplied, unpremultiply each pixel and premultiply it
// back); an image of another depth becomes ARGB32 first, so no row is read past its end.
// An image without pixels is left alone by all of them.

// Tone and colour
void filterBrightness(QImage& img, int delta);          // raw
void filterContrast(QImage& img, int amount);           // raw, about each channel's mean
void filterGamma(QImage& img, double gamma);            // raw
void filterColorize(QImage& img, int db, int dg, int dr); // raw
void filterAutoContrast(QImage& img);                   // raw, premultiplied
void filterEqualize(QImage& img);                       // converting
void filterDesaturate(QImage& img, float amount);       // raw, premultiplied
void filterGrayscale(QImage& img);                      // converting, opaque result

// Neighbourhoods and distortions
void filterBlur(QImage& img, int radius);               // raw, premultiplied; ends premultiplied ARGB32
void filterGaussianBlur(QImage& img, float radius, float sigma);
void filterSharpen(QImage& img, int radius);
void filterGaussianSharpen(QImage& img, float radius, float sigma);
void filterEmboss(QImage& img, float radius, float sigma);
void filterEdge(QImage& img);
void filterAntialias(QImage& img);
void filterDespeckle(QImage& img);
void filterCharcoal(QImage& img);
void filterSwirl(QImage& img, float degrees);
void filterImplode(QImage& img, float amount);
