#pragma once

#include "abstractbaseitem.h"

class QGraphicsEllipseItem;
class QMenu;

// Circular arc built from the points an arc collector gathered; turned by its corners, measured
// by its span, length, sector area and radius.
class ArcItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit ArcItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~ArcItem() override;

    AbstractBaseItem* clone(int id) override;
    void edit() override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override;
    qint32 mesuresFlag() override { return 0x6C; }
    void mouseMove(QGraphicsSceneMouseEvent*) override {}
    void mousePress(QGraphicsSceneMouseEvent*) override {}
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void setTransformIndex(int index) override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    double startAngle() const { return m_startAngle; }
    double spanAngle() const { return m_spanAngle; }
    QPointF ptA() const { return m_ptA; }
    QPointF ptB() const { return m_ptB; }
    QRectF outlineRect() const;
    QTransform outlineTransform() const;
    // The outline's own angles, in sixteenths of a degree.
    int outlineStartAngle() const;
    int outlineSpanAngle() const;

    void fillMeasureMenu(QMenu* menu);
    void applyMeasureChoice(int data);
    void fillTransformMenu(QMenu* menu);
    void applyTransformChoice(int data);

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;
    void getPoints(QPointF& first, QPointF& second);

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;
    void validRotationReferencePoint(const QPointF& p) override;

protected:
    void rotate(double angle) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QGraphicsEllipseItem* m_outline = nullptr;
    QPointF m_ptA;
    QPointF m_ptB;
    double m_startAngle = 0;
    double m_spanAngle = 0;
};
