#pragma once

#include "pixelorglobal.h"

#include <QList>
#include <QPointF>
#include <QWidget>

class ISpline;

// Edits the curve of an ISpline by dragging its control points. Points are kept in normalized
// coordinates: x a fraction of the width, y a fraction of the height from the bottom edge.
// The source is not owned and must outlive the editor or be replaced first.
class PIXELOR_EXPORT CurveEdit : public QWidget
{
    Q_OBJECT

public:
    explicit CurveEdit(QWidget* parent = nullptr, ISpline* source = nullptr);
    ~CurveEdit() override;

    // Seven points sampled from the source at x = 0, 0.2 .. 1.2 (y limited to 0..1); the
    // source is then rebuilt through them.
    void setSource(ISpline* source);
    void setPoints(const QList<QPointF>& points);
    QList<QPointF> points() const { return m_points; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF normalized(QPointF position) const;

    QList<QPointF> m_points;
    ISpline* m_source = nullptr;
    bool m_dragging = false;
    int m_dragIndex = -1;
};
