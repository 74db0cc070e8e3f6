#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QStringList>

// A menu's entries as the operator reads them: the first entry of a text, or null, and every
// entry's text in the menu's order.
inline QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

inline QStringList texts(const QMenu* menu)
{
    QStringList list;
    for (const QAction* action : menu->actions())
        list << action->text();
    return list;
}
