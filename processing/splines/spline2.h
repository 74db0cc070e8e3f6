#pragma once

#include "pixelorglobal.h"

#include <QPolygonF>
#include <QVector>

class QPainter;

// A natural or periodic cubic spline through points given in order of x. Intervals whose x does
// not increase count as 1 (natural) or 0.1 (periodic) wide. A periodic spline closes on itself:
// its first and last y should be equal. Copies are independent.
class PIXELOR_EXPORT Spline2
{
public:
    enum SplineType { Natural = 0, Periodic = 1 };

    Spline2() = default;
    Spline2(const QPolygonF& points, SplineType type);

    void setSplineType(SplineType type) { m_type = type; }
    SplineType splineType() const { return m_type; }

    // False, and the spline reset, for 2 points or fewer, or fewer than 4 when periodic.
    bool setPoints(const QPolygonF& points);
    void reset();
    bool isValid() const { return !m_a.isEmpty(); }
    // 0 when not valid; outside the points the first or last interval's cubic goes on.
    double value(double x) const;
    // One line per whole x between the points, along the curve.
    void draw(QPainter& painter) const;

protected:
    bool buildNaturalSpline(const QPolygonF& points);
    bool buildPeriodicSpline(const QPolygonF& points);

private:
    SplineType m_type = Natural;
    // Per interval i: y = a t^3 + b t^2 + c t + y(i), t = x - x(i).
    QVector<double> m_a, m_b, m_c;
    QPolygonF m_points;
};
