#pragma once

#include <QMainWindow>
#include <QObject>
#include <QString>
#include <QtPlugin>

// Identifier that a camera plug-in's root object answers to.
#define VideoInterface_iid "optrix.VideoHead/0.1"

// A camera plug-in as the main program drives it. Only what the program calls today is declared;
// the plug-in's window, signals and the rest of its operations come with the plug-in itself.
// The plug-in's root object is its window: it derives from this class and lists it with
// Q_INTERFACES(VideoInterface), so qobject_cast<VideoInterface *> finds it by the id below.
// A window, so this header lives apart from the common library, which has no widgets.
class VideoInterface : public QMainWindow
{
public:
    using QMainWindow::QMainWindow;
    ~VideoInterface() override = default;

    // calibration is a Calibration*: the camera takes its zoom and focus, the calibration takes
    // the camera's identity. skipLens keeps the zoom and focus off a serially driven camera.
    virtual bool applyCameraSettings(void* calibration, bool skipLens) = 0;
    // One entry of the plug-in's command list ("AUTO", "LEFT", ...).
    virtual bool runCommand(QString command) = 0;
};

Q_DECLARE_INTERFACE(VideoInterface, VideoInterface_iid)
