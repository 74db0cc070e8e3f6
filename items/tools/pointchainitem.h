#pragma once

#include "outlinetoolitem.h"

class QDomElement;
class QGraphicsPathItem;
class QGraphicsPolygonItem;

// What the tools drawn point by point share: points clicked one after the other, one handgrip
// per point (id = its index), the outline through them (a polygon, or a path for the open
// chains), the presses that edit a drawn chain, the right-button release that finishes it, the
// stored form around the "coords" attribute, and the conversion menu built from (text, index)
// entries. It declares no slots or signals of its own, so every tool keeps the meta-object of a
// direct item subclass; the tools' slots call the implementations here.
class PointChainItem : public OutlineToolItem
{
public:
    using AbstractBaseItem::computeMesures;

    // While drawing every press but the right adds a point. Once drawn, a right press inserts a
    // point on the outline (none within 10 px of a point), with Ctrl it deletes the point within
    // 5 px; a polygon outline counts its closing side.
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    // The outline runs on from the last point to the mouse.
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    // Any button but the right asks for more points; the right one hides the handgrips and answers
    // the edition mode copied from the scene.
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    // The common attributes, the values and "coords".
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    // The outline's own bounds.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    // The outline's bounds, for the slot every tool declares.
    QRectF itemRectF(void* params) override;

    // The "coords" text: each point mapped to the scene, each followed by ";".
    QString coordsText() const;
    // The parts of a "coords" text as points; empty parts are skipped, a malformed one reads (0,0).
    static QList<QPointF> pointsFromCoords(const QString& text);

protected:
    enum class Outline { Polygon, Path };

    // type names the tool's class: its name is the type name.
    PointChainItem(QGraphicsItem* parent, int id, Outline kind, const QMetaObject& type);

    // The outline, as the kind given to the constructor (the other one is null).
    QGraphicsPolygonItem* polygonOutline() const { return m_polygon; }
    QGraphicsPathItem* pathOutline() const { return m_path; }

    // A creation record (params) makes the item generated and copies the twelve values of the
    // record's source item, when it names one. Null without a record.
    const _AUTOPOINTPARAMS* startFromRecord(void* params);
    // Each point with its handgrip, then the outline and the values.
    void addRecordPoints(const QList<QPointF>& points);
    // startFromRecord, then the points of a record that holds more than two, as addRecordPoints.
    void startFromRecordPoints(void* params);
    // The points take their handgrips' places; answers them in item coordinates, once the values
    // are computed.
    QPolygonF pointsPolygon();
    // Shows polygon as the outline: as it is, or as the path from its first point to its last.
    void setOutlinePolygon(const QPolygonF& polygon);
    // The outline through the points, which first take their handgrips' places, and the values.
    virtual void refreshOutline();
    // Ends the drawing: the outline through the points; kept with at least minimum points.
    bool endChain(qsizetype minimum);
    // Centroid and signed area of the points. Points taken counter-clockwise on screen are taken
    // again from the handgrips in the other direction, when every point has one.
    QPointF clockwiseCentroid(double* area);
    // The outline's bounds and their centre, in the scene.
    void recordBounds(_AUTOPOINTPARAMS& record) const;
    // The ends of the best line through the points across the scene's width, as the record's
    // rectangle and points. A vertical run has no best line y = m x + c: the record is left as it
    // was.
    void recordBestLine(_AUTOPOINTPARAMS& record) const;
    // A handgrip (the sender) was dragged to p: the outline and the values follow. With
    // showLength the handgrip's hover text shows the length.
    void dragPoint(const QPointF& p, bool showLength);
    // Each point becomes the scene position of the handgrip of the same index.
    void pointsFromHandgrips();
    // The item goes back to the origin and every handgrip sits on its point again.
    void placeHandgripsOnPoints();
    // A handgrip was dragged to pos: the points follow their handgrips, the dragged one takes pos,
    // then placeHandgripsOnPoints.
    void followDraggedHandgrip(HoverEventItem* dragged, const QPointF& pos);
    // Reads the points of "coords"; by default with one hidden, connected handgrip each.
    virtual void readCoords(const QDomElement& e);
    // Replaces points and handgrips with the stored "coords": one hidden, connected handgrip each.
    void readCoordsWithHandgrips(const QDomElement& e);
    // Paints what draw draws with the dotted pen of a selected item, unfilled.
    static void paintSelectionFrame(QPainter* painter, const std::function<void()>& draw);
    // The conversion menu (double click): "none" and the tool's conversions, translated in the
    // context of the tool's class.
    ChoiceMenu conversionMenu() const override;
    // The conversions the tool's menu offers after "none".
    virtual QList<Choice> conversions() const = 0;

private:
    void copySourceMesures(const _AUTOPOINTPARAMS* record);

    QGraphicsPolygonItem* m_polygon = nullptr;
    QGraphicsPathItem* m_path = nullptr;
};
