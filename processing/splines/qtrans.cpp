/*
 * Updates a QTransform and, beside it, the scale, angle and mirror flag that describe it. Each
 * change has to touch both sides, as nothing is read back from the matrix. The free functions run
 * point lists through such a transform or reverse them.
 */
#include "qtrans.h"

#include <algorithm>

namespace {

// One step in each direction only: a change beyond a full turn is not folded completely.
double wrapOnce(double angle)
{
    // 370 becomes 10 and -10 becomes 350, while 800 only comes down to 440.
    if (angle >= 360.0)
        angle -= 360.0;
    if (angle < 0.0)
        angle += 360.0;
    return angle;
}

qtrans libraryTransform;

} // namespace

void qtrans::reset()
{
    *this = qtrans();
}

void qtrans::scale(double s)
{
    m_scale *= s;
    m_matrix.scale(s, s);
}

void qtrans::scale(double sx, double sy)
{
    // The mean of both factors is recorded: scale(2, 4) multiplies m_scale by 3.
    m_scale *= (sx + sy) * 0.5;
    m_matrix.scale(sx, sy);
}

void qtrans::toggleMirror_x()
{
    m_mirror = !m_mirror;
    // Flips the sign of y; applied twice it cancels out, in step with the flag.
    m_matrix.scale(1, -1);
}

void qtrans::setMirror_x()
{
    if (!m_mirror)
        toggleMirror_x();
}

void qtrans::clearMirror_x()
{
    if (m_mirror)
        toggleMirror_x();
}

void qtrans::rotate(double degrees)
{
    // Mirrored, the matrix turns the other way on screen.
    m_angle = wrapOnce(m_mirror ? m_angle + degrees : m_angle - degrees);
    m_matrix.rotate(degrees);
}

void qtrans::translate(int dx, int dy)
{
    m_matrix.translate(dx, dy);
}

qtrans& qtrans::operator*=(const qtrans& other)
{
    m_scale *= other.m_scale;
    m_angle = wrapOnce(m_mirror != other.m_mirror ? m_angle + other.m_angle : m_angle - other.m_angle);
    // Two mirrors cancel. This follows the angle line, which still needs the old flag.
    m_mirror = m_mirror != other.m_mirror;
    m_matrix *= other.m_matrix;
    return *this;
}

void _flip(QList<QPointF>& src, QList<QPointF>& dst)
{
    QList<QPointF> reversed(src.crbegin(), src.crend());
    dst = std::move(reversed);
}

void _map(qtrans t, QList<QPointF>& src, QList<QPointF>& dst)
{
    // Filled aside because src and dst may be one list, which must not grow while it is read.
    QList<QPointF> mapped;
    mapped.reserve(src.size());
    for (const QPointF& p : std::as_const(src))
        mapped.append(t.matrix().map(p));
    dst = std::move(mapped);
}

qtrans* getTransform()
{
    return &libraryTransform;
}
