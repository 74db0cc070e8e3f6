#pragma once

#include "pointmarkeritem.h"

// A point that, when the button is released, moves onto the nearest colour edge of the
// underlay image found along two short segments through the release position.
class AnchorPointItem : public PointMarkerItem
{
    Q_OBJECT

public:
    explicit AnchorPointItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;

    // Moves the point onto an edge near it; false when none is found within reach.
    bool snapToEdge();

    // Half length of the search segments, and the allowed step between neighbouring pixels.
    static constexpr double searchDistance = 16.0;
    static constexpr int colourTolerance = 8;

protected:
    void restoreBrushAfterRead() override;
};
