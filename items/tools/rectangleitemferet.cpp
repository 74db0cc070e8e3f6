#include "rectangleitemferet.h"

#include "framework/commonparams.h"
#include "framework/hovereventitem.h"

#include <QMenu>

RectangleItemFeret::RectangleItemFeret(QGraphicsItem* parent, int id, void* params)
    : RectangleShapeItem(QStringLiteral("RectangleItemFeret"), parent, id, params)
{
    m_mesureIndex = Mesure::Distance1;
    const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params);
    if (!record)
        return;
    // The angle is kept as the item's rotation (drawn turned by minus it), so stretches and
    // the stored "rotation" keep it.
    m_rotation = -record->text.toDouble();
    rotate(0);
    HoverEventItem::syncHandgrips(outlineRect(), m_handgrips);
    computeMesures(nullptr);
}

OutlineToolItem::ChoiceMenu RectangleItemFeret::measureMenu() const
{
    return {staticMetaObject.className(),
            {{QT_TRANSLATE_NOOP("RectangleItemFeret", "Radius1"), 1},
             {QT_TRANSLATE_NOOP("RectangleItemFeret", "Radius2"), 2}},
            CommonParamsKey::RectangleMesureIndex};
}
