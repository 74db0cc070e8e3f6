/*
 * Answers the image-library page by passing each call on to the main window. Folders and the list
 * limit come from the user settings, while status text, detection limits and calibration go
 * through the window's process host, so the page and the processing panel work with the same
 * numbers.
 */
#include "mainwindowimageshost.h"

#include "mainwindow.h"

QString MainWindowImagesHost::imageFolder() const { return m_window.userSettings().imagePath; }
QString MainWindowImagesHost::userFolder() const { return m_window.userSettings().userPath; }
int MainWindowImagesHost::imagesInList() const { return m_window.userSettings().ImagesInList; }
void MainWindowImagesHost::readDoc(const QString& path) { m_window.readDoc(path); }
void MainWindowImagesHost::updateRecentFileActions() { m_window.updateRecentFileActions(); }
void MainWindowImagesHost::showStatus(const QString& text) { m_window.processHost()->showStatus(text); }

ProcessHost::DetectionLimits MainWindowImagesHost::detectionLimits() const
{
    return m_window.processHost()->detectionLimits();
}

ProcessHost::CalibrationValues MainWindowImagesHost::calibrationValues() const
{
    return m_window.processHost()->calibrationValues();
}
