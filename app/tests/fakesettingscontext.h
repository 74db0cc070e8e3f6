/*
 * A test fills the public fields, the overrides read them afresh on each call, and what the caller
 * writes lands in fields the test can read back. The plug-in list is a member of the context, so
 * the pointer cameraPlugins() hands out is good only while the context lives. Three exclude lists
 * stay separate: the one the context answers with, the one passed to cameraPlugins(), and the one
 * set on the plug-in list.
 */
#pragma once

#include "config/settingscontext.h"

#include <QAction>
#include <QMap>
#include <QPair>

#include <memory>

// Stands in for the main window: fixed answers, and records what the configuration asked for.
class FakePluginList : public CameraPluginList
{
public:
    QList<QPair<QString, QStringList>> plugins;  // name, companion modules
    int count() const override { return int(plugins.size()); }
    // value() gives an empty pair for an index out of range, so the name is then empty.
    QString pluginNameAt(int i) const override { return plugins.value(i).first; }
    QStringList dependentModulesAt(int i) const override { return plugins.value(i).second; }
    // Matched to plugins by index, but count() follows plugins alone: an entry with no path here
    // answers an empty one.
    QStringList paths;
    QStringList excluded;
    QString pluginPathAt(int i) const override { return paths.value(i); }
    QStringList excludeList() const override { return excluded; }
    void setExcludeList(const QStringList &list) override { excluded = list; }
};

class FakeSettingsContext : public SettingsContext
{
public:
    QString lang = QStringLiteral("fr");
    QString address = QStringLiteral("192.168.1.20:8080");
    QFont label = QFont(QStringLiteral("Courier"), 12);
    QFont marker = QFont(QStringLiteral("Courier"), 12);
    QString csv = QStringLiteral(";");
    QString calibration = QStringLiteral("Monitor");
    // Null until a test sets it, and imageLibraryFolders() then returns null, which differs from
    // an empty list.
    std::unique_ptr<QStringList> libraryFolders;
    QStringList recent;
    QStringList excludeList;
    QStringList excludeListGiven;
    bool loaderCreated = false;
    FakePluginList pluginList;
    // The context does not delete these actions; a name not in the map answers null.
    QMap<QString, QAction *> actions;
    FunctorSources sources = FunctorSources::standIn();

    QString language() const override { return lang; }
    QString serverAddress() const override { return address; }
    QFont labelFont() const override { return label; }
    QFont markerFont() const override { return marker; }
    QString currentCSVchar() override { return csv; }
    QString calibrationName() const override { return calibration; }
    const QStringList *imageLibraryFolders() const override { return libraryFolders.get(); }
    QStringList recentFiles() const override { return recent; }
    void appendRecentFile(const QString &path) override { recent.append(path); }
    const CameraPluginList *cameraPlugins(const QStringList &list) override
    {
        // Only the first call's list is kept; a later call with another list gets the same plug-in
        // list and leaves no trace.
        if (!loaderCreated) {
            loaderCreated = true;
            excludeListGiven = list;
        }
        return &pluginList;
    }
    QStringList pluginExcludeList() const override { return excludeList; }
    QAction *shortcutAction(const QString &name) const override { return actions.value(name); }
    FunctorSources functorSources() const override { return sources; }
};
