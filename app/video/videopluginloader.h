#pragma once

#include "config/settingscontext.h"

#include <QStringList>

class VideoInterface;

// The process-wide registry of camera plug-ins, made at its first use with the user's exclude list.
class VideoPluginLoader : public CameraPluginList
{
public:
    // Made at the first call; later exclude lists are ignored.
    static VideoPluginLoader *instance(const QStringList &excludeList = QStringList());
    // Null until instance() ran, and again after destroy().
    static VideoPluginLoader *existingInstance();
    // Stops, closes and deletes every plug-in, then the loader.
    static void destroy();

    int count() const override;
    QString pluginNameAt(int i) const override;
    QStringList dependentModulesAt(int i) const override;
    QString pluginPathAt(int i) const override { return m_paths.value(i); }
    VideoInterface *pluginAt(int i) const;
    QStringList excludeList() const override { return m_excludeList; }
    void setExcludeList(const QStringList &list) override { m_excludeList = list; }

private:
    explicit VideoPluginLoader(const QStringList &excludeList);
    ~VideoPluginLoader() override;

    QStringList m_excludeList;
    QList<VideoInterface *> m_plugins;
    QStringList m_paths;  // beside m_plugins
};
