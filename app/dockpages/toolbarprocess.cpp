#include "toolbarprocess.h"

#include "scene/scenehost.h"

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
    SceneHost* host = sceneHost();
    host->setKeyboardMode(host->keyboardMode() ? 0 : 1);
}

void ToolBarProcess::setLockStateTool(bool locked)
{
    m_lockState = locked;
}
