#pragma once

#include <QGraphicsItem>
#include <QRectF>

// Invisible item that serves as a layer: the items put on it become its children, and its
// children in stacking order are the layer's content.
class GroupLayer : public QGraphicsItem
{
public:
    explicit GroupLayer(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
