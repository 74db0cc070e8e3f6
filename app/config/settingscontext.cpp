#include "settingscontext.h"

static QMap<QString, QString> identityMap(const QList<QStringList> &lists)
{
    QMap<QString, QString> map;
    for (const QStringList &list : lists)
        for (const QString &key : list)
            map.insert(key, key);
    return map;
}

FunctorSources FunctorSources::standIn()
{
    FunctorSources s;
    s.tools = {"LineItem", "PointItem", "AnchorPointItem", "EllipseItem", "CircleItem", "CirclePItem",
               "Circle3PointsItem", "Arc3PointsItem", "CurveItem", "RectangleItem", "PolygonItem",
               "PolylineItem", "CrossItem"};
    s.mesures = {"Distance", "Angle", "Circle3", "Projection", "Intersection", "Tangent"};
    s.annotations = {"eTextItem", "ArrowItem", "Arrow2Item", "SmileyItem", "PixmapItem", "VideoItem",
                     "RulerItem", "StampItem", "Custom1", "CrossHItem", "CrossVItem", "CircleNote"};
    s.imageProcs = {"ThresholdOSTU", "Threshold", "CannyEdge", "ColorEdges", "Equalize", "AutoAdjust"};
    s.detections = {"Circle", "ShapeCircle", "FormArea", "FormAreaMargin", "ShapeArea", "FormPolyArea",
                    "ShapePolyArea2", "ShapePolyArea"};
    s.processes = {"Gamma_Levels", "Tresh_Levels", "AutoSegment", "Voronoi", "Despekle", "Invert",
                   "Blank", "PROTANOPIA", "DEUTERANOPIA", "TRITANOPIA"};
    static const QMap<QString, QString> items = identityMap({s.tools, s.mesures, s.annotations});
    static const QMap<QString, QString> processings = identityMap({s.imageProcs, s.detections});
    s.itemNamesInv = &items;
    s.processingNamesInv = &processings;
    return s;
}
