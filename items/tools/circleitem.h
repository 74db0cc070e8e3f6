#pragma once

#include "circleshapeitem.h"

// Circle drawn by its centre (the press) and a point of its circumference (the pointer).
class CircleItem : public CircleShapeItem
{
    Q_OBJECT

public:
    explicit CircleItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<CircleItem>(id); }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
};
