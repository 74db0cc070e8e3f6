#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

class QDomElement;

// The process-wide table of named values shared by the main program and every item: settings the
// main program publishes, and per-kind choices that the next item of that kind starts with.
using CommonParamsMap = QMap<QString, QVariant>;

// Keys of the table.
namespace CommonParamsKey {
inline constexpr char AppMode[] = "AppMode";
inline constexpr char UserName[] = "UserName";
inline constexpr char DocPath[] = "DocPath";
inline constexpr char ImagePath[] = "ImagePath";
inline constexpr char SmileyPath[] = "SmileyPath";
inline constexpr char MinArea[] = "MINAREA";
inline constexpr char MaxObjets[] = "MAXOBJETS";
inline constexpr char MinFormLimit[] = "MINFORMLIMIT";
inline constexpr char MaxFormLimit[] = "MAXFORMLIMIT";
inline constexpr char MinRadius[] = "MINRADIUS";
inline constexpr char MaxRadius[] = "MAXRADIUS";
inline constexpr char LassoOpacity[] = "LASSO_OPACITY";
inline constexpr char DefFont[] = "DefFont";
inline constexpr char DefFont2[] = "DefFont2";
inline constexpr char CircleMesureIndex[] = "circle_mesureIndex";
inline constexpr char EllipseMesureIndex[] = "ellipse_mesureIndex";
inline constexpr char PolygonMesureIndex[] = "polygon_mesureIndex";
inline constexpr char RectangleMesureIndex[] = "rectangle_mesureIndex";
inline constexpr char ArcMesureIndex[] = "arc_mesureIndex";
inline constexpr char LineMesureIndex[] = "line_mesureIndex";
inline constexpr char LineArrowFactor[] = "line_arrowFactor";
inline constexpr char LineArrowHead[] = "line_arrowHead";
inline constexpr char LineArrowTail[] = "line_arrowTail";
} // namespace CommonParamsKey

CommonParamsMap *getCommonParamsRef();

// Inserts the key or replaces its value.
void setCommonParams(QString key, const QVariant &value);
// Replaces the whole table.
void setCommonParams(const CommonParamsMap &map);
// The stored value, or def when the key is absent; never inserts the key.
QVariant getCommonParams(const QString &key, const QVariant &def = QVariant());

// The per-user persisted subset, as attributes of one element of the user's measures file.
void toCommonParams(QDomElement &element);
void fromCommonParams(const QDomElement &element);
