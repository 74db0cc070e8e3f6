/*
 * Works out the two angles between a pair of line items and labels the smaller. The list overload
 * filters the selection, the three-item overload stores the raw angles and draws a line between
 * the two positions, and the void* overload refreshes handgrip and label from stored values alone.
 */
#include "angle.h"

Angle::Angle(QGraphicsItem* parent, int id, void*)
    : MesureItem("Angle", Child::Line, 2, 3, true, parent, id)
{
}

AbstractBaseItem* Angle::clone(int id)
{
    return cloneAs<Angle>(id);
}

bool Angle::computeMesures(QList<AbstractBaseItem*> items, void* params)
{
    const QLatin1String line("LineItem");
    if (items.size() < 2 || items.at(0)->getType() != line || items.at(1)->getType() != line)
        return false;
    return computeMesures(items.at(0), items.at(1), nullptr, params);
}

bool Angle::computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem*, void*)
{
    m_creationStarted = true;
    if (!a || !b)
        return false;
    m_points[0] = positionOf(a);
    m_points[1] = positionOf(b);
    const QList<QPointF> la = a->mline();
    const QList<QPointF> lb = b->mline();
    if (la.size() < 2 || lb.size() < 2)
        return false;
    const QLineF line1(la.at(0), la.at(1));
    const QLineF line2(lb.at(0), lb.at(1));
    const double x = line1.angleTo(line2);
    const double y = line2.angleTo(line1);
    // angleTo yields 0 up to but not including 360, so the two results add up to 360 unless both
    // are 0: 330 and 30 put 30 in Angle1 and 330 in Angle2.
    m_mesuresP[Mesure::Angle1] = y > x ? x : y;
    m_mesuresP[Mesure::Angle2] = y > x ? y : x;
    m_mesures[Mesure::Angle1] = m_mesuresP[Mesure::Angle1];
    m_mesures[Mesure::Angle2] = m_mesuresP[Mesure::Angle2];
    setPos(0, 0);
    setLine(0, m_points.at(0), m_points.at(1));
    return computeMesures(static_cast<void*>(nullptr));
}

bool Angle::computeMesures(void*)
{
    placeCentroidHandgrip();
    setLabel(formatTextMesure(Mesure::Angle1));
    return true;
}
