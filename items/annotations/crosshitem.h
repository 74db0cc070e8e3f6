#pragma once

#include "abstractbaseitem.h"

class QGraphicsLineItem;
class QMenu;

// A horizontal line across the whole scene at a chosen height, dragged by either handgrip, set
// exactly from its menu, with optional ticks every calibrated unit hanging below it.
// The item stands at (0, 0): its coordinates are scene coordinates.
class CrossHItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    enum MenuChoice { AutoCenter = 0, CalibPosition = 1, PixelPosition = 2, Markers = 3 };

    explicit CrossHItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~CrossHItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0; }
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override;
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QLineF line() const;
    bool markers() const { return m_markers; }

    // Position menu: entries and choice (the position entries ask for a value).
    void fillPositionMenu(QMenu* menu);
    void applyPositionChoice(int data);

public Q_SLOTS:
    void selectfromPoint(QPointF pt);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

private:
    QRectF linkedSceneRect() const;
    QRectF ownSceneRect() const;
    void placeAt(double y);

    QGraphicsLineItem* m_line = nullptr;
    bool m_markers = false;
};
