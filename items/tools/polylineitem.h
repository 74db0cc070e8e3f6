#pragma once

#include "pointchainitem.h"

// Open chain of straight segments clicked point by point and finished with the right button.
// Measures its length on the pixel grid; points are moved, added and deleted with handgrips.
class PolylineItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit PolylineItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<PolylineItem>(id); }
    qint32 isBuilder() override { return 13368; }
    qint32 mesuresFlag() override { return 32; }
    bool endEdition() override;

    QPainterPath path() const;

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    QRectF itemRectF(void* params) override { return PointChainItem::itemRectF(params); }
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override { PointChainItem::pressPoint(p); }
    void releasePoint(const QPointF& p) override { PointChainItem::releasePoint(p); }
    void updatePoint(const QPointF& p) override { dragPoint(p, true); }

protected:
    QList<Choice> conversions() const override;
};
