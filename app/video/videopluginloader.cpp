/*
 * Keeps one process-wide list of camera plug-ins and answers queries by index, name or pointer.
 * Making the loader scans the program folder, and a file joins the list only after passing the
 * exclude list, the library check, the metadata identifier and the interface cast. Name and path
 * queries go through pluginAt() or findPlugin(), whose null becomes an empty result.
 */
#include "videopluginloader.h"

#include "config/configfiles.h"
#include "videointerface.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <utility>

static VideoPluginLoader *s_loader = nullptr;

VideoPluginLoader *VideoPluginLoader::instance(const QStringList &excludeList)
{
    if (!s_loader)
        s_loader = new VideoPluginLoader(excludeList);
    return s_loader;
}

VideoPluginLoader *VideoPluginLoader::existingInstance()
{
    return s_loader;
}

void VideoPluginLoader::destroy()
{
    // The pointer is cleared after the delete, so existingInstance() still returns this loader
    // while its plug-ins shut down, by then with an empty list.
    delete s_loader;
    s_loader = nullptr;
}

VideoPluginLoader::VideoPluginLoader(const QStringList &excludeList)
    : m_excludeList(excludeList)
{
    // applicationDirPath() needs the application object, so the first instance() call must come
    // after that is made.
    loadPlugins(QCoreApplication::applicationDirPath());
}

VideoPluginLoader::~VideoPluginLoader()
{
    unloadAll();
}

void VideoPluginLoader::loadPlugins(const QString &folder)
{
    // QDir takes an empty path as the current directory, which would otherwise be scanned.
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files, QDir::NoSort);
    for (const QString &name : names) {
        const QString path = dir.absoluteFilePath(name);
        if (pluginExcluded(path, m_excludeList) || !QLibrary::isLibrary(path))
            continue;
        QPluginLoader loader(path);
        // The metadata is read from the file without loading it: a library of another kind is
        // never loaded, so its constructors never run.
        if (loader.metaData().value(QStringLiteral("IID")).toString() != QLatin1String(VideoInterface_iid))
            continue;
        // instance() loads the library and gives null on failure; the cast passes null on, so a
        // library that fails to load and a root object of another type are skipped alike.
        auto *plugin = qobject_cast<VideoInterface *>(loader.instance());
        if (!plugin)
            continue;
        // Qt shares one root object per library, so loading a folder again meets the same pointer;
        // listed twice, it would be deleted twice in unloadAll().
        if (!m_plugins.contains(plugin))
            m_plugins.append(plugin);
        m_pluginPaths.insert(plugin, path);
        // The loader object goes; the library stays loaded for the plug-in's lifetime.
    }
}

int VideoPluginLoader::count() const
{
    return int(m_plugins.size());
}

QString VideoPluginLoader::pluginNameAt(int i) const
{
    VideoInterface *plugin = pluginAt(i);
    return plugin ? plugin->pluginName() : QString();
}

QStringList VideoPluginLoader::dependentModulesAt(int i) const
{
    VideoInterface *plugin = pluginAt(i);
    return plugin ? plugin->dependentModules() : QStringList();
}

VideoInterface *VideoPluginLoader::pluginAt(int i) const
{
    return i >= 0 && i < m_plugins.size() ? m_plugins.at(i) : nullptr;
}

VideoInterface *VideoPluginLoader::findPlugin(const QString &name) const
{
    for (VideoInterface *plugin : m_plugins)
        if (plugin->pluginName() == name)
            return plugin;
    return nullptr;
}

QString VideoPluginLoader::pluginPath(VideoInterface *plugin) const
{
    return plugin ? m_pluginPaths.value(plugin) : QString();
}

QString VideoPluginLoader::pluginPathAt(int i) const
{
    return pluginPath(pluginAt(i));
}

QString VideoPluginLoader::pluginPathByName(const QString &name) const
{
    return pluginPath(findPlugin(name));
}

bool VideoPluginLoader::contains(const void *plugin) const
{
    for (VideoInterface *loaded : m_plugins)
        if (static_cast<const void *>(loaded) == plugin)
            return true;
    return false;
}

void VideoPluginLoader::unloadAll()
{
    // Taken out of the registry first, so nothing reached during shutdown finds a plug-in half gone.
    const QList<VideoInterface *> plugins = std::exchange(m_plugins, {});
    m_pluginPaths.clear();
    for (VideoInterface *plugin : plugins) {
        // The device is closed only after acquisition has been told to stop, and both calls need
        // the object still alive.
        plugin->stopAcquisition();
        plugin->closeDevice();
        delete plugin;
    }
}
