#pragma once

#include "pointchainitem.h"

class QGraphicsPolygonItem;
class QMenu;

// Closed polygon clicked point by point and closed with the right button. Measures its area and
// perimeter; the label shows the one chosen in the measure menu, which the next polygon keeps.
class PolygonItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit PolygonItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~PolygonItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 12344; }
    void edit() override;
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    qint32 mesuresFlag() override { return 48; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    bool toXml(QDomElement& e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPolygonF polygon() const;

    // The measure menu (context menu): "Area" and "Perimeter".
    void fillMeasureMenu(QMenu* menu);
    void applyMeasureChoice(int data);

public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override;
    void releasePoint(const QPointF& p) override;
    void updatePoint(const QPointF& p) override;

protected:
    QList<Conversion> conversions() const override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    QPolygonF rebuild();

    QGraphicsPolygonItem* m_outline = nullptr;
};
