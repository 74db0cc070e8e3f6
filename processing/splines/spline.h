#pragma once

#include "pixelorglobal.h"

#include <QList>
#include <QPointF>

#include <vector>

// A curve y = f(x) rebuilt through points.
class PIXELOR_EXPORT ISpline
{
public:
    virtual double f(double x) const = 0;
    // Deletes the object.
    virtual void release() = 0;
    virtual void rebuild(const QList<QPointF>& points) = 0;
    virtual void rebuild(const double* x, const double* y, int count) = 0;
    virtual ~ISpline() = default;
};

// Natural cubic spline through points sorted by x. Points of equal x merge into one at their
// mean y and points whose x is not a number are left out; with fewer than two points left the
// curve is constant (the one y, or 0). Beyond the last node the last interval's cubic goes on.
class PIXELOR_EXPORT Spline : public ISpline
{
public:
    Spline() = default;
    explicit Spline(const QList<QPointF>& points);
    Spline(const double* x, const double* y, int count);

    double f(double x) const override;
    void release() override;
    void rebuild(const QList<QPointF>& points) override;
    void rebuild(const double* x, const double* y, int count) override;

private:
    struct Node
    {
        double a = 0, b = 0, c = 0, d = 0, x = 0;
    };
    void build(std::vector<Node> nodes);

    std::vector<Node> m_nodes;
};
