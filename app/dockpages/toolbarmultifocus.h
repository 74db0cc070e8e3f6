#pragma once

#include "stacking/cvmultifocus.h"
#include "stacking/cvpanofocus.h"
#include "dockpage.h"
#include "docktoolbar.h"
#include "ui_multifocus.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class GraphicsView;
class MesureScene;
class ProcessHost;
class QGridLayout;
class QLabel;
class QSlider;
class ctkPopupWidget;
struct cameraInfos;

// The focus-stacking and panorama page: the operator collects image files, pages through them,
// sends one to the scene, or runs a focus stack, a side-by-side composition or a panorama into
// the scene's image.
//
// An entry keeps the file's path, size, time and a thumbnail, never the decoded image: a run
// decodes the files again one at a time, so a series of large frames needs no more memory than
// the result and a frame or two. A file changed or unreadable since loading stops the run with a
// message naming it, and the scene keeps its image.
class ToolBarMultiFocus : public DockToolBar, public Ui_MultiFocus, public DockPage
{
    Q_OBJECT

public:
    enum Mode { MultiFocus = 0, Compose = 1, PanoFocus = 2, PanoFocusCrop = 3 };

    // Without a host the panel keeps the window's flags to itself.
    ToolBarMultiFocus(QWidget* parent, int tabIndex, GraphicsView* mainView, MesureScene* scene,
                      ProcessHost* host = nullptr);
    ~ToolBarMultiFocus() override;

    int imageCount() const { return int(m_entries.size()); }
    QString imagePath(int index) const { return m_entries.value(index).path; }
    int previewIndex() const { return m_previewIndex; }
    QSlider* horizontalAperture() const { return m_sliderA; }
    QSlider* verticalAperture() const { return m_sliderB; }
    ctkPopupWidget* aperturePopup() const { return m_popup; }

    // Appends files as a choice in the file dialog does.
    void loadFiles(const QStringList& paths);

public slots:
    void updateUI();
    void tabSelectionChanged(int index) override;
    void videoStarted(void* plugin, cameraInfos* infos);
    void videoStopped(void* plugin);

protected slots:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void onSelectedFromTab() override;
    void onUnSelectedFromTab() override;
    void prepareSettings();
    void unprepareSettings();
    void onRead();
    void onRun();
    void onDelete();
    void onBefore();
    void onAfter();
    void onBefore2();
    void onAfter2();
    void onCurrentIndexChanged(int index);
    void valAChanged(int value);
    void valBChanged(int value);

private:
    struct Entry
    {
        QString path;
        QSize size;
        qint64 bytes = 0;
        QDateTime modified;
        QImage thumbnail;
    };
    enum class Added { Appended, Mismatch, Unreadable };
    // None: the view stays; NextFrame: the views fit the scene to the next frame; Now: the main
    // view refits at once as well.
    enum class Refit { None, NextFrame, Now };

    Added addFile(const QString& path, bool appendMismatch);
    void warnMismatch();
    void showPreview(int index);
    void page(int step);
    // The entry's image as it was loaded, or null after telling the operator why not.
    QImage decode(const Entry& entry);
    void installResult(const QImage& image, Refit refit);
    void runMultiFocus();
    void runCompose();
    void runPanorama(bool crop);
    void tellOperator(const QString& text);

    ProcessHost* m_host = nullptr;
    std::unique_ptr<ProcessHost> m_ownHost;
    GraphicsView* m_view = nullptr;
    MesureScene* m_scene = nullptr;
    QList<Entry> m_entries;
    QRectF m_reference;
    cvMultiFocus m_focus;
    cvPanoFocus m_pano;
    int m_previewIndex = 0;
    bool m_sendToDocument = false;
    QSlider* m_sliderA = nullptr;
    QSlider* m_sliderB = nullptr;
    QLabel* m_nameA = nullptr;
    QLabel* m_nameB = nullptr;
    QLabel* m_valueA = nullptr;
    QLabel* m_valueB = nullptr;
    QGridLayout* m_popupLayout = nullptr;
    ctkPopupWidget* m_popup = nullptr;
};
