#include "videopluginloader.h"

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
    delete s_loader;
    s_loader = nullptr;
}

VideoPluginLoader::VideoPluginLoader(const QStringList &excludeList)
    : m_excludeList(excludeList)
{
    // No camera plug-in is built yet, so the program folder is not searched.
}

VideoPluginLoader::~VideoPluginLoader() = default;

int VideoPluginLoader::count() const
{
    return int(m_plugins.size());
}

QString VideoPluginLoader::pluginNameAt(int) const
{
    return QString();
}

QStringList VideoPluginLoader::dependentModulesAt(int) const
{
    return QStringList();
}

VideoInterface *VideoPluginLoader::pluginAt(int i) const
{
    return i >= 0 && i < m_plugins.size() ? m_plugins.at(i) : nullptr;
}
