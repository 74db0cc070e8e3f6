#pragma once

#include "dockpage.h"

#include <QString>
#include <QToolBar>


class MesureScene;
struct cameraInfos;

// The segmentation tool bar, a page of the main window's dock. Only what the measurement scene and the main window
// reach is here so far.
class ToolBarWShade : public QToolBar, public DockPage
{
    Q_OBJECT

public:
    explicit ToolBarWShade(QWidget* parent = nullptr);
    ToolBarWShade(QWidget* parent, int pageIndex, QWidget* view, MesureScene* scene);
    ~ToolBarWShade() override;


public Q_SLOTS:
    // A drawing tool changed; item is the tool, what names the change.
    virtual void ItemChanged(void* item, QString what, void* data);

    void tabSelectionChanged(int index) override;
    void videoStarted(void* plugin, cameraInfos* infos);
    void videoStopped(void* plugin);

};
