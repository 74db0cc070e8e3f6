#pragma once

#include "pointchainitem.h"

// Outline of an object that a detection found, built from its contour points; no handgrips, not
// drawn with the mouse. Carries the pixel area its creator found and converts into an editable
// polygon with fewer vertices, after which it goes.
class PolygonShapeItem : public PointChainItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit PolygonShapeItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<PolygonShapeItem>(id); }
    qint32 isBuilder() override { return 384; }
    void setLockstate(const bool& lock) override;
    qint32 mesuresFlag() override { return 48; }
    void mouseMove(QGraphicsSceneMouseEvent*) override {}
    void mousePress(QGraphicsSceneMouseEvent*) override {}
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent*) override { return modeEdition(); }
    bool endEdition() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPolygonF polygon() const;

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    QRectF itemRectF(void* params) override { return PointChainItem::itemRectF(params); }
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    // Nothing to do: the shape has no handgrips.
    void pressPoint(const QPointF&) override {}
    void releasePoint(const QPointF&) override {}
    void updatePoint(const QPointF&) override {}

protected:
    QList<Choice> conversions() const override;
    bool removeAfterTransform() const override { return true; }
    // The outline through the points as they are, then the values.
    void refreshOutline() override;
    // The points alone: the shape has no handgrips.
    void readCoords(const QDomElement& e) override;
};
