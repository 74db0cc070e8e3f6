/*
 * Builds, rotates, fits and clamps rectangles, using plain arithmetic on the arguments with no
 * state kept between calls. Functions on QRectF work with real widths and heights. Those on QRect
 * mostly work with right minus left and bottom minus top, which is one less than Qt's width and
 * height, and write results back through setCoords so the same convention holds on both sides.
 * Several functions return their result through pointer or reference arguments, so check which
 * arguments are overwritten before reusing them.
 */
#include "rectangles.h"
#include "geometrysupport.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace geo {

// ---------------------------------------------------------------- rectangles

QRectF lineToInnerRect(const QLineF &l, const double &d)
{
    // The side of the square inscribed in a circle of diameter d, about 7.07 for d = 10. Only the
    // midpoint of the line matters.
    const double s = std::sqrt(d * d * 0.5);
    const QPointF m = l.center();
    return QRectF(m.x() - s / 2, m.y() - s / 2, s, s);
}

QRectF rotatedRect(const QRectF &r, int deg)
{
    const QPointF c = r.center();
    // QTransform rotates about the origin, so the centre is moved there first and restored after
    // the bounding box is taken.
    const QPolygonF poly = QPolygonF(r).translated(-c);
    QTransform t;
    t.rotate(deg, Qt::ZAxis);
    return t.map(poly).boundingRect().translated(c);
}

QRectF GetBoundingRect(QRectF r, double deg)
{
    const double a = deg * 0.017453292519943295;
    const double co = std::cos(a);
    const double si = std::sin(a);
    const QPointF c = r.center();
    const QPointF corners[4] = {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()),
                                QPointF(r.x(), r.y() + r.height()),
                                QPointF(r.x() + r.width(), r.y() + r.height())};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double dx = corners[i].x() - c.x();
        const double dy = corners[i].y() - c.y();
        // This turns the opposite way to rotatedRect, but a rectangle is symmetric about its
        // centre, so the bounding box is the same: 4 by 2 at 90 degrees becomes 2 by 4.
        const double x = co * dx + si * dy;
        const double y = co * dy - si * dx;
        // The first corner replaces the zeros, which would otherwise stretch the box to include
        // the centre in every case.
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return QRectF(c.x() + minX, c.y() + minY, maxX - minX, maxY - minY);
}

bool IsContained(QRectF outer, QRectF inner, double deg, double &dx, double &dy)
{
    // From here on the test uses the upright box around the rotated rectangle, not its exact
    // outline.
    inner = GetBoundingRect(inner, deg);
    dx = 0;
    dy = 0;
    if (outer.contains(inner))
        return true;
    // dx and dy are the shift that brings the box back inside: outer 0 to 100 with inner 90 to 110
    // gives dx = -10. An overhang on the left or top takes precedence over one on the opposite
    // side.
    if (outer.left() - inner.left() > 0)
        dx = outer.left() - inner.left();
    else if (inner.right() > outer.right())
        dx = outer.right() - inner.right();
    if (outer.top() - inner.top() > 0)
        dy = outer.top() - inner.top();
    else if (inner.bottom() > outer.bottom())
        dy = outer.bottom() - inner.bottom();
    return false;
}

QRectF rectGenerate(QPointF a, QPointF b)
{
    QLineF n = QLineF(b, a).normalVector();
    setLengthSafely(n, -1);
    const QPointF e = n.p2();
    // The corners are not put in order, so width or height can be negative.
    return QRectF(a.x(), a.y(), e.x() - a.x(), e.y() - a.y());
}

// ---------------------------------------------------------------- rectangles and sizes

double KeepProportions(qint32 w, qint32 h, qint32 &pw, qint32 &ph)
{
    // The tighter side sets the scale, so the result fits within w by h; smaller sizes are
    // enlarged. 200 by 50 into 100 by 100 gives 0.5, and pw and ph become 100 and 25.
    const double s = double(pw) / w > double(ph) / h ? double(w) / pw : double(h) / ph;
    pw = truncToInt(pw * s + 0.5);
    ph = truncToInt(ph * s + 0.5);
    return s;
}

QRect LimitDragRect(const QRect *r, const QRect *b)
{
    auto axis = [](int r1, int r2, int b1, int b2, int &o1, int &o2) {
        const qint64 S = qint64(r2) - r1;
        const qint64 SB = qint64(b2) - b1;
        // A rectangle at least as long as the bounds takes their whole extent; otherwise its size
        // is kept and only its position changes.
        if (S >= SB) {
            o1 = b1;
            o2 = b2;
            return;
        }
        // Pulls back from the far edge first, then from the near one: 90 to 109 within 0 to 99
        // becomes 80 to 99.
        qint64 x1 = std::min<qint64>(r1, b2 - S);
        if (x1 <= b1)
            x1 = b1;
        o1 = int(x1);
        o2 = int(x1 + S);
    };
    int x1, x2, y1, y2;
    axis(r->left(), r->right(), b->left(), b->right(), x1, x2);
    axis(r->top(), r->bottom(), b->top(), b->bottom(), y1, y2);
    QRect out;
    out.setCoords(x1, y1, x2, y2);
    return out;
}

void PositionRectInRect(QRect *outer, QRect *inner, double fx, double fy)
{
    const double W = double(inner->right()) - inner->left();
    const double H = double(inner->bottom()) - inner->top();
    // fx is the share of the free space left before inner: 0 aligns left, 0.5 centres, 1 aligns
    // right. With outer 0 to 100 and an inner span of 20, 0.5 gives 40 to 60.
    const qint32 x1 = truncToInt(outer->left() + (double(outer->right()) - outer->left() - W) * fx);
    const qint32 y1 = truncToInt(outer->top() + (double(outer->bottom()) - outer->top() - H) * fy);
    inner->setCoords(x1, y1, truncToInt(x1 + W), truncToInt(y1 + H));
}

