#include "toolbarwshade.h"

ToolBarWShade::ToolBarWShade(QWidget* parent)
    : QToolBar(parent)
    , DockPage(-1, nullptr, nullptr)
{
}

ToolBarWShade::ToolBarWShade(QWidget* parent, int pageIndex, QWidget* view, MesureScene* scene)
    : QToolBar(parent)
    , DockPage(pageIndex, view, scene)
{
}

ToolBarWShade::~ToolBarWShade() = default;

void ToolBarWShade::ItemChanged(void*, QString, void*)
{
}


// The panel's controls are not built yet: page changes and the camera state change nothing.
void ToolBarWShade::tabSelectionChanged(int) {}
void ToolBarWShade::videoStarted(void*, cameraInfos*) {}
void ToolBarWShade::videoStopped(void*) {}
