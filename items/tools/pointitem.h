#pragma once

#include "pointmarkeritem.h"

class QMenu;

// A position marked where the operator clicks, or made by the scene from a measure or a
// conversion; one made that way is filled red and carries its source's values.
class PointItem : public PointMarkerItem
{
    Q_OBJECT

public:
    explicit PointItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    void edit() override;

    // The measure menu's entries, and what choosing the entry with the given data does.
    void fillMeasureMenu(QMenu* menu);
    void applyMenuChoice(int data);

public Q_SLOTS:
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected:
    void restoreBrushAfterRead() override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
};
