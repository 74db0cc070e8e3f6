#pragma once

#include "mesureitem.h"

// The tangents between two circles, or from an item's position to a circle; the scene turns
// their end points into point items.
class Tangent : public MesureItem
{
    Q_OBJECT

public:
    using MesureItem::computeMesures;

    explicit Tangent(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 2; }
    qint32 mesuresFlag() override { return 0x5; }
    bool computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem* c, void* params) override;

public Q_SLOTS:
    bool computeMesures(void* params) override;
};
