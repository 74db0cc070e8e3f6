#include "scenehost.h"

#include "config/usersettings.h"
#include "mesurescene.h"

namespace {

const UserSettings& newUserSettings()
{
    static const UserSettings settings;
    return settings;
}

} // namespace

QFont SceneHost::defaultFont() const
{
    return newUserSettings().defFont;
}

QFont SceneHost::defaultFont2() const
{
    return newUserSettings().defFont2;
}

QColor SceneHost::gridColor() const
{
    return newUserSettings().GridColor;
}

QColor SceneHost::crossHairColor() const
{
    return newUserSettings().CrossHairColor;
}

SceneHost* SceneHost::defaults()
{
    // Read-only in use: a scene without a host keeps its edition mode in its own copy.
    static SceneHost host;
    return &host;
}

SceneHost* hostOfScene(const QGraphicsScene* scene)
{
    if (const auto* s = qobject_cast<const MesureScene*>(scene))
        return s->host();
    return SceneHost::defaults();
}
