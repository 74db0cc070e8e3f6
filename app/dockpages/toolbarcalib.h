#pragma once

#include <QWidget>
#include <QVariant>
class MesureScene;
struct cameraInfos;

// The calibration panel of the dock.
class ToolBarCalib : public QWidget
{
    Q_OBJECT
public:
    ToolBarCalib(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene);

    int pageIndex() const { return m_pageIndex; }

public slots:
    void tabSelectionChanged(int index);
    void videoStarted(void *plugin, cameraInfos *infos);
    void videoStopped(void *plugin);
    void VideozoomChange(void *plugin, double zoom);
    void VideofocusChange(void *plugin, double focus);
    void VideovalueChange(void *plugin, QString name, QVariant value);
    void updateUI();
    void calibCheck();
private:
    int m_pageIndex;
    QWidget *m_view;
    MesureScene *m_scene;
};
