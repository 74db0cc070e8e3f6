#pragma once

#include "pixelorglobal.h"

// Points of four floats: x, y and two spare values (sPoint2f), or x, y, z and one spare
// (sPoint3f). The spare values are carried along and start at 0.
class PIXELOR_EXPORT sPoint2f
{
public:
    sPoint2f() = default;
    sPoint2f(float x, float y) : m_x(x), m_y(y) {}

    float x() const { return m_x; }
    float y() const { return m_y; }
    void setX(float x) { m_x = x; }
    void setY(float y) { m_y = y; }

    // Not a number for a null point.
    float distanceTo(const sPoint2f* other) const;
    float distance2To(const sPoint2f* other) const;

private:
    float m_x = 0, m_y = 0, m_spare0 = 0, m_spare1 = 0;
};

class PIXELOR_EXPORT sPoint3f
{
public:
    sPoint3f() = default;
    sPoint3f(float x, float y, float z) : m_x(x), m_y(y), m_z(z) {}

    float x() const { return m_x; }
    float y() const { return m_y; }
    float z() const { return m_z; }
    void setX(float x) { m_x = x; }
    void setY(float y) { m_y = y; }
    void setZ(float z) { m_z = z; }

    float distanceTo(const sPoint3f* other) const;
    float distance2To(const sPoint3f* other) const;

    // Inside triangle abc seen on the x-z plane, edges included. False for a triangle of
    // (almost) no area, a null corner or any coordinate that is not a number.
    bool inTriangle_xz(const sPoint3f* a, const sPoint3f* b, const sPoint3f* c) const;

private:
    float m_x = 0, m_y = 0, m_z = 0, m_spare = 0;
};

// 0 below edge0, 1 above edge1, t^2 (3 - 2 t) between, t = (x - edge0) / (edge1 - edge0).
// Equal edges make a step: 0 below the edge, 1 from it on. Not a number stays not a number.
PIXELOR_EXPORT float smoothStep(float edge0, float edge1, float x);
