#pragma once

#include "config/settingscontext.h"

#include <QMap>
#include <QStringList>

class VideoInterface;

// The process-wide registry of camera plug-ins, made at its first use with the user's exclude list.
// It loads the program folder once; a library is loaded only when its metadata names the camera
// interface, so plug-ins of other kinds and plain libraries never run code here.
class VideoPluginLoader : public CameraPluginList
{
public:
    // Made at the first call; later exclude lists are ignored.
    static VideoPluginLoader *instance(const QStringList &excludeList = QStringList());
    // Null until instance() ran, and again after destroy().
    static VideoPluginLoader *existingInstance();
    // Stops, closes and deletes every plug-in, then the loader.
    static void destroy();

    // Appends the camera plug-ins of one folder, in the folder's listing order.
    void loadPlugins(const QString &folder);

    int count() const override;
    QString pluginNameAt(int i) const override;
    QStringList dependentModulesAt(int i) const override;
    VideoInterface *pluginAt(int i) const;
    // The first plug-in in load order reporting exactly this name; null when none.
    VideoInterface *findPlugin(const QString &name) const;
    // Absolute file paths; "" for an unknown plug-in, an index out of range or an unknown name.
    QString pluginPath(VideoInterface *plugin) const;
    QString pluginPathAt(int i) const override;
    QString pluginPathByName(const QString &name) const;
    const QMap<VideoInterface *, QString> &pluginPaths() const { return m_pluginPaths; }
    // Whether the pointer is a loaded plug-in; compares only, never reads through it.
    bool contains(const void *plugin) const;

    // Stops, closes and deletes every plug-in in load order, then forgets them.
    void unloadAll();

    QStringList excludeList() const override { return m_excludeList; }
    // Takes effect at the next start: loading happens once.
    void setExcludeList(const QStringList &list) override { m_excludeList = list; }

private:
    explicit VideoPluginLoader(const QStringList &excludeList);
    ~VideoPluginLoader() override;

    QStringList m_excludeList;
    QList<VideoInterface *> m_plugins;
    QMap<VideoInterface *, QString> m_pluginPaths;
};
