/*
 * Declares three thin adapters that let the scene, the results table and the user configuration
 * talk to the main window through abstract interfaces instead of its full class. Each holds a
 * reference to the same window and forwards its calls there, so the adapters share the window's
 * state and hold next to none themselves. A value set through one adapter is therefore visible
 * through the others.
 */
#pragma once

#include "config/settingscontext.h"
#include "results/tablehost.h"
#include "scene/scenehost.h"

// A forward declaration is enough because only a reference is stored here; the method bodies,
// which need the full class, are in the source file.
class MainWindow;

// The main window as the scene and the views see it: the user's values, nothing else.
class MainWindowSceneHost final : public SceneHost
{
public:
    explicit MainWindowSceneHost(MainWindow& window) : m_window(window) {}

    QFont defaultFont() const override;
    QFont defaultFont2() const override;
    QColor gridColor() const override;
    QColor crossHairColor() const override;
    int toolEditionMode() const override;
    void setToolEditionMode(int mode) override;
    int keyboardMode() const override;
    int userSetting(const QString& name) const override;
    double currentScale() const override;
    bool secondDisplayOpen() const override;
    bool cameraActive() const override;
    int scrollBarOption() const override;

private:
    // Not owned: the window must outlive this object, since every method reaches through it.
    MainWindow& m_window;
};

// The results table's context menu reaches the main scene's selection.
class MainWindowTableHost final : public TableHost
{
public:
    explicit MainWindowTableHost(MainWindow& window) : m_window(window) {}

    void resetSelection() override;
    void cloneSelection() override;
    QString docPath() const override;
    QString getCurrentFileName() override;
    void openCsvEditor(const QString& path, QChar delimiter) override;

private:
    MainWindow& m_window;
};

// What the user configuration reads of the running program.
class MainWindowSettingsContext final : public SettingsContext
{
public:
    explicit MainWindowSettingsContext(MainWindow& window, const QString& language)
        : m_window(window), m_language(language)
    {
    }

    QString language() const override;
    QString serverAddress() const override;
    QFont labelFont() const override;
    QFont markerFont() const override;
    QString currentCSVchar() override;
    QString calibrationName() const override;
    // May be null, and the list belongs to the image page; read it at once instead of keeping the
    // pointer.
    const QStringList* imageLibraryFolders() const override;
    QStringList recentFiles() const override;
    void appendRecentFile(const QString& path) override;
    const CameraPluginList* cameraPlugins(const QStringList& excludeList) override;
    QStringList pluginExcludeList() const override;
    QAction* shortcutAction(const QString& name) const override;
    FunctorSources functorSources() const override;

private:
    MainWindow& m_window;
    // A copy of the constructor's argument, used by language() only while the window has no
    // configuration object.
    QString m_language;
};
