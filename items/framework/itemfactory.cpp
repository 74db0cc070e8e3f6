#include "itemfactory.h"

#include "abstractbaseitem.h"
#include "itemconstructors.h"
#include "lassostate.h"

#include <QCoreApplication>
#include <QHash>
#include <cstddef>

namespace {

// Kinds whose display name follows the language.
const char* const translatedNames[] = {
    QT_TRANSLATE_NOOP("NAMES", "LineItem"),
    QT_TRANSLATE_NOOP("NAMES", "PointItem"),
    QT_TRANSLATE_NOOP("NAMES", "AnchorPointItem"),
    QT_TRANSLATE_NOOP("NAMES", "EllipseItem"),
    QT_TRANSLATE_NOOP("NAMES", "CircleItem"),
    QT_TRANSLATE_NOOP("NAMES", "CirclePItem"),
    QT_TRANSLATE_NOOP("NAMES", "Circle3PointsItem"),
    QT_TRANSLATE_NOOP("NAMES", "Arc3PointsItem"),
    QT_TRANSLATE_NOOP("NAMES", "CurveItem"),
    QT_TRANSLATE_NOOP("NAMES", "RectangleItem"),
    QT_TRANSLATE_NOOP("NAMES", "PolygonItem"),
    QT_TRANSLATE_NOOP("NAMES", "PolylineItem"),
    QT_TRANSLATE_NOOP("NAMES", "CrossItem"),
    QT_TRANSLATE_NOOP("NAMES", "CirclePointsItem"),
    QT_TRANSLATE_NOOP("NAMES", "ArcPointsItem"),
    QT_TRANSLATE_NOOP("NAMES", "LassoItem"),
    QT_TRANSLATE_NOOP("NAMES", "Distance"),
    QT_TRANSLATE_NOOP("NAMES", "Angle"),
    QT_TRANSLATE_NOOP("NAMES", "Circle3"),
    QT_TRANSLATE_NOOP("NAMES", "Projection"),
    QT_TRANSLATE_NOOP("NAMES", "Intersection"),
    QT_TRANSLATE_NOOP("NAMES", "Tangent"),
    QT_TRANSLATE_NOOP("NAMES", "eTextItem"),
    QT_TRANSLATE_NOOP("NAMES", "ArrowItem"),
    QT_TRANSLATE_NOOP("NAMES", "Arrow2Item"),
    QT_TRANSLATE_NOOP("NAMES", "SmileyItem"),
    QT_TRANSLATE_NOOP("NAMES", "PixmapItem"),
    QT_TRANSLATE_NOOP("NAMES", "VideoItem"),
    QT_TRANSLATE_NOOP("NAMES", "RulerItem"),
    QT_TRANSLATE_NOOP("NAMES", "StampItem"),
    QT_TRANSLATE_NOOP("NAMES", "Custom1"),
    QT_TRANSLATE_NOOP("NAMES", "CrossHItem"),
    QT_TRANSLATE_NOOP("NAMES", "CrossVItem"),
    QT_TRANSLATE_NOOP("NAMES", "CircleNote"),
};

// Kinds shown under their class name in every language.
const char* const untranslatedNames[] = {"RectCalibItem", "FlattenItem", "PolygonShapeItem"};

const char* const offeredTools[] = {
    "LineItem",    "PointItem",         "AnchorPointItem", "EllipseItem", "CircleItem",
    "CirclePItem", "Circle3PointsItem", "Arc3PointsItem",  "CurveItem",   "RectangleItem",
    "PolygonItem", "PolylineItem",      "CrossItem",
};

const char* const offeredMesures[] = {"Distance", "Angle", "Circle3", "Projection", "Intersection", "Tangent"};

const char* const offeredAnnotations[] = {
    "eTextItem", "ArrowItem", "Arrow2Item", "SmileyItem", "PixmapItem", "VideoItem",
    "RulerItem", "StampItem", "Custom1",    "CrossHItem", "CrossVItem", "CircleNote",
};

QString pencilPicture()
{
    return QStringLiteral(":/pencil.png");
}

const QHash<QString, QString>& pictures()
{
    // ":/qrule.png" and ":/zoomplus.png" are shared with the main program's tool bars.
    static const QHash<QString, QString> table{
        {QStringLiteral("LineItem"), QStringLiteral(":/line.png")},
        {QStringLiteral("PointItem"), QStringLiteral(":/point.png")},
        {QStringLiteral("AnchorPointItem"), QStringLiteral(":/point.png")},
        {QStringLiteral("EllipseItem"), QStringLiteral(":/ellipse.png")},
        {QStringLiteral("CircleItem"), QStringLiteral(":/circle.png")},
        {QStringLiteral("CirclePItem"), QStringLiteral(":/circleP.png")},
        {QStringLiteral("Circle3PointsItem"), QStringLiteral(":/circle.png")},
        {QStringLiteral("Arc3PointsItem"), QStringLiteral(":/arc.png")},
        {QStringLiteral("CurveItem"), QStringLiteral(":/curve.png")},
        {QStringLiteral("RectangleItem"), QStringLiteral(":/rectangle.png")},
        {QStringLiteral("PolygonItem"), QStringLiteral(":/polyclosed.png")},
        {QStringLiteral("PolylineItem"), QStringLiteral(":/poly.png")},
        {QStringLiteral("CrossItem"), QStringLiteral(":/orthosnap.png")},
        {QStringLiteral("CirclePointsItem"), QStringLiteral(":/circle.png")},
        {QStringLiteral("ArcPointsItem"), QStringLiteral(":/arc.png")},
        {QStringLiteral("LassoItem"), QStringLiteral(":/poly.png")},
        {QStringLiteral("ArcItem"), pencilPicture()},
        {QStringLiteral("RectCalibItem"), pencilPicture()},
        {QStringLiteral("PolygonShapeItem"), pencilPicture()},
        {QStringLiteral("VickersPItem"), QStringLiteral(":/poly.png")},
        {QStringLiteral("RectangleItemFeret"), pencilPicture()},
        {QStringLiteral("Distance"), QStringLiteral(":/distance.png")},
        {QStringLiteral("Angle"), QStringLiteral(":/angle.png")},
        {QStringLiteral("Circle3"), QStringLiteral(":/circle.png")},
        {QStringLiteral("Projection"), QStringLiteral(":/perpline.png")},
        {QStringLiteral("Intersection"), QStringLiteral(":/tanline.png")},
        {QStringLiteral("Tangent"), QStringLiteral(":/parallel.png")},
        {QStringLiteral("eTextItem"), QStringLiteral(":/font.png")},
        {QStringLiteral("ArrowItem"), QStringLiteral(":/arrow.png")},
        {QStringLiteral("Arrow2Item"), QStringLiteral(":/arrow.png")},
        {QStringLiteral("SmileyItem"), QStringLiteral(":/smiley.png")},
        {QStringLiteral("PixmapItem"), QStringLiteral(":/image.png")},
        {QStringLiteral("VideoItem"), QStringLiteral(":/zoomplus.png")},
        {QStringLiteral("RulerItem"), QStringLiteral(":/qrule.png")},
        {QStringLiteral("StampItem"), QStringLiteral(":/qrule.png")},
        {QStringLiteral("Custom1"), QStringLiteral(":/protractor.png")},
        {QStringLiteral("CrossHItem"), pencilPicture()},
        {QStringLiteral("CrossVItem"), pencilPicture()},
        {QStringLiteral("CircleNote"), QStringLiteral(":/circle.png")},
        {QStringLiteral("DXFItem"), pencilPicture()},
        {QStringLiteral("FlattenItem"), QStringLiteral(":/arrow.png")},
    };
    return table;
}

QMap<QString, QString>& toolsNames()
{
    static QMap<QString, QString> Tools_Names;
    return Tools_Names;
}

QMap<QString, QString>& toolsNamesInv()
{
    static QMap<QString, QString> Tools_NamesInv;
    return Tools_NamesInv;
}

// A display name known to the reverse map stands for its class; any other text is taken as a
// class name as it is.
QString resolvedName(const QString& name)
{
    const QString className = toolsNamesInv().value(name);
    return className.isEmpty() ? name : className;
}

AbstractBaseItem* create(const QHash<QString, ItemConstructor>& table, const QString& name,
                         QGraphicsItem* parent, int id, void* params)
{
    const ItemConstructor make = table.value(resolvedName(name));
    return make ? make(parent, id, params) : nullptr;
}

template <std::size_t N>
QStringList classNames(const char* const (&names)[N])
{
    QStringList list;
    list.reserve(int(N));
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

QStringList displayNames(const QStringList& classes)
{
    QStringList list;
    list.reserve(classes.size());
    for (const QString& name : classes)
        list << toolsNames().value(name);
    return list;
}

} // namespace

AbstractBaseItem* XBaseItemToolCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    return create(toolConstructors(), name, parent, id, params);
}

