#pragma once

#include "crosslineitem.h"

// A horizontal line across the whole scene at a chosen height, with optional ticks every
// calibrated unit hanging below it.
class CrossHItem : public CrossLineItem
{
    Q_OBJECT

public:
    explicit CrossHItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;

public Q_SLOTS:
    void selectfromPoint(QPointF pt);

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;
};
