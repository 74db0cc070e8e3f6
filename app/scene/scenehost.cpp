/*
 * Gives callers of sceneHost() a host at any time: the one last passed to setSceneHost, or else a
 * windowless fallback whose commands do nothing and which remembers only its modified flag and
 * tool edition mode.
 */
#include "scenehost.h"

#include "config/usersettings.h"

#include <QtGlobal>

namespace {

class DetachedHost final : public SceneHost
{
public:
    QWidget* hostWindow() const override { return nullptr; }
    void showStatus(const QString&) override {}
    bool documentModified() const override { return m_modified; }
    void setDocumentModified(bool modified) override { m_modified = modified; }
    QFont defaultFont() const override { return QFont(); }
    QFont defaultFont2() const override { return QFont(); }
    QColor gridColor() const override { return UserSettings::defaultGridColor(); }
    QColor crossHairColor() const override { return UserSettings::defaultCrossHairColor(); }
    int toolEditionMode() const override { return m_toolEditionMode; }
    void setToolEditionMode(int mode) override { m_toolEditionMode = mode; }
    int keyboardMode() const override { return 0; }
    int userSetting(const QString&) const override { return 0; }
    double currentScale() const override { return 1.0; }
    bool secondDisplayOpen() const override { return false; }
    void secondDisplay() override {}
    void opSaveDoc() override {}
    void opInstantSaveImage() override {}

private:
    bool m_modified = false;
    int m_toolEditionMode = 3;
};

DetachedHost& detachedHost()
{
    // Built on the first call, so it can be used even while other static objects are being
    // initialised.
    static DetachedHost host;
    return host;
}

// Borrowed, not deleted here: the host must stay alive until another one or null replaces it.
SceneHost* installedHost = nullptr;

} // namespace

SceneHost* sceneHost()
{
    return installedHost ? installedHost : &detachedHost();
}

void setSceneHost(SceneHost* host)
{
    // Null brings back the fallback with its earlier state: a tool edition mode of 1 set on it
    // before a host was installed reads 1 again, not 3.
    installedHost = host;
}
