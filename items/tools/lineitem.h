#pragma once

#include "framework/abstractbaseitem.h"

class QGraphicsLineItem;
class QMenu;

// Straight segment from a start point to an end point, drawn with one press, a drag and a
// release. Measures its length and two angles and may carry an arrow at either end.
class LineItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    // The other computeMesures overloads stay callable beside the override below.
    using AbstractBaseItem::computeMesures;

    explicit LineItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~LineItem() override;

    AbstractBaseItem* clone(int id) override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    qint32 mesuresFlag() override { return 0x5; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    // The segment widened to at least pickTolerance screen pixels either side, so that a
    // one-pixel line can be picked with the mouse at any zoom.
    QPainterPath shape() const override;
    static constexpr double pickTolerance = 4.0;
    void mainViewScaleChanged() override { prepareGeometryChange(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPointF startPoint() const { return m_points.at(0); }
    QPointF endPoint() const { return m_points.at(1); }
    int arrowFactor() const { return m_arrowFactor; }
    bool arrowHead() const { return m_arrowHead; }
    bool arrowTail() const { return m_arrowTail; }
    bool isEditing() const { return m_editing; }

    // The context menu's entries, and what choosing the entry with the given data does.
    void fillContextMenu(QMenu* menu);
    void applyMenuChoice(int data);

public Q_SLOTS:
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;

public Q_SLOTS:
    void selectfromPoint(const QPointF& pt);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Sets the drawn segment and both handgrips from the two points (scene positions).
    void applyPoints();
    // Half length of the guide bar painted across the start point.
    double guideHalfLength() const;
    // The guide bar across the start point, shown while the line is drawn or selected.
    QLineF guideBar() const;
    bool guideShown() const { return m_editing || isSelected(); }
    // Width of the band shape() picks in, in item units.
    double pickWidth() const;
    // The arrow triangles the item's flags ask for, in item coordinates.
    QList<QPolygonF> arrowHeads() const;
    // The guide bar comes and goes with this: the painted extent changes.
    void setEditing(bool editing);

    QGraphicsLineItem* m_outline = nullptr;
    int m_arrowFactor = 2;
    bool m_arrowHead = false;
    bool m_arrowTail = false;
    bool m_editing = true;
};
