/*
 * Makes the plain rectangle tool from its shared base, adding the remembered choice of measure and
 * the list offered in the menu. That choice is read and written under one settings key.
 */
#include "rectangleitem.h"

#include "framework/commonparams.h"
#include "framework/hovereventitem.h"

#include <QMenu>

RectangleItem::RectangleItem(QGraphicsItem* parent, int id, void* params)
    : RectangleShapeItem(QStringLiteral("RectangleItem"), parent, id, params)
{
    m_mesureIndex
        = ::getCommonParams(QString::fromLatin1(CommonParamsKey::RectangleMesureIndex), Mesure::Perimeter)
              .toInt();
    // A record already gives the box, so grips and values are set here; the base constructor
    // cannot do it, as distances() is still pure there.
    if (params) {
        HoverEventItem::syncHandgrips(outlineRect(), m_handgrips);
        computeMesures(nullptr);
    }
}

namespace {

const QList<OutlineToolItem::Choice> rectangleMeasures{
    {QT_TRANSLATE_NOOP("RectangleItem", "Area"), Mesure::Area},
    {QT_TRANSLATE_NOOP("RectangleItem", "Perimeter"), Mesure::Perimeter},
    {QT_TRANSLATE_NOOP("RectangleItem", "Distance1"), Mesure::Distance1},
    {QT_TRANSLATE_NOOP("RectangleItem", "Distance2"), Mesure::Distance2},
    {QT_TRANSLATE_NOOP("RectangleItem", "None"), -1},
};

} // namespace

OutlineToolItem::ChoiceMenu RectangleItem::measureMenu() const
{
    return {staticMetaObject.className(), rectangleMeasures, CommonParamsKey::RectangleMesureIndex};
}
