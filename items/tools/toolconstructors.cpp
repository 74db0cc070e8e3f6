#include "itemconstructors.h"

#include "anchorpointitem.h"
#include "circleitem.h"
#include "circlepitem.h"
#include "lineitem.h"
#include "pointitem.h"

#include "arrow2item.h"
#include "arrowitem.h"
#include "circlenote.h"
#include "crosshitem.h"
#include "crossvitem.h"
#include "custom1.h"
#include "etextitem.h"
#include "ruleritem.h"
#include "stampitem.h"

// Drawing tools and annotations; a class joins with one line once it exists.
const QHash<QString, ItemConstructor>& toolConstructors()
{
    static const QHash<QString, ItemConstructor> table{
        { QStringLiteral("LineItem"), &constructItem<LineItem> },
        { QStringLiteral("PointItem"), &constructItem<PointItem> },
        { QStringLiteral("AnchorPointItem"), &constructItem<AnchorPointItem> },
        { QStringLiteral("CircleItem"), &constructItem<CircleItem> },
        { QStringLiteral("CirclePItem"), &constructItem<CirclePItem> },

        // Annotations.
        { QStringLiteral("eTextItem"), &constructItem<eTextItem> },
        { QStringLiteral("ArrowItem"), &constructItem<ArrowItem> },
        { QStringLiteral("Arrow2Item"), &constructItem<Arrow2Item> },
        { QStringLiteral("CircleNote"), &constructItem<CircleNote> },
        { QStringLiteral("Custom1"), &constructItem<Custom1> },
        { QStringLiteral("RulerItem"), &constructItem<RulerItem> },
        { QStringLiteral("StampItem"), &constructItem<StampItem> },
        { QStringLiteral("CrossHItem"), &constructItem<CrossHItem> },
        { QStringLiteral("CrossVItem"), &constructItem<CrossVItem> },
    };
    return table;
}
