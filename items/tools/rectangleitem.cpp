#include "rectangleitem.h"

#include "commonparams.h"
#include "hovereventitem.h"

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

AbstractBaseItem* RectangleItem::clone(int id)
{
    auto* copy = new RectangleItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

bool RectangleItem::offersMeasure(int data) const
{
    return data == 5 || data == 6 || data == 1 || data == 2 || data == -1;
}

void RectangleItem::fillMeasureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Area"), m_mesureIndex == 5, nullptr, 5);
    createMenuAction(menu, none, tr("Perimeter"), m_mesureIndex == 6, nullptr, 6);
    createMenuAction(menu, none, tr("Distance1"), m_mesureIndex == 1, nullptr, 1);
    createMenuAction(menu, none, tr("Distance2"), m_mesureIndex == 2, nullptr, 2);
    createMenuAction(menu, none, tr("None"), m_mesureIndex == -1, nullptr, -1);
}
