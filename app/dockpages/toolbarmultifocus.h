#pragma once

#include "dockpage.h"

#include <QWidget>

class MesureScene;
struct cameraInfos;

// The focus-stacking and panorama panel of the dock.
class ToolBarMultiFocus : public QWidget, public DockPage
{
    Q_OBJECT
public:
    ToolBarMultiFocus(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene);


public slots:
    void tabSelectionChanged(int index) override;
    void videoStarted(void *plugin, cameraInfos *infos);
    void videoStopped(void *plugin);

};
