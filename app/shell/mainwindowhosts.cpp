// The main window in the three roles its parts see it in: the scene's host, the results table's
// host and the user configuration's context.

#include "mainwindowhosts.h"
#include "mainwindow.h"

#include "calibration.h"
#include "framework/itemfactory.h"
#include "processingfactory.h"
#include "dockpages/toolbarimages.h"
#include "dockpages/toolbarprocess.h"
#include "results/tableview.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "video/videopluginloader.h"

// Each getter reads the settings at the moment of the call and keeps no copy, so a changed setting
// shows at the scene's next query.
QFont MainWindowSceneHost::defaultFont() const { return m_window.userSettings().defFont; }
QFont MainWindowSceneHost::defaultFont2() const { return m_window.userSettings().defFont2; }
QColor MainWindowSceneHost::gridColor() const { return m_window.userSettings().GridColor; }
QColor MainWindowSceneHost::crossHairColor() const { return m_window.userSettings().CrossHairColor; }
int MainWindowSceneHost::toolEditionMode() const { return m_window.userSettings().ModeToolEdition; }
void MainWindowSceneHost::setToolEditionMode(int mode) { m_window.userSettings().ModeToolEdition = mode; }
int MainWindowSceneHost::keyboardMode() const { return m_window.userSettings().keyboardMode; }
// Looks a setting up by its exact, case-sensitive name. An unknown name gives 0, the same as a
// setting whose value is 0: "MaxObjects" returns the limit, "maxObjects" returns 0. A new name
// needs its own branch here before the scene can read it.
int MainWindowSceneHost::userSetting(const QString &name) const
{
    const UserSettings &settings = m_window.userSettings();
    if (name == QLatin1String("DefaultImageDoc"))
        return settings.DefaultImageDoc;
    if (name == QLatin1String("MaxObjects"))
        return settings.MaxObjects;
    if (name == QLatin1String("delOnTemplate"))
        return settings.delOnTemplate;
    return 0;
}
double MainWindowSceneHost::currentScale() const { return m_window.viewScale(); }
bool MainWindowSceneHost::secondDisplayOpen() const { return m_window.secondDisplayOpen(); }
// The camera counts as active as long as the window has a video object; whether frames arrive is
// not asked.
bool MainWindowSceneHost::cameraActive() const { return m_window.activeVideo() != nullptr; }
int MainWindowSceneHost::scrollBarOption() const { return m_window.userSettings().useScrollBar; }

void MainWindowTableHost::resetSelection()
{
    // The window may have no scene yet or any more; the request is then dropped silently.
    if (MesureScene *scene = m_window.scene())
        scene->resetSelection();
}

void MainWindowTableHost::cloneSelection()
{
    if (MesureScene *scene = m_window.scene())
        scene->cloneSelection();
}

QString MainWindowTableHost::docPath() const
{
    return m_window.userSettings().docPath;
}

QString MainWindowTableHost::getCurrentFileName()
{
    return m_window.getCurrentFileName();
}

// The table keeps its "CSV-XLS edit" button hidden until the main window has the editor to show.
void MainWindowTableHost::openCsvEditor(const QString &path, QChar delimiter)
{
    m_window.openCsvEditor(path, delimiter);
}

QString MainWindowSettingsContext::language() const
{
    // Until the window has a configuration object, the language given to the constructor answers;
    // after that the user's own setting takes over.
    return m_window.config() ? m_window.userSettings().langExt : m_language;
}
QString MainWindowSettingsContext::serverAddress() const { return m_window.serverAddressText(); }
QFont MainWindowSettingsContext::labelFont() const
{
    MesureScene *scene = m_window.scene();
    // A live scene's font goes before the stored default, so the configuration sees what is in use
    // now.
    return scene ? scene->getFontCentroid() : m_window.userSettings().defFont;
}
QFont MainWindowSettingsContext::markerFont() const
{
    MesureScene *scene = m_window.scene();
    return scene ? scene->getFontMarkers() : m_window.userSettings().defFont2;
}
QString MainWindowSettingsContext::currentCSVchar()
{
    tableview *table = m_window.resultsWindow();
    // The open results table's separator wins; the saved one answers only when there is no table.
    return table ? table->getCSVchar() : m_window.userSettings().CSVchar;
}
QString MainWindowSettingsContext::calibrationName() const
{
    // Without a global calibration the name is empty, which callers must accept as "none".
    return globalCalibration ? globalCalibration->operationName : QString();
}
const QStringList *MainWindowSettingsContext::imageLibraryFolders() const
{
    ToolbarImages *bar = m_window.imagesBar();
    // Points at the image page's own list, not at a copy: it follows later changes, must not be
    // deleted and is valid only while that page lives. Null means there is no page.
    return bar ? &bar->folders : nullptr;
}
QStringList MainWindowSettingsContext::recentFiles() const { return m_window.recentFileList(); }
void MainWindowSettingsContext::appendRecentFile(const QString &path) { m_window.appendRecentFile(path); }
const CameraPluginList *MainWindowSettingsContext::cameraPlugins(const QStringList &excludeList)
{
    return VideoPluginLoader::instance(excludeList);
}
QStringList MainWindowSettingsContext::pluginExcludeList() const
{
    // Unlike cameraPlugins(), this has no exclude list to hand over, so it asks for the loader
    // that already exists and answers with an empty list when there is none.
    const VideoPluginLoader *loader = VideoPluginLoader::existingInstance();
    return loader ? loader->excludeList() : QStringList();
}
QAction *MainWindowSettingsContext::shortcutAction(const QString &name) const { return m_window.shortcutAction(name); }
// By key: two keys that share a translation keep a functor each.
FunctorSources MainWindowSettingsContext::functorSources() const
{
    return FunctorSources::standIn();
}
