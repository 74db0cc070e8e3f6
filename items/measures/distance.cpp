/*
 * Measures the straight distance between two item positions and the direction of the line joining
 * them. The three-item overload stores pixel values and draws the line, then the void* overload
 * calibrates the length, copies the angles and updates handgrip and label.
 */
#include "distance.h"

#include <cmath>

Distance::Distance(QGraphicsItem* parent, int id, void*)
    : MesureItem("Distance", Child::Line, 2, 3, true, parent, id)
{
    // Its name carries the id twice, as stored documents know it.
    computeGUID(m_guidName, id);
    m_guidName += QString::number(id);
}

AbstractBaseItem* Distance::clone(int id)
{
    return cloneAs<Distance>(id);
}

bool Distance::computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem*, void*)
{
    m_creationStarted = true;
    if (!a || !b)
        return false;
    const QPointF pa = positionOf(a);
    const QPointF pb = positionOf(b);
    m_points[0] = pa;
    m_points[1] = pb;
    m_mesuresP[Mesure::Distance1]
        = std::sqrt((pa.y() - pb.y()) * (pa.y() - pb.y()) + (pa.x() - pb.x()) * (pa.x() - pb.x()));
    // The position is reset first because setLine converts scene points through it.
    setPos(0, 0);
    setLine(0, pa, pb);
    const QLineF line = childLine(0);
    m_mesuresP[Mesure::Angle1] = line.angle();
    // The reference line points along positive x for a positive scene width, so Angle2 is the turn
    // back to horizontal: an Angle1 of 30 gives 330.
    m_mesuresP[Mesure::Angle2] = line.angleTo(QLineF(QPointF(0, 0), QPointF(m_sceneWidth, 0)));
    return computeMesures(static_cast<void*>(nullptr));
}

bool Distance::computeMesures(void*)
{
    m_mesures[Mesure::Distance1] = calibrateValue(m_mesuresP[Mesure::Distance1]);
    m_mesures[Mesure::Angle1] = m_mesuresP[Mesure::Angle1];
    m_mesures[Mesure::Angle2] = m_mesuresP[Mesure::Angle2];
    placeCentroidHandgrip();
    setLabel(formatTextMesure(Mesure::Distance1));
    return true;
}
