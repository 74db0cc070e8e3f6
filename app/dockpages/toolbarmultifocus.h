#pragma once

#include <QWidget>

class MesureScene;
struct cameraInfos;

// The focus-stacking and panorama panel of the dock.
class ToolBarMultiFocus : public QWidget
{
    Q_OBJECT
public:
    ToolBarMultiFocus(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene);

    int pageIndex() const { return m_pageIndex; }

public slots:
    void tabSelectionChanged(int index);
    void videoStarted(void *plugin, cameraInfos *infos);
    void videoStopped(void *plugin);

private:
    int m_pageIndex;
    QWidget *m_view;
    MesureScene *m_scene;
};
