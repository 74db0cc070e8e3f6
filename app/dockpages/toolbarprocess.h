#pragma once

#include "builtinprocesses.h"
#include "cvprocessing.h"
#include "dockpage.h"
#include "docktoolbar.h"
#include "histogram/lookuptables.h"
#include "processingrun.h"
#include "ui_process.h"

#include <QFont>
#include <QImage>
#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ctkPopupWidget;
class GammaAndLevels;
class ImageHistogram;
class MesureScene;
class ProcessHost;
class AbstractBaseItem;
class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QMenu;
class QtPieMenu;
class SpinSlider;
class WidgetDashStyle;
class WidgetLineWidth;
class WidgetPopup;
struct cameraInfos;

// The main tool bar, page 0 of the dock: the operator picks drawing tools, measures and
// annotations for the scene, styles, stacks, locks and deletes items, and sets the limits of the
// detections, and runs processings and detections on the scene's picture. It reaches the program
// only through its host and the scene through its signals.
class ToolBarProcess : public DockToolBar, public Ui_Process, public DockPage
{
    Q_OBJECT
    // Its rows name the operations' slots.
    friend std::span<const BuiltInProcess> builtInProcesses();

public:
    // Without a host the panel keeps a new user's values to itself.
    explicit ToolBarProcess(QWidget* parent = nullptr, int tabIndex = 0, QWidget* mainView = nullptr,
                            MesureScene* scene = nullptr, ProcessHost* host = nullptr);
    ~ToolBarProcess() override;

    ProcessHost* host() const { return m_host; }
    // A picture opened as the new background: what a cancel puts back and adjustments start from.
    void setCurrentImage(const QImage& image)
    {
        cancelImage = image;
        adjustSourceImage = image;
    }
    const QImage& currentImage() const { return cancelImage; }
    bool lockStateTool() const { return m_lockFlag; }
    bool grayFlag() const { return m_grayFlag; }
    WidgetLineWidth* lineWidthPicker() const { return m_lineWidthPicker; }
    WidgetDashStyle* dashStylePicker() const { return m_dashStylePicker; }
    QMenu* toolsMenu() const { return m_toolsMenu; }
    QMenu* mesuresMenu() const { return m_mesuresMenu; }
    QMenu* annotationsMenu() const { return m_annotationsMenu; }
    QMenu* layersMenu() const { return m_layersMenu; }
    QMenu* fontMenu() const { return m_fontMenu; }
    QMenu* processingsMenu() const { return m_processingsMenu; }
    QMenu* detectionsMenu() const { return m_detectionsMenu; }
    // Processing objects by key, which their menu entries carry as data (null where the creation
    // failed); owned.
    const QMap<QString, cvProcessing*>& processings() const { return processingMap; }
    cvProcessing* currentProcessing() const { return m_currentProcessing.data(); }
    // The picture a cancel puts back.
    QImage cancelPicture() const { return cancelImage; }
    QMenu* savingMenu() const { return m_savingMenu; }
    QMenu* calibrationMenu(int shortcut) const { return m_calibMenus[shortcut == 2 ? 1 : 0]; }
    QtPieMenu* layersPieMenu() const { return m_layersPieMenu; }
    ctkPopupWidget* toolsPopup() const { return m_toolsPopup; }
    ctkPopupWidget* mesuresPopup() const { return m_mesuresPopup; }
    ctkPopupWidget* annotationsPopup() const { return m_annotationsPopup; }
    ctkPopupWidget* pickersPopup() const { return m_pickersPopup; }
    // The slider pop-up, null until the first right click.
    WidgetPopup* sliderPopup() const { return m_sliderPopup; }
    SpinSlider* popSlider(int number) const;
    QCheckBox* grayCheckBox() const { return m_grayCheck; }
    QToolButton* resetButton() const { return m_resetButton; }

