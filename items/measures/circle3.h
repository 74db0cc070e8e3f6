#pragma once

#include "mesureitem.h"

// The circle through the positions of two, three or more items; the scene turns it into a
// circle item.
class Circle3 : public MesureItem
{
    Q_OBJECT

public:
    using MesureItem::computeMesures;

    explicit Circle3(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);

    AbstractBaseItem* clone(int id) override;
    qint32 isBuilder() override { return 8; }
    qint32 mesuresFlag() override { return 0x70; }
    QPointF centroid() const override;
    bool computeMesures(QList<AbstractBaseItem*> items, void* params) override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The context menu's entries, and what choosing the one with the given data does.
    void fillContextMenu(QMenu* menu);
    void applyMenuChoice(int data);

public Q_SLOTS:
    bool computeMesures(void* params) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
};
