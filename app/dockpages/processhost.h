#pragma once

#include <QChar>
#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>

class VideoInterface;

class QImage;

// What the processing tool bar reads and changes of the program around it: the user's choices,
// the status label, the window commands and the limits the detections use. This base keeps a new
// user's values in memory and runs no command, so a panel without a main window (tests, tools)
// works on its own; the main window gives its own.
class ProcessHost
{
public:
    // The limits of the detections and the segmentation; the first four are saved with the
    // user's settings, the others start at these values at every start.
    struct DetectionLimits
    {
        int minArea = 400;
        int maxObjects = 128;
        double maxFormLimit = 1.05;
        double minFormLimit = 0.95;
        int maxRadius = 100;
        int minRadius = 10;
        int meanSPColors = 20;
        int meanSRColors = 40;
        int meanLVColors = 1;
    };

    virtual ~ProcessHost() = default;

    // Item class name, processing key or operation name -> 1 shown, anything else hidden.
    virtual QMap<QString, int> functorMap() const { return m_functorMap; }
    // 1: drop-down menus; otherwise pop-ups and the pie menu.
    virtual int usePopUp() const { return m_usePopUp; }
    // 1: a finished item leaves its tool active; 3: back to "Select".
    virtual int toolEditionMode() const { return m_toolEditionMode; }
    virtual void setToolEditionMode(int mode) { m_toolEditionMode = mode; }
    virtual QColor defaultColor() const { return m_defaultColor; }
    virtual void setDefaultColor(const QColor& colour) { m_defaultColor = colour; }
    virtual int crossHair() const { return m_crossHair; }
    virtual void setCrossHair(int on) { m_crossHair = on; }
    virtual int keyboardMode() const { return m_keyboardMode; }
    virtual void setKeyboardMode(int mode) { m_keyboardMode = mode; }
    virtual int saveMode() const { return m_saveMode; }
    virtual void setSaveMode(int mode) { m_saveMode = mode; }
    virtual QString serverAddressText() const { return QString(); }
    // Publishes the image on the HTTP image server: 4 the bare underlay, 5 with the items drawn.
    virtual void streamHTTP(int kind) { Q_UNUSED(kind) }
    // Saving modes 0 to 3: the document or the image, through a file dialog or at once under a
    // numbered name.
    virtual void saveDoc() {}
    virtual void instantSaveDoc() {}
    virtual void saveImage() {}
    virtual void instantSaveImage() {}
    // The global calibration was loaded from a file: the calibration panel and the window title
    // follow.
    virtual void calibrationLoaded() {}
    virtual DetectionLimits detectionLimits() const { return m_limits; }

    // What a run hands to a processing of the program's calibration: the calibrated size of a
    // pixel, and pixels per millimetre of the reference circle.
    struct CalibrationValues
    {
        double unit = 1.0;
        double pixel = 1.0;
    };
    virtual CalibrationValues calibrationValues() const { return {}; }
    // A processing's preview picture; the main window shows it in place of the scene's picture.
    virtual void processingStreamImage(void* sender, QImage* image)
    {
        Q_UNUSED(sender);
        Q_UNUSED(image);
    }
    virtual void setDetectionLimits(const DetectionLimits& limits) { m_limits = limits; }

    // The current tool, measure or command in the status bar.
    virtual void showStatus(const QString& text) { m_status = text; }
    virtual QString status() const { return m_status; }
    // What a detection found and kept: the status bar, and standard error when nobody watches.
    virtual void tellResult(const QString& text) { showStatus(text); }
    virtual bool cameraActive() const { return false; }
    // Flips the calibration panel's lock of the camera's zoom and focus; the new state.
    virtual bool toggleVideoLock() { return m_videoLock = !m_videoLock; }
    // Shows or hides the results table, the second view; the status bar and scroll bars.
    virtual void tableView() {}
    virtual void alternateView() {}
    virtual void statusBarOnOff() {}

    // What the analysis panels use besides.
    // 2 for a user, 3 and above for the administrator.
    virtual int applicationMode() const { return m_applicationMode; }
    // The camera plug-in that delivers the live image, or null.
    virtual VideoInterface* activeVideo() const { return nullptr; }
    // The user's camera setting ("CAMERA").
    virtual QString cameraSetting() const { return m_camera; }
    virtual void setCameraSetting(const QString& model) { m_camera = model; }
    // Rebuilds the camera command menu; an empty list leaves its single "none" entry.
    virtual void createMenuBars(const QStringList&) {}
    // A calibration file was written: the window title and the calibration menu follow.
    virtual void calibrationSaved() {}
    virtual QString documentsFolder() const { return QString(); }
    virtual QString currentFileName() const { return QString(); }
    virtual QString csvSeparator() const { return QStringLiteral(";"); }
    // Shows the window's CSV editor (made once, owned by the window) on the file.
    virtual void openCsvFile(const QString&, QChar) {}

    // What the focus-stacking page changes of the window: a new scene image marks the document
    // modified and asks the views to fit the scene to the next frame; its file dialogs start in
    // the window's dialog folder.
    virtual void markDocumentModified() {}
    virtual void fitSceneToNextFrame() {}
    virtual QString dialogDirectory() const { return QString(); }

    // Test and stand-alone settings.
    void setApplicationMode(int mode) { m_applicationMode = mode; }
    void setFunctorMap(const QMap<QString, int>& map) { m_functorMap = map; }
    void setUsePopUp(int value) { m_usePopUp = value; }

private:
    QMap<QString, int> m_functorMap;
    int m_applicationMode = 2;
    QString m_camera;
    int m_usePopUp = 0;
    int m_toolEditionMode = 3;
    QColor m_defaultColor = QColor(255, 0, 0);
    int m_crossHair = 0;
    int m_keyboardMode = 0;
    int m_saveMode = 0;
    bool m_videoLock = false;
    QString m_status;
    DetectionLimits m_limits;
};
