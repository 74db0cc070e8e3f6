/*
 * Keeps one table of named values for the whole process and moves a fixed subset of it to and from
 * the attributes of an XML element. The setters, the getter and the raw pointer reach the same
 * function-local map, so a write through one is seen by the others. Saving and loading walk the
 * same list of keys and go through the ordinary getter and setter.
 */
#include "commonparams.h"

#include "mesureindex.h"
#include "variantcodec.h"

#include <QDomElement>

namespace {

CommonParamsMap &table()
{
    static CommonParamsMap params;
    return params;
}

struct Persisted
{
    const char *key;
    int defaultValue;
};

// Order and defaults of the persisted subset; "arc_mesureIndex" lasts only for the run.
constexpr Persisted kPersisted[] = {
    {CommonParamsKey::CircleMesureIndex, Mesure::Area},
    {CommonParamsKey::EllipseMesureIndex, Mesure::Perimeter},
    {CommonParamsKey::PolygonMesureIndex, Mesure::Area},
    {CommonParamsKey::RectangleMesureIndex, Mesure::Perimeter},
    {CommonParamsKey::LineMesureIndex, Mesure::Distance1},
    {CommonParamsKey::LineArrowFactor, 2},
    {CommonParamsKey::LineArrowHead, 0},
    {CommonParamsKey::LineArrowTail, 0},
};

} // namespace

CommonParamsMap *getCommonParamsRef()
{
    return &table();
}

void setCommonParams(QString key, const QVariant &value)
{
    table().insert(key, value);
}

void setCommonParams(const CommonParamsMap &map)
{
    // Assigned in place, so pointers from getCommonParamsRef() stay valid; keys missing from map
    // are dropped.
    table() = map;
}

QVariant getCommonParams(const QString &key, const QVariant &def)
{
    return table().value(key, def);
}

void toCommonParams(QDomElement &element)
{
    for (const Persisted &p : kPersisted) {
        const QString key = QString::fromLatin1(p.key);
        // A key not set yet is written with its default, so each persisted attribute is present.
        const int value = getCommonParams(key, p.defaultValue).toInt();
        element.setAttribute(key, variantToString(value));
    }
}

void fromCommonParams(const QDomElement &element)
{
    for (const Persisted &p : kPersisted) {
        const QString key = QString::fromLatin1(p.key);
        // An absent attribute keeps the current value, so every reader's own default still holds.
        if (!element.hasAttribute(key))
            continue;
        setCommonParams(key, element.attribute(key).toInt());
    }
}
