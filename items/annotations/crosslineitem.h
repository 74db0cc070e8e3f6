#pragma once

#include "framework/abstractbaseitem.h"

#include <QCoreApplication>

class QGraphicsLineItem;
class QMenu;

// What the two cross-hair lines share: a straight line across the whole scene, dragged by either
// handgrip, set exactly from its menu, with optional ticks every calibrated unit. The
// orientation decides which coordinate is the line's position (y for a horizontal line, x for a
// vertical one) and on which side the ticks stand. The item stands at (0, 0): its coordinates
// are scene coordinates. It declares no slots or signals of its own, so each line keeps the
// meta-object of a direct item subclass.
class CrossLineItem : public AbstractBaseItem
{
    Q_DECLARE_TR_FUNCTIONS(CrossLineItem)

public:
    enum MenuChoice { AutoCenter = 0, CalibPosition = 1, PixelPosition = 2, Markers = 3 };

    ~CrossLineItem() override;

    qint32 mesuresFlag() override { return 0; }
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QLineF line() const;
    bool markers() const { return m_markers; }

    // Position menu: entries and choice (the position entries ask for a value).
    void fillPositionMenu(QMenu* menu);
    void applyPositionChoice(int data);

protected:
    // `type` names the concrete class: its name is the item's type name.
    CrossLineItem(QGraphicsItem* parent, int id, Qt::Orientation orientation, const QMetaObject& type);

    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    // A handgrip was dragged to p (scene coordinates); nothing moves while the item is locked or
    // when the call does not come from a handgrip.
    void followHandgrip(const QPointF& p);

private:
    QRectF linkedSceneRect() const;
    QRectF ownSceneRect() const;
    bool horizontal() const { return m_orientation == Qt::Horizontal; }
    // The line's position: y of a horizontal line, x of a vertical one.
    double position() const;
    // The scene's extent across the line: its height for a horizontal line, its width for a
    // vertical one.
    static double across(const QRectF& r, Qt::Orientation orientation);
    void placeAt(double position);
    void setEnds(const QPointF& start, const QPointF& end);

    Qt::Orientation m_orientation;
    QGraphicsLineItem* m_line = nullptr;
    bool m_markers = false;
};
