// The Utils menu's configuration commands: each runs its dialog and carries the result into the
// running window, or says that a restart is needed.
#include "mainwindow.h"

#include "calibration.h"
#include "framework/commonparams.h"
#include "config/componentsdialog.h"
#include "config/coresettings.h"
#include "config/settings.h"
#include "config/toolbarsdialog.h"
#include "dockpages/toolbarimages.h"
#include "results/tableview.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "system/systemfigures.h"
#include "video/videopluginloader.h"

void MainWindow::ConfigApp()
{
    const UserSettings before = m_userSettings;
    // The dialog always shows the calibration's precision.
    m_userSettings.precisionNumber = globalCalibration->precisionNumber;

    coreSettings dialog(this, &m_userSettings, applicationMode(), SystemFigures::read());
    const int result = dialog.exec();
    if (result != QDialog::Accepted)
        return;

    const UserSettings &now = m_userSettings;
    if (now.style != before.style)
        applyStyle();
    if (now.GridX != before.GridX || now.GridY != before.GridY || now.GridColor != before.GridColor)
        m_scene->SetGridUpdateSize(now.GridX, now.GridY, 1.0);
    QColor crossHair = now.CrossHairColor;
    m_scene->SetCrossHair(now.CrossHair != 0, crossHair);
    if (tableview *table = resultsTable())
        table->setReportModel(now.reportModel);
    if (now.precisionNumber != globalCalibration->precisionNumber) {
        globalCalibration->precisionNumber = now.precisionNumber;
        m_scene->SceneSetCalibration();
    }

    bool restart = false;
    if (now.docPath != before.docPath || now.imagePath != before.imagePath || now.smileysPath != before.smileysPath
        || now.userPath != before.userPath) {
        initFileDialogSidebar();
        setCommonParams(QString::fromLatin1(CommonParamsKey::SmileyPath), now.smileysPath);
        setCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), now.imagePath);
        setCommonParams(QString::fromLatin1(CommonParamsKey::DocPath), now.docPath);
        // The image library shows the new folders at once.
        if (m_imagesBar)
            m_imagesBar->restart();
        restart = now.imagePath != before.imagePath;
    }
    restart = restart || now.usePopUp != before.usePopUp || now.DefMarkerSize != before.DefMarkerSize
        || now.DefColor != before.DefColor || now.DefLockColor != before.DefLockColor
        || now.DefUnlockColor != before.DefUnlockColor;
    // One warning, however many of these changed.
    if (restart)
        askOperator({QMessageBox::Warning, tr("ConfigApp"), tr("You need to restart application to apply changes"),
                     QMessageBox::Ok, QMessageBox::NoButton});
}

void MainWindow::ShortcutsApp()
{
    settings dialog(this, &m_config->shortcutGroups);
    const int result = dialog.exec();
    if (result != QDialog::Accepted)
        return;
    m_config->applyShortcuts();
    askOperator({QMessageBox::Warning, tr("Settings"), tr("Shortcuts Updated"), QMessageBox::Ok,
                 QMessageBox::NoButton});
}

void MainWindow::ToolbarsApp()
{
    toolbarsdialog dialog(this, &m_userSettings);
    const int result = dialog.exec();
    if (result == QDialog::Accepted)
        rebuildOptionalToolBars();
}

void MainWindow::ComponentsApp()
{
    ensureCameraPlugins();
    componentsdialog dialog(this, VideoPluginLoader::instance());
    const int result = dialog.exec();
    if (result == QDialog::Accepted)
        askOperator({QMessageBox::Warning, tr("Components"), tr("You need to restart application to apply changes"),
                     QMessageBox::Ok, QMessageBox::NoButton});
}
