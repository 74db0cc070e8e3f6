#pragma once

#include "boxshapeitem.h"

// Reference box of a manual calibration: stretched by its four sides over a feature of known
// size, its pixel width is the reference distance. Not turned, no menus, nothing stored.
class RectCalibItem : public BoxShapeItem
{
    Q_OBJECT

public:
    using AbstractBaseItem::computeMesures;

    explicit RectCalibItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    // Tells its owner it is going before anything of it goes.
    ~RectCalibItem() override;

    AbstractBaseItem* clone(int id) override { return cloneAs<RectCalibItem>(id); }
    qint32 mesuresFlag() override { return 0; }
    void setTransformIndex(int) override {}
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QRectF itemRectF(void* params) override;
    bool computeMesures(void* params) override;
    void fixupForTransform(_AUTOPOINTPARAMS& record, int code, void* params) override;

protected:
    void showDragText(HoverEventItem* grip) override;
};
