#pragma once

#include "cvprocessing.h"
#include "detectionbuffers.h"

// Outline detections: contours of the dark regions of the image (its automatic Otsu threshold),
// or of the grey image itself with "DIRECTGRAY". Each appends to objSizePixels and points (and
// some to values) without emptying them first; image is not changed. An OpenCV error returns 1
// with what was appended so far.
// Every class below lists its slots again for its own meta-object: do not fold them.
class PIXELOR_EXPORT AreaDetection : public FixedProcessing
{
    Q_OBJECT
public:
    // Outlines unless the class says otherwise.
    AreaDetection()
        : FixedProcessing({.resultType = ProcessingResult::Outlines, .detection = true, .parameters = true})
    {
    }

protected:
    // The grey picture's and the mask's buffers, kept from one run to the next (a fresh
    // frame-sized buffer costs more in page faults than the threshold itself).
    DetectionBuffers m_grey;
};

// Closed outlines within "MINAREA" (400) and "MAXAREA", optionally filtered by circularity
// ("FILTERCIRCLE") and solidity ("FILTERCONVEX"); writes "AREA%i" and "ARCLEN%i", "HOLE%i" (1)
// for an outline around a hole in a region, and "UNDERMINAREA", the number of outlines under the
// minimum, when there are any. Every closed outline is an object, a hole's too.
class PIXELOR_EXPORT ShapeArea : public AreaDetection
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Outer outlines of at least "MINAREA" (800); writes "AREA%i", "ARCLEN%i", "CENTERX%i", "CENTERY%i",
// and "UNDERMINAREA" as ShapeArea does.
class PIXELOR_EXPORT FormArea : public AreaDetection
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// An outer and an inner margin per object: the outlines of the image scaled by "MAXFORMLIMIT"
// (1.05) and "MINFORMLIMIT" (0.95), each moved back onto its object's centroid.
class PIXELOR_EXPORT FormAreaMargin : public AreaDetection
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Smallest rotated rectangle of each polygon: centre, (width, height), (angle, angle), (0, 0), the
// angle in [-90, 0) as stored documents and reports have always had it.
class PIXELOR_EXPORT ShapePolyArea : public AreaDetection
{
    Q_OBJECT
public:
    int getResultType() override { return ProcessingResult::RotatedRects; }

public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Polygons of all contours, 3-pixel tolerance.
class PIXELOR_EXPORT ShapePolyArea2 : public AreaDetection
{
    Q_OBJECT
public:
    int getResultType() override { return ProcessingResult::Polygons; }

public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Polygons of the outer contours, 1-pixel tolerance.
class PIXELOR_EXPORT FormPolyArea : public AreaDetection
{
    Q_OBJECT
public:
    int getResultType() override { return ProcessingResult::Polygons; }

public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// OpenCV's rotated rectangle with its angle moved from (0, 90] to [-90, 0), sides exchanged where
// needed, so the corners stay the same.
struct RotatedRectOld
{
    float cx, cy, width, height, angle;
};
RotatedRectOld toOldAngleConvention(float cx, float cy, float width, float height, float angle);
