#pragma once

#include "pixelorglobal.h"

#include <mesuresobjet.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

struct DetectionBuffers;

// Dark round blobs (simple blob detector on the inverted, blurred grey image). sizes get
// (radius, radius), centres the centres: the largest blob first, then the others in the
// detector's order; colours are emptied. False, lists untouched, for a pixel size other than 1, 3
// or 4 bytes; false with the lists emptied when no blob is larger than 1 pixel. The image is
// never changed; objects and params are not used.
PIXELOR_EXPORT bool operateCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                                   QList<QPointF>& centres, QList<_mesuresObjet>& objects,
                                   float minArea, float thresholdStep, float minThreshold,
                                   float maxThreshold, float minDistBetweenBlobs, void* params);

// What the blob detection tells besides its circles: for each circle in the order of sizes,
// whether it is the hole of a ring (a dark region around a light disc); and how many dark regions
// it found no blob in for being under the minimum area.
struct CircleFindings
{
    QList<bool> holes;
    int underMinimum = 0;
};

// The same, working in the kept pictures of buffers instead of new ones, and telling the findings
// when given where.
PIXELOR_EXPORT bool operateCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                                   QList<QPointF>& centres, QList<_mesuresObjet>& objects,
                                   float minArea, float thresholdStep, float minThreshold,
                                   float maxThreshold, float minDistBetweenBlobs, DetectionBuffers& buffers,
                                   CircleFindings* findings = nullptr);

// Hough gradient circles of the blurred grey image, in the detector's order; true once the
// detector has run, also when it found nothing. minArea is not used. False for an image that
// gives no grey picture.
PIXELOR_EXPORT bool operateHoughCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                                        QList<QPointF>& centres, QList<_mesuresObjet>& objects,
                                        float minArea, int minRadius, int maxRadius, void* params);

// The same, working in the kept grey and blurred pictures of buffers instead of new ones.
PIXELOR_EXPORT bool operateHoughCircles(QImage& image, QList<QColor>& colours, QList<QPointF>& sizes,
                                        QList<QPointF>& centres, QList<_mesuresObjet>& objects,
                                        float minArea, int minRadius, int maxRadius, DetectionBuffers& buffers);
