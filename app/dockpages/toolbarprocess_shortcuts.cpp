// The two calibration shortcuts of the Tools page: a menu chooses a file of the Calibrations
// folder, a press loads it into the program's calibration.

#include "toolbarprocess.h"

#include "calibshortcutfiles.h"
#include "processhost.h"

#include "calibration.h"
#include "programfolders.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <cstdio>

namespace {

QStringList calibrationFiles()
{
    return QDir(ProgramFolders::path(QStringLiteral("Calibrations"))).entryList(QDir::Files, QDir::Name);
}

} // namespace

void ToolBarProcess::buildCalibrationMenu(int shortcut, const QString& chosen)
{
    QToolButton* button = shortcut == 2 ? toolButtonCALIB_2 : toolButtonCALIB_1;
    QMenu*& slot = m_calibMenus[shortcut == 2 ? 1 : 0];
    auto* menu = new QMenu;
    // Only the file of exactly that name is the shortcut: "Lab" is not "Lab2.cal".
    for (const QString& name : calibrationFiles()) {
        QAction* action = chosen == name ? menu->addAction(QIcon(QStringLiteral(":/valid.png")), name)
                                         : menu->addAction(name);
        action->setParent(menu);
    }
    if (shortcut == 2)
        connect(menu, &QMenu::triggered, this, &ToolBarProcess::opSET_DEFAUT_CALIB_2);
    else
        connect(menu, &QMenu::triggered, this, &ToolBarProcess::opSET_DEFAUT_CALIB_1);
    button->setMenu(menu);
    // The old menu may be the one whose choice runs now.
    if (slot)
        slot->deleteLater();
    slot = menu;
}

void ToolBarProcess::opSET_DEFAUT_CALIB_1(QAction* action)
{
    chooseCalibration(1, action);
}

void ToolBarProcess::opSET_DEFAUT_CALIB_2(QAction* action)
{
    chooseCalibration(2, action);
}

void ToolBarProcess::chooseCalibration(int shortcut, QAction* action)
{
    if (!action)
        return;
    const QString name = action->text();
    (shortcut == 2 ? toolButtonCALIB_2 : toolButtonCALIB_1)->setStatusTip(name);
    if (calibrationFiles().contains(name) && !CalibShortcutFiles::writeName(shortcut, name)) {
        // The choice still holds until the program ends.
        std::fputs("Impossible d'ouvrir le fichier.\n", stdout);
        std::fflush(stdout);
    }
    // The menu's own action may go with the old menu: nothing of it is used past this point.
    buildCalibrationMenu(shortcut, name);
}

void ToolBarProcess::opCALIB_1()
{
    loadCalibrationShortcut(1);
}

void ToolBarProcess::opCALIB_2()
{
    loadCalibrationShortcut(2);
}

void ToolBarProcess::loadCalibrationShortcut(int shortcut)
{
    const QString name = (shortcut == 2 ? toolButtonCALIB_2 : toolButtonCALIB_1)->statusTip();
    if (name.isEmpty() || !calibrationFiles().contains(name)) {
        askOperator({QMessageBox::Warning, tr("Smiley"),
                     shortcut == 2 ? QStringLiteral("No B2_ calib") : QStringLiteral("No B1_ calib"),
                     QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    QString path = ProgramFolders::path(QStringLiteral("Calibrations/") + name);
    // A refused file leaves the calibration as it was: nothing to refresh, but the operator
    // must know the measurements still use the old one. The reader tells why for a ".cal" file;
    // another suffix it refuses silently.
    if (!globalCalibration || !globalCalibration->loadCalibration(path)) {
        if (QFileInfo(name).suffix().toLower() != QLatin1String("cal"))
            askOperator({QMessageBox::Warning, tr("Smiley"),
                         tr("%1 is not a calibration file: the calibration is kept.").arg(name), QMessageBox::Ok,
                         QMessageBox::NoButton});
        return;
    }
    if (scene())
        scene()->SceneSetCalibration();
    m_host->calibrationLoaded();
}
