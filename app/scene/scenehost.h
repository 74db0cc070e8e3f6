#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The values the measurement document reads of its surroundings: the user's fonts and colours,
// the tool edition mode, the keyboard mode and a few settings. The main window gives its own to
// the scene and the views; tests give a fake. It hands out no widgets and runs no commands: the
// scene and the views report by signals, and the main window connects them.
//
// Every value has the default a new user's settings give, so a host overrides what it knows.
class SceneHost
{
public:
    virtual ~SceneHost() = default;

    // The user settings defFont and defFont2.
    virtual QFont defaultFont() const;
    virtual QFont defaultFont2() const;

    virtual QColor gridColor() const;
    virtual QColor crossHairColor() const;

    // 1: a finished item leaves its tool active; 3: back to selection.
    virtual int toolEditionMode() const { return m_toolEditionMode; }
    virtual void setToolEditionMode(int mode) { m_toolEditionMode = mode; }

    // Non-zero while the keyboard drives the camera.
    virtual int keyboardMode() const { return 0; }

    // The integer user settings "DefaultImageDoc", "MaxObjects" and "delOnTemplate"; 0 for others.
    virtual int userSetting(const QString& name) const
    {
        Q_UNUSED(name)
        return 0;
    }

    // The main view's scale as the main window last stored it.
    virtual double currentScale() const { return 1.0; }

    // The full-screen second display window is open.
    virtual bool secondDisplayOpen() const { return false; }
    // A camera plug-in is open and takes the keyboard's camera commands.
    virtual bool cameraActive() const { return false; }

    // Non-zero shows the views' scroll bars.
    virtual int scrollBarOption() const { return 0; }

    // The values a scene or view uses when it is given no host.
    static SceneHost* defaults();

private:
    int m_toolEditionMode = 3;
};

class QGraphicsScene;

// The host of the measurement scene a view shows; the defaults for any other scene or none.
SceneHost* hostOfScene(const QGraphicsScene* scene);
