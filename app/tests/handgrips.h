#pragma once

// Handgrip drags as a handgrip reports them to its item: press, move and release, in scene
// coordinates.

#include "framework/abstractbaseitem.h"
#include "framework/hovereventitem.h"

#include <QTest>
#include <QtMath>

#include <cmath>

// The item's handgrip with the id; null when it has none.
inline HoverEventItem* handgrip(AbstractBaseItem* item, int id)
{
    for (HoverEventItem* g : item->handgripItems())
        if (g->getId() == id)
            return g;
    return nullptr;
}

inline void dragHandgrip(HoverEventItem* g, const QPointF& from, const QPointF& to)
{
    emit g->initPos(from);
    emit g->moved(to);
    emit g->releasePos(to);
}

inline void dragHandgrip(AbstractBaseItem* item, int id, const QPointF& from, const QPointF& to)
{
    HoverEventItem* g = handgrip(item, id);
    QVERIFY(g);
    dragHandgrip(g, from, to);
}

// The item turned about its centre through the handgrip, counter-clockwise on the screen.
inline void turnThrough(HoverEventItem* g, AbstractBaseItem* item, double degrees)
{
    const QPointF centre = item->mapToScene(item->centroid());
    const double a = qDegreesToRadians(degrees);
    dragHandgrip(g, centre + QPointF(50, 0), centre + QPointF(50 * std::cos(a), -50 * std::sin(a)));
}
