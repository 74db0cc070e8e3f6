/*
 * Draws a spline and lets the mouse move its control points. The points in m_points are the
 * editor's own copy; a change to them is passed to the spline through rebuild, and paintEvent then
 * reads the new curve back through f. Mouse positions go through normalized first, so points keep
 * their place when the widget is resized.
 */
#include "curveedit.h"

#include "splines/spline.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

CurveEdit::CurveEdit(QWidget* parent, ISpline* source) : QWidget(parent)
{
    resize(150, 100);
    setSource(source);
}

CurveEdit::~CurveEdit() = default;

void CurveEdit::setSource(ISpline* source)
{
    m_points.clear();
    m_dragging = false;
    m_source = source;
    if (m_source) {
        for (int k = 0; k <= 6; ++k) {
            const float x = float(k) * 0.2f;
            const float y = float(m_source->f(x));
            // NaN needs its own test because std::clamp would hand it through unchanged.
            m_points.append(QPointF(x, std::isnan(y) ? 0.0f : std::clamp(y, 0.0f, 1.0f)));
        }
        // Comes after the loop, so that all samples are taken from the curve as it was.
        m_source->rebuild(m_points);
    }
    update();
}

void CurveEdit::setPoints(const QList<QPointF>& points)
{
    m_points = points;
    m_dragging = false;
    if (m_source)
        m_source->rebuild(m_points);
    update();
}

QPointF CurveEdit::normalized(QPointF position) const
{
    const double w = std::max(1, width()), h = std::max(1, height());
    // Turns y upward: in a 150 x 100 widget the position (75, 25) becomes (0.5, 0.75).
    return QPointF(position.x() / w, (h - position.y()) / h);
}

void CurveEdit::paintEvent(QPaintEvent*)
{
    if (!m_source)
        return;
    const int w = width(), h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, h);
    painter.scale(1, -1);

    QPainterPath path(QPointF(0, 0));
    for (int x = 0; x < w; x += 4) {
        const double y = m_source->f(double(x) / w) * h;
        // A curve far off the widget still draws a line toward it.
        if (!std::isnan(y))
            path.lineTo(x, std::clamp(y, -1e6, 1e6));
    }
    path.lineTo(w, h);
    painter.setPen(QPen(Qt::darkGray));
    painter.drawPath(path);

    painter.setPen(QPen(Qt::darkCyan));
    for (qsizetype i = 1; i + 1 < m_points.size(); ++i)
        painter.drawEllipse(QPointF(w * m_points[i].x(), h * m_points[i].y()), 5, 5);

    painter.setPen(QPen(Qt::lightGray));
    painter.drawRect(0, 0, w, h);
}

void CurveEdit::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = normalized(event->position());
    // Distances are measured in normalized units, so at 150 x 100 the reach of 0.05 is 5 pixels
    // vertically but 7.5 horizontally.
    const double reach = 5.0 / std::max(1, height());
    // The first point stays where it is.
    for (qsizetype i = 1; i < m_points.size(); ++i)
        if (QLineF(at, m_points[i]).length() < reach) {
            m_dragging = true;
            m_dragIndex = int(i);
            break;
        }
}

void CurveEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || m_dragIndex < 0 || m_dragIndex >= m_points.size())
        return;
    m_points[m_dragIndex] = normalized(event->position());
    if (m_source)
        m_source->rebuild(m_points);
    update();
}

void CurveEdit::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}
