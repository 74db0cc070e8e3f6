#pragma once

#include "dockpages/imagelibraryhost.h"

class MainWindow;

// The main window as the image-library page sees it: the user's folders and limit, opening a
// file, the recent files, the status label, and the processing panel's limits and calibration.
class MainWindowImagesHost final : public ImageLibraryHost
{
public:
    explicit MainWindowImagesHost(MainWindow& window) : m_window(window) {}

    QString imageFolder() const override;
    QString userFolder() const override;
    int imagesInList() const override;
    void readDoc(const QString& path) override;
    void updateRecentFileActions() override;
    void showStatus(const QString& text) override;
    ProcessHost::DetectionLimits detectionLimits() const override;
    ProcessHost::CalibrationValues calibrationValues() const override;

private:
    MainWindow& m_window;
};
