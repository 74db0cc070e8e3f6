#pragma once

#include "dockpage.h"

#include <QWidget>
#include <QVariant>
class MesureScene;
struct cameraInfos;

// The calibration panel of the dock.
class ToolBarCalib : public QWidget, public DockPage
{
    Q_OBJECT
public:
    ToolBarCalib(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene);

    // The camera's zoom and focus are locked against changes (flipped by the tools page).
    bool locked = false;


public slots:
    void tabSelectionChanged(int index) override;
    void videoStarted(void *plugin, cameraInfos *infos);
    void videoStopped(void *plugin);
    void VideozoomChange(void *plugin, double zoom);
    void VideofocusChange(void *plugin, double focus);
    void VideovalueChange(void *plugin, QString name, QVariant value);
    void updateUI();
    void calibCheck();
};
