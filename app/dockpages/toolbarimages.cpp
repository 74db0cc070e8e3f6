#include "toolbarimages.h"

ToolbarImages::ToolbarImages(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene)
    : QWidget(parent)
    , DockPage(pageIndex, view, scene)
{
}

// The panel's controls are not built yet: page changes and the camera state change nothing.
void ToolbarImages::tabSelectionChanged(int) {}
void ToolbarImages::videoStarted(void *, cameraInfos *) {}
void ToolbarImages::videoStopped(void *) {}
void ToolbarImages::_fileSaved(QString) {}
void ToolbarImages::VideovalueChange(void *, QString, QVariant) {}
