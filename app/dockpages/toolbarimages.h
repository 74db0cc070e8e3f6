#pragma once

#include "dockpage.h"

#include <QWidget>
#include <QStringList>
#include <QVariant>
class MesureScene;
struct cameraInfos;

// The image-library panel of the dock.
class ToolbarImages : public QWidget, public DockPage
{
    Q_OBJECT
public:
    ToolbarImages(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene);

    // The library's folders; the main window fills it and reads it back before deleting the panel.
    QStringList folders;
public slots:
    void tabSelectionChanged(int index) override;
    void videoStarted(void *plugin, cameraInfos *infos);
    void videoStopped(void *plugin);
    void _fileSaved(QString path);
    void VideovalueChange(void *plugin, QString name, QVariant value);
};
