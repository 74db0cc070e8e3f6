#pragma once

#include "framework/abstractbaseitem.h"

class QGraphicsEllipseItem;
class QGraphicsLineItem;

// What the measures built from a selection share: they sit at the scene origin, keep their
// defining points in scene coordinates, draw through one or two line children (or one ellipse)
// and are computed once from their source items; later only their calibrated values follow the
// calibration.
class MesureItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    ~MesureItem() override;

    QPointF centroid() const override;
    // The first child takes the pen; the label keeps its own colour.
    void setPen(const QPen& pen) override;
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    // The first two selected items; further ones are ignored.
    bool computeMesures(QList<AbstractBaseItem*> items, void* params) override;
    // The common attributes with the first segment as "start" and "end".
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPen childPen() const;

public Q_SLOTS:
    QRectF itemRectF(void* params) override;

protected:
    enum class Child { Line, TwoLines, Ellipse };

    // points: how many defining points at (0, 0); withCentroid: the centroid handgrip now.
    MesureItem(const char* type, Child children, int points, int mesureIndex, bool withCentroid,
               QGraphicsItem* parent, int id);

    QGraphicsItem* firstChild() const;
    // Sets line child i (0 or 1) from a to b, both scene positions.
    void setLine(int i, const QPointF& a, const QPointF& b);
    QLineF childLine(int i) const;
    // Segment i (0 or 1) from a to b, both scene positions: its ends become points 2i and 2i + 1,
    // its length pixel value 1 + i and its angle pixel value 3 + i.
    void setSegment(int i, const QPointF& a, const QPointF& b);
    // The refresh of the measures that show a distance: M1, M2, M3, M4 and the label of value 1.
    void refreshDistances();
    void placeCentroidHandgrip();
    void setLabel(const QString& text);

    // An item's position (its centroid) and its points, in scene coordinates.
    static QPointF positionOf(AbstractBaseItem* item);
    static QList<QPointF> scenePoints(AbstractBaseItem* item);
    static bool isCircle(const AbstractBaseItem* item);
    static QPointF circleCentre(AbstractBaseItem* item);

    QList<QGraphicsLineItem*> m_lines;
    QGraphicsEllipseItem* m_ellipse = nullptr;
};
