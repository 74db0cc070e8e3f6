#pragma once

#include <QWidget>
#include <QStringList>
#include <QVariant>
class MesureScene;
struct cameraInfos;

// The image-library panel of the dock.
class ToolbarImages : public QWidget
{
    Q_OBJECT
public:
    ToolbarImages(QWidget *parent, int pageIndex, QWidget *view, MesureScene *scene);

    int pageIndex() const { return m_pageIndex; }
    // The library's folders; the main window fills it and reads it back before deleting the panel.
    QStringList folders;
public slots:
    void tabSelectionChanged(int index);
    void videoStarted(void *plugin, cameraInfos *infos);
    void videoStopped(void *plugin);
    void _fileSaved(QString path);
    void VideovalueChange(void *plugin, QString name, QVariant value);
private:
    int m_pageIndex;
    QWidget *m_view;
    MesureScene *m_scene;
};
