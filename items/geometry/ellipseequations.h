#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

// Conics A·x² + B·x·y + C·y² + D·x + E·y + F = 0 in single precision, the ellipses inscribed in
// axis-aligned rectangles, and their crossings with each other and with lines.
namespace geo {

void GetEllipseFormula(const QRectF &r, float &cx, float &cy, float &rx, float &ry, float &A, float &B, float &C,
                       float &D, float &E, float &F);

// Crossings of two conics, searched from starts between xFrom and xTo; every real crossing once,
// at most four.
QList<QPointF> FindPointsOfIntersection(float xFrom, float xTo, float A1, float B1, float C1, float D1, float E1,
                                        float F1, float A2, float B2, float C2, float D2, float E2, float F2);

// Appends the crossings of the ellipses inscribed in r1 and r2; true when out is not empty afterwards.
bool ellipseIntersection(QRectF r1, QRectF r2, QList<QPointF> &out);

// Appends the crossings of the ellipse inscribed in r with the line p1 p2 (or the segment only);
// false only for an empty rectangle or a line of one point.
bool ellipseLineIntersection(QRectF r, QPointF p1, QPointF p2, QList<QPointF> &out, bool segmentOnly);

// Samples the conic along x from xFrom to xTo in unit steps: upper branch upward, then lower branch
// downward; points where the conic has no real y are skipped.
QList<QPointF> GetPointsFromEquation(float xFrom, float xTo, float A, float B, float C, float D, float E, float F);

} // namespace geo
