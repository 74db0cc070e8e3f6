#pragma once

#include "inertitem.h"

#include <QStringList>

// Smallest concrete item with settable identity and values.
class RowItem : public InertItem
{
public:
    explicit RowItem(quint32 guid = 0, const QString& name = QString())
        : InertItem(QStringLiteral("RowItem"))
    {
        if (guid)
            m_guid = guid;
        else
            computeGUID(m_type, 0);
        m_guidName = name.isEmpty() ? m_type + QString::number(m_guid) : name;
        setFlag(QGraphicsItem::ItemIsSelectable, true);
    }

    void setValue(int i, double v) { m_mesures[i] = v; }

    AbstractBaseItem* clone(int) override { return new RowItem; }
};

// Stands in for the linked text annotation: records the names it is given.
class LinkedText : public RowItem
{
    Q_OBJECT

public:
    LinkedText() { m_type = QStringLiteral("eTextItem"); }

    Q_INVOKABLE virtual void setLinkName(AbstractBaseItem* item, QString& name)
    {
        m_linkName = name;
        linkCalls << QStringLiteral("%1 %2").arg(item ? item->getGUIDname() : QStringLiteral("null"), name);
    }

    QStringList linkCalls;
};
