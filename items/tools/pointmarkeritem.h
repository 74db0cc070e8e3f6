#pragma once

#include "framework/abstractbaseitem.h"

class QGraphicsEllipseItem;

// What the point and the anchor point share: one marked position drawn as a small ellipse,
// no values of its own, the selected value shown as the centroid handgrip's hover text.
class PointMarkerItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    // The other computeMesures overloads stay callable beside the override below.
    using AbstractBaseItem::computeMesures;

    ~PointMarkerItem() override;

    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    qint32 mesuresFlag() override { return 0; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPointF point() const { return m_point; }
    QRectF markerRect() const;
    QBrush markerBrush() const;

public Q_SLOTS:
    bool computeMesures(void* params) override;
    void selectfromPoint(const QPointF& pt);

protected:
    // typeName names the concrete class; a record fills the point at once, red when redFromRecord.
    PointMarkerItem(const QString& typeName, bool redFromRecord, QGraphicsItem* parent, int id, void* params);

    void setPoint(const QPointF& p);
    void showValueAsHoverText();
    // Reapplies the marker fill after reading; the point and the anchor differ here.
    virtual void restoreBrushAfterRead() = 0;

    QGraphicsEllipseItem* m_outline = nullptr;
    double m_markerWidth = 18.0;
    double m_markerHeight = 18.0;
    QPointF m_point;
};
