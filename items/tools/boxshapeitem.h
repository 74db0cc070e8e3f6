#pragma once

#include "outlinetoolitem.h"

class QGraphicsEllipseItem;
class QGraphicsRectItem;

// A turn of angle degrees about the centre of rect, as every turnable outline carries it.
QTransform rotationAbout(double angle, const QRectF& rect);

// The scene positions of the rotation handgrips, in list order.
QList<QPointF> rotationHandgripPositions(const QList<HoverEventItem*>& handgrips);

// What the boxes drawn by a drag share (ellipse, rectangles, calibration rectangle): the outline
// and its handgrips, the drag protocol, the turn, the edge drags that hold the opposite side in
// place and the stored form "rotation", "rect", "pos".
class BoxShapeItem : public OutlineToolItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    enum class Outline { Ellipse, Rectangle };

    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF outlineRect() const;
    QTransform outlineTransform() const;

    // The rectangle-shaped acceptance: the two points become top-left and bottom-right, and the
    // box is kept only with a width and a height above 0.
    static bool acceptBox(QList<QPointF>& points);
    // An edge drag past the opposite side stops 1 px before it: the opposite side stays put and
    // the sizes stay positive.
    static QRectF keepOpposite(int gripId, const QRectF& before, QRectF after);

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override = 0;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override = 0;
    QList<QPointF> getRotPoints();

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override { OutlineToolItem::pressPoint(p); }
    void releasePoint(const QPointF& p) override { OutlineToolItem::releasePoint(p); }
    void updatePoint(const QPointF& p) override;

protected:
    BoxShapeItem(const QString& typeName, Outline kind, const QList<Grip>& grips, QGraphicsItem* parent, int id);

    void rotate(double angle) override;
    void setOutlineRect(const QRectF& rect);
    // A creation record (params) makes the item generated, with the calibration context and the
    // points of the record's source item when it names one, and room for both corners. Null
    // without a record.
    const _AUTOPOINTPARAMS* startFromRecord(void* params);
    // Sets the outline from the two points, places the handgrips and computes the values.
    void reshape(const QRectF& rect);
    // The outline's width and height, with the centroid handgrip made; false, with nothing made,
    // for an outline without area.
    bool boxSize(double& w, double& h);
    // A rectangle's area (5), width (7) and height (8), in pixels and calibrated.
    void storeRectangleSides(double w, double h);
    // After an edge drag: the hover text of the dragged handgrip.
    virtual void showDragText(HoverEventItem* grip);

    QGraphicsEllipseItem* m_ellipse = nullptr;
    QGraphicsRectItem* m_rect = nullptr;
};
