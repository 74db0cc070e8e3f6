#pragma once

#include "mesureitem.h"

// The distance between the positions of two items, kept with a row of results.
class Distance : public MesureItem
{
    Q_OBJECT

public:
    using MesureItem::computeMesures;

    explicit Distance(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0x5; }
    bool computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem* c, void* params) override;

public Q_SLOTS:
    bool computeMesures(void* params) override;
};
