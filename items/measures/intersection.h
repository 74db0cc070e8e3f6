#pragma once

#include "mesureitem.h"

// The points where two items cross (lines, circles, rectangles, ellipses); the scene turns them
// into point items.
class Intersection : public MesureItem
{
    Q_OBJECT

public:
    using MesureItem::computeMesures;

    explicit Intersection(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 2; }
    qint32 mesuresFlag() override { return 0x5; }
    bool computeMesures(AbstractBaseItem* a, AbstractBaseItem* b, AbstractBaseItem* c, void* params) override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

public Q_SLOTS:
    bool computeMesures(void* params) override;

private:
    // Two found points: the segment between them, its length and angle.
    bool twoPointFinish(const QPointF& i1, const QPointF& i2);
};
