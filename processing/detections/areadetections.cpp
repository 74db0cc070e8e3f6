#include "areadetections.h"

#include "contourpolygon.h"
#include "contourtrace.h"
#include "smoothgrey.h"
#include "conversion/imagebridge.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

constexpr double kUnbounded = std::numeric_limits<double>::max();

bool flagOn(const QMap<QString, double>& values, const QString& key)
{
    const auto it = values.constFind(key);
    return it != values.cend() && it.value() != 0.0;  // NaN counts as on
}

// Contours of the dark regions of a grey picture (or of its non-zero pixels when direct).
Contours contoursOfGrey(const cv::Mat& grey, bool directGrey, int mode, int method, DetectionBuffers& buffers)
{
    cv::Mat traced = grey;
    if (!directGrey) {
        // Into a buffer of its own, so the grey picture stays for the measures.
        traced = pictureIn(buffers.mask, grey.rows, grey.cols);
        darkMaskFilled(grey, traced);
    }
    Contours contours;
    traceContours(traced, contours, cv::noArray(), mode, method);
    return contours;
}

// Contours of the dark regions (or of the grey image's non-zero pixels when direct). Throws
// cv::Exception on an image the grey bridge refuses, as tracing an empty picture does. levels, when
// given, receives the grey picture the dark regions were found in (empty when direct), which
// stays valid until the buffers are used again.
Contours contoursOf(const QImage& image, bool directGrey, int mode, int method, DetectionBuffers& buffers,
                    cv::Mat* levels = nullptr)
{
    // The grey conversion writes into the kept buffer, being of its size and type.
    cv::Mat grey = pictureIn(buffers.grey, image.height(), image.width());
    if (!rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                      image.height(), image.depth() / 8))
        CV_Error(cv::Error::StsBadArg, "no grey picture for this pixel size");
    if (levels)
        *levels = directGrey ? cv::Mat() : grey;
    return contoursOfGrey(grey, directGrey, mode, method, buffers);
}

struct Measures
{
    double area = 0;    // the region's pixels
    double outline = 0; // the area inside the outline through the boundary pixels' centres
    float cx = 0, cy = 0;
    bool hole = false; // the inner border of a region, around a hole in it
};

// levels: the grey picture of the dark regions, or empty to count whole pixels.
Measures measure(const std::vector<cv::Point>& contour, const cv::Mat& levels = cv::Mat())
{
    const cv::Moments m = cv::moments(contour, false);
    Measures out;
    out.area = regionPixels(contour);
    // Outer borders run one way round, holes' borders the other.
    out.hole = cv::contourArea(contour, true) > 0;
    // Outer borders only: a hole's contour encloses the hole and the pixels around it.
    if (!levels.empty() && !out.hole) {
        const cv::Rect window = darkAreaWindow(cv::boundingRect(contour), levels.size());
        if (!window.empty()) {
            cv::Mat region = cv::Mat::zeros(window.size(), CV_8UC1);
            const std::vector<std::vector<cv::Point>> one{contour};
            cv::drawContours(region, one, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), INT_MAX,
                             -window.tl());
            out.area = darkArea(levels, region, window.tl(), out.area);
        }
    }
    out.outline = std::abs(m.m00);
    if (m.m00 != 0) {
        out.cx = float(m.m10 / m.m00);
        out.cy = float(m.m01 / m.m00);
    }
    return out;
}

void appendPoints(const std::vector<cv::Point>& contour, QList<QPointF>& points, QPointF shift = {})
{
    for (const cv::Point& p : contour)
        points << QPointF(p.x, p.y) + shift;
}

// How many regions the minimum area left out, so that the caller can say so.
void tellUnderMinimum(QMap<QString, double>& values, int count)
{
    if (count > 0)
        values.insert(QStringLiteral("UNDERMINAREA"), count);
}

// Hands each outline of four points or more that reaches minArea to keep with its measures, in
// the order traced, then tells how many the minimum left out.
template <typename Keep>
void keepOutlines(const Contours& contours, const cv::Mat& levels, double minArea,
                  QMap<QString, double>& values, Keep keep)
{
    int underMinimum = 0;
    for (const auto& contour : contours) {
        if (contour.size() < 4)
            continue;
        const Measures m = measure(contour, levels);
        if (m.area < minArea) {
            ++underMinimum;
            continue;
        }
        keep(contour, m);
    }
    tellUnderMinimum(values, underMinimum);
}

