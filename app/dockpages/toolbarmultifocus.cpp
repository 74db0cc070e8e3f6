#include "toolbarmultifocus.h"

ToolBarMultiFocus::ToolBarMultiFocus(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene)
    : QWidget(parent)
    , DockPage(pageIndex, view, scene)
{
}

// The panel's controls are not built yet: page changes and the camera state change nothing.
void ToolBarMultiFocus::tabSelectionChanged(int) {}
void ToolBarMultiFocus::videoStarted(void *, cameraInfos *) {}
void ToolBarMultiFocus::videoStopped(void *) {}
