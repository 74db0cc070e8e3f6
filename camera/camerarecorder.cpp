/*
 * Records camera frames to a numbered movie file and keeps count of what was lost on the way.
 * start() picks the file, opens the encoder and arms the end time, and feed() hands images to the
 * encoder from the capture thread. tick() only reports that the recording must end, so the caller
 * has to call stop(), which finishes the file and words the end note. Loss counts are taken
 * relative to start() and depend on m_started and the encoder's frame counter.
 */
#include "camerarecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>

CameraRecorder::CameraRecorder(DurationAlarmClass::Clock clock) : alarm(std::move(clock))
{
    // start() replaces only size and rate, so the bit rate and GOP size set here stay until params
    // is edited.
    setDefaults(params, 1920, 1080, 25);
}

// Resets the whole structure, so earlier edits are lost. Negative sizes become 0, and the GOP
// spans two seconds: 25 fps gives 50 frames.
void CameraRecorder::setDefaults(ffmpeg_encode_parameters &p, int width, int height, int fps)
{
    p = ffmpeg_encode_parameters{};
    p.bitRate = GetEncodingRate(quint32(qMax(0, width)), quint32(qMax(0, height)), double(fps));
    p.width = quint32(qMax(0, width));
    p.height = quint32(qMax(0, height));
    p.bitsPerPixel = 32;
    p.fps = fps;
    p.mirror = 0;
    p.profile = 77;
    p.gopSize = quint32(qMax(0, 2 * fps));
}

// Each name tried uses up a number: with Camvex_0.mp4 and Camvex_1.mp4 present and the counter at
// 0, the result is Camvex_2.mp4 and the counter ends at 3. Only the current codec's suffix is
// checked, so Camvex_0.wmv does not block Camvex_0.mp4.
QString CameraRecorder::nextFileName(const QString &folder)
{
    QString suffix;
    if (codec == kH264)
        suffix = QStringLiteral(".mp4");
    else if (codec == kWindowsMedia)
        suffix = QStringLiteral(".wmv");
    QString path;
    do {
        path = folder + QStringLiteral("/Camvex_") + QString::number(fileCounter) + suffix;
        ++fileCounter;
    } while (QFileInfo::exists(path) && fileCounter < std::numeric_limits<qint32>::max());
    return path;
}

bool CameraRecorder::start(int width, int height, int fps)
{
    // Stopping comes before the clearing below, because stop() fills the end note and final size
    // of the previous file.
    stop();
    m_failure.clear();
    m_endNote.clear();
    m_finalSize = -1;
    params.width = quint32(qMax(0, width));
    params.height = quint32(qMax(0, height));
    params.fps = fps;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        m_failure = QCoreApplication::translate("GrabdexCamera", "The movies folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    m_file = nextFileName(folder);
    encoder.set_KeepFileFinishable(true);
    if (!encoder.start(nullptr, QFile::encodeName(m_file).constData(), codec, &params, true)) {
        m_failure = QDir::toNativeSeparators(m_file) + QStringLiteral("\n") + encoder.lastError();
        return false;
    }
    alarm.setAlarm(0, hours, minutes, seconds, milliseconds);
    // m_lost counts from program start, so its present value is the baseline to subtract.
    m_lostAtStart = m_lost ? m_lost() : 0;
    m_lostBeforeFirst = 0;
    m_started = true;
    return true;
}

void CameraRecorder::feed(QImage *image, double sampleTime)
{
    // The encoder refuses frames once stopped, also one that overlaps the stop.
    encoder.encodeCaptured(image, sampleTime);
}

// Without a running recording this returns true and leaves the last file's note and size as they
// are.
bool CameraRecorder::stop()
{
    if (!m_started)
        return true;
    // Called for its side effect: droppedFrames() updates m_lostBeforeFirst only while m_started
    // is true.
    droppedFrames(); // the losses before a first frame, while they are still the file's
    m_started = false;
    const bool finished = encoder.stop();
    m_finalSize = QFileInfo(m_file).size();
    const QString counts = QCoreApplication::translate("GrabdexCamera", "%1 frames, %2 dropped")
                               .arg(encoder.get_framesCounter())
                               .arg(droppedFrames());
    const QString file = QDir::toNativeSeparators(m_file);
    // The index case is tested first because the plain disk-full test would match it too. An
    // unfinished file falls through to the last case even on a full disk.
    if (finished && encoder.get_DiskFull() && encoder.get_IndexRoomShort())
        m_endNote = QCoreApplication::translate("GrabdexCamera", "The recording stopped: not enough room left for the index.\n"
                                                                 "The file %1 holds what was recorded until then (%2).")
                        .arg(file, counts);
    else if (finished && encoder.get_DiskFull())
        m_endNote = QCoreApplication::translate("GrabdexCamera", "The recording stopped because the disk is full: %1.\n"
                                                                 "The file %2 holds what was recorded until then (%3).")
                        .arg(encoder.lastError(), file, counts);
    else if (!finished || encoder.get_WriteFailed())
        m_endNote = QCoreApplication::translate("GrabdexCamera", "The recording stopped because the file could not be written: %1.\n"
                                                                 "The file %2 may not play (%3).")
                        .arg(encoder.lastError(), file, counts);
    return finished;
}

quint64 CameraRecorder::lostBeforeEncoder() const
{
    const quint64 path = m_lost ? m_lost() - m_lostAtStart : 0;
    return path + (m_cameraLost ? m_cameraLost() : 0);
}

// Before the first frame each call refreshes m_lostBeforeFirst; afterwards the last value stays
// and missing ticks are added. With 3 lost before and 2 ticks empty, the result is 5.
quint64 CameraRecorder::droppedFrames() const
{
    // Once the file holds a frame, a loss shows as a tick left empty, or as none when another
    // frame of its tick took its place.
    if (m_started && encoder.get_framesCounter() == 0)
        m_lostBeforeFirst = lostBeforeEncoder() + encoder.get_THDropped();
    return m_lostBeforeFirst + encoder.get_MissingTicks();
}

QString CameraRecorder::progress() const
{
    // 64 bits: limits of 4096 MB and more must act too.
    const qint64 bytes = m_size ? m_size() : m_finalSize >= 0 ? m_finalSize : encoder.get_FileSize();
    return QString::number(encoder.get_framesCounter()) + QStringLiteral(" : ") + QString::number(droppedFrames())
        + QStringLiteral(" -MB ") + QString::number(bytes >> 20);
}

bool CameraRecorder::tick(QString &progress)
{
    const qint64 bytes = m_size ? m_size() : encoder.get_FileSize();
    const qint64 mb = bytes >> 20;
    progress = this->progress();
    bool end = false;
    // Compares whole megabytes: a limit of 999 acts from 1047527424 bytes on.
    if (sizeLimitOn >= 1 && mb >= sizeLimitMB)
        end = true;
    if (alarm.checkAlarm() != 0)
        end = true;
    if (encoder.get_DiskFull() || encoder.get_WriteFailed())
        end = true;
    return end;
}
