#pragma once

#include "frameditem.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QMenu;
struct FlattenParams;

// One outline made of the drawing tools it was built from: their lines, boxes, ellipses, arcs,
// polygons and curves are copied in the tools' own coordinates, so the sources can go. The whole
// is turned by its corners and scaled by its right and bottom handgrips; "reset" brings back the
// place and size it was made with.
class FlattenItem : public FramedItem
{
    Q_OBJECT

public:
    // A box, ellipse or point of the composite: the source's own rect, its committed angle and
    // its scene position (kept, never drawn nor stored).
    struct ShapeRecord
    {
        QRectF rect;
        double rotation = 0;
        QPointF pos;
    };
    struct ArcRecord
    {
        ShapeRecord shape;
        double startAngle = 0; // degrees
        double spanAngle = 0;
    };

    // params: a FlattenParams record, or null for an empty composite.
    explicit FlattenItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~FlattenItem() override;

    AbstractBaseItem* clone(int id) override;
    void edit() override;
    void setPen(const QPen& pen) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QRectF rectBase() const { return m_rectBase; }
    QPointF posBase() const { return m_posBase; }
    QPointF oMin() const { return m_oMin; }
    QPointF oMax() const { return m_oMax; }
    double scaleFactor() const { return m_scaleFactor; }
    const QList<QList<QPointF>>& curves() const { return m_curves; }
    const QList<QList<QPointF>>& polys() const { return m_polys; }
    const QList<QList<QPointF>>& lines() const { return m_lines; }
    const QList<ShapeRecord>& rects() const { return m_rects; }
    const QList<ShapeRecord>& circles() const { return m_circles; }
    const QList<ArcRecord>& arcs() const { return m_arcs; }

    // The path a curve entry is drawn with: straight to the first midpoint, quadratic pieces
    // through the inner points, straight to the last point.
    static QPainterPath smoothedPath(const QList<QPointF>& points);

    // The item menu ("lock-scale" ... "adjust"), filled and applied apart so that choices test
    // without opening a menu.
    void fillContextMenu(QMenu* menu);
    void applyContextChoice(int data);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;
    void releasePoint(const QPointF&) override {}

private:
    void resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p) override;
    void build(const FlattenParams& record);
    void includeRect(const QRectF& r);
    void includePoint(const QPointF& p);
    // Runs f with the item and its scale handgrips unlocked, then puts their lock states back.
    template <typename F>
    void unlocked(F f);

    QRectF m_rectBase;
    QPointF m_posBase;
    QPointF m_offset;
    QPointF m_oMin{1073741824.0, 1073741824.0};
    QPointF m_oMax{-1073741824.0, -1073741824.0};
    double m_scaleFactor = 1.0;
    QList<QList<QPointF>> m_curves;
    QList<QList<QPointF>> m_polys;
    QList<QList<QPointF>> m_lines;
    QList<ShapeRecord> m_rects;
    QList<ShapeRecord> m_circles;
    QList<ArcRecord> m_arcs;
};
