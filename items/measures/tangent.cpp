/*
 * Builds tangent segments, either between two circles of the same type or from a position to a
 * circle, and answers false when the geometry helper finds none. The four-argument computeMesures
 * picks the case, fills the segments and lists their ends in m_constructedPoints; it then calls
 * the one-argument overload to refresh the distances, so that call has to come after setSegment.
 */
#include "tangent.h"

#include "geometry/geometry.h"

Tangent::Tangent(QGraphicsItem* parent, int id, void*)
    : MesureItem("Tangent", Child::TwoLines, 4, 1, true, parent, id)
{
}

AbstractBaseItem* Tangent::clone(int id)
{
    return cloneAs<Tangent>(id);
}

bool Tangent::computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem*, void*)
{
    m_creationStarted = true;
    if (!a || !b)
        return false;
    if (isCircle(a) && a->getType() == b->getType()) {
        const QPointF ca = circleCentre(a), cb = circleCentre(b);
        QList<QPointF> t;
        if (!geo::circle_circle_tangents(ca.x(), ca.y(), a->radius1(), cb.x(), cb.y(), b->radius1(), t)
            || t.size() < 2)
            return false;
        setSegment(0, t.at(0), t.at(1));
        m_constructedPoints = {t.at(0), t.at(1)};
        if (t.size() > 2) {
            setSegment(1, t.at(2), t.value(3));
            m_constructedPoints << t.at(2) << t.value(3);
        }
        return computeMesures(static_cast<void*>(nullptr));
    }
    // Two circles of different types land here too: a is then the circle and b only gives the
    // point.
    AbstractBaseItem* circle = isCircle(a) ? a : (isCircle(b) ? b : nullptr);
    if (!circle)
        return false;
    const QPointF p = positionOf(circle == a ? b : a);
    QPointF t1, t2;
    // A point inside the circle has no tangent.
    if (!geo::point_circle_tangent(circleCentre(circle), circle->radius1(), p, t1, t2))
        return false;
    setSegment(0, p, t1);
    setSegment(1, p, t2);
    m_constructedPoints = {p, t1, p, t2};
    return computeMesures(static_cast<void*>(nullptr));
}

bool Tangent::computeMesures(void*)
{
    refreshDistances();
    return true;
}
