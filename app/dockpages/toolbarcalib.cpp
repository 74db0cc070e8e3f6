#include "toolbarcalib.h"

ToolBarCalib::ToolBarCalib(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene)
    : QWidget(parent)
    , DockPage(pageIndex, view, scene)
{
}

// The panel's controls are not built yet: page changes and the camera state change nothing.
void ToolBarCalib::tabSelectionChanged(int) {}
void ToolBarCalib::videoStarted(void *, cameraInfos *) {}
void ToolBarCalib::videoStopped(void *) {}
void ToolBarCalib::VideozoomChange(void *, double) {}
void ToolBarCalib::VideofocusChange(void *, double) {}
void ToolBarCalib::VideovalueChange(void *, QString, QVariant) {}
void ToolBarCalib::updateUI() {}
void ToolBarCalib::calibCheck() {}
