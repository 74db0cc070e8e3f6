#pragma once

#include "pixelorglobal.h"

#include <QPointF>
#include <QString>
#include <QVector3D>

#include <vector>

// A clamped, uniform B-spline in the plane over control points (x and y used, z carried), of
// order t (t = 4: cubic). It samples the curve into an interval array and turns that into an
// approximation array indexed by whole x or y coordinates, for tone curves and the like.
// With the end-repeat flag the store holds t - 2 copies of the first point, the caller's points,
// then two copies of the last. Refused arguments answer false, a null point or a null array and
// change nothing. Arrays handed out belong to the object and change with it.
class PIXELOR_EXPORT BSpline
{
public:
    BSpline() = default;
    BSpline(int ctrlPtsNum, int approxResolution, int polynomDegree, int approxPrecision,
            bool repeatEnds);

    // Refused when t < 1, t > count, or t < 2 with the end-repeat flag.
    bool setBSplineAttr(int ctrlPtsNum, int approxResolution, int polynomDegree,
                        int approxPrecision, bool repeatEnds);
    bool setPolynomDegree(int t);
    bool setCtrlPoint(const QVector3D& point, int index);
    QVector3D getCtrlPoint(int index) const;

    int getCtrlPointNum() const { return m_numExternCtrlPts; }
    int getPolynomDegree() const { return m_polynomDegree; }
    int getApproxPrecision() const { return m_precision; }
    int getApproxResolution() const { return m_resolution; }
    int getIArrLength() const { return m_intervalLength; }

    // Clamped to 1..100.
    void setApproxPrecision(int precision);
    void setApproxResolution(int resolution);

    // count points along the curve, the last one the last control point; the caller
    // frees the array with delete[]. Null without control points or for a count below 1.
    QPointF* calculateCurve(int count);

    const QPointF* calcIntervalArray();
    const QPointF* calcIntervalArray(int length);
    const QPointF* calcHorizAprxArray();
    const QPointF* calcHorizAprxArray(int resolution, int precision);
    const QPointF* calcVertAprxArray();
    const QPointF* calcVertAprxArray(int resolution, int precision);

    // Entries as last computed; a null point outside the array.
    QPointF getApproxSplineAt(int index) const;
    QPointF getIntervalSplineAt(int index) const;

    // Bisection on the curve parameter; meaningful where the curve is monotonic in that axis.
    QPointF getSplineAtPosX(int target, float tolerance, int iterationLimit) const;
    QPointF getSplineAtPosY(int target, float tolerance, int iterationLimit) const;

    // Not implemented: no effect.
    void calcVertPrecise() {}
    void calcVertPrecise(int) {}

    static QString double2string(double value);
    // Element 3 of each array = the uniform quadratic B-spline of elements 0..2 at t.
    static void interpolate_quad(int* x, int* y, float t);
    static void interpolate_quad(float* x, float* y, float t);

private:
    enum class Axis { X, Y };

    bool layout(int ctrlPtsNum, int polynomDegree, bool repeatEnds);
    void addCtrlPts();
    void markStale();
    std::vector<float> knots() const;
    QPointF pointAt(double v, const std::vector<float>& u) const;
    void sample(QPointF* out, int count) const;
    const QPointF* approximation(Axis axis);
    const QPointF* approximation(Axis axis, int resolution, int precision);
    QPointF search(Axis axis, int target, float tolerance, int iterationLimit) const;

    int m_numExternCtrlPts = 0;
    int m_polynomDegree = 0;
    bool m_repeatEnds = false;
    int m_leadSlots = 0;
    std::vector<QVector3D> m_ctrlPts; // n = size - 1
    int m_precision = 50;
    int m_intervalLength = 0;
    std::vector<QPointF> m_interval;
    bool m_intervalValid = false;
    int m_resolution = 0;
    std::vector<QPointF> m_approx;
    bool m_approxValid = false;
    Axis m_approxAxis = Axis::X;
};
