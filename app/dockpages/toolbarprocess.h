#pragma once

#include <QString>
#include <QToolBar>

// The main tool bar, from which the operator picks tools, measures, annotations and processings.
// Only what the measurement scene reaches is here so far.
class ToolBarProcess : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolBarProcess(QWidget* parent = nullptr);
    ~ToolBarProcess() override;

    bool lockStateTool() const { return m_lockState; }

Q_SIGNALS:
    // The new mode: "Select" or the class name of a tool or annotation.
    void setSelect(QString mode, int value);
    // The main window's keyboard mode goes on or off.
    void keyboardModeToggled();

public Q_SLOTS:
    // Back to the selection mode, through the signal above.
    virtual void setSelect();
    // Switches the main window's keyboard mode on or off, through the signal above.
    virtual void opKeyboard();
    // Shows the lock state of the item just selected.
    virtual void setLockStateTool(bool locked);

private:
    bool m_lockState = false;
};
