#pragma once

#include "pointchainitem.h"

// Closed polygon clicked point by point and closed with the right button. Measures its area and
// perimeter; the label shows the one chosen in the measure menu, which the next polygon keeps.
class PolygonItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit PolygonItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<PolygonItem>(id); }
    qint32 isBuilder() override { return 12344; }
    QPointF centroid() const override;
    qint32 mesuresFlag() override { return 48; }
    bool endEdition() override;

    QPolygonF polygon() const;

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
    // The measure menu (context menu): "Area" and "Perimeter".
    ChoiceMenu measureMenu() const override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
};
