#include "itemconstructors.h"

#include "anchorpointitem.h"
#include "circleitem.h"
#include "circlepitem.h"
#include "lineitem.h"
#include "pointitem.h"

// Drawing tools and annotations; a class joins with one line once it exists.
const QHash<QString, ItemConstructor>& toolConstructors()
{
    static const QHash<QString, ItemConstructor> table{
        { QStringLiteral("LineItem"), &constructItem<LineItem> },
        { QStringLiteral("PointItem"), &constructItem<PointItem> },
        { QStringLiteral("AnchorPointItem"), &constructItem<AnchorPointItem> },
        { QStringLiteral("CircleItem"), &constructItem<CircleItem> },
        { QStringLiteral("CirclePItem"), &constructItem<CirclePItem> },
    };
    return table;
}
