#pragma once

#include <QLineF>
#include <QPointF>
#include <QtGlobal>

#include <cfloat>
#include <cmath>
#include <limits>

// Constants and checks shared by the geometry sources; not part of the library's interface.
namespace geo {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// Results of square roots and arc sines whose argument left its domain by rounding alone
// (a point computed on a circle, circles that touch) are taken at the domain's edge.
inline constexpr double kRoundingSlack = 1e-12;

// Relative size of a squared distance below which it is rounding noise of its own terms.
inline constexpr double kTouchSlack = 64 * DBL_EPSILON;

// Relative size below which a determinant or a spread is taken as rounding noise.
inline constexpr double kSingular = 1e-12;

inline bool finite(double v)
{
    return std::isfinite(v);
}

inline bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Truncation toward zero into a 32-bit int; out-of-range values saturate, a NaN gives 0.
inline qint32 truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(v);
}

// QLineF::setLength insists on finite lengths; a line that has none keeps its end point.
inline void setLengthSafely(QLineF &l, double len)
{
    if (std::isfinite(len) && std::isfinite(l.length()))
        l.setLength(len);
}

} // namespace geo