    // How the font menu asks for a font; ok false means cancelled. Tests install a scripted
    // answer; an empty handler brings back the font dialog.
    using AskFontHandler = std::function<QFont(const QFont& current, QWidget* parent, bool* ok)>;
    static void setAskFontHandler(AskFontHandler handler);
    // How the difference asks for its reference picture; an empty path means none. Tests install
    // a scripted answer; an empty handler brings back the file dialog.
    using AskReferenceHandler = std::function<QString(QWidget* parent)>;
    static void setAskReferenceHandler(AskReferenceHandler handler);

    // The pending crop frame, or null.
    AbstractBaseItem* cropFrame() const { return m_cropFrame.data(); }
    // The open levels dialog, or null; the look-up tables it fills.
    GammaAndLevels* levelsDialog() const;
    const IPPLUTS& levelsTables() const { return lut; }
    ImageHistogram* histogram() const { return m_histogram; }

Q_SIGNALS:
    void setLayerCommand(int command);
    // The new mode: "Select" or the class name of a tool or annotation.
    void setSelect(QString mode, int value);
    void setMesure(QString name, int value);
    void setFirstColor(QColor colour);
    void setLineWidth(int width);
    void setDashStyle(int style);
    void setLockedState(bool locked);
    void setConstainedState(bool state);
    void setToFontCentroid(QFont& font);
    void setToFontMarkers(QFont& font);
    void setTransfertCommand(bool state);
    void setDeleteCommand(bool state);
    void setGridCommand(bool state);
    // The keyboard mode was switched on or off (the host holds it).
    void keyboardModeToggled();

public Q_SLOTS:
    void updateUI();
    void tabSelectionChanged(int index) override;
    // A width or style the pickers do not offer is taken as 1.
    void DolineWidthChanged(int width);
    void DolineDashStyleChanged(int style);
    virtual void setLockStateTool(bool locked);
    virtual void setSelect();
    void firstColorChanged(QColor colour);
    void opCrossHair();
    virtual void opKeyboard();
    void opEditionForceMode();
    void opEditionMode();
    void opVideoLock();
    void PopSliderChanged(int value);
    void PopSlider2Changed(int value);
    void PopSlider3Changed(int value);
    void PopSlider4Changed(int value);
    void PopSlider5Changed(int value);
    void PopSlider6Changed(int value);
    void PopSlider7Changed(int value);
    void PopSlider8Changed(int value);
    void PopSlider9Changed(int value);
    void CheckChanged(int state);
    void ButtonChanged();
    // Chooses the saving mode by the action's text; runs nothing.
    void savingSupport(QAction* action);
    // Runs the saving mode: 4 and 5 publish the image on the HTTP image server.
    void savingSupportMode();
    // Choose shortcut calibration 1 or 2 by its menu entry; the choice is kept in its file.
    void opSET_DEFAUT_CALIB_1(QAction* action);
    void opSET_DEFAUT_CALIB_2(QAction* action);
    // Load shortcut calibration 1 or 2: the listed file of exactly the chosen name.
    void opCALIB_1();
    void opCALIB_2();

protected Q_SLOTS:
    void videoStarted(void* plugin, cameraInfos* infos);
    void videoStopped(void* plugin);
    void onSelectedFromTab() override;
    void onUnSelectedFromTab() override;
    void onSetCancel(bool enabled);
    void commonSettings();
    void commonOperate();
    void opRun();
    void opApply();
    void opCancel();
    void opOpenCVSupport(QAction* action);
    void maintoolSupport(QAction* action);
    void mesuresSupport(QAction* action);
    void annotationSupport(QAction* action);
    void layersSupport(QAction* action);
    void fontSupport(QAction* action);
    void opDelete();
    void opLockUnlock();
    void opGrid();
    void opExcel();
    void PieMenuSupport();
    void PieMenuSupportUp();
    void PieMenuSupportUpUp();
    void PieMenuSupportDown();
    void PieMenuSupportDownDown();
    void opInvert();
    void opDespekle();
    void opBlank();
    void opPROTANOPIA();
    void opDEUTERANOPIA();
    void opTRITANOPIA();
    void opPyrSeg();
    void opVoronoi();
    void opGammaLevels();
    void opTreshLevels();
    void opCrop();
    void opDifference();
    void onCalculationStarted(const ImageHistogram* histogram);
    void onCalculationFinished(const ImageHistogram* histogram, bool success);
    void operateLUTrefreshed(int* table);
    void operateTRESHChanged(int low, int high);
    void GammaAndLevelsclosing();
    void onObjectDelete(void* item, QString type, quint32 id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private Q_SLOTS:
    // A processing's preview, passed on to the host.
    void processingPreview(void* sender, QImage* image);

private:
    // Whether a filter key passes the functor map (decided once, at construction).
    bool shown(const QString& key) const;
    QMenu* buildItemMenu(const QStringList& classNames, QAction* selectAction, bool tools);
    ctkPopupWidget* menuPopup(QToolButton* button, QMenu* menu, int duration);
    void buildSliderPopup();
    void fillSliderPopup();
    // Menu entry (shown name, its key as data) and object of one processing; previews connected
    // when asked.
    void addProcessing(QMenu* menu, const QString& icon, const QString& name, const QString& key,
                       cvProcessing* processing, bool preview);
    // The name a processing of the panel's menus is shown by.
    QString shownName(const cvProcessing* processing) const;
    // After a detection: back to "Select", then the counts for the operator.
    void detectionDone(const std::optional<QString>& told);

    void buildSavingMenu();
    // The menu of calibration shortcut 1 or 2 from the current Calibrations folder, the file of
    // exactly `chosen` marked; set on its button in place of the old one.
    void buildCalibrationMenu(int shortcut, const QString& chosen);
    void chooseCalibration(int shortcut, QAction* action);
    void loadCalibrationShortcut(int shortcut);
    // The built-in operation of that row of builtInProcesses(); nothing for another number.
    void runBuiltIn(int row);
    // Runs change() on a copy of the picture, shows it and keeps the old one for a cancel.
    void simpleOperation(const std::function<void(QImage&)>& change, bool finish = true);
    void colourBlindView(int deficiency);
    void levelsOrThreshold(bool threshold);
    void dropCropFrame();

    std::unique_ptr<ProcessHost> m_ownHost;
    QMenu* m_savingMenu = nullptr;
    ProcessHost* m_host = nullptr;
    QImage cancelImage;
    QImage adjustSourceImage;
    WidgetLineWidth* m_lineWidthPicker = nullptr;
    WidgetDashStyle* m_dashStylePicker = nullptr;
    ctkPopupWidget* m_pickersPopup = nullptr;
    QGridLayout* m_pickersLayout = nullptr;
    ctkPopupWidget* m_annotationsPopup = nullptr;
    ctkPopupWidget* m_toolsPopup = nullptr;
    ctkPopupWidget* m_mesuresPopup = nullptr;
    WidgetPopup* m_sliderPopup = nullptr;
    SpinSlider* m_popSliders[9] = {};
    QFrame* m_popLines[4] = {};
    QCheckBox* m_grayCheck = nullptr;
    QToolButton* m_resetButton = nullptr;
    QtPieMenu* m_layersPieMenu = nullptr;
    bool m_lockFlag = false;
    bool m_grayFlag = false;
    bool m_filtering = false;
    QMap<QString, int> m_functorMap;
    // Made without parent, as the menus of a tool button are; deleted with the panel.
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_mesuresMenu = nullptr;
    QMenu* m_annotationsMenu = nullptr;
    QMenu* m_layersMenu = nullptr;
    QMenu* m_fontMenu = nullptr;
    QMenu* m_processingsMenu = nullptr;
    QMenu* m_detectionsMenu = nullptr;

    QMap<QString, cvProcessing*> processingMap;
    QPointer<cvProcessing> m_currentProcessing;
    std::unique_ptr<ProcessingRun> m_run;

    QMenu* m_calibMenus[2] = {};
    QPointer<AbstractBaseItem> m_cropFrame;
    IPPLUTS lut{};
    ImageHistogram* m_histogram = nullptr;
    // The pixels the histogram thread counts: its own copy, so that a new cancelImage cannot
    // free them under the running count.
    QImage m_histogramImage;
    int m_histogramMode = 2;
    QPointer<GammaAndLevels> m_levelsDialog;
    bool m_thresholdMode = false;
};
