#pragma once

#include "camerainfos.h"

#include <QImage>
#include <QMainWindow>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtPlugin>

class QToolBar;

// Identifier that a camera plug-in's root object answers to.
#define VideoInterface_iid "optrix.VideoHead/0.1"

// A camera plug-in as the main program drives it. The plug-in's root object is its window: it
// derives from this class and lists it with Q_INTERFACES(VideoInterface), so
// qobject_cast<VideoInterface *> finds it by the id above. A window, so this lives apart from the
// common library, which has no widgets. Its meta-object is compiled once, in this shared library,
// so the program and every plug-in agree on one set of signals.
// Every signal's first argument is the emitting plug-in. All operations run on the GUI thread;
// only streamimage is emitted from elsewhere (the receiver gets it queued).
class VideoInterface : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    ~VideoInterface() override;

    virtual QString pluginName() = 0;
    // name, revision, date, maker
    virtual QStringList videoInterfaceVersion() = 0;
    // translation catalogues the plug-in needs besides its own
    virtual QStringList dependentModules() = 0;
    // calibration is a Calibration*; imagePath is kept, not used; deviceName empty picks the first.
    [[nodiscard]] virtual bool openDevice(void *calibration, QString &imagePath, QString deviceName) = 0;
    virtual bool reservedFeature1() = 0;
    virtual bool reservedFeature2() = 0;
    virtual bool reservedFeature3() = 0;
    // calibration is a Calibration*: the camera takes its zoom and focus, the calibration takes
    // the camera's identity. skipLens keeps the zoom and focus off a serially driven camera.
    virtual bool applyCameraSettings(void *calibration, bool skipLens) = 0;
    virtual void disableControls() = 0;
    virtual void enableControls() = 0;
    virtual void setCameraValues(cameraInfos *source) = 0;
    virtual void getCameraValues(cameraInfos *target) = 0;
    virtual bool reservedFeature4() = 0;
    virtual void stopAcquisition() = 0;
    virtual bool closeDevice() = 0;
    // null when the plug-in has no dock bar
    virtual QToolBar *detachDockToolBar() = 0;
    // the caller places the returned bar
    virtual QToolBar *detachToolBar() = 0;
    // entries for runCommand; "SEPARATOR" stands for a separator
    virtual QStringList commandList() = 0;
    // One entry of the plug-in's command list ("AUTO", "LEFT", ...).
    virtual bool runCommand(QString command) = 0;
    // fills every field of out but reserved
    virtual bool getCameraInfos(cameraInfos *out) = 0;

signals:
    void availableChanged(void *plugin, cameraInfos *infos, bool available);
    void quitting(void *plugin);
    // infos is the plug-in's own record: read it, do not keep it
    void started(void *plugin, cameraInfos *infos);
    void stopped(void *plugin);
    void suspended(void *plugin);
    void errored(void *plugin, long code);
    void qimage(void *plugin, QImage *image);
    void simage(void *plugin, QString &path);
    // The image stays unchanged while the receiving slot runs; copy it to keep it.
    void streamimage(void *plugin, QImage *image);
    void zoomchange(void *plugin, double position);
    void focuschange(void *plugin, double position);
    void valuechange(void *plugin, QString key, QVariant value);
};

Q_DECLARE_INTERFACE(VideoInterface, VideoInterface_iid)
