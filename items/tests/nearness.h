#pragma once

#include <QPointF>
#include <QString>

#include <cmath>

// Comparisons within a stated tolerance, and a point as exact text for failure messages.
inline bool near(double a, double b, double tol)
{
    return std::fabs(a - b) <= tol;
}

inline bool nearPoint(const QPointF& a, const QPointF& b, double tol)
{
    return near(a.x(), b.x(), tol) && near(a.y(), b.y(), tol);
}

inline QString str(const QPointF& p)
{
    return QString::asprintf("(%.17g, %.17g)", p.x(), p.y());
}
