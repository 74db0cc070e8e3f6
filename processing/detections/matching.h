#pragma once

#include "pixelorglobal.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

// Every occurrence of templ in image by normalised correlation, best first, appended to found.
// Scores of 0.8 or less never count. An empty template, one larger than the image, or an image
// without a grey form gives nothing.
PIXELOR_EXPORT void TemplateFinder(QImage& image, QImage templ, QList<QRectF>& found, double minScore);

// BRISK key points of both images matched by Hamming distance. The picture shows image1 left and
// image2 right with the matches used and, when a homography is found, image1's outline mapped into
// image2 in green. Null when a grey conversion fails, an image has no key point or nothing matches.
// The first integer is not read.
PIXELOR_EXPORT QImage MatchBRISK(QImage image1, QImage image2, int value, int threshold, int octaves,
                                 float patternScale, bool filterMatches);

// The same matching; appends the matched positions to points1/points2 and image1's corners mapped
// into image2 to corners. False, lists unchanged, when nothing matches or no homography is found.
PIXELOR_EXPORT bool MatchBRISKPoints(QImage image1, QImage image2, QList<QPointF>& points1,
                                     QList<QPointF>& points2, QList<QPointF>& corners, int value,
                                     int threshold, int octaves, float patternScale, bool filterMatches);

// All matches drawn, no filter and no outline; a non-empty point list replaces that image's
// detected key points. The first integer and the flag are not read.
PIXELOR_EXPORT QImage invMatchBRISK(QImage image1, QImage image2, QList<QPointF> keyPoints1,
                                    QList<QPointF> keyPoints2, int value, int threshold, int octaves,
                                    float patternScale, bool flag);

// Homography tracker over live frames (RGB32 drawn into, RGB888 copied). Each run matches the
// frame's corner points against the reference frame and draws the tracks; newReference makes the
// frame the reference. runMatchHomography always returns true; a null tracker is ignored.
PIXELOR_EXPORT void* enterMatchHomography();
PIXELOR_EXPORT bool runMatchHomography(void* tracker, QImage& frame, bool newReference);
PIXELOR_EXPORT void leaveMatchHomography(void* tracker);
