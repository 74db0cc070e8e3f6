#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsPathItem>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QGraphicsEllipseItem;
class QGraphicsSimpleTextItem;

// Sets the size (in screen pixels) and colours of every handgrip made afterwards:
// sizes[0] is the side of the handle; colours are outline, locked ring, unlocked ring.
// The host calls it once at start-up.
void HoverEventItemSetup(QList<double> sizes, QList<QColor> colours);

// Deletes the item's children, the last first. A scene drops an item that ignores the view's zoom
// (a handgrip and what it carries) from a list it searches from the front, which a freshly built
// index fills topmost first: deleted in that order, each is found at once, and a large document
// clears in time that grows with its items, not their square.
void deleteChildItemsLastFirst(QGraphicsItem* item);

// Small square handle by which the operator drags a point, an edge, a corner, the
// rotation or the centroid of an item. Reports drags in scene coordinates.
class HoverEventItem : public QObject, public QGraphicsPathItem
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    // Kinds of handle.
    enum HandgripType { Point = 0, Horizontal = 1, Vertical = 2, Rotation = 3, Centroid = 4 };

    HoverEventItem(QObject* parent, QGraphicsItem* parentItem, int id, int type);
    ~HoverEventItem() override;

    void setTooltip(QString text, QPointF* unused = nullptr);

    void setLockstate(const bool& lock);
    void setConstrainstate(const bool& constrain) { m_constrained = constrain; }
    bool lockstate() const { return m_locked; }
    bool constrainstate() const { return m_constrained; }

    QFont font() const { return m_font; }
    void setFont(const QFont& font, const QColor& colour);
    void setFontColor(const QColor& colour);

    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    int getType() const { return m_type; }

    static double distanceToPoint(const QPointF& p);
    // Radians in [0, 2*pi), counter-clockwise on screen (y grows downwards).
    static double angleForPos(const QPointF& pos, const QPointF& centre);
    // Degrees turned from start to pos about centre; 0 unless h is a rotation handle.
    static double applyRotation(const HoverEventItem* h, const QPointF& pos, const QPointF& centre,
                                const QPointF& start);
    // The rectangle after dragging handle h (by its position id) to scenePos.
    static QRectF applyTranslation(const HoverEventItem* h, const QRectF& rect, const QPointF& scenePos,
                                   const QGraphicsItem* item);
    // Moves every unlocked handle to the position of its id on rect.
    static void syncHandgrips(const QRectF& rect, const QList<HoverEventItem*>& handgrips);

    // As the path item answers them, from one outline shared by every handgrip of the same path
    // and pen.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

Q_SIGNALS:
    void moved(QPointF newPos);
    void initPos(QPointF newPos);
    void releasePos(QPointF newPos);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private Q_SLOTS:
    void checkVisibility();

private:
    struct Outline;
    const Outline& outline() const;

    // Made when first shown or given a text.
    QGraphicsEllipseItem* ring();
    // Gives the handgrip its paint cache the first time it shows.
    void dress();
    // Gives the handgrip its cursor the first time the pointer reaches it. Not as it shows: an
    // item's cursor, once set, asks the window system where the pointer is, and Select All shows
    // the handgrips of every item at once.
    void takeCursor();

    QGraphicsEllipseItem* m_ring = nullptr;
    QPen m_ringPen;
    // Made by the first setTooltip().
    QGraphicsSimpleTextItem* m_text = nullptr;
    QFont m_font;
    QPen m_textPen;
    int m_size = 0;
    int m_id = 0;
    int m_type = 0;
    bool m_pressed = false;
    bool m_constrained = false;
    bool m_locked = false;
    bool m_dressed = false;
};
