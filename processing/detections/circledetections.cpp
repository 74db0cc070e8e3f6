/*
 * Adapts two circle finders to the common Operate call: limits are read from the named values, the
 * finder fills the lists, and its bool becomes 0 for success or 1 for failure. Each object keeps
 * its own working buffers between calls, so one object must not run two calls at once.
 */
#include "circledetections.h"

#include "circlefinders.h"

#include <algorithm>
#include <limits>

namespace {

// Truncated like the map's doubles always were; a value beyond int stops at its bound.
int radiusOf(const QMap<QString, double>& values, const QString& key, double fallback)
{
    const double v = values.value(key, fallback);
    // Only NaN differs from itself; clamp would let it through, and converting it to int is
    // undefined.
    if (!(v == v))
        return 0;
    // For example 12.9 gives 12, and 1e12 gives 2147483647.
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

int Circle::Operate(QImage& image, QImage&, QList<QColor>& objColorPixels,
                    QList<QPointF>& objSizePixels, QList<QPointF>& points,
                    QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void*)
{
    const float minArea = float(values.value(QStringLiteral("MINAREA"), 200.0));
    CircleFindings findings;
    // Thresholds run from 50 towards 200 in steps of 50, with blobs at least 10 pixels apart.
    const bool found = operateCircles(image, objColorPixels, objSizePixels, points, mesures, minArea, 50, 50, 200,
                                      10, m_buffers, &findings);
    // Told as the area detections tell them: the regions the minimum left out, and the holes.
    if (findings.underMinimum > 0)
        values.insert(QStringLiteral("UNDERMINAREA"), findings.underMinimum);
    // The index is the circle's position in objSizePixels; flags {false, true} write only HOLE1.
    for (qsizetype i = 0; i < findings.holes.size(); ++i)
        if (findings.holes.at(i))
            values.insert(QStringLiteral("HOLE") + QString::number(i), 1);
    return found ? 0 : 1;
}

int ShapeCircle::Operate(QImage& image, QImage&, QList<QColor>& objColorPixels,
                         QList<QPointF>& objSizePixels, QList<QPointF>& points,
                         QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void*)
{
    const float minArea = float(values.value(QStringLiteral("MINAREA"), 200.0));
    const int minRadius = radiusOf(values, QStringLiteral("MINRADIUS"), 10.0);
    const int maxRadius = radiusOf(values, QStringLiteral("MAXRADIUS"), 100.0);
    // minArea is passed along but does not filter these circles.
    return operateHoughCircles(image, objColorPixels, objSizePixels, points, mesures, minArea,
                               minRadius, maxRadius, m_buffers)
               ? 0
               : 1;
}
