#pragma once

#include "outlinetoolitem.h"

class QGraphicsPathItem;

// Plus-shaped marker: a vertical and a horizontal bar across a box. A click places a 176 px
// cross; side handgrips stretch one bar, corner handgrips turn it.
class CrossItem : public OutlineToolItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    struct Internals
    {
        virtual ~Internals() = default;
        QGraphicsPathItem* outline = nullptr;
        QPointF top;
        QPointF left;
        QPointF right;
        QPointF bottom;
    };

    explicit CrossItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~CrossItem() override;

    AbstractBaseItem* clone(int id) override { return cloneAs<CrossItem>(id); }
    qint32 isBuilder() override { return 0x38; }
    void setPen(const QPen& pen) override;
    qint32 mesuresFlag() override { return 0x3; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    // The item's bounds, not the bars' outline: the whole box picks the cross.
    QPainterPath shape() const override { return QGraphicsItem::shape(); }

    const Internals& internals() const { return *d; }

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    bool computeMesures(void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override { OutlineToolItem::pressPoint(p); }
    void releasePoint(const QPointF& p) override { OutlineToolItem::releasePoint(p); }
    void updatePoint(const QPointF& p) override;

protected:
    void rotate(double angle) override;
    QPainterPath createPath(QRectF rect) override;

private:
    // Builds the bars for the box between the two points and places the handgrips.
    void rebuild();

    Internals* d = nullptr;
};
