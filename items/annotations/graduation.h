#pragma once

#include <QtGlobal>

class QPainter;

// Which ticks of a graduation (one calibrated unit every `step` pixels, tick n at n * step)
// a paint draws. Ticks closer than two device pixels are thinned to every 10th, 100th ... unit,
// only the visible stretch is walked, and one paint draws at most maxTicks, so neither a huge
// calibration factor nor a very long line can stall the painting.
struct Graduation
{
    static constexpr qint64 maxTicks = 10000;

    double step = 0;    // pixels per unit
    qint64 stride = 1;  // units between drawn ticks
    qint64 first = 0;   // first drawn unit index (a multiple of stride)
    qint64 count = 0;   // ticks drawn

    bool isEmpty() const { return count <= 0; }
    qint64 unitAt(qint64 i) const { return first + i * stride; }
    // Rank of tick i among the drawn ones: the unit index when every unit is drawn, so that
    // thinned ticks keep the pattern of short, medium (every 5th) and long (every 10th) ticks.
    qint64 rankAt(qint64 i) const { return unitAt(i) / stride; }
    double offsetAt(qint64 i) const { return double(unitAt(i)) * step; }
};

// Ticks over [0, length) for the calibration factor (units per pixel), limited to the stretch
// [visibleFrom, visibleTo] and spaced for deviceScale device pixels per item pixel. No ticks
// for a factor that is 0, negative or not finite.
Graduation planGraduation(double factor, double length, double visibleFrom, double visibleTo, double deviceScale);

// Device pixels per item pixel of the painter's current transform (1 when degenerate).
double painterScale(const QPainter* painter);
