#pragma once

#include "abstractbaseitem.h"

class QAbstractGraphicsShapeItem;
class QGraphicsEllipseItem;
class QGraphicsRectItem;

// A turn of angle degrees about the centre of rect, as every turnable outline carries it.
QTransform rotationAbout(double angle, const QRectF& rect);

// The scene positions of the rotation handgrips, in list order.
QList<QPointF> rotationHandgripPositions(const QList<HoverEventItem*>& handgrips);

// What the boxes drawn by a drag share (ellipse, rectangles, calibration rectangle): the outline
// and its handgrips, the drag protocol, the turn, the edge drags that hold the opposite side in
// place and the stored form "rotation", "rect", "pos".
class BoxShapeItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    enum class Outline { Ellipse, Rectangle };
    struct Grip
    {
        int id;
        int type;
    };

    ~BoxShapeItem() override;

    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override;
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void setTransformIndex(int index) override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QRectF outlineRect() const;
    QTransform outlineTransform() const;

    // The rectangle-shaped acceptance: the two points become top-left and bottom-right, and the
    // box is kept only with a width and a height above 0.
    static bool acceptBox(QList<QPointF>& points);
    // An edge drag past the opposite side stops 1 px before it: the opposite side stays put and
    // the sizes stay positive.
    static QRectF keepOpposite(int gripId, const QRectF& before, QRectF after);

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override = 0;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override = 0;
    QList<QPointF> getRotPoints();

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;

protected:
    BoxShapeItem(const QString& typeName, Outline kind, const QList<Grip>& grips, QGraphicsItem* parent, int id);

    void rotate(double angle) override;
    void setOutlineRect(const QRectF& rect);
    // Sets the outline from the two points, places the handgrips and computes the values.
    void reshape(const QRectF& rect);
    // After an edge drag: the hover text of the dragged handgrip.
    virtual void showDragText(HoverEventItem* grip);

    QAbstractGraphicsShapeItem* m_outline = nullptr;
    QGraphicsEllipseItem* m_ellipse = nullptr;
    QGraphicsRectItem* m_rect = nullptr;
};
