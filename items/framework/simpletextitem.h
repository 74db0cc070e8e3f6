#pragma once

#include <QGraphicsTextItem>
#include <QPointF>

// The measurement label of an item: a movable text that passes a click on to the item
// it belongs to, so clicking the label selects the item.
class SimpleTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit SimpleTextItem(QGraphicsItem* parent = nullptr);

public Q_SLOTS:
    void ScaleChanged(qreal& scale);
    void ajustPos(QPointF& unused, qreal& scale);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    qreal m_scale = 1.0;
    QPointF m_lastScenePos;
    QPointF m_dragOffset;
};
