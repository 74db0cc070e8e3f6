#include "rectangleitemferet.h"

#include "hovereventitem.h"

#include <QMenu>

RectangleItemFeret::RectangleItemFeret(QGraphicsItem* parent, int id, void* params)
    : RectangleShapeItem(QStringLiteral("RectangleItemFeret"), parent, id, params)
{
    m_mesureIndex = 1;
    if (!params)
        return;
    // The angle is kept as the item's rotation (drawn turned by minus it), so stretches and
    // the stored "rotation" keep it.
    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    m_rotation = -record->text.toDouble();
    rotate(0);
    HoverEventItem::syncHandgrips(outlineRect(), m_handgrips);
    computeMesures(nullptr);
}

void RectangleItemFeret::fillMeasureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Radius1"), m_mesureIndex == 1, nullptr, 1);
    createMenuAction(menu, none, tr("Radius2"), m_mesureIndex == 2, nullptr, 2);
}
