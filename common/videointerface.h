#pragma once

#include <QObject>
#include <QString>

// Camera modules are Qt plug-ins whose instance implements this interface. Only the operations
// that the measurement scene calls are declared so far.
class VideoInterface
{
public:
    virtual ~VideoInterface() = default;

    // calibration is the program's Calibration, passed untyped; skipLens leaves zoom and focus
    // of a serially controlled camera alone.
    virtual bool applyCameraSettings(void* calibration, bool skipLens) = 0;
    // Runs one named camera command ("AUTO", "LEFT", "UP", "RIGHT", "DOWN", "NONE", ...).
    virtual bool runCommand(QString command) = 0;
};

Q_DECLARE_INTERFACE(VideoInterface, "optrix.VideoHead/0.1")
