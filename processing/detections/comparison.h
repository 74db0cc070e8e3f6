#pragma once

#include "pixelorglobal.h"

#include <mesuresobjet.h>

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

// Dark objects of image2 that match an object of image1 in shape (Otsu threshold, shape moments
// by method). Appends (n, k) and the outline of each match of at least "MINAREA" (800) px² and
// writes "AREA%i"/"ARCLEN%i". False, nothing written, when the largest objects differ by more than
// maxLargestDifference or either image has no object; otherwise true when objects is not empty.
// measured and value are not read.
PIXELOR_EXPORT bool similarity(QImage& image1, QImage& image2, QList<QPointF>& objects,
                               QList<QPointF>& points, QList<_mesuresObjet>& measured,
                               QMap<QString, double>& values, double maxLargestDifference,
                               double maxObjectDifference, int value, int method);

// Outer outlines of the regions where two images of the same size differ in grey by at least
// 255 - threshold, of at least 100 px², appended. Images of different sizes give nothing.
PIXELOR_EXPORT void ImageAbsDiff(QImage& image1, QImage& image2, QList<QPointF>& objects,
                                 QList<QPointF>& points, double threshold);

// The outline of the innermost region (non-zero pixels and the holes in them) that strictly
// contains point, appended as object 0. The first traced outline is never reported.
PIXELOR_EXPORT bool ImagePointEnclosed(QImage& image, QPointF& point, QList<QPointF>& objects,
                                       QList<QPointF>& points);
