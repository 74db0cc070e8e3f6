#pragma once

#include "framework/abstractbaseitem.h"

class QGraphicsRectItem;
class TextItem;

// A rich-text note over the image. Free (typed by the operator) or linked to a measured item,
// whose name and current value it then shows and follows. Paints nothing itself: a background
// rectangle and the text child do, and all geometry follows the text child.
class eTextItem : public AbstractBaseItem
{
    Q_OBJECT

public:
    explicit eTextItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~eTextItem() override;

    AbstractBaseItem* clone(int id) override;
    qint32 mesuresFlag() override { return 0; }
    QPointF centroid() const override;
    void setPen(const QPen& pen) override;
    void setBrush(const QBrush& brush) override;
    void setFont(const QFont& font) override;
    void setLockstate(const bool& lock) override { lockHandgripsAlone(lock); }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPointF centerPoint() const { return m_centroidPoint; }
    void setCenterPoint(const QPointF& p);
    QString text() const;
    void activateEditor();

    TextItem* textChild() const { return m_text; }
    QGraphicsRectItem* frame() const { return m_frame; }

public Q_SLOTS:
    virtual void associate(AbstractBaseItem* item, void* unused);
    virtual void unassociate(AbstractBaseItem* item, void* unused);
    virtual void setLinkName(AbstractBaseItem* item, QString& name);
    QRectF itemRectF(void* params) override;
    QString getLinkName();

protected Q_SLOTS:
    void textChanged();
    void focusOut();
    void setText(void* item);

private Q_SLOTS:
    void updatePoint(const QPointF& p) override;

protected:
    void rotate(double angle) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QGraphicsRectItem* m_frame = nullptr;
    TextItem* m_text = nullptr;
};
