#pragma once

#include "framework/abstractbaseitem.h"
#include "dockpage.h"
#include "docktoolbar.h"
#include "ui_microhardness.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class MesureScene;
class ProcessHost;
struct cameraInfos;

// The micro-hardness page: the test load, the Vickers marks' diagonals and hardness in several
// units against optional limits, a per-mark lock of the load and the export of every mark as CSV.
// The view shortcut buttons are the main window's to connect.
class ToolBarHardness : public DockToolBar, public Ui_MicroHardness, public DockPage
{
    Q_OBJECT

public:
    // Without a host the panel keeps a user's values to itself.
    explicit ToolBarHardness(QWidget* parent = nullptr, int tabIndex = -1, QWidget* mainView = nullptr,
                             MesureScene* scene = nullptr, ProcessHost* host = nullptr);
    ~ToolBarHardness() override;

    ProcessHost* host() const { return m_host; }
    AbstractBaseItem* currentItem() const { return m_current.data(); }
    int savedEditionMode() const { return m_savedEditionMode; }

public slots:
    // A drawing tool reported a result; only "VICKERS" is shown.
    virtual void ItemChanged(void* item, QString what, void* result);
    void videoStarted(void* plugin, cameraInfos* infos);
    void videoStopped(void* plugin);
    void onSelectedFromTab() override;
    void onUnSelectedFromTab() override;
    void setLockStateTool(bool mLockerState);
    QList<AbstractBaseItem*> get_VickersP();
    void CHARGEchanged(int index);
    void opPolygon4();
    void opLock();
    void opUpdate();

public slots:
    void updateUI();
    void tabSelectionChanged(int index) override;
    // The scene has just created a drawing tool on a mouse press.
    virtual void NewToolOnMouseDown(AbstractBaseItem* item);
    void Save();

private:
    void setCurrentItem(AbstractBaseItem* item);
    void clearLimitMarks();
    void sendLoad(AbstractBaseItem* item);
    void clearResults();

    MesureScene* m_scene = nullptr;
    std::unique_ptr<ProcessHost> m_ownHost;
    ProcessHost* m_host = nullptr;
    // Guarded: a mark deleted in the scene leaves the panel without one.
    QPointer<AbstractBaseItem> m_current;
    int m_savedEditionMode = 3;
    bool m_shown = false;
};
