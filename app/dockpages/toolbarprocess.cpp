#include "toolbarprocess.h"


ToolBarProcess::ToolBarProcess(QWidget* parent)
    : QToolBar(parent)
{
}

ToolBarProcess::~ToolBarProcess() = default;

void ToolBarProcess::setSelect()
{
    emit setSelect(QStringLiteral("Select"), 0);
}

void ToolBarProcess::opKeyboard()
{
    emit keyboardModeToggled();
}

void ToolBarProcess::setLockStateTool(bool locked)
{
    m_lockState = locked;
}
