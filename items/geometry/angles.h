#pragma once

#include <QPointF>
#include <QPolygon>
#include <QRectF>
#include <QtGlobal>

// Angles and arrow heads.
// Conventions of the whole family in geometry.h.
namespace geo {

// Angles
double correctAngle(double x);
double oppositeAngle(double x);
double medianAngle(const QRectF &r);
double angle(QPointF a, QPointF b);
double AngleVecteur(const QPointF &a, const QPointF &b);
QPointF constraint_angle(const QPointF &a, const QPointF &b);

// Angles and arrow heads
double GetAngle(double a, double b);
QPolygon computeTail(QPointF p1, QPointF p2, QPointF p3);
QPolygon computeHead(QPointF p1, QPointF p2, QPointF p3);
void createArrowPoints(const QPointF &tip, double angle, double length, QPointF &left, QPointF &right);

} // namespace geo