QString indexed(const char* key, int k)
{
    return QString::fromLatin1(key) + QString::number(k);
}

// Runs a detection's OpenCV work: 0 when it ends, 1 on an OpenCV error, with what the work
// appended until then left in place.
template <typename Work>
int guarded(Work work)
{
    try {
        work();
        return 0;
    } catch (const cv::Exception&) {
        return 1;
    }
}

// The polygon detections: each traced contour reduced to a polygon of more than 3 vertices.
int polygons(const QImage& image, const QMap<QString, double>& values, int mode, double epsilon,
             bool rotatedRect, QList<QPointF>& objSizePixels, QList<QPointF>& points,
             DetectionBuffers& buffer)
{
    return guarded([&] {
        const Contours contours = contoursOf(image, values.contains(QStringLiteral("DIRECTGRAY")), mode,
                                             cv::CHAIN_APPROX_NONE, buffer);
        int k = 0;
        for (const auto& contour : contours) {
            QList<QPointF> polygon;
            contourToPolygon(contour, polygon, epsilon, true);
            if (polygon.size() <= 3)
                continue;
            if (rotatedRect) {
                std::vector<cv::Point2f> vertices;
                vertices.reserve(size_t(polygon.size()));
                for (const QPointF& p : polygon)
                    vertices.emplace_back(float(p.x()), float(p.y()));
                const cv::RotatedRect r = cv::minAreaRect(vertices);
                const RotatedRectOld old = toOldAngleConvention(r.center.x, r.center.y, r.size.width,
                                                                r.size.height, r.angle);
                objSizePixels << QPointF(k, 4);
                points << QPointF(old.cx, old.cy) << QPointF(old.width, old.height)
                       << QPointF(old.angle, old.angle) << QPointF(0, 0);
            } else {
                objSizePixels << QPointF(k, polygon.size());
                points << polygon;
            }
            ++k;
        }
    });
}

} // namespace

RotatedRectOld toOldAngleConvention(float cx, float cy, float width, float height, float angle)
{
    // A quarter turn with the sides exchanged, or a half turn, gives the same corners.
    while (angle >= 0.0f) {
        angle -= 90.0f;
        std::swap(width, height);
    }
    while (angle < -90.0f) {
        angle += 90.0f;
        std::swap(width, height);
    }
    return {cx, cy, width, height, angle};
}

int ShapeArea::Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>& objSizePixels,
                       QList<QPointF>& points, QList<_mesuresObjet>&, QMap<QString, double>& values,
                       void*)
{
    const double minArea = values.value(QStringLiteral("MINAREA"), 400.0);
    const double maxArea = values.value(QStringLiteral("MAXAREA"), kUnbounded);
    const bool filterCircle = flagOn(values, QStringLiteral("FILTERCIRCLE"));
    const bool filterConvex = flagOn(values, QStringLiteral("FILTERCONVEX"));
    double minCircle = 0, maxCircle = 0, minConvex = 0, maxConvex = 0;
    if (filterCircle) {
        minCircle = values.value(QStringLiteral("MINCIRCLE"), double(0.8f));
        maxCircle = values.value(QStringLiteral("MAXCIRCLE"), kUnbounded);
    }
    if (filterConvex) {
        minConvex = values.value(QStringLiteral("MINCONVEX"), double(0.95f));
        maxConvex = values.value(QStringLiteral("MAXCONVEX"), kUnbounded);
    }
    return guarded([&] {
        cv::Mat levels;
        const Contours contours = contoursOf(image, flagOn(values, QStringLiteral("DIRECTGRAY")),
                                             cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, m_grey, &levels);
        int k = 0;
        keepOutlines(contours, levels, minArea, values, [&](const auto& contour, const Measures& m) {
            if (m.area > maxArea)
                return;
            const double perimeter = cv::arcLength(contour, true);
            if (filterCircle) {
                // A shape factor of the outline itself: 1 for a circle.
                const double circularity = m.outline * 12.566370614359172 / (perimeter * perimeter);
                if (circularity < minCircle || circularity >= maxCircle)
                    return;
            }
            if (filterConvex) {
                std::vector<cv::Point> hull;
                cv::convexHull(contour, hull, false, true);
                const double solidity = cv::contourArea(contour) / cv::contourArea(hull);
                if (solidity < minConvex || solidity >= maxConvex)
                    return;
            }
            objSizePixels << QPointF(k, double(contour.size()));
            values.insert(indexed("AREA", k), m.area);
            values.insert(indexed("ARCLEN", k), perimeter);
            if (m.hole)
                values.insert(indexed("HOLE", k), 1);
            appendPoints(contour, points);
            ++k;
        });
    });
}

