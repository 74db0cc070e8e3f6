#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QGraphicsScene;
class customgraphicsview;
struct cameraInfos;
namespace Ui {
class SecondView;
}

// The second view: a separate window on the measurement scene at its own zoom that can follow
// the main view's clicks and moves.
class alternateView : public QDialog
{
    Q_OBJECT

public:
    // mainView is the view whose viewMouseClick(QPointF) and viewMouseMoved(QPointF) it follows.
    alternateView(QWidget* parent, QObject* mainView, QGraphicsScene* scene);
    ~alternateView() override;

    customgraphicsview* graphicsView() const;

signals:
    // The processing tool bar goes back to the selection tool.
    void selectToolRequested();

public slots:
    void opAttaching(int mode);
    void resetScale();
    void setSelect();
    void opLock();
    void setScrollBars();

protected slots:
    void videoStarted(void* sender, cameraInfos* infos);
    void videoStopped(void* sender);

private:
    std::unique_ptr<Ui::SecondView> m_ui;
    QPointer<QObject> m_mainView;
    QGraphicsScene* m_scene = nullptr;
};
