/*
 * Holds the fixed table that says how the library's item kinds are built, named, pictured and
 * sorted into menus. Each row ties a class name to the constructItem instance for that class, with
 * a picture path, a menu and a naming rule, and itemKinds hands out the whole table as a read-only
 * view. The table is constexpr, so it is ready before any run-time initialisation and never
 * changes. Row order matters: among rows of one menu it is the menu order. A new kind needs its
 * header included here and a row at its place within its menu.
 */
#include "itemkinds.h"

#include "tools/anchorpointitem.h"
#include "tools/arcitem.h"
#include "tools/circleitem.h"
#include "tools/circlepitem.h"
#include "tools/crossitem.h"
#include "tools/curveitem.h"
#include "tools/ellipseitem.h"
#include "tools/lassoitem.h"
#include "tools/lineitem.h"
#include "tools/pointcollectoritem.h"
#include "tools/pointitem.h"
#include "tools/polygonitem.h"
#include "tools/polygonshapeitem.h"
#include "tools/polylineitem.h"
#include "tools/rectangleitem.h"
#include "tools/rectangleitemferet.h"
#include "tools/rectcalibitem.h"
#include "tools/vickerspitem.h"

#include "measures/angle.h"
#include "measures/circle3.h"
#include "measures/distance.h"
#include "measures/intersection.h"
#include "measures/projection.h"
#include "measures/tangent.h"

#include "annotations/arrow2item.h"
#include "annotations/arrowitem.h"
#include "annotations/circlenote.h"
#include "annotations/crosshitem.h"
#include "annotations/crossvitem.h"
#include "annotations/custom1.h"
#include "annotations/dxfitem.h"
#include "annotations/etextitem.h"
#include "annotations/flattenitem.h"
#include "annotations/pixmapitem.h"
#include "annotations/ruleritem.h"
#include "annotations/smileyitem.h"
#include "annotations/stampitem.h"
#include "annotations/videoitem.h"

#include "uniquenames.h"

#include <QtGlobal>

namespace {

using M = ItemMenu;
using N = ItemNaming;

// One line per kind. ":/qrule.png" and ":/zoomplus.png" are shared with the main program's tool bars.
constexpr ItemKind kinds[] = {
    {QT_TRANSLATE_NOOP("NAMES", "LineItem"), &constructItem<LineItem>, ":/line.png", M::Tools, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "PointItem"), &constructItem<PointItem>, ":/point.png", M::Tools, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "AnchorPointItem"), &constructItem<AnchorPointItem>, ":/point.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "EllipseItem"), &constructItem<EllipseItem>, ":/ellipse.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "CircleItem"), &constructItem<CircleItem>, ":/circle.png", M::Tools, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "CirclePItem"), &constructItem<CirclePItem>, ":/circleP.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Circle3PointsItem"), &constructItem<Circle3PointsItem>, ":/circle.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Arc3PointsItem"), &constructItem<Arc3PointsItem>, ":/arc.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "CurveItem"), &constructItem<CurveItem>, ":/curve.png", M::Tools, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "RectangleItem"), &constructItem<RectangleItem>, ":/rectangle.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "PolygonItem"), &constructItem<PolygonItem>, ":/polyclosed.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "PolylineItem"), &constructItem<PolylineItem>, ":/poly.png", M::Tools,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "CrossItem"), &constructItem<CrossItem>, ":/orthosnap.png", M::Tools,
     N::Translated},

    {QT_TRANSLATE_NOOP("NAMES", "Distance"), &constructItem<Distance>, ":/distance.png", M::Mesures, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Angle"), &constructItem<Angle>, ":/angle.png", M::Mesures, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Circle3"), &constructItem<Circle3>, ":/circle.png", M::Mesures, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Projection"), &constructItem<Projection>, ":/perpline.png", M::Mesures,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Intersection"), &constructItem<Intersection>, ":/tanline.png", M::Mesures,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Tangent"), &constructItem<Tangent>, ":/parallel.png", M::Mesures, N::Translated},

    {QT_TRANSLATE_NOOP("NAMES", "eTextItem"), &constructItem<eTextItem>, ":/font.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "ArrowItem"), &constructItem<ArrowItem>, ":/arrow.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Arrow2Item"), &constructItem<Arrow2Item>, ":/arrow.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "SmileyItem"), &constructItem<SmileyItem>, ":/smiley.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "PixmapItem"), &constructItem<PixmapItem>, ":/image.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "VideoItem"), &constructItem<VideoItem>, ":/zoomplus.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "RulerItem"), &constructItem<RulerItem>, ":/qrule.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "StampItem"), &constructItem<StampItem>, ":/qrule.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "Custom1"), &constructItem<Custom1>, ":/protractor.png", M::Annotations,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "CrossHItem"), &constructItem<CrossHItem>, nullptr, M::Annotations, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "CrossVItem"), &constructItem<CrossVItem>, nullptr, M::Annotations, N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "CircleNote"), &constructItem<CircleNote>, ":/circle.png", M::Annotations,
     N::Translated},

    {QT_TRANSLATE_NOOP("NAMES", "CirclePointsItem"), &constructItem<CirclePointsItem>, ":/circle.png", M::Built,
     N::Translated},
    {QT_TRANSLATE_NOOP("NAMES", "ArcPointsItem"), &constructItem<ArcPointsItem>, ":/arc.png", M::Built,
     N::Translated},
    // Made by the segmentation page only.
    {QT_TRANSLATE_NOOP("NAMES", "LassoItem"), &constructItem<LassoItem>, ":/poly.png", M::Built, N::Translated},
    {"RectCalibItem", &constructItem<RectCalibItem>, nullptr, M::Built, N::ClassName},
    {"PolygonShapeItem", &constructItem<PolygonShapeItem>, nullptr, M::Built, N::ClassName},
    {"FlattenItem", &constructItem<FlattenItem>, ":/arrow.png", M::Built, N::ClassName},
    {"ArcItem", &constructItem<ArcItem>, nullptr, M::Built, N::Unnamed},
    {"RectangleItemFeret", &constructItem<RectangleItemFeret>, nullptr, M::Built, N::Unnamed},
    {"VickersPItem", &constructItem<VickersPItem>, ":/poly.png", M::Built, N::Unnamed},
    {"DXFItem", &constructItem<DXFItem>, nullptr, M::Built, N::Unnamed},
};
// Checked at compile time over the name column alone, so a row pasted twice stops the build
// instead of leaving two constructors under one class name. Nothing ties the text to the template
// argument: "Angle" beside constructItem<Distance> would still compile and build the other class,
// so keep the two alike. Other columns may repeat; ":/circle.png" serves five kinds, among them
// CircleItem, Circle3 and CircleNote. Renaming a row changes the element name looked for in
// documents already saved.
static_assert(namesAreUnique(kinds, &ItemKind::name), "two item kinds hold the same class name");

} // namespace

// QT_TRANSLATE_NOOP only marks a name for the translation tools and leaves the string as it
// stands, so callers read the class name here in every language and must look the translation up
// at run time. Rows with N::ClassName or N::Unnamed go without the macro, as they ask for no
// translation. The columns are independent: CrossHItem is offered in a menu with a null picture,
// while VickersPItem has a picture but no display name, so test picture and naming separately from
// menu.
std::span<const ItemKind> itemKinds()
{
    // The span takes its length from the array, so a new row needs no count updated, and it points
    // into static storage, so it stays valid until the program ends.
    return kinds;
}
