#pragma once

#include "abstractbaseitem.h"

class QGraphicsEllipseItem;
class QMenu;

// What the two circle tools share: the outline, the corner handgrips, the values, the
// acceptance test, both menus with "extract", and the stored form.
class CircleShapeItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    // The other computeMesures overloads stay callable beside the override below.
    using AbstractBaseItem::computeMesures;

    ~CircleShapeItem() override;

    void edit() override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override;
    qint32 mesuresFlag() override { return 0x70; }
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void setTransformIndex(int index) override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QRectF outlineRect() const;

    // Measure menu (context menu) and transform menu (double click): entries and choices.
    void fillMeasureMenu(QMenu* menu);
    void applyMeasureChoice(int data);
    void fillTransformMenu(QMenu* menu);
    void applyTransformChoice(int data);
    // Whitens the underlay outside the disc; the item then asks to be removed.
    // Nothing happens when the circle's box does not overlap the underlay.
    bool extract();

    static constexpr int ExtractChoice = 254;
    static constexpr int RemoveAfterExtract = 0x10000;

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;

protected:
    CircleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params);

    // Sets radii, points, outline and handgrips for centre c and radius r, then the values.
    void updateGeometry(const QPointF& c, double r);

    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

    QGraphicsEllipseItem* m_outline = nullptr;
};
