#pragma once

// What the results table reaches of the main window: the scene's selection commands of the
// table's context menu. The main window implements it; tests fake it.
class TableHost
{
public:
    virtual ~TableHost() = default;

    virtual void resetSelection() = 0;
    virtual void cloneSelection() = 0;
};

// The program's one host, null until the main window exists; the table then does nothing for
// the commands that need it.
TableHost* tableHost();
void setTableHost(TableHost* host);
