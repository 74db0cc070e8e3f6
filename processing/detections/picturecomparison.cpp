/*
 * Prepares pictures for comparison and reads flat analysis results back per object, by index.
 */
#include "picturecomparison.h"

namespace picturecomparison {

QImage comparable(const QImage &image)
{
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QList<QPointF> objectPoints(const QList<QPointF> &objects, const QList<QPointF> &points, qsizetype i)
{
    // Each object's y is its point count, so an outline starts after all earlier ones: counts 4,
    // 3, 5 put object 2 at 7.
    qsizetype start = 0;
    for (qsizetype j = 0; j < i; ++j)
        start += qsizetype(objects.at(j).y());
    const qsizetype count = qsizetype(objects.at(i).y());
    if (start < 0 || count < 0 || start + count > points.size())
        return {};
    return points.mid(start, count);
}

QList<double> areas(const QList<QPointF> &objects, const QMap<QString, double> &values)
{
    QList<double> result;
    for (qsizetype i = 0; i < objects.size(); ++i)
        result << values.value(QStringLiteral("AREA%1").arg(i), 0.0);
    return result;
}

} // namespace picturecomparison
