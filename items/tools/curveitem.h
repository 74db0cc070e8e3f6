#pragma once

#include "pointchainitem.h"

#include <QVector>

// Smooth open curve through clicked control points: quadratic segments joining the midpoints of
// consecutive points, straight at both ends. Measures its length; converts into its best line.
class CurveItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit CurveItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<CurveItem>(id); }
    qint32 isBuilder() override { return 0x3420; }
    void setPen(const QPen& pen) override;
    qint32 mesuresFlag() override { return 0x20; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The curve through the scene points v (the control points when v is empty); measures the
    // length of any non-empty result.
    QPainterPath createCurvePath(const QVector<QPointF>& v = {});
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
    void refreshOutline() override;
};
