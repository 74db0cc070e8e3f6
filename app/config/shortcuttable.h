#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDomElement;

// Keyboard shortcuts of the main window's actions: four groups, each from action name to the key
// text in the toolkit's shortcut form ("Ctrl+R", "F2"); the empty text means no shortcut.
struct ShortcutGroups
{
    QMap<QString, QString> File;
    QMap<QString, QString> Select;
    QMap<QString, QString> Display;
    QMap<QString, QString> Utils;

    QMap<QString, QString> *group(const QString &groupName);
    void clear();

    // Sets the built-in table, overwriting the entries of the same names.
    void insertDefaults();
    // Overwrites the names that the shortcut file restores; a missing attribute empties the entry.
    void read(const QDomElement &element);
    void write(QDomElement &element) const;
    // Gives every bound action its shortcut; a bound name missing from its group is added empty.
    void bind(const std::function<QAction *(const QString &)> &actionByName);

    // Names with an action, by group, in the order they are bound.
    static const QList<QPair<QString, QString>> &boundNames();
    // Names the shortcut file restores, by group.
    static const QList<QPair<QString, QString>> &restoredNames();
};
