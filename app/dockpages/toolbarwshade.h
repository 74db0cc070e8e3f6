#pragma once

#include "dockpage.h"
#include "docktoolbar.h"
#include "ui_segmentation.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class MesureScene;
class ProcessHost;
class QListWidgetItem;
struct cameraInfos;

// The segmentation page of the dock: lasso strokes give coloured segments, which the operator
// recolours or turns into a white mask; "AutoSegment" filters the whole picture by mean shift.
// label1 shows the picture the page works on, label2 the latest result.
class ToolBarWShade : public DockToolBar, public Ui_Segmentation, public DockPage
{
    Q_OBJECT

public:
    explicit ToolBarWShade(QWidget* parent = nullptr);
    // Without a host the page keeps a new user's values to itself.
    ToolBarWShade(QWidget* parent, int pageIndex, QWidget* view, MesureScene* scene, ProcessHost* host = nullptr);
    ~ToolBarWShade() override;

    const QList<QColor>& segmentColours() const { return m_colours; }
    const QImage& workingImage() const { return m_working; }
    const QImage& segmentMap() const { return m_segmentMap; }
    // Right clicks on the page go to this widget (the tools page's slider pop-up).
    void setContextMenuTarget(QWidget* target) { m_contextTarget = target; }

    // How a segment's new colour is asked; an invalid colour means cancelled. Tests install a
    // scripted answer; an empty handler brings back the colour dialog.
    using AskColourHandler = std::function<QColor(const QColor& current, QWidget* parent)>;
    static void setAskColourHandler(AskColourHandler handler);

public Q_SLOTS:
    // A drawing tool changed; item is the tool, what names the change, result its data.
    virtual void ItemChanged(void* item, QString what, void* result);
    void videoStarted(void* plugin, cameraInfos* infos);
    void videoStopped(void* plugin);
    void onSelectedFromTab() override;
    void onUnSelectedFromTab() override;
    void prepareSettings();
    void unprepareSettings();
    void opLasso();
    void opPyrSeg();
    void opDelete();
    void opRefresh();
    void opEdit();
    void iDoubleClicked(QListWidgetItem* item);
    void toggleButtonState(bool enabled);
    void updateUI();
    void tabSelectionChanged(int index) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void thumbnail(QLabel* label, const QImage& image, QSize size);
    void clearSegments();
    // Recolouring and the mask need a 32-bit working image of the segment map's size.
    bool segmentsUsable();
    void tellNoDetection();

    std::unique_ptr<ProcessHost> m_ownHost;
    ProcessHost* m_host = nullptr;
    int m_savedEditionMode = 3;
    QList<QColor> m_colours;
    QImage m_working;
    QImage m_segmentMap;
    bool m_segmented = false;
    QWidget* m_contextTarget = nullptr;
};
