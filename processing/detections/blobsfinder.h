#pragma once

#include "pixelorglobal.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

// Regions of exactly black pixels (4-connected) and their outer outlines. objects get (n, k) per
// outline of at least 4 points and non-zero area, contourPoints the points, values "AREA%i" and
// "ARCLEN%i"; colours get one random colour per region (appended). Returns the regions painted in
// their colours on black (RGB888). Each region is traced inside its bounding rectangle with that
// rectangle's outer ring cleared in the shared marker first, so overlapping rectangles see the
// rings earlier regions cleared. An image of another pixel size comes back as an unchanged copy.
PIXELOR_EXPORT QImage BlobsFinder(QImage& image, QList<QPointF>& objects, QList<QPointF>& contourPoints,
                                  QList<QColor>& colours, QMap<QString, double>& values, void* params);
