#pragma once

#include "frameditem.h"

class QGraphicsRectItem;
class QMenu;

// A ruler laid over the image: a rectangle with one tick per calibrated unit along its top
// edge, longer ticks every 5th and 10th unit and a number under every 10th.
class RulerItem : public FramedItem
{
    Q_OBJECT

public:
    explicit RulerItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~RulerItem() override;

    AbstractBaseItem* clone(int id) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QGraphicsRectItem* frame() const;
    qint32 labelUnit() const;

    // Label menu ("x1" counts tens, "x10" counts units): entries and choice.
    void fillLabelMenu(QMenu* menu);
    void applyLabelChoice(int data);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p) override;

    class Internals;
    Internals* d = nullptr;
};
