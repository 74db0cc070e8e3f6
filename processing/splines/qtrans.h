#pragma once

#include "pixelorglobal.h"

#include <QList>
#include <QPointF>
#include <QTransform>

// A 2-D affine transform together with the rotation, mean scale factor and mirror state that
// built it, so a caller can tell how far a shape was turned, scaled or mirrored without
// decomposing the matrix. The angle is kept near [0, 360) by one wrap step per change.
class PIXELOR_EXPORT qtrans
{
public:
    qtrans() = default;

    void reset();
    void scale(double s);
    void scale(double sx, double sy);
    void toggleMirror_x();
    void setMirror_x();
    void clearMirror_x();
    void rotate(double degrees);
    void translate(int dx, int dy);
    qtrans& operator*=(const qtrans& other);

    const QTransform& matrix() const { return m_matrix; }
    double scaleFactor() const { return m_scale; }
    double angle() const { return m_angle; }
    bool isMirrored() const { return m_mirror; }

private:
    QTransform m_matrix;
    double m_scale = 1.0;
    double m_angle = 0.0;
    bool m_mirror = false;
};

// The destination receives the source's points in reverse order (the same list may be both).
PIXELOR_EXPORT void _flip(QList<QPointF>& src, QList<QPointF>& dst);
// The destination receives the source's points mapped through the transform's matrix.
PIXELOR_EXPORT void _map(qtrans t, QList<QPointF>& src, QList<QPointF>& dst);

// The library's one transform, the identity until someone changes it.
PIXELOR_EXPORT qtrans* getTransform();
