#pragma once

#include "crosslineitem.h"

// A vertical line across the whole scene at a chosen abscissa, with optional ticks every
// calibrated unit to its right.
class CrossVItem : public CrossLineItem
{
    Q_OBJECT

public:
    explicit CrossVItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;
};
