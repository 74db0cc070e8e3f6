#pragma once

// What the results table reaches of the main window: the scene's selection commands of the
// table's context menu. The main window gives one to the scene,
// which hands it to its table; tests fake it.
class TableHost
{
public:
    virtual ~TableHost() = default;

    virtual void resetSelection() = 0;
    virtual void cloneSelection() = 0;
};
