#pragma once

#include "framework/abstractbaseitem.h"

class QGraphicsEllipseItem;

// A circle ringing a spot of the image: pressed at the centre, dragged out to the radius; the
// corner handgrips change only the radius, the centre stays.
class CircleNote : public AbstractBaseItem
{
    Q_OBJECT

public:
    explicit CircleNote(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~CircleNote() override;

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0; }
    void setPen(const QPen& pen) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QRectF circleRect() const;

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

private:
    void setCircle(const QPointF& centre, double r);

    QGraphicsEllipseItem* m_circle = nullptr;
};
