#pragma once

#include "frameditem.h"

class QMenu;

// A scale bar: a rectangle of a chosen calibrated length labelled with that length and unit.
// While the calibration factor is not a positive number the bar is not placed and its length
// cannot be set, since the factor divides both.
class StampItem : public FramedItem
{
    Q_OBJECT

public:
    explicit StampItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~StampItem() override;

    AbstractBaseItem* clone(int id) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The label: the bar's horizontal length in the unit, with the item's decimals.
    QString label() const;

    // "Value?" menu: entries and choice (the choice asks for the length).
    void fillValueMenu(QMenu* menu);
    void applyValueChoice(int data);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p) override;
    bool factorUsable() const;
};
