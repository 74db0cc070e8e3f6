#pragma once

#include "framework/abstractbaseitem.h"

class QGraphicsPathItem;
class QMenu;

// An arrow from a start point to an end point: a filled head at the end and a thin tapered
// shaft. The item stands at the end point, turned along the arrow; the path child is drawn in
// that local frame with the tip at the origin.
class ArrowItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    explicit ArrowItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~ArrowItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0; }
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    virtual void buildArrow(const QPointF& start, const QPointF& end);

    double headScale() const { return m_headScale; }
    QPainterPath arrowPath() const;
    // The arrow in its local frame (tip at the origin, shaft along negative x).
    static QPainterPath pathFor(const QPointF& start, const QPointF& end, double headScale);
    // Rotation in degrees that turns the local x axis onto the direction from start to end.
    static double angleFor(const QPointF& start, const QPointF& end);

    // Head-scale menu: entries and choice.
    void fillScaleMenu(QMenu* menu);
    void applyScaleChoice(int data);

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void placeHandgrips();
    void rebuildFromHandgrips();

    double m_headScale = 1.0;
    QGraphicsPathItem* m_path = nullptr;
};
