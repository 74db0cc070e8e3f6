#pragma once

#include "inertitem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

// A filled box standing in for a drawing tool; outlined in selectionColour while selected,
// as real items mark their selection.
class BoxItem : public InertItem
{
public:
    BoxItem(const QRectF& box, const QColor& fill)
        : InertItem(QStringLiteral("BoxItem"))
        , m_box(box)
        , m_fill(fill)
    {
        setFlag(QGraphicsItem::ItemIsSelectable, true);
    }
    ~BoxItem() override { emit objectDeleted(nullptr, m_type, m_guid); }

    static inline const QColor selectionColour = QColor(0, 255, 255);

    AbstractBaseItem* clone(int) override { return new BoxItem(m_box, m_fill); }

    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        painter->fillRect(m_box, m_fill);
        if (option->state & QStyle::State_Selected)
            painter->setPen(QPen(selectionColour, 4));
        else
            painter->setPen(Qt::NoPen);
        painter->drawRect(m_box.adjusted(2, 2, -2, -2));
    }

private:
    QRectF m_box;
    QColor m_fill;
};

// A white box standing in for a text note.
class NoteBox : public BoxItem
{
public:
    explicit NoteBox(const QRectF& box = QRectF(0, 0, 10, 10))
        : BoxItem(box, Qt::white)
    {
        m_type = QStringLiteral("eTextItem");
        m_subType = ItemSubTypeAnnotation;
    }
};
