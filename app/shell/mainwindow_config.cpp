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

#include <QAction>
#include <QKeySequence>

#include <algorithm>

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
    if (tableview *table = resultsWindow())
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

namespace {

// The window's actions that hold a key and answer it while the window is active: the table's
// actions by their table names, the others (the camera's tool bar, ...) by their shown texts.
QList<QPair<QString, QKeySequence>> heldKeys(const QWidget *window, const QMap<QString, QAction *> &table,
                                             bool withTable)
{
    QList<QPair<QString, QKeySequence>> held;
    if (withTable)
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (it.value() && !it.value()->shortcut().isEmpty())
                held.append({it.key(), it.value()->shortcut()});
    const QList<QAction *> tableActions = table.values();
    // Found through the widgets that show them: a plug-in's actions have a parent of their own.
    QList<QAction *> actions = window->actions();
    for (const QWidget *w : window->findChildren<QWidget *>())
        for (QAction *action : w->actions())
            if (!actions.contains(action))
                actions << action;
    for (QAction *action : std::as_const(actions)) {
        if (tableActions.contains(action) || action->shortcut().isEmpty()
            || action->shortcutContext() == Qt::WidgetShortcut
            || action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            continue;
        // An action shown nowhere takes no key.
        const QList<QObject *> shownOn = action->associatedObjects();
        if (std::none_of(shownOn.cbegin(), shownOn.cend(), [window](QObject *o) {
                const auto *w = qobject_cast<QWidget *>(o);
                return w && w->isVisibleTo(window);
            }))
            continue;
        QString name = action->text();
        name.remove(QLatin1Char('&'));
        held.append({name, action->shortcut()});
    }
    return held;
}

} // namespace

void MainWindow::ShortcutsApp()
{
    settings dialog(this, &m_config->shortcutGroups);
    dialog.setKeysHeldElsewhere(heldKeys(this, m_shortcutActions, false));
    const int result = dialog.exec();
    if (result != QDialog::Accepted)
        return;
    m_config->applyShortcuts();
    // The table keeps what was typed; a key two actions now hold answers neither: say which.
    QMap<QString, QStringList> holders;
    for (const auto &[name, key] : heldKeys(this, m_shortcutActions, true))
        holders[key.toString(QKeySequence::NativeText)] << name;
    QStringList ambiguous;
    for (auto it = holders.cbegin(); it != holders.cend(); ++it)
        if (it.value().size() > 1)
            ambiguous << QStringLiteral("%1 (%2)").arg(it.key(), it.value().join(QStringLiteral(", ")));
    QString text = tr("Shortcuts Updated");
    if (!ambiguous.isEmpty())
        text += QLatin1Char('\n')
            + tr("These keys belong to several actions and do nothing: %1").arg(ambiguous.join(QStringLiteral("; ")));
    askOperator({QMessageBox::Warning, tr("Settings"), text, QMessageBox::Ok, QMessageBox::NoButton});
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
