#pragma once

#include "pointchainitem.h"

class QGraphicsPolygonItem;

// Outline of an object that a detection found, built from its contour points; no handgrips, not
// drawn with the mouse. Carries the pixel area its creator found and converts into an editable
// polygon with fewer vertices, after which it goes.
class PolygonShapeItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit PolygonShapeItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~PolygonShapeItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 384; }
    void edit() override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override;
    qint32 mesuresFlag() override { return 48; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPolygonF polygon() const;

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    // Nothing to do: the shape has no handgrips.
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;

protected:
    QList<Conversion> conversions() const override;
    bool removeAfterTransform() const override { return true; }

private:
    void rebuild();

    QGraphicsPolygonItem* m_outline = nullptr;
};
