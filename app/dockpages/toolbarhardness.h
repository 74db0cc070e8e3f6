#pragma once

#include "dockpage.h"

#include <QString>
#include <QToolBar>

class AbstractBaseItem;
class MesureScene;
struct cameraInfos;

// The micro-hardness tool bar, a page of the main window's dock. Only what the measurement scene and the main window
// reach is here so far.
class ToolBarHardness : public QToolBar, public DockPage
{
    Q_OBJECT

public:
    explicit ToolBarHardness(QWidget* parent = nullptr);
    ToolBarHardness(QWidget* parent, int pageIndex, QWidget* view, MesureScene* scene);
    ~ToolBarHardness() override;


public Q_SLOTS:
    // A drawing tool changed; item is the tool, what names the change.
    virtual void ItemChanged(void* item, QString what, void* data);
    // The scene has just created a drawing tool on a mouse press.
    virtual void NewToolOnMouseDown(AbstractBaseItem* item);
    void tabSelectionChanged(int index) override;
    void videoStarted(void* plugin, cameraInfos* infos);
    void videoStopped(void* plugin);

};
