/*
 * Offers a menu of six measures and shows the chosen one as the point's hover text. A context menu
 * event leads to edit, which runs the menu and passes the chosen entry's number to
 * applyMenuChoice, where it becomes m_mesureIndex. Placing, drawing and storing the point come
 * from the base class.
 */
#include "pointitem.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>

PointItem::PointItem(QGraphicsItem* parent, int id, void* params)
    : PointMarkerItem(QStringLiteral("PointItem"), true, parent, id, params)
{
}

AbstractBaseItem* PointItem::clone(int id)
{
    return cloneAs<PointItem>(id);
}

void PointItem::fillMeasureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Distance1"), m_mesureIndex == 1, nullptr, 1);
    createMenuAction(menu, none, tr("Distance2"), m_mesureIndex == 2, nullptr, 2);
    createMenuAction(menu, none, tr("Angle1"), m_mesureIndex == 3, nullptr, 3);
    createMenuAction(menu, none, tr("Angle2"), m_mesureIndex == 4, nullptr, 4);
    createMenuAction(menu, none, tr("Area"), m_mesureIndex == 5, nullptr, 5);
    createMenuAction(menu, none, tr("Perimeter"), m_mesureIndex == 6, nullptr, 6);
}

void PointItem::applyMenuChoice(int data)
{
    // The same 1 to 6 that fillMeasureMenu gives its entries. Data that is not a number arrives as
    // 0 and changes nothing.
    if (data < 1 || data > 6)
        return;
    m_mesureIndex = data;
    showValueAsHoverText();
}

void PointItem::edit()
{
    if (m_previewed)
        return;
    QMenu menu;
    fillMeasureMenu(&menu);
    // exec answers null when the menu is dismissed, and the current choice stays.
    if (QAction* chosen = menu.exec(QCursor::pos()))
        applyMenuChoice(chosen->data().toInt());
}

void PointItem::fixupForTransform(_AUTOPOINTPARAMS&, int, void*)
{
}

void PointItem::restoreBrushAfterRead()
{
    // A stored point is drawn unfilled, whatever it was filled with before.
    setBrush(QBrush());
    m_outline->setBrush(QBrush());
}

void PointItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
    edit();
}
