#pragma once

#include "boxshapeitem.h"

class QMenu;

// What the rectangle and the Feret rectangle share: the values of the box, the circle
// conversions, the record construction and both menus' handling.
class RectangleShapeItem : public BoxShapeItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    ~RectangleShapeItem() override;

    qint32 isBuilder() override { return 30776; }
    qint32 mesuresFlag() override { return 0; }
    void edit() override;

    virtual void fillMeasureMenu(QMenu* menu) = 0;
    void applyMeasureChoice(int data);
    void fillTransformMenu(QMenu* menu);
    void applyTransformChoice(int data);

    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected:
    RectangleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params);

    // The value of "none" in the conversion menu.
    virtual int noTransform() const = 0;
    // Whether a measure index is one of the measure menu's.
    virtual bool offersMeasure(int data) const = 0;
    // Distances 1 and 2 of a w x h box.
    virtual QPair<double, double> distances(double w, double h) const = 0;

    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

    QString m_snapshotPath;
};
