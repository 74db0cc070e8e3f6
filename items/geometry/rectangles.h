/*
 * Declares free functions on rectangles and on points held against them. Results come back by
 * value, with room for further ones through non-const references and pointers, so a caller has to
 * supply variables for those.
 */
#pragma once

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QtGlobal>

// Rectangles, sizes and points constrained to them.
// Conventions of the whole family in geometry.h.
namespace geo {

// Rectangles
QRectF lineToInnerRect(const QLineF &l, const double &d);
// The angle is an int, so a fractional one is cut on the way in: 12.7 arrives as 12.
QRectF rotatedRect(const QRectF &r, int deg);
QRectF GetBoundingRect(QRectF r, double deg);
bool IsContained(QRectF outer, QRectF inner, double deg, double &dx, double &dy);
QRectF rectGenerate(QPointF a, QPointF b);

// Rectangles, sizes and constrained points
double KeepProportions(qint32 w, qint32 h, qint32 &pw, qint32 &ph);
QRect LimitDragRect(const QRect *r, const QRect *b);
void PositionRectInRect(QRect *outer, QRect *inner, double fx, double fy);
// p is a non-const reference, so the caller needs a named point; a temporary does not bind.
QPoint FixGridPoint(QPoint &p, qint32 grid, qint32 ox, qint32 oy);
QRect ConstrainedRect(QRect *r, QPoint a, QPoint b);
QPointF constraint_square(const QPointF &p0, const QPointF &p1);
QPointF pointConstrainedInRect(QPointF p, QRectF r);
QPoint pointConstrainedInRect(QPoint p, QRect r);
double distanceBetweenPointandRect(const QRectF &r, const QPointF &p);
double scaleToFit(double aw, double ah, double cw, double ch, double rotation);
double GetBestReduceRect(QRect *src, QRect *b, QRect *out);
double getWidthByHeight(double a, double b, double c);
double getHeightByWidth(double a, double b, double c);

} // namespace geo
