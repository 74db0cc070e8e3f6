#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

// Numbers: scales, hardness, rounding, checks, random numbers, hashes and number texts.
// Conventions of the whole family in geometry.h.
namespace geo {

// Numbers
void computeScale(double &s, QRectF r1, QRectF r2);
double Vickers1(double F, double d);
double Vickers2(double F, double d);
double roundDecimals(const double &x, int n);
bool isNaN(double x);
bool isInf(double x);
bool IsNumber(float x);
double vRelativeEuclideanDistance(const double &a, const double &b);

// Random numbers and hashes
double vRandom(double a, double b);
int vRandom(int a, int b);
quint32 vHash(const double &x);
quint32 vHash(const QPointF &p);
quint32 vHash(const QPoint &p);

// Text
QString Double2Str(double x);

} // namespace geo
