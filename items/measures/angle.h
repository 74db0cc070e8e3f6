/*
 * Declares a measure built from two line items: the overloads taking items store the angles and
 * end in the void* slot, which can also run alone to refresh the label.
 */
#pragma once

#include "mesureitem.h"

// The angle between two lines, kept with a row of results.
class Angle : public MesureItem
{
    Q_OBJECT

public:
    using MesureItem::computeMesures;

    explicit Angle(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0xC; }
    bool computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem* c, void* params) override;
    bool computeMesures(QList<AbstractBaseItem*> items, void* params) override;
public Q_SLOTS:
    bool computeMesures(void* params) override;
};
