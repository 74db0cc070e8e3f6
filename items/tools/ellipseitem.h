/*
 * Declares the ellipse tool, which adds drawing by drag, measuring and conversion to the box
 * editing of its base class.
 */
#pragma once

#include "boxshapeitem.h"

// Axis-aligned ellipse in the box of a drag; turned by its corners, stretched by its sides.
class EllipseItem : public BoxShapeItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit EllipseItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override { return cloneAs<EllipseItem>(id); }
    qint32 isBuilder() override { return 0x3028; }
    qint32 mesuresFlag() override { return 0x70; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    // Returns false when the box is refused or a half axis is too short; the measures are
    // refreshed either way.
    bool endEdition() override;

    // Ignores its argument, so a null and a non-null call do the same work.
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected:
    ChoiceMenu measureMenu() const override;
    ChoiceMenu conversionMenu() const override;
};
