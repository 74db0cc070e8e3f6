#pragma once

#include "pointchainitem.h"

class QGraphicsPathItem;

// Open chain of straight segments clicked point by point and finished with the right button.
// Measures its length on the pixel grid; points are moved, added and deleted with handgrips.
class PolylineItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit PolylineItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~PolylineItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 13368; }
    void edit() override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    qint32 mesuresFlag() override { return 32; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPainterPath path() const;

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;

protected:
    QList<Conversion> conversions() const override;

private:
    // Points from their handgrips, the path through them, then the values.
    QPainterPath rebuild();

    QGraphicsPathItem* m_outline = nullptr;
};
