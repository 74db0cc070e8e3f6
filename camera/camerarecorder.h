#pragma once

#include "durationalarm.h"
#include "ffmpeg_encode_parameters.h"
#include "video_encodewmf.h"

#include <QString>

#include <functional>

class QImage;

// The camera window's recorder: the settings the recording dialog edits, the encoder and the end
// time of the running recording. Armed by the dialog, started with the acquisition, fed on the
// capture thread, watched once a second on the GUI thread.
class CameraRecorder
{
public:
    // 0 H.264 in MPEG-4, 1 Windows Media.
    static constexpr qint32 kH264 = 0;
    static constexpr qint32 kWindowsMedia = 1;

    explicit CameraRecorder(DurationAlarmClass::Clock clock = {});

    // The encoder settings for a frame size and rate, as the dialog's "Default" sets them.
    static void setDefaults(ffmpeg_encode_parameters &params, int width, int height, int fps);

    // The first "Camvex_<n>" of the folder not taken yet, counting on from fileCounter, which then
    // points past it: recordings of earlier runs are never overwritten.
    QString nextFileName(const QString &folder);

    // Opens the next file of the movies folder (made when missing) and arms the end time. False
    // with failure() set when no file could be started.
    bool start(int width, int height, int fps);
    // Capture thread: one frame of the started size, taken at sampleTime (seconds) on the
    // camera's clock: the file keeps the times, so it plays as long as it was recorded even when
    // the camera delivers another rate than the one the file was started with.
    void feed(QImage *image, double sampleTime);
    // Finishes the file; false when it could not be finished, with endNote() saying why.
    bool stop();
    bool isStarted() const { return m_started; }

    // Once a second while recording: the progress text ("frames : dropped -MB size") and whether
    // the recording must end (size limit reached, end time reached or within a second of it, the
    // disk too full to take more, a frame that could not be written).
    bool tick(QString &progress);
    // The progress text as it stands; after stop() with the final counts and size.
    QString progress() const;
    // After stop(): why the recording ended early or its file could not be finished, with the
    // file and its counts, for the operator; empty when it ended as planned.
    QString endNote() const { return m_endNote; }

    QString currentFile() const { return m_file; }
    QString failure() const { return m_failure; }

    // The size written so far in bytes; tests feed their own.
    void setSizeSource(std::function<qint64()> size) { m_size = std::move(size); }
    // Frames the camera delivered that were lost before they reached the recorder (the frame
    // path had no free buffer), counted since the program started.
    void setLostFrames(std::function<quint64()> lost) { m_lost = std::move(lost); }
    // Frames the camera lost since the acquisition started (a recording starts with it): frames
    // that fell due while the capture thread was busy, sequence gaps, damaged frames.
    void setCameraLost(std::function<quint64()> lost) { m_cameraLost = std::move(lost); }
    // Frames the file should hold and does not: the ticks of its rate between its first and last
    // frame that hold none, however they were lost (by the camera, before the recorder, at the
    // encoder's hand-over), and the frames lost since the start while the file held none yet.
    // Frames a rate limit leaves out on purpose hold no tick of the file and are not counted.
    quint64 droppedFrames() const;

    video_encodeWMF encoder;
    DurationAlarmClass alarm;
    ffmpeg_encode_parameters params;
    qint32 hours = 0;
    qint32 minutes = 0;
    qint32 seconds = 0;
    qint32 milliseconds = 0;
    qint32 codec = kH264;
    qint32 fileCounter = 0;
    qint32 sizeLimitMB = 999;
    qint32 sizeLimitOn = 0;
    // Armed: the next start of the acquisition records. GUI thread only.
    bool recording = false;

private:
    quint64 lostBeforeEncoder() const;

    std::function<qint64()> m_size;
    std::function<quint64()> m_lost;
    std::function<quint64()> m_cameraLost;
    quint64 m_lostAtStart = 0;
    // The losses before the encoder while the file held no frame yet; GUI thread.
    mutable quint64 m_lostBeforeFirst = 0;
    qint64 m_finalSize = -1;
    QString m_file;
    QString m_failure;
    QString m_endNote;
    bool m_started = false;
};
