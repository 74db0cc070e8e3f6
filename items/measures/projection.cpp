#include "projection.h"

#include "geometry/geometry.h"

#include <QLatin1String>

#include <cmath>

namespace {

// Items whose points outline a closed shape: their first two points (a bounding box's corners, a
// first side) are no line the operator sees.
bool isClosedShape(const AbstractBaseItem* item)
{
    static const char* const closed[] = {"CircleItem",     "CirclePItem",        "Circle3PointsItem", "CirclePointsItem",
                                         "Circle3",        "EllipseItem",        "RectangleItem",     "RectangleItemFeret",
                                         "RectCalibItem",  "PolygonItem",        "PolygonShapeItem",  "LassoItem",
                                         "VickersPItem",   "CircleNote"};
    for (const char* type : closed)
        if (item->getType() == QLatin1String(type))
            return true;
    return false;
}

} // namespace

Projection::Projection(QGraphicsItem* parent, int id, void*)
    : MesureItem("Projection", Child::TwoLines, 4, 1, true, parent, id)
{
}

AbstractBaseItem* Projection::clone(int id)
{
    return cloneAs<Projection>(id);
}

bool Projection::computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem*, void*)
{
    m_creationStarted = true;
    if (!a || !b)
        return false;
    // The item holding points gives the line, whatever its kind; a point item holds none.
    AbstractBaseItem* lineItem = a;
    AbstractBaseItem* pointItem = b;
    if (a->mline().isEmpty()) {
        if (b->mline().isEmpty())
            return false;
        lineItem = b;
        pointItem = a;
    }
    if (isClosedShape(lineItem))
        return false;
    const QList<QPointF> line = scenePoints(lineItem);
    // One point makes no line.
    if (line.size() < 2)
        return false;
    const QPointF p = positionOf(pointItem);
    QPointF foot;
    if (!geo::CalculProjectionPoint(p, line.at(0), line.at(1), foot))
        return false;
    setPos(0, 0);
    setSegment(0, p, foot);
    m_constructedPoints = {foot};
    return computeMesures(static_cast<void*>(nullptr));
}

bool Projection::computeMesures(void*)
{
    refreshDistances();
    return true;
}
