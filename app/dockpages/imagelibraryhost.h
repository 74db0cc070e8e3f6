#pragma once

#include "processhost.h"

#include <QString>

// What the image-library page reads and asks of the program around it: the user's folders and
// limit, opening a file as the document, the recent-file list, the status label and the limits
// and calibration the comparisons hand to the analyses. This base keeps its values in memory and
// runs no command, so the page works without a main window (tests); the main window gives its own.
class ImageLibraryHost
{
public:
    virtual ~ImageLibraryHost() = default;

    // The user's "imagePath" and "userPath" folders, and "ImagesInList", the most images listed.
    virtual QString imageFolder() const { return m_imageFolder; }
    virtual QString userFolder() const { return m_userFolder; }
    virtual int imagesInList() const { return m_imagesInList; }
    // Opens the file as the document: a document, a drawing or a background image.
    virtual void readDoc(const QString& path) { m_opened << path; }
    // Drops recent files that no longer exist.
    virtual void updateRecentFileActions() { ++m_recentUpdates; }
    virtual void showStatus(const QString& text) { m_status = text; }
    virtual ProcessHost::DetectionLimits detectionLimits() const { return m_limits; }
    virtual ProcessHost::CalibrationValues calibrationValues() const { return {}; }

    // Test and stand-alone settings, and what was asked.
    void setImageFolder(const QString& folder) { m_imageFolder = folder; }
    void setUserFolder(const QString& folder) { m_userFolder = folder; }
    void setImagesInList(int count) { m_imagesInList = count; }
    void setDetectionLimits(const ProcessHost::DetectionLimits& limits) { m_limits = limits; }
    QStringList opened() const { return m_opened; }
    int recentUpdates() const { return m_recentUpdates; }
    QString status() const { return m_status; }

private:
    QString m_imageFolder;
    QString m_userFolder;
    int m_imagesInList = 512;
    QStringList m_opened;
    int m_recentUpdates = 0;
    QString m_status;
    ProcessHost::DetectionLimits m_limits;
};
