/*
 * Sets the plain rectangle apart from its base: the distances keep the order width, height,
 * without sorting.
 */
#pragma once

#include "rectangleshapeitem.h"

// Box dragged over the image; Control keeps it square.
class RectangleItem : public RectangleShapeItem
{
    Q_OBJECT

public:
    explicit RectangleItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<RectangleItem>(id); }

protected:
    // Stays clear of the menu values 1 to 3.
    int noTransform() const override { return -1; }
    ChoiceMenu measureMenu() const override;
    QPair<double, double> distances(double w, double h) const override { return {w, h}; }
};
