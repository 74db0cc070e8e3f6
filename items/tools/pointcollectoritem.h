#pragma once

#include "outlinetoolitem.h"

class QGraphicsPathItem;

// Gathers clicked points and hands them to the scene, which fits a circle through them and
// builds an arc or a circle in place of the collector. Measures nothing, stores nothing.
class PointCollectorItem : public OutlineToolItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    void setPen(const QPen& pen) override;
    qint32 mesuresFlag() override { return 0x200; }
    void mouseMove(QGraphicsSceneMouseEvent*) override {}
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override { OutlineToolItem::pressPoint(p); }
    void releasePoint(const QPointF& p) override { OutlineToolItem::releasePoint(p); }

protected:
    // pointCount 0: any number, ended by a right click. code: 64 an arc, 8 a circle.
    PointCollectorItem(const QString& typeName, int pointCount, int code, QGraphicsItem* parent, int id);

private:
    bool isArc() const { return m_code == 64; }
    typModeEdition handOver();

    QGraphicsPathItem* m_path = nullptr;
    int m_pointCount = 0;
    int m_code = 0;
};

class Arc3PointsItem : public PointCollectorItem
{
    Q_OBJECT
public:
    explicit Arc3PointsItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    AbstractBaseItem* clone(int id) override { return cloneAs<Arc3PointsItem>(id); }
};

class ArcPointsItem : public PointCollectorItem
{
    Q_OBJECT
public:
    explicit ArcPointsItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    AbstractBaseItem* clone(int id) override { return cloneAs<ArcPointsItem>(id); }
};

class Circle3PointsItem : public PointCollectorItem
{
    Q_OBJECT
public:
    explicit Circle3PointsItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    AbstractBaseItem* clone(int id) override { return cloneAs<Circle3PointsItem>(id); }
};

class CirclePointsItem : public PointCollectorItem
{
    Q_OBJECT
public:
    explicit CirclePointsItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    AbstractBaseItem* clone(int id) override { return cloneAs<CirclePointsItem>(id); }
};