QPoint FixGridPoint(QPoint &p, qint32 grid, qint32 ox, qint32 oy)
{
    // A grid below 2 needs no snapping, and returning here also keeps zero out of the divisions.
    // The offset still applies, and p itself is not changed.
    if (grid < 2)
        return QPoint(int(qint64(p.x()) - ox), int(qint64(p.y()) - oy));
    const qint64 half = grid / 2;
    // Adding half before the integer division picks the nearest grid line for non-negative
    // coordinates: 24 with grid 10 and ox 3 gives 29, 2, 20, then 17.
    const qint64 x = ((qint64(p.x()) + half) / grid) * grid - ox;
    const qint64 y = ((qint64(p.y()) + half) / grid) * grid - oy;
    return QPoint(int(x), int(y));
}

QRect ConstrainedRect(QRect *r, QPoint a, QPoint b)
{
    // The longer side of r becomes the side of a square with one corner at a, opening towards b.
    // With side 30, a = (10, 10) and b = (50, 0), it spans 10 to 40 across and -20 to 10 down.
    const double side = std::max(std::fabs(double(r->right()) - r->left()), std::fabs(double(r->top()) - r->bottom()));
    const qint32 nx = truncToInt(b.x() > a.x() ? a.x() + side : a.x() - side);
    const qint32 ny = truncToInt(b.y() > a.y() ? a.y() + side : a.y() - side);
    QRect out;
    out.setCoords(std::min(a.x(), nx), std::min(a.y(), ny), std::max(a.x(), nx), std::max(a.y(), ny));
    return out;
}

QPointF constraint_square(const QPointF &p0, const QPointF &p1)
{
    float dx = float(p1.x() - p0.x());
    float dy = float(p1.y() - p0.y());
    // The larger offset sets both while each keeps its own direction: (3, -8) becomes (8, -8).
    if (std::fabs(dx) > std::fabs(dy))
        dy = dy >= 0 ? std::fabs(dx) : -std::fabs(dx);
    else
        dx = dx >= 0 ? std::fabs(dy) : -std::fabs(dy);
    return QPointF(p0.x() + dx, p0.y() + dy);
}

QPointF pointConstrainedInRect(QPointF p, QRectF r)
{
    // The near edge is tested last, so it wins for a negative width, and a NaN coordinate ends
    // there too.
    double x = p.x() > r.x() + r.width() ? r.x() + r.width() : p.x();
    x = x > r.x() ? x : r.x();
    double y = p.y() > r.y() + r.height() ? r.y() + r.height() : p.y();
    y = y > r.y() ? y : r.y();
    return QPointF(x, y);
}

QPoint pointConstrainedInRect(QPoint p, QRect r)
{
    // QRect's right() is left + width - 1, so the 1 restores the far edge that the QRectF overload
    // clamps to. The 64-bit sum cannot overflow.
    const qint64 x = std::max<qint64>(r.left(), std::min<qint64>(p.x(), qint64(r.right()) + 1));
    const qint64 y = std::max<qint64>(r.top(), std::min<qint64>(p.y(), qint64(r.bottom()) + 1));
    return QPoint(int(x), int(y));
}

double distanceBetweenPointandRect(const QRectF &r, const QPointF &p)
{
    if (r.contains(p))
        return 0;
    const QPointF corners[4] = {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()),
                                QPointF(r.x(), r.y() + r.height()),
                                QPointF(r.x() + r.width(), r.y() + r.height())};
    double best = std::numeric_limits<double>::infinity();
    // Outside points are measured to the nearest corner, not the nearest edge: for a 10 by 10
    // rectangle at the origin, (5, -1) gives about 5.1.
    for (const QPointF &c : corners)
        best = std::min(best, std::hypot(p.x() - c.x(), p.y() - c.y()));
    return best;
}

double scaleToFit(double aw, double ah, double cw, double ch, double rotation)
{
    const double a = std::fabs(rotation);
    // Only exact quarter turns swap the sides; other angles are fitted as if unrotated.
    if (a == 90 || a == 270)
        std::swap(cw, ch);
    const double s = cw / ch > aw / ah ? aw / cw : ah / ch;
    if (!(s >= 0.05))
        return s > 5.0 ? 5.0 : 0.05; // NaN too ends in the range
    return std::min(s, 5.0);
}

double GetBestReduceRect(QRect *src, QRect *b, QRect *out)
{
    const double sw = double(src->right()) - src->left();
    const double sh = double(src->bottom()) - src->top();
    const double bw = double(b->right()) - b->left();
    const double bh = double(b->bottom()) - b->top();
    // A source that already fits is copied with its own position and never enlarged. A reduced one
    // is placed at the top left of b instead.
    if (sw <= bw && sh <= bh) {
        *out = *src;
        return 1.0;
    }
    // The side that overshoots more decides: 200 by 100 into 100 by 100 gives 0.5 and a result of
    // 100 by 50.
    const double s = sw / bw > sh / bh ? bw / sw : bh / sh;
    out->setCoords(b->left(), b->top(), truncToInt(b->left() + double(truncToInt(sw * s + 0.5))),
                   truncToInt(b->top() + double(truncToInt(sh * s + 0.5))));
    return s;
}

double getWidthByHeight(double a, double b, double c)
{
    // Equals b * c / a: a and c are the original sides and b is the new length of side a, so 1600,
    // 400, 900 gives 225.
    return b / (a / c);
}

double getHeightByWidth(double a, double b, double c)
{
    return b / (a / c);
}

} // namespace geo
