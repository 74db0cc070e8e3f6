#include "toolbarhardness.h"

ToolBarHardness::ToolBarHardness(QWidget* parent)
    : QToolBar(parent)
    , DockPage(-1, nullptr, nullptr)
{
}

ToolBarHardness::ToolBarHardness(QWidget* parent, int pageIndex, QWidget* view, MesureScene* scene)
    : QToolBar(parent)
    , DockPage(pageIndex, view, scene)
{
}

ToolBarHardness::~ToolBarHardness() = default;

void ToolBarHardness::ItemChanged(void*, QString, void*)
{
}

void ToolBarHardness::NewToolOnMouseDown(AbstractBaseItem*)
{
}

// The panel's controls are not built yet: page changes and the camera state change nothing.
void ToolBarHardness::tabSelectionChanged(int) {}
void ToolBarHardness::videoStarted(void*, cameraInfos*) {}
void ToolBarHardness::videoStopped(void*) {}
