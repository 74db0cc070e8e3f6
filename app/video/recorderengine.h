#pragma once

#include "grabdexasf.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// What the recorder window asks of a recording engine. The window owns one engine object; the
// engine builds a recording for each file, previews it in the window and writes the movie.
class RecorderEngine
{
public:
    // One recording: device names as listed, the movie file, the preview's place in the owner
    // (left, top, right, bottom) and its mode (0 a child window, others drawn letterboxed).
    struct Setup
    {
        QString videoDevice;
        QString audioDevice;
        QString outputFile;
        int left = 0, top = 0, right = 0, bottom = 0;
        int previewMode = 1;
    };

    // How a recording ended without being asked to: why, and how much the file keeps.
    struct End
    {
        QString reason;
        double secondsKept = 0;
    };

    virtual ~RecorderEngine() = default;

    // Appends the names of the video and of the audio capture devices.
    virtual void enumDevices(QStringList &video, QStringList &audio) = 0;
    virtual void getASFparameters(_ASF_PARAMETERS_ &parameters) = 0;
    virtual bool setASFparameters(const _ASF_PARAMETERS_ &parameters) = 0;
    // 0 when the recording stands; with an owner, the capture format page is offered first.
    virtual long OnInitGrabdex_ASF(QWidget *owner, const Setup &setup) = 0;
    virtual long Run() = 0;
    virtual long Stop() = 0;
    virtual void SetASFWindowPosition(int left, int top, int right, int bottom) = 0;
    virtual long DisplayFilterProperties(QWidget *owner) = 0;
    virtual long DisplayPinProperties(QWidget *owner) = 0;
    // Why the last set-up failed, for the operator.
    virtual QString setUpFailure() = 0;
    // Whether the video encoder records pictures of this size; when not, the nearest larger size
    // it takes (0 x 0 when none is near).
    virtual bool videoSizeTaken(uint32_t width, uint32_t height, uint32_t &nextWidth, uint32_t &nextHeight) = 0;
    // Once after a running recording stopped by itself (a failed write, a full disk); the
    // recording is finished and closed by then.
    virtual bool takeEnd(End &end) = 0;
};

using RecorderEngineFactory = std::function<std::unique_ptr<RecorderEngine>()>;
