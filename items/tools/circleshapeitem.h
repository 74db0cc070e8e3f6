#pragma once

#include "outlinetoolitem.h"

class QGraphicsEllipseItem;

// What the two circle tools share: the outline, the corner handgrips, the values, the
// acceptance test, both menus with "extract", and the stored form.
class CircleShapeItem : public OutlineToolItem
{
    Q_OBJECT

public:
    // The other computeMesures overloads stay callable beside the override below.
    using AbstractBaseItem::computeMesures;

    qint32 mesuresFlag() override { return 0x70; }
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF outlineRect() const;

    // Transform menu (double click): entries and choice; the measure menu is a table.
    void fillTransformMenu(QMenu* menu) override;
    void applyTransformChoice(int data) override;
    // Whitens the underlay outside the disc; the item then asks to be removed.
    // Nothing happens when the circle's box does not overlap the underlay.
    bool extract();

    static constexpr int ExtractChoice = 254;
    static constexpr int RemoveAfterExtract = 0x10000;

// Declared again on purpose: each tool's own meta-object lists these slots; do not fold them.
public Q_SLOTS:
    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected Q_SLOTS:
    void pressPoint(const QPointF& p) override { OutlineToolItem::pressPoint(p); }
    void releasePoint(const QPointF& p) override { OutlineToolItem::releasePoint(p); }
    void updatePoint(const QPointF& p) override;

protected:
    CircleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params);

    // Sets radii, points, outline and handgrips for centre c and radius r, then the values.
    void updateGeometry(const QPointF& c, double r);
    ChoiceMenu measureMenu() const override;

    QGraphicsEllipseItem* m_ellipse = nullptr;
};
