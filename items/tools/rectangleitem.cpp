#include "rectangleitem.h"

#include "framework/commonparams.h"
#include "framework/hovereventitem.h"

#include <QMenu>

RectangleItem::RectangleItem(QGraphicsItem* parent, int id, void* params)
    : RectangleShapeItem(QStringLiteral("RectangleItem"), parent, id, params)
{
    m_mesureIndex = ::getCommonParams(QString::fromLatin1(CommonParamsKey::RectangleMesureIndex), 6).toInt();
    if (params) {
        HoverEventItem::syncHandgrips(outlineRect(), m_handgrips);
        computeMesures(nullptr);
    }
}

namespace {

const QList<OutlineToolItem::Choice> measures{
    {QT_TRANSLATE_NOOP("RectangleItem", "Area"), 5},      {QT_TRANSLATE_NOOP("RectangleItem", "Perimeter"), 6},
    {QT_TRANSLATE_NOOP("RectangleItem", "Distance1"), 1}, {QT_TRANSLATE_NOOP("RectangleItem", "Distance2"), 2},
    {QT_TRANSLATE_NOOP("RectangleItem", "None"), -1},
};

} // namespace

OutlineToolItem::ChoiceMenu RectangleItem::measureMenu() const
{
    return {staticMetaObject.className(), measures, CommonParamsKey::RectangleMesureIndex};
}
