#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QtGlobal>

class MesureScene;
class QWidget;
class ToolBarHardness;
class ToolBarProcess;
class ToolBarWShade;
class VideoInterface;

// What the measurement scene reads and writes of the main window. The main window implements it
// and installs itself with setSceneHost(); tests install a fake.
class SceneHost
{
public:
    virtual ~SceneHost() = default;

    // Parent of the results table window; may be null.
    virtual QWidget* hostWindow() const = 0;

    // The status label of the main window.
    virtual void showStatus(const QString& text) = 0;

    virtual bool documentModified() const = 0;
    virtual void setDocumentModified(bool modified) = 0;

    // The user settings defFont and defFont2.
    virtual QFont defaultFont() const = 0;
    virtual QFont defaultFont2() const = 0;

    virtual QColor gridColor() const = 0;
    virtual QColor crossHairColor() const = 0;

    // 1: a finished item leaves its tool active; 3: back to selection.
    virtual int toolEditionMode() const = 0;
    virtual void setToolEditionMode(int mode) = 0;

    virtual int keyboardMode() const = 0;

    // The integer user settings "DefaultImageDoc", "MaxObjects" and "delOnTemplate"; 0 for others.
    virtual int userSetting(const QString& name) const = 0;

    // The main view's scale as the main window last stored it.
    virtual double currentScale() const = 0;

    // The full-screen second display window and the commands the scene's keys reach.
    virtual bool secondDisplayOpen() const = 0;
    virtual void secondDisplay() = 0;
    virtual void opSaveDoc() = 0;
    virtual void opInstantSaveImage() = 0;

    // The main window's one scene, and the neighbours the scene's input reaches; each null while
    // it does not exist (the tool bars the user's settings leave out never do).
    virtual MesureScene* mainScene() const { return nullptr; }
    virtual ToolBarProcess* processToolBar() const { return nullptr; }
    virtual ToolBarHardness* hardnessToolBar() const { return nullptr; }
    virtual ToolBarWShade* wshadeToolBar() const { return nullptr; }
    virtual VideoInterface* activeCamera() const { return nullptr; }
    virtual void setKeyboardMode(int mode) { (void)mode; }

    // What the views use of the main window. A host without views keeps these defaults.
    // Non-zero shows the views' scroll bars.
    virtual int scrollBarOption() const { return 0; }
    // The status-bar label that shows the mouse position.
    virtual void showMousePosition(const QString& text) { Q_UNUSED(text) }
    // Opens a document, a DXF overlay or a background picture, chosen by the file's suffix.
    virtual void readDoc(const QString& path) { Q_UNUSED(path) }
    // Puts the processing tool bar back on the selection tool.
    virtual void selectTool() {}
};

// Never null: until a host is installed, a host that keeps the values it is given and
// otherwise does nothing.
SceneHost* sceneHost();
// Null brings back that built-in host. The caller keeps ownership.
void setSceneHost(SceneHost* host);
