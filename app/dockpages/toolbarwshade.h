#pragma once

#include <QString>
#include <QToolBar>


class MesureScene;
struct cameraInfos;

// The segmentation tool bar, a page of the main window's dock. Only what the measurement scene and the main window
// reach is here so far.
class ToolBarWShade : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolBarWShade(QWidget* parent = nullptr);
    ToolBarWShade(QWidget* parent, int pageIndex, QWidget* view, MesureScene* scene);
    ~ToolBarWShade() override;

    int pageIndex() const { return m_pageIndex; }

public Q_SLOTS:
    // A drawing tool changed; item is the tool, what names the change.
    virtual void ItemChanged(void* item, QString what, void* data);

    void tabSelectionChanged(int index);
    void videoStarted(void* plugin, cameraInfos* infos);
    void videoStopped(void* plugin);

private:
    int m_pageIndex = -1;
    QWidget* m_view = nullptr;
    MesureScene* m_scene = nullptr;
};
