/*
 * Gives every pure virtual function of VideoInterface an inert body, so a test can create a
 * plug-in window without a camera.
 */
#pragma once

#include "videointerface.h"

// A camera plug-in that does nothing, for tests that only need one present; tests override what
// they watch.
class VideoInterfaceStub : public VideoInterface
{
public:
    QString pluginName() override { return QStringLiteral("Stub"); }
    // Keeps the four places the interface defines; only the name is filled.
    QStringList videoInterfaceVersion() override { return {pluginName(), {}, {}, {}}; }
    QStringList dependentModules() override { return {}; }
    // Succeeds without touching its arguments, so a caller goes on as if a device were open.
    bool openDevice(void *, QString &, QString) override { return true; }
    bool reservedFeature1() override { return false; }
    bool reservedFeature2() override { return false; }
    bool reservedFeature3() override { return false; }
    bool applyCameraSettings(void *, bool) override { return true; }
    void disableControls() override {}
    void enableControls() override {}
    void setCameraValues(cameraInfos *) override {}
    void getCameraValues(cameraInfos *) override {}
    bool reservedFeature4() override { return false; }
    void stopAcquisition() override {}
    bool closeDevice() override { return true; }
    QToolBar *detachDockToolBar() override { return nullptr; }
    QToolBar *detachToolBar() override { return nullptr; }
    QStringList commandList() override { return {}; }
    bool runCommand(QString) override { return true; }
    // Returns false because the caller's record is left unfilled.
    bool getCameraInfos(cameraInfos *) override { return false; }
};
