#pragma once

#include "framework/abstractbaseitem.h"

#include <initializer_list>
#include <utility>

class QAbstractGraphicsShapeItem;

// What the annotations laid in a frame share (the protractor, the ruler, the stamp, the DXF
// overlay and the composite): a child outline, a rectangle or the protractor's circle, that gives
// the item its bounds and shape, carries the handgrips and turns about its centre by the committed
// angle plus the one being dragged. It declares no slots or signals of its own, so each
// annotation keeps the meta-object of a direct item subclass.
class FramedItem : public AbstractBaseItem
{
public:
    enum class Outline { Rectangle, Ellipse };

    ~FramedItem() override;

    qint32 mesuresFlag() override { return 0; }
    QPointF centroid() const override;
    // The outline takes the pen too.
    void setPen(const QPen& pen) override;
    // Nothing: the frame is complete after one click.
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    // The points become the corners of their normalised rectangle; the frame is kept with a width
    // and a height.
    bool endEdition() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    // The outline's rectangle, in the outline's coordinates.
    QRectF frameRect() const;

protected:
    // `type` names the concrete class: its name is the item's type name. The two points start
    // at (0, 0).
    FramedItem(QGraphicsItem* parent, int id, const QMetaObject& type, Outline outline = Outline::Rectangle);

    QAbstractGraphicsShapeItem* outline() const { return m_outline; }
    void setFrameRect(const QRectF& r);
    // Handgrips on the outline, each (position, kind), connected to the item.
    void addHandgrips(std::initializer_list<std::pair<int, int>> grips);
    void syncHandgrips();
    // The frame becomes the normalised rectangle of the two points; the handgrips follow.
    void frameFromPoints();
    // The two points become the top-left and bottom-right corners of their normalised rectangle,
    // which is returned.
    QRectF normalisePoints();

    void rotate(double angle) override;
    // A handgrip was dragged to p (scene coordinates): a rotation handgrip turns the outline about
    // its centre, any other goes to resizeByHandgrip. A call that does not come from a handgrip
    // changes nothing.
    void followHandgrip(const QPointF& p);
    virtual void resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p) = 0;
    // A rotation handgrip was released: the dragged angle joins the committed one and is spent,
    // so that a later click on a corner without a drag turns nothing.
    void commitTurn();
    // What the handgrips' signals reach in every framed annotation: a drag follows the handgrip,
    // a rotation handgrip's release commits the turn (its press marks where the turn starts, as
    // in any item). Overrides of the base's slots, not slots of this class.
    void updatePoint(const QPointF& p) override { followHandgrip(p); }
    void validRotationReferencePoint(const QPointF&) override { commitTurn(); }
    // The frame becomes r after a drag of the handgrip at that position: the corner the drag does
    // not move stays where it was in the scene, whatever the committed turn.
    void resizeFrame(const QRectF& r, int handgripId);

    // "rotation", "rect" and "pos".
    void writeFrame(AttributeWriter e) const;
    // The common part, the points, the committed angle, the position and the pen, brush and font
    // from a stored element; returns the stored "rect" for placeFrame.
    QRectF readFrame(const QDomElement& e);
    void placeFrame(const QRectF& r);
    // Turns painter by the committed angle about centre, as the outline is turned.
    void turnPainter(QPainter* painter, const QPointF& centre) const;

private:
    QAbstractGraphicsShapeItem* m_outline = nullptr;
};
