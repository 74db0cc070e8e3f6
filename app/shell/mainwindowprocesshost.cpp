/*
 * Gives the processing tool bar its access to the main window: most calls are forwarded straight
 * to the window or to its user settings. The detection limits are the exception, since they are
 * gathered from the settings and from members of this object. Panels that may be absent, such as
 * the calibration bar, the results table and the CSV editor, are checked for null before use.
 * Calibration figures are read from the shared global calibration at each call.
 */
#include "mainwindowprocesshost.h"

#include "mainwindow.h"

#include "calibration.h"
#include "dockpages/toolbarcalib.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"

#include "csvreader.h"
#include "results/tableview.h"

#include <QDir>
#include <QLabel>

#include <cstdio>

QMap<QString, int> MainWindowProcessHost::functorMap() const
{
    // Returns a copy, so changes to it do not reach the configuration; without a configuration the
    // map is empty.
    return m_window.config() ? m_window.config()->functorMap : QMap<QString, int>();
}
int MainWindowProcessHost::usePopUp() const { return m_window.userSettings().usePopUp; }
int MainWindowProcessHost::toolEditionMode() const { return m_window.userSettings().ModeToolEdition; }
// Writes into the same settings object that MainWindowSceneHost reads, so the scene sees the new
// mode at its next query.
void MainWindowProcessHost::setToolEditionMode(int mode) { m_window.userSettings().ModeToolEdition = mode; }
QColor MainWindowProcessHost::defaultColor() const { return m_window.userSettings().DefColor; }
void MainWindowProcessHost::setDefaultColor(const QColor &colour) { m_window.userSettings().DefColor = colour; }
int MainWindowProcessHost::crossHair() const { return m_window.userSettings().CrossHair; }
void MainWindowProcessHost::setCrossHair(int on) { m_window.userSettings().CrossHair = on; }
int MainWindowProcessHost::keyboardMode() const { return m_window.userSettings().keyboardMode; }
void MainWindowProcessHost::setKeyboardMode(int mode) { m_window.userSettings().keyboardMode = mode; }
int MainWindowProcessHost::saveMode() const { return m_window.userSettings().SaveMode; }
void MainWindowProcessHost::setSaveMode(int mode) { m_window.userSettings().SaveMode = mode; }
QString MainWindowProcessHost::serverAddressText() const { return m_window.serverAddressText(); }
void MainWindowProcessHost::streamHTTP(int kind) { m_window.streamHTTP(kind); }
void MainWindowProcessHost::saveDoc() { m_window.opSaveDoc(); }
void MainWindowProcessHost::instantSaveDoc() { m_window.opInstantSave(); }
void MainWindowProcessHost::saveImage() { m_window.saveImage_Ex(); }
void MainWindowProcessHost::instantSaveImage() { m_window.opInstantSaveImage(); }

void MainWindowProcessHost::calibrationLoaded()
{
    // The calibration panel may not exist, but the window title has to be brought up to date
    // either way.
    if (ToolBarCalib *bar = m_window.calibBar())
        bar->updateUI();
    m_window.adjustWindowTitle();
}

ProcessHost::DetectionLimits MainWindowProcessHost::detectionLimits() const
{
    const UserSettings &settings = m_window.userSettings();
    // Joins two sources: the area, object count and form limits come from the user settings, the
    // radii and colour means from this object's members.
    DetectionLimits limits;
    limits.minArea = settings.mMinAreaObjects;
    limits.maxObjects = settings.MaxObjects;
    limits.maxFormLimit = settings.MaxFormLimit;
    limits.minFormLimit = settings.MinFormLimit;
    limits.maxRadius = m_maxRadius;
    limits.minRadius = m_minRadius;
    limits.meanSPColors = m_meanSPColors;
    limits.meanSRColors = m_meanSRColors;
    limits.meanLVColors = m_meanLVColors;
    return limits;
}

void MainWindowProcessHost::setDetectionLimits(const DetectionLimits &limits)
{
    // Replaces all nine values and checks no ranges. To change one, start from detectionLimits(),
    // alter that field and pass the whole struct back; a freshly built struct would overwrite the
    // other eight as well. The split between settings and members must match the one in
    // detectionLimits(), or a value would not be read back.
    UserSettings &settings = m_window.userSettings();
    settings.mMinAreaObjects = limits.minArea;
    settings.MaxObjects = limits.maxObjects;
    settings.MaxFormLimit = limits.maxFormLimit;
    settings.MinFormLimit = limits.minFormLimit;
    m_maxRadius = limits.maxRadius;
    m_minRadius = limits.minRadius;
    m_meanSPColors = limits.meanSPColors;
    m_meanSRColors = limits.meanSRColors;
    m_meanLVColors = limits.meanLVColors;
}

