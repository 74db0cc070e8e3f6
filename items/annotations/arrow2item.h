#pragma once

#include "framework/abstractbaseitem.h"

class QGraphicsPathItem;
class QMenu;

// A block arrow, single or double headed, fitted into a rectangle: placed with a click, sized
// by the opposite corner, resized by its edges, turned by its corners.
class Arrow2Item : public AbstractBaseItem
{
    Q_OBJECT

public:
    explicit Arrow2Item(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~Arrow2Item() override;

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0; }
    void edit() override;
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The outline of the current form fitted into r.
    QPainterPath formPath(QRectF r) const;
    int form() const { return m_form; }
    QGraphicsPathItem* shapePath() const { return m_shape; }

    // Form menu: entries and choice.
    void fillFormMenu(QMenu* menu);
    void applyFormChoice(int data);

protected:
    void rotate(double angle) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

private:
    void rebuild();

    QGraphicsPathItem* m_shape = nullptr;
    int m_form = 0;
};
