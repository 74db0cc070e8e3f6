#pragma once

#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QStyleOptionGraphicsItem;

// Small drawing routines for the items' paint code. They draw with the painter given; only the
// move-to/line-to pair keeps a state, one current point for the whole library (GUI thread).
namespace geo {

// Square outline of half-side h around c, as four separate lines; the pen stays set on p.
void drawBox(QPainter* p, QPointF c, double h, QPen pen);
// Diagonal cross of half-size h around c; the pen stays set on p.
void drawCross(QPainter* p, QPointF c, double h, QPen pen);
// Quarter arc of radius r about c; s scales the start (270) and span (90) into the painter's
// angle unit, so 16 gives sixteenths of a degree.
void paintRotationCenter(QPainter* p, QPoint& c, double r, double s);
// Polylines point by point: _moveTo sets the current point, _lineTo draws from it to (x, y).
void _moveTo(QPainter* p, int x, int y);
void _lineTo(QPainter* p, int x, int y);
// Draws text centred in rect with a pixel size that fills it; the painter keeps that font.
// An empty text or rectangle draws nothing.
void drawAutoSizedText(QPainter* p, const QStyleOptionGraphicsItem* option, QRectF rect, QString& text);

} // namespace geo