ProcessHost::CalibrationValues MainWindowProcessHost::calibrationValues() const
{
    CalibrationValues values;
    // With no calibration loaded, the values go back as CalibrationValues initialises them.
    if (const Calibration *calibration = globalCalibration) {
        values.unit = calibration->pixelsPerCalibrationUnit;
        // Pixels per millimetre, from the calibration circle: a radius of 50 pixels that measures
        // 5 mm gives 50 / 5 = 10.
        values.pixel = calibration->circleRadiusInPixels / calibration->circleRadiusInMM;
    }
    return values;
}

void MainWindowProcessHost::processingStreamImage(void *sender, QImage *image)
{
    m_window.processingStreamImage(sender, image);
}

void MainWindowProcessHost::showStatus(const QString &text) { m_window.showStatus(text); }

void MainWindowProcessHost::tellResult(const QString &text)
{
    m_window.showStatus(text);
    // In an unattended run the result also goes to the error stream, where it can be read without
    // the window. The text is an argument and not the format, so a percent sign in it prints as it
    // stands.
    if (m_window.m_unattended)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

QString MainWindowProcessHost::status() const
{
    // The label may not exist; an empty text then stands for no status.
    return m_window.m_statusMessageLabel ? m_window.m_statusMessageLabel->text() : QString();
}

bool MainWindowProcessHost::cameraActive() const { return m_window.activeVideo() != nullptr; }

bool MainWindowProcessHost::toggleVideoLock()
{
    ToolBarCalib *calib = m_window.calibBar();
    // False has two meanings for the caller: the video has just been unlocked, or there is no
    // calibration panel to hold the lock.
    if (!calib)
        return false;
    calib->locked = !calib->locked;
    // The panel shows the lock, so it has to be refreshed after the flag has changed.
    calib->updateUI();
    return calib->locked;
}

void MainWindowProcessHost::tableView() { m_window.tableView(); }
void MainWindowProcessHost::alternateView() { m_window.AlternateView(); }
void MainWindowProcessHost::statusBarOnOff() { m_window.statusBarONOFF(); }

int MainWindowProcessHost::applicationMode() const { return m_window.applicationMode(); }
VideoInterface *MainWindowProcessHost::activeVideo() const { return m_window.activeVideo(); }
QString MainWindowProcessHost::cameraSetting() const { return m_window.userSettings().CAMERA; }
void MainWindowProcessHost::setCameraSetting(const QString &model) { m_window.userSettings().CAMERA = model; }
void MainWindowProcessHost::createMenuBars(const QStringList &commands) { m_window.createMenuBars(commands); }

void MainWindowProcessHost::calibrationSaved()
{
    // Saving can change what the title and the calibration menu show, so both are refreshed; the
    // panel is left alone, unlike in calibrationLoaded().
    m_window.adjustWindowTitle();
    m_window.calibMenuUpdate();
}

QString MainWindowProcessHost::documentsFolder() const { return m_window.userSettings().docPath; }
QString MainWindowProcessHost::currentFileName() const { return m_window.getCurrentFileName(); }

QString MainWindowProcessHost::csvSeparator() const
{
    tableview *table = m_window.resultsWindow();
    // The table's own separator is used while there is a table, otherwise a fixed semicolon.
    return table ? table->getCSVchar() : QStringLiteral(";");
}

void MainWindowProcessHost::openCsvFile(const QString &path, QChar delimiter)
{
    // This comes before csvEditor() is asked for, so that an editor opened by this call is the one
    // that reads the file.
    m_window.openCsvEditor(path, delimiter);
    QString reason;
    // If there is still no editor, nothing is read and no message appears. The warning is shown
    // only when an existing editor fails to read the file, with the cause it left in reason.
    if (CsvReader *editor = m_window.csvEditor(); editor && !editor->readCsvFile(path, &reason))
        askOperator({QMessageBox::Warning, CsvReader::tr("csv-xls Editor"),
                     CsvReader::tr("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(path), reason),
                     QMessageBox::Ok, QMessageBox::NoButton});
}

void MainWindowProcessHost::markDocumentModified() { m_window.setDocumentModified(true); }
// Only raises the flag; no fitting takes place during this call.
void MainWindowProcessHost::fitSceneToNextFrame() { m_window.m_fitSceneToNextFrame = true; }
QString MainWindowProcessHost::dialogDirectory() const { return m_window.m_dialogDirectory; }