AbstractBaseItem* XBaseItemMesureCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    return create(mesureConstructors(), name, parent, id, params);
}

bool XBaseItemToolKnown(const QString& name)
{
    return toolConstructors().contains(resolvedName(name));
}

bool XBaseItemMesureKnown(const QString& name)
{
    return mesureConstructors().contains(resolvedName(name));
}

void InitToolsNames()
{
    resetLassoSharedState();

    QMap<QString, QString>& names = toolsNames();
    names.clear();
    for (const char* className : translatedNames)
        names.insert(QString::fromLatin1(className), QCoreApplication::translate("NAMES", className));
    for (const char* className : untranslatedNames)
        names.insert(QString::fromLatin1(className), QString::fromLatin1(className));

    // Walked in key order, so of two kinds sharing a display name the later class name wins.
    QMap<QString, QString>& inverse = toolsNamesInv();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        inverse.insert(it.value(), it.key());
}

QMap<QString, QString>* getTools_NamesRef()
{
    return &toolsNames();
}

QMap<QString, QString>* getTools_NamesInvRef()
{
    return &toolsNamesInv();
}

QStringList toolsAvailableNoTr()
{
    return classNames(offeredTools);
}

QStringList mesuresAvailableNoTr()
{
    return classNames(offeredMesures);
}

QStringList annotationsAvailableNoTr()
{
    return classNames(offeredAnnotations);
}

QStringList toolsAvailable()
{
    return displayNames(toolsAvailableNoTr());
}

QStringList mesuresAvailable()
{
    return displayNames(mesuresAvailableNoTr());
}

QStringList annotationsAvailable()
{
    return displayNames(annotationsAvailableNoTr());
}

QPixmap getIconFor(QString name)
{
    return QPixmap(pictures().value(resolvedName(name), pencilPicture()));
}

QStringList toolInterfaceVersion(void*)
{
    return {QStringLiteral("GraphicsObjects"), QStringLiteral("r01010"), QStringLiteral("2020.01.13"),
            QStringLiteral("Corvane")};
}
