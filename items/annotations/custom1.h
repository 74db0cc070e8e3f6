#pragma once

#include "frameditem.h"

class QGraphicsEllipseItem;

// The protractor: a half circle of 180 degrees with a tick every degree, longer ticks every 5
// and 10, and two rows of numbers every 10 (counting up outside, down inside). One click drops
// it; the side handgrips change its radius, the upper corners turn it.
class Custom1 : public FramedItem
{
    Q_OBJECT

public:
    explicit Custom1(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~Custom1() override;

    AbstractBaseItem* clone(int id) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QGraphicsEllipseItem* halfCircle() const;

private:
    void resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p) override;
    void setHalfCircle(const QPointF& centre, double r);

    class Internals;
    Internals* d = nullptr;
};
