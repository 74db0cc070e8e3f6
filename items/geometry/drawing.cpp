/*
 * Immediate-mode drawing on a painter supplied by the caller. The box and cross set their pen and
 * leave it there. _moveTo and _lineTo share one static point, so a polyline needs _moveTo first,
 * and two interleaved polylines would join up. drawAutoSizedText estimates a font size from the
 * area, measures the text, then corrects the size once.
 */
#include "drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace geo {

namespace {

// Starts at (0, 0), so a _lineTo before any _moveTo draws from the origin.
QPoint& currentPoint()
{
    static QPoint point(0, 0);
    return point;
}

} // namespace

void drawBox(QPainter* p, QPointF c, double h, QPen pen)
{
    p->setPen(pen);
    const double x = c.x();
    const double y = c.y();
    p->drawLine(QPointF(x - h, y - h), QPointF(x - h, y + h));
    p->drawLine(QPointF(x - h, y + h), QPointF(x + h, y + h));
    p->drawLine(QPointF(x + h, y + h), QPointF(x + h, y - h));
    p->drawLine(QPointF(x + h, y - h), QPointF(x - h, y - h));
}

void drawCross(QPainter* p, QPointF c, double h, QPen pen)
{
    p->setPen(pen);
    const double x = c.x();
    const double y = c.y();
    p->drawLine(QPointF(x - h, y - h), QPointF(x + h, y + h));
    p->drawLine(QPointF(x - h, y + h), QPointF(x + h, y - h));
}

void paintRotationCenter(QPainter* p, QPoint& c, double r, double s)
{
    p->drawArc(int(c.x() - r), int(c.y() - r), int(2 * r), int(2 * r), int(s * 270), int(s * 90));
}

void _moveTo(QPainter*, int x, int y)
{
    currentPoint() = QPoint(x, y);
}

void _lineTo(QPainter* p, int x, int y)
{
    QPainterPath path;
    path.moveTo(currentPoint());
    path.lineTo(x, y);
    p->drawPath(path);
    currentPoint() = QPoint(x, y);
}

void drawAutoSizedText(QPainter* p, const QStyleOptionGraphicsItem*, QRectF rect, QString& text)
{
    // Both divide the first size below: nothing to fit, nothing drawn.
    if (text.isEmpty() || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    const double lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(p->worldTransform());
    QFont f = p->font();
    const QFontMetrics metrics(p->font());
    const int average = metrics.averageCharWidth();
    // A font without a width (or narrower lines than letters) fits as if square.
    const int ratio = std::max(1, average > 0 ? metrics.lineSpacing() / average : 1);
    // Estimates the size from area per character: a 200 x 50 rectangle, 10 characters and ratio 2
    // give sqrt(10000 / 2 / 30) * 2 = 25.8, cut to 25.
    const int first
        = int(std::sqrt(rect.height() * rect.width() / ratio / (3.0 * double(text.size()))) * ratio);
    f.setPixelSize(std::max(1, first));
    int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextWordWrap;
    // Text this small on screen, zoom included, may also break inside words.
    if (first * lod < 13)
        flags |= Qt::TextWrapAnywhere;
    const QRectF br = QFontMetricsF(f).boundingRect(rect, flags, text);
    if (br.width() > 0 && br.height() > 0) {
        // The tighter direction decides, with a 5 percent margin; k above 1 enlarges the font.
        const double k = std::min(rect.height() * 0.95 / br.height(), rect.width() * 0.95 / br.width());
        f.setPixelSize(std::max(1, int(f.pixelSize() * k)));
    }
    p->setFont(f);
    p->drawText(rect, flags, text);
}

} // namespace geo
