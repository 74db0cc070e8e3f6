#pragma once

#include "mesureitem.h"

// The perpendicular from one item's position onto another item's line; the scene adds a point
// at its foot and keeps the measure.
class Projection : public MesureItem
{
    Q_OBJECT

public:
    using MesureItem::computeMesures;

    explicit Projection(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 1; }
    qint32 mesuresFlag() override { return 0x5; }
    bool computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem* c, void* params) override;

public Q_SLOTS:
    bool computeMesures(void* params) override;
};
