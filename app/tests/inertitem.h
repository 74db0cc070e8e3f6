#pragma once

#include "framework/abstractbaseitem.h"

#include <QDomElement>

// The base of the stand-in items here: a tool item that measures nothing, ignores the mouse and
// writes no attributes of its own.
class InertItem : public AbstractBaseItem
{
public:
    explicit InertItem(const QString& type)
    {
        m_type = type;
        m_subType = ItemSubTypeTool;
    }

    qint32 mesuresFlag() override { return 0; }
    void mouseMove(QGraphicsSceneMouseEvent*) override {}
    void mousePress(QGraphicsSceneMouseEvent*) override {}
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent*) override { return 1; }
    void toXml(AttributeWriter) const override {}
    bool fromXml(const QDomElement&) override { return true; }
};
