#include "circledetections.h"

#include "circlefinders.h"

#include <algorithm>
#include <limits>

namespace {

// Truncated like the map's doubles always were; a value beyond int stops at its bound.
int radiusOf(const QMap<QString, double>& values, const QString& key, double fallback)
{
    const double v = values.value(key, fallback);
    if (!(v == v))
        return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

int Circle::Operate(QImage& image, QImage&, QList<QColor>& objColorPixels,
                    QList<QPointF>& objSizePixels, QList<QPointF>& points,
                    QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void*)
{
    const float minArea = float(values.value(QStringLiteral("MINAREA"), 200.0));
    return operateCircles(image, objColorPixels, objSizePixels, points, mesures, minArea, 50, 50, 200,
                          10, m_buffers)
               ? 0
               : 1;
}

int ShapeCircle::Operate(QImage& image, QImage&, QList<QColor>& objColorPixels,
                         QList<QPointF>& objSizePixels, QList<QPointF>& points,
                         QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void*)
{
    const float minArea = float(values.value(QStringLiteral("MINAREA"), 200.0));
    const int minRadius = radiusOf(values, QStringLiteral("MINRADIUS"), 10.0);
    const int maxRadius = radiusOf(values, QStringLiteral("MAXRADIUS"), 100.0);
    return operateHoughCircles(image, objColorPixels, objSizePixels, points, mesures, minArea,
                               minRadius, maxRadius, m_buffers)
               ? 0
               : 1;
}
