#pragma once

#include "dockpages/processhost.h"

class MainWindow;

// The main window as the processing tool bar sees it: the user's settings, the status label,
// the window commands, the calibration panel's video lock and the detection limits (the first
// four saved with the user's settings, the others for this run only).
class MainWindowProcessHost final : public ProcessHost
{
public:
    explicit MainWindowProcessHost(MainWindow& window) : m_window(window) {}

    QMap<QString, int> functorMap() const override;
    int usePopUp() const override;
    int toolEditionMode() const override;
    void setToolEditionMode(int mode) override;
    QColor defaultColor() const override;
    void setDefaultColor(const QColor& colour) override;
    int crossHair() const override;
    void setCrossHair(int on) override;
    int keyboardMode() const override;
    void setKeyboardMode(int mode) override;
    int saveMode() const override;
    void setSaveMode(int mode) override;
    QString serverAddressText() const override;
    void streamHTTP(int kind) override;
    void saveDoc() override;
    void instantSaveDoc() override;
    void saveImage() override;
    void instantSaveImage() override;
    void calibrationLoaded() override;
    DetectionLimits detectionLimits() const override;
    void setDetectionLimits(const DetectionLimits& limits) override;
    CalibrationValues calibrationValues() const override;
    void processingStreamImage(void* sender, QImage* image) override;
    void showStatus(const QString& text) override;
    QString status() const override;
    void tellResult(const QString& text) override;
    bool cameraActive() const override;
    bool toggleVideoLock() override;
    void tableView() override;
    void alternateView() override;
    void statusBarOnOff() override;
    int applicationMode() const override;
    VideoInterface* activeVideo() const override;
    QString cameraSetting() const override;
    void setCameraSetting(const QString& model) override;
    void createMenuBars(const QStringList& commands) override;
    void calibrationSaved() override;
    QString documentsFolder() const override;
    QString currentFileName() const override;
    QString csvSeparator() const override;
    void openCsvFile(const QString& path, QChar delimiter) override;
    void markDocumentModified() override;
    void fitSceneToNextFrame() override;
    QString dialogDirectory() const override;

private:
    MainWindow& m_window;
    // Not saved: every start begins with these.
    int m_minRadius = 10;
    int m_maxRadius = 100;
    int m_meanSPColors = 20;
    int m_meanSRColors = 40;
    int m_meanLVColors = 1;
};
