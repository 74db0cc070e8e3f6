#pragma once

#include "cvprocessing.h"
#include "detectionbuffers.h"

// Circle detections: one circle item per entry of objSizePixels, radius in x, centre in points.
// Both read their limits from the map of named values; Circle also writes into it how many dark
// regions it left out under the minimum area ("UNDERMINAREA") and which circles are holes of rings
// ("HOLE%i"), as the area detections do.
// Every class below lists its slots again for its own meta-object: do not fold them.
class PIXELOR_EXPORT CircleDetection : public FixedProcessing
{
    Q_OBJECT
public:
    CircleDetection()
        : FixedProcessing({.resultType = ProcessingResult::Circles, .detection = true, .parameters = true})
    {
    }
};

// Dark round blobs, largest first; "MINAREA" (200).
class PIXELOR_EXPORT Circle : public CircleDetection
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;

private:
    DetectionBuffers m_buffers;
};

// Hough circles between "MINRADIUS" (10) and "MAXRADIUS" (100); 0 also when none is found.
class PIXELOR_EXPORT ShapeCircle : public CircleDetection
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;

private:
    DetectionBuffers m_buffers;
};
