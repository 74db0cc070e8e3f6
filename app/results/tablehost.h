#pragma once

#include <QChar>
#include <QString>

// What the results table reaches of the main window: the scene's selection commands of the
// table's context menu, and what the exports need to name their files. The main window gives one
// to the scene,
// which hands it to its table; tests fake it.
class TableHost
{
public:
    virtual ~TableHost() = default;

    virtual void resetSelection() = 0;
    virtual void cloneSelection() = 0;

    // The user's document folder.
    virtual QString docPath() const = 0;
    // The current document's file name, or the untitled document's name.
    virtual QString getCurrentFileName() = 0;
    // "CSV-XLS edit": shows the main window's one CSV/XLS editor, made for the path and
    // delimiter when there is none yet.
    virtual void openCsvEditor(const QString& path, QChar delimiter) = 0;
};