int FormArea::Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>& objSizePixels,
                      QList<QPointF>& points, QList<_mesuresObjet>&, QMap<QString, double>& values,
                      void*)
{
    const double minArea = values.value(QStringLiteral("MINAREA"), 800.0);
    return guarded([&] {
        cv::Mat levels;
        const Contours contours = contoursOf(image, values.contains(QStringLiteral("DIRECTGRAY")),
                                             cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, m_grey, &levels);
        int k = 0;
        keepOutlines(contours, levels, minArea, values, [&](const auto& contour, const Measures& m) {
            objSizePixels << QPointF(k, double(contour.size()));
            values.insert(indexed("AREA", k), m.area);
            values.insert(indexed("ARCLEN", k), cv::arcLength(contour, true));
            values.insert(indexed("CENTERX", k), double(m.cx));
            values.insert(indexed("CENTERY", k), double(m.cy));
            appendPoints(contour, points);
            ++k;
        });
    });
}

int FormAreaMargin::Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>& objSizePixels,
                            QList<QPointF>& points, QList<_mesuresObjet>&,
                            QMap<QString, double>& values, void*)
{
    const double maxLimit = values.value(QStringLiteral("MAXFORMLIMIT"), 1.05);
    const double minLimit = values.value(QStringLiteral("MINFORMLIMIT"), 0.95);
    const bool direct = values.contains(QStringLiteral("DIRECTGRAY"));
    // The outlines of the picture smoothly scaled by a factor. Only their grey picture is needed:
    // it is worked out straight from the picture, into the kept grey buffer, where Qt's scaling
    // made a colour frame larger than the original for it first (a tenth larger when enlarged),
    // new at each run, and that took most of the detection's time.
    const auto scaledContours = [&](double factor) {
        const int width = int(image.width() * factor), height = int(image.height() * factor);
        const cv::Mat grey = smoothScaledGrey(image, width, height, m_grey.grey);
        if (grey.empty())
            return contoursOf(image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                              direct, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, m_grey);
        return contoursOfGrey(grey, direct, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, m_grey);
    };
    return guarded([&] {
        const Contours c0 = contoursOf(image, direct, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, m_grey);
        const Contours c1 = scaledContours(maxLimit);
        const Contours c2 = scaledContours(minLimit);

        // Scaled outlines pair with the unscaled ones by position; one without a partner stays put.
        const auto shiftFor = [&](const Contours& other, size_t i) {
            if (i >= c0.size())
                return QPointF();
            const Measures a = measure(c0[i]);
            const Measures b = measure(other[i]);
            if (a.outline == 0 || b.outline == 0)
                return QPointF();
            return QPointF(std::abs(a.cx - b.cx), std::abs(a.cy - b.cy));
        };
        for (size_t k = 0; k < c1.size(); ++k) {
            objSizePixels << QPointF(double(k), double(c1[k].size()));
            appendPoints(c1[k], points, -shiftFor(c1, k));
        }
        for (size_t j = 0; j < c2.size(); ++j) {
            objSizePixels << QPointF(double(c1.size() + j), double(c2[j].size()));
            appendPoints(c2[j], points, shiftFor(c2, j));
        }
    });
}

int ShapePolyArea::Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>& objSizePixels,
                           QList<QPointF>& points, QList<_mesuresObjet>&,
                           QMap<QString, double>& values, void*)
{
    return polygons(image, values, cv::RETR_LIST, 1.0, true, objSizePixels, points, m_grey);
}

int ShapePolyArea2::Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>& objSizePixels,
                            QList<QPointF>& points, QList<_mesuresObjet>&,
                            QMap<QString, double>& values, void*)
{
    return polygons(image, values, cv::RETR_LIST, 3.0, false, objSizePixels, points, m_grey);
}

int FormPolyArea::Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>& objSizePixels,
                          QList<QPointF>& points, QList<_mesuresObjet>&,
                          QMap<QString, double>& values, void*)
{
    return polygons(image, values, cv::RETR_EXTERNAL, 1.0, false, objSizePixels, points, m_grey);
}
