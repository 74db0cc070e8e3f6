/*
 * Measures distances between points, tests a point against a triangle on the x-z plane and eases a
 * value between two edges. The plain distances take the root of the squared ones, so NaN from a
 * null point passes through to the caller.
 */
#include "spoint.h"

#include <cmath>
#include <limits>

namespace {

constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();

} // namespace

float sPoint2f::distance2To(const sPoint2f* other) const
{
    if (!other)
        return NotANumber;
    const float dx = other->m_x - m_x, dy = other->m_y - m_y;
    return dx * dx + dy * dy;
}

float sPoint2f::distanceTo(const sPoint2f* other) const
{
    return std::sqrt(distance2To(other));
}

float sPoint3f::distance2To(const sPoint3f* other) const
{
    if (!other)
        return NotANumber;
    const float dx = other->m_x - m_x, dy = other->m_y - m_y, dz = other->m_z - m_z;
    return dx * dx + dy * dy + dz * dz;
}

float sPoint3f::distanceTo(const sPoint3f* other) const
{
    return std::sqrt(distance2To(other));
}

bool sPoint3f::inTriangle_xz(const sPoint3f* a, const sPoint3f* b, const sPoint3f* c) const
{
    if (!a || !b || !c)
        return false;
    const float ax = a->m_x, az = a->m_z, bx = b->m_x, bz = b->m_z, cx = c->m_x, cz = c->m_z;
    const float px = m_x, pz = m_z;
    // Twice the signed area. Dividing by it below cancels the sign, so either winding of the
    // corners works.
    const float d = (bx - ax) * (cz - az) - (cx - ax) * (bz - az);
    // Written as "not above" so that a coordinate that is not a number answers false.
    if (!(std::abs(d) > 0.001f))
        return false;
    // u, v and w weigh a, b and c. With corners (0, 0), (2, 0), (0, 2) and the point (0.5, 0.5), d
    // = 4 and the weights are 0.5, 0.25, 0.25: inside.
    const float u = ((bx - px) * (cz - pz) - (cx - px) * (bz - pz)) / d;
    if (!(u >= 0))
        return false;
    const float v = ((az - pz) * (cx - px) - (ax - px) * (cz - pz)) / d;
    if (!(v >= 0))
        return false;
    const float w = ((ax - px) * (bz - pz) - (az - pz) * (bx - px)) / d;
    return w >= 0;
}

float smoothStep(float edge0, float edge1, float x)
{
    if (edge0 == edge1)
        return std::isnan(x) ? x : x < edge0 ? 0.0f : 1.0f;
    // Edges 0 and 10 with x = 2.5 give t = 0.25 and the result 0.15625. NaN passes both tests
    // below and comes out as NaN.
    const float t = (x - edge0) / (edge1 - edge0);
    if (t > 1)
        return 1;
    if (t < 0)
        return 0;
    return t * t * (3 - 2 * t);
}
