#pragma once

#include "circleshapeitem.h"

#include <memory>

// Circle drawn by the two ends of a diameter: the press and the pointer.
class CirclePItem : public CircleShapeItem
{
    Q_OBJECT

public:
    explicit CirclePItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~CirclePItem() override;

    AbstractBaseItem* clone(int id) override { return cloneAs<CirclePItem>(id); }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    void toXml(AttributeWriter e) const override;

private:
    class Internals;
    std::unique_ptr<Internals> d;
};
