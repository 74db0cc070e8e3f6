#pragma once

#include "pixelorglobal.h"

#include <mesuresobjet.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

// Segmentation of an RGB32 or RGB888 source. Results written into images go to bytes 0..2 of
// 4-byte pixels for the source's rows and columns, the fourth byte kept; every image written must
// be 32-bit and at least the source's size, otherwise the function refuses before writing anything.

// Marker watershed seeded by polylines. Each connected stroke becomes one region; regions get
// colours from cv::theRNG (appended to colours; with keepColours the list's colours come first).
// paint: the map (regions coloured, lines white) goes into image2, and blended by alpha with the
// grey source into image. Otherwise the region outlines of at least 800 px² are reported in
// objects/points with "AREA%i"/"ARCLEN%i" and no image changes. False when no stroke gives a
// region, for a line width outside 1..32767 or a refused image.
PIXELOR_EXPORT bool WaterShed(QImage& image, QImage& image2, QList<QList<QPointF>> seeds,
                              QList<QPointF>& objects, QList<QPointF>& points, QList<QColor>& colours,
                              QList<_mesuresObjet>& measured, QMap<QString, double>& values,
                              int& regionCount, int lineWidth, double alpha, bool keepColours,
                              bool paint);

// Colour quantisation by k-means: image2 gets each pixel's cluster centre. False for a refused
// image or clusterCount outside 1..pixel count.
PIXELOR_EXPORT bool MeansShed(QImage& image, QImage& image2, QList<QList<QPointF>> seeds,
                              QList<QPointF>& points1, QList<QPointF>& points2, QList<QColor>& colours,
                              int clusterCount, int attempts, double factor);

// Mean-shift filtering written back into an RGB32 image. False for any other format.
PIXELOR_EXPORT bool PyrMeanSeg(QImage& image, int spatialRadius, int colourRadius, int maxLevel);

// Delaunay triangles (appended as (t, 3) to triangles, vertices to sites) and Voronoi facets of
// the sites, blended as image * alpha + facets * (1 - alpha) into a new RGB888 image. Sites
// outside rect are left out. Null image for a refused source or a rectangle under one pixel.
PIXELOR_EXPORT QImage DelaunayVoronoy(QImage& image, QRectF& rect, QList<QList<QPointF>> seeds,
                                      QList<QPointF>& triangles, QList<QPointF>& sites,
                                      QList<QColor>& colours, double alpha);
