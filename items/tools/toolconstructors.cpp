/*
 * Maps the type name of a drawing tool or annotation to the function that constructs it, so that
 * items can be made from a name known only while the program runs. Every entry points to an
 * instance of the same template, constructItem, which is why the full class definitions have to be
 * included above. Callers share one table and look names up in it; nothing is constructed until a
 * function found there is called.
 */
#include "itemconstructors.h"

#include "anchorpointitem.h"
#include "arcitem.h"
#include "circleitem.h"
#include "circlepitem.h"
#include "crossitem.h"
#include "ellipseitem.h"
#include "curveitem.h"
#include "lineitem.h"
#include "pointcollectoritem.h"
#include "pointitem.h"
#include "rectangleitem.h"
#include "rectangleitemferet.h"
#include "rectcalibitem.h"
#include "polygonitem.h"
#include "polygonshapeitem.h"
#include "polylineitem.h"
#include "lassoitem.h"
#include "vickerspitem.h"

#include "arrow2item.h"
#include "arrowitem.h"
#include "circlenote.h"
#include "crosshitem.h"
#include "crossvitem.h"
#include "dxfitem.h"
#include "flattenitem.h"
#include "custom1.h"
#include "etextitem.h"
#include "pixmapitem.h"
#include "ruleritem.h"
#include "smileyitem.h"
#include "stampitem.h"
#include "videoitem.h"

// Drawing tools and annotations; a class joins with one line once it exists.
const QHash<QString, ItemConstructor>& toolConstructors()
{
    // Built on the first call and kept until the program ends; C++ guarantees that this happens
    // once, even with several threads calling. Keys are compared exactly, including case, so
    // "eTextItem" must keep its small e. A key must also match the type name the class gives
    // itself, as RectCalibItem passes the same text to its base. If a key were listed twice, QHash
    // would keep the later entry without any message.
    static const QHash<QString, ItemConstructor> table{
        { QStringLiteral("LineItem"), &constructItem<LineItem> },
        { QStringLiteral("PointItem"), &constructItem<PointItem> },
        { QStringLiteral("AnchorPointItem"), &constructItem<AnchorPointItem> },
        { QStringLiteral("CircleItem"), &constructItem<CircleItem> },
        { QStringLiteral("CirclePItem"), &constructItem<CirclePItem> },
        // Boxes, cross, arc and the point collectors.
        { QStringLiteral("EllipseItem"), &constructItem<EllipseItem> },
        { QStringLiteral("RectangleItem"), &constructItem<RectangleItem> },
        { QStringLiteral("RectangleItemFeret"), &constructItem<RectangleItemFeret> },
        { QStringLiteral("RectCalibItem"), &constructItem<RectCalibItem> },
        { QStringLiteral("CrossItem"), &constructItem<CrossItem> },
        { QStringLiteral("ArcItem"), &constructItem<ArcItem> },
        { QStringLiteral("Arc3PointsItem"), &constructItem<Arc3PointsItem> },
        { QStringLiteral("ArcPointsItem"), &constructItem<ArcPointsItem> },
        { QStringLiteral("Circle3PointsItem"), &constructItem<Circle3PointsItem> },
        { QStringLiteral("CirclePointsItem"), &constructItem<CirclePointsItem> },
        // Point-chain tools and the Vickers mark.
        { QStringLiteral("CurveItem"), &constructItem<CurveItem> },
        { QStringLiteral("PolylineItem"), &constructItem<PolylineItem> },
        { QStringLiteral("PolygonItem"), &constructItem<PolygonItem> },
        { QStringLiteral("PolygonShapeItem"), &constructItem<PolygonShapeItem> },
        { QStringLiteral("VickersPItem"), &constructItem<VickersPItem> },
        // Made by the segmentation page only, never offered as a tool.
        { QStringLiteral("LassoItem"), &constructItem<LassoItem> },

        // Annotations.
        { QStringLiteral("eTextItem"), &constructItem<eTextItem> },
        { QStringLiteral("ArrowItem"), &constructItem<ArrowItem> },
        { QStringLiteral("Arrow2Item"), &constructItem<Arrow2Item> },
        { QStringLiteral("CircleNote"), &constructItem<CircleNote> },
        { QStringLiteral("PixmapItem"), &constructItem<PixmapItem> },
        { QStringLiteral("SmileyItem"), &constructItem<SmileyItem> },
        { QStringLiteral("VideoItem"), &constructItem<VideoItem> },
        { QStringLiteral("Custom1"), &constructItem<Custom1> },
        { QStringLiteral("RulerItem"), &constructItem<RulerItem> },
        { QStringLiteral("StampItem"), &constructItem<StampItem> },
        { QStringLiteral("CrossHItem"), &constructItem<CrossHItem> },
        { QStringLiteral("CrossVItem"), &constructItem<CrossVItem> },
        { QStringLiteral("DXFItem"), &constructItem<DXFItem> },
        { QStringLiteral("FlattenItem"), &constructItem<FlattenItem> },
    };
    // The reference stays valid because the table is static, and const keeps callers from changing
    // what the others see. A name without an entry finds nothing, so callers have to handle that
    // case.
    return table;
}
