#pragma once

#include <QFont>
#include <QMap>
#include <QString>
#include <QStringList>

class QAction;

// The offered entries of the processing tool bar by source, as the item and processing libraries
// and the tool bar report them: display names, turned back into keys through the inverse maps.
struct FunctorSources
{
    QStringList tools;
    QStringList mesures;
    QStringList annotations;
    QStringList imageProcs;
    QStringList detections;
    QStringList processes;  // keys already
    const QMap<QString, QString> *itemNamesInv = nullptr;        // display name -> key
    const QMap<QString, QString> *processingNamesInv = nullptr;  // display name -> key

    // The keys the libraries and the tool bar offer, each its own name.
    static FunctorSources standIn();
};

// The camera plug-ins that loaded, in the loader's order.
class CameraPluginList
{
public:
    virtual ~CameraPluginList() = default;
    virtual int count() const = 0;
    virtual QString pluginNameAt(int i) const = 0;
    virtual QStringList dependentModulesAt(int i) const = 0;
    // The absolute path ("/" separators) the i-th plug-in was loaded from; empty when unknown.
    virtual QString pluginPathAt(int i) const = 0;
    // Substrings of the paths skipped when the loader was made; read and replaced by the
    // components dialog, saved with the user's text file.
    virtual QStringList excludeList() const = 0;
    virtual void setExcludeList(const QStringList &list) = 0;
};

// What the user configuration reads from the running program (scene, results table, calibration,
// image library, recent files, plug-in loader, actions). The main window implements it; tests fake it.
class SettingsContext
{
public:
    virtual ~SettingsContext() = default;

    virtual QString language() const = 0;
    virtual QString serverAddress() const = 0;  // "a.b.c.d:8080", or ":8080"

    virtual QFont labelFont() const = 0;
    virtual QFont markerFont() const = 0;
    virtual QString currentCSVchar() = 0;
    virtual QString calibrationName() const = 0;

    // Null while the image library panel is not shown.
    virtual const QStringList *imageLibraryFolders() const = 0;

    virtual QStringList recentFiles() const = 0;
    virtual void appendRecentFile(const QString &path) = 0;

    // The loader is created at the first call with this exclude list; later lists are ignored.
    virtual const CameraPluginList *cameraPlugins(const QStringList &excludeList) = 0;
    virtual QStringList pluginExcludeList() const = 0;

    // The action bound to a shortcut name, or null when the program has none by that name.
    virtual QAction *shortcutAction(const QString &name) const = 0;

    virtual FunctorSources functorSources() const { return FunctorSources::standIn(); }
};
