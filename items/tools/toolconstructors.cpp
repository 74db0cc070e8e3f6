#include "itemconstructors.h"

#include "anchorpointitem.h"
#include "circleitem.h"
#include "circlepitem.h"
#include "curveitem.h"
#include "lineitem.h"
#include "pointitem.h"
#include "polygonitem.h"
#include "polygonshapeitem.h"
#include "polylineitem.h"
#include "vickerspitem.h"

// Drawing tools and annotations; a class joins with one line once it exists.
const QHash<QString, ItemConstructor>& toolConstructors()
{
    static const QHash<QString, ItemConstructor> table{
        { QStringLiteral("LineItem"), &constructItem<LineItem> },
        { QStringLiteral("PointItem"), &constructItem<PointItem> },
        { QStringLiteral("AnchorPointItem"), &constructItem<AnchorPointItem> },
        { QStringLiteral("CircleItem"), &constructItem<CircleItem> },
        { QStringLiteral("CirclePItem"), &constructItem<CirclePItem> },
        // Point-chain tools and the Vickers mark.
        { QStringLiteral("CurveItem"), &constructItem<CurveItem> },
        { QStringLiteral("PolylineItem"), &constructItem<PolylineItem> },
        { QStringLiteral("PolygonItem"), &constructItem<PolygonItem> },
        { QStringLiteral("PolygonShapeItem"), &constructItem<PolygonShapeItem> },
        { QStringLiteral("VickersPItem"), &constructItem<VickersPItem> },
    };
    return table;
}
