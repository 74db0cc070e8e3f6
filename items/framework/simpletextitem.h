#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QTextLayout;

// The measurement label of an item: a movable text that passes a click on to the item
// it belongs to, so clicking the label selects the item (Control adding it to the selection or
// taking it out, as on the item), and a drag moves the label alone. Where one of its item's own
// handgrips lies under it, the press goes to the handgrip.
// It looks and answers as a plain, non-editable text item does (a margin of four pixels around
// the text, one paragraph per line), but keeps only the text, the font and the colour, laid out
// when it is first measured or drawn: a document holds one label per item, and a full text
// document per label made opening a large document slow.
class SimpleTextItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit SimpleTextItem(QGraphicsItem* parent = nullptr);
    ~SimpleTextItem() override;

    QString toPlainText() const;
    void setPlainText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor defaultTextColor() const { return m_colour; }
    void setDefaultTextColor(const QColor& colour);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void ScaleChanged(qreal& scale);
    void ajustPos(QPointF& unused, qreal& scale);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // Hovering changes nothing that is drawn; drops are for editable text.
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    // The item the label belongs to: the nearest item of the framework above it (a centroid
    // handgrip may stand between), or the parent when there is none.
    QGraphicsItem* owner() const;
    // Whether one of the owner's handgrips, shown and free to drag, lies under the press.
    bool ownHandgripUnder(const QGraphicsSceneMouseEvent* event) const;
    // Where the pointer is (or was at the press) in the parent's coordinates.
    QPointF parentPosOf(const QGraphicsSceneMouseEvent* event, bool atPress) const;
    void textChanged();
    std::vector<std::unique_ptr<QTextLayout>> paragraphLayouts(QRectF* rect) const;
    void layOut() const;

    QString m_text;
    QFont m_font;
    QColor m_colour;
    qreal m_scale = 1.0;
    QPointF m_lastScenePos;
    QPointF m_dragOffset;
    QPointF m_pressPos;
    // The rectangle the text's layout fills, measured on demand.
    mutable QRectF m_rect;
    mutable bool m_laidOut = false;
};
