#pragma once

#include "outlinetoolitem.h"

class QGraphicsEllipseItem;

// Circular arc built from the points an arc collector gathered; turned by its corners, measured
// by its span, length, sector area and radius.
class ArcItem : public OutlineToolItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit ArcItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<ArcItem>(id); }
    qint32 mesuresFlag() override { return 0x6C; }
    void mouseMove(QGraphicsSceneMouseEvent*) override {}
    void mousePress(QGraphicsSceneMouseEvent*) override {}
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    double startAngle() const { return m_startAngle; }
    double spanAngle() const { return m_spanAngle; }
    QPointF ptA() const { return m_ptA; }
    QPointF ptB() const { return m_ptB; }
    QRectF outlineRect() const;
    QTransform outlineTransform() const;
    // The outline's own angles, in sixteenths of a degree.
    int outlineStartAngle() const;
    int outlineSpanAngle() const;

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;
    void getPoints(QPointF& first, QPointF& second);

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override { OutlineToolItem::pressPoint(p); }
    void releasePoint(const QPointF& p) override { OutlineToolItem::releasePoint(p); }
    void updatePoint(const QPointF& p) override;
    void validRotationReferencePoint(const QPointF& p) override;

protected:
    void rotate(double angle) override;
    ChoiceMenu measureMenu() const override;
    ChoiceMenu conversionMenu() const override;

private:
    QGraphicsEllipseItem* m_ellipse = nullptr;
    QPointF m_ptA;
    QPointF m_ptB;
    double m_startAngle = 0;
    double m_spanAngle = 0;
};
