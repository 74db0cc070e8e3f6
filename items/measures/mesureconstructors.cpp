#include "itemconstructors.h"

#include "angle.h"
#include "circle3.h"
#include "distance.h"
#include "intersection.h"
#include "projection.h"
#include "tangent.h"

// Measures built from a selection; a class joins with one line once it exists.
const QHash<QString, ItemConstructor>& mesureConstructors()
{
    static const QHash<QString, ItemConstructor> table{
        { QStringLiteral("Distance"), &constructItem<Distance> },
        { QStringLiteral("Angle"), &constructItem<Angle> },
        { QStringLiteral("Circle3"), &constructItem<Circle3> },
        { QStringLiteral("Projection"), &constructItem<Projection> },
        { QStringLiteral("Intersection"), &constructItem<Intersection> },
        { QStringLiteral("Tangent"), &constructItem<Tangent> },
    };
    return table;
}
