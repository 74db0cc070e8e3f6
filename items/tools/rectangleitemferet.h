#pragma once

#include "rectangleshapeitem.h"

#include <algorithm>

// Turned bounding box of a detected object, made from a record holding its box and angle.
class RectangleItemFeret : public RectangleShapeItem
{
    Q_OBJECT

public:
    explicit RectangleItemFeret(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<RectangleItemFeret>(id); }

protected:
    int noTransform() const override { return 0; }
    // "Radius1" and "Radius2": the longer and the shorter side.
    ChoiceMenu measureMenu() const override;
    // The first distance is always the longer side.
    QPair<double, double> distances(double w, double h) const override
    {
        return {std::max(w, h), std::min(w, h)};
    }
};
