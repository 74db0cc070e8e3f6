#pragma once

#include "cvprocessing.h"

// The filters without a settings panel: each works in Operate and leaves every list, the map of
// named values and params alone. They take `image` as 32 bits per pixel (8 for ThresholdOSTU
// may be 1, 3 or 4 bytes) and a grey result image8 of 8 bits; anything else returns 1 and
// writes nothing.
// Every class below lists its slots again for its own meta-object: do not fold them.

// Common answers of the four simple filters: grey or colour result, no panel, no parameters.
class PIXELOR_EXPORT SimpleFilter : public FixedProcessing
{
    Q_OBJECT
public:
    SimpleFilter() : FixedProcessing({.grayResult = true}) {}
};

// Inverted Otsu threshold of the grey image with pin holes closed, into image8.
class PIXELOR_EXPORT ThresholdOSTU : public SimpleFilter
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Equalised grey histogram into image8; 1 when the equalisation fails.
class PIXELOR_EXPORT Equalize : public SimpleFilter
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Blue levels stretched so the lowest becomes 0 and the level under the 16 brightest pixels 255.
class PIXELOR_EXPORT AutoAdjust : public SimpleFilter
{
    Q_OBJECT
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Sobel edge magnitude of each colour plane, dark edges on white, in image itself.
class PIXELOR_EXPORT ColorEdges : public SimpleFilter
{
    Q_OBJECT
public:
    bool isGrayResult() override { return false; }
public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Look-up table of AutoAdjust for the levels lo and hi: entry v = 256 / (hi - lo) * (v - lo) in
// single precision, clamped to 0..255; with hi == lo, 0 up to lo and 255 above.
void autoAdjustTable(int lo, int hi, int table[256]);
