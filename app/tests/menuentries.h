#pragma once

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// A menu's entries as the operator reads them: the first entry of a text, or null, and every
// entry's text in the menu's order.
inline QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The nth entry of a text, in menu order, or null.
inline QAction* nthEntry(const QMenu* menu, const QString& text, int nth)
{
    for (QAction* action : menu->actions())
        if (action->text() == text && nth-- == 0)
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

// Opens a tool button's drop-down menu with a press, as the operator does, and clicks the entry.
// A menu the click did not close is closed, so the test never hangs.
inline bool clickInDropDown(QToolButton* button, QAction* action)
{
    bool clicked = false;
    QTimer click;
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, [&clicked, action] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->actions().contains(action))
            return;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        clicked = true;
    });
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    click.start(0);
    rescue.start(3000);
    QTest::mouseClick(button, Qt::LeftButton);
    return clicked;
}

// Opens a menu of the menu bar with a click on its title and clicks the entry; true once the menu
// has closed.
inline bool clickInMenuBar(QMenuBar* bar, QMenu* menu, QAction* action)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    if (QTest::qWaitFor([menu] { return !menu->isVisible(); }))
        return true;
    menu->close();
    return false;
}
