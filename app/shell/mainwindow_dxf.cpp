// The main window's DXF export (the scene's shape items, or all its measured items, as a
// drawing) and its DXF and document selectors.

#include "mainwindow.h"

#include "calibration.h"
#include "cvndialog.h"
#include "dxfdialog.h"
#include "annotations/operatordialogs.h"
#include "fileutils.h"
#include "framework/tools2dxf.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

namespace {

// A calibration that was never made holds the same radius in both fields.
bool calibrationValid()
{
    // The null test runs first, so a missing calibration object counts as no calibration and is
    // not dereferenced.
    return globalCalibration && globalCalibration->circleRadiusAbs != globalCalibration->circleRadiusInPixels;
}

// Tells the operator when the scene holds nothing to export.
bool anythingToExport(bool any)
{
    if (!any)
        askOperator({QMessageBox::Warning, MainWindow::tr("DXF"), MainWindow::tr("No Valid Object available !!!"),
                     QMessageBox::Ok, QMessageBox::NoButton});
    // Handing the flag back unchanged lets the callers chain this after their own scene test with
    // &&.
    return any;
}

} // namespace

void MainWindow::generateDxf()
{
    if (m_scene && anythingToExport(m_scene->hasShapeItems()))
        saveDxf(QString(), false);
}

void MainWindow::generateDxfEx()
{
    if (m_scene && anythingToExport(m_scene->hasMesurableItems()))
        saveDxf(QString(), true);
}

// An empty name means the operator is asked for one, and cancelling that dialog ends the export.
// The calibration is checked before the dialog, so nobody picks a file for a drawing that would
// then be refused. The flag mesures selects which items are exported and must reach both scene
// calls below unchanged.
void MainWindow::saveDxf(QString name, bool mesures)
{
    if (!m_scene)
        return;
    if (!calibrationValid()) {
        askOperator({QMessageBox::Warning, tr("DXF"), tr("No Valid Calibration available !!!"), QMessageBox::Ok,
                     QMessageBox::NoButton});
        return;
    }
    if (name.isEmpty()) {
        name = askOperatorSaveFile(this, tr("Select DXF"),
                                   defaultFilePath(m_userSettings.docPath, getCurrentFileName(), QStringLiteral(".dxf")),
                                   tr("Document files (*.dxf)"));
        if (name.isEmpty())
            return;
    }
    // The scene is altered for the duration of the write and put back right after it, with the
    // same flag. Keep returns out of this stretch, or the items stay hidden; the failure message
    // comes later, when the scene is whole again.
    m_scene->hideForDxfExport(mesures);
    const int result = tools2DXF(name, m_scene);
    m_scene->showAfterDxfExport(mesures);
    if (result != 0)
        askOperator({QMessageBox::Warning, tr("DXF"),
                     tr("The drawing could not be written to %1; an existing file was left as it was.").arg(name),
                     QMessageBox::Ok, QMessageBox::NoButton});
}

void MainWindow::guiDXFdialog()
{
    if (!m_scene)
        return;
    QString folder = m_userSettings.lastDXFPath;
    DXFdialog dialog(this, folder, m_scene->sceneRect());
    connect(&dialog, &DXFdialog::openRequested, this, &MainWindow::readDoc);
    // Only an accepted dialog changes the remembered folder; a cancelled one leaves the old path
    // for next time.
    if (execOperatorDialog(dialog) == QDialog::Accepted)
        m_userSettings.lastDXFPath = dialog.currentFolder();
}

void MainWindow::guiCVNdialog()
{
    // A running video blocks the selector only while m_activeVideo is set as well; the import
    // selector below has no such test.
    if (!m_scene || (m_scene->videoRunning() && m_activeVideo))
        return;
    QString folder = m_userSettings.docPath;
    CVNdialog dialog(this, folder, m_scene->sceneRect(), 0);
    connect(&dialog, &CVNdialog::openRequested, this, &MainWindow::readDoc);
    execOperatorDialog(dialog);
}

void MainWindow::guiCVNdialogImport()
{
    if (!m_scene)
        return;
    QString folder = m_userSettings.docPath;
    // The last argument is 1 here and 0 in guiCVNdialog(), and this one listens to importRequested
    // where the other listens to openRequested.
    CVNdialog dialog(this, folder, m_scene->sceneRect(), 1);
    connect(&dialog, &CVNdialog::importRequested, this, qOverload<QString>(&MainWindow::importDoc));
    execOperatorDialog(dialog);
}
