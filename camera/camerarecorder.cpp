#include "camerarecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>

CameraRecorder::CameraRecorder(DurationAlarmClass::Clock clock) : alarm(std::move(clock))
{
    setDefaults(params, 1920, 1080, 25);
}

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
    stop();
    m_failure.clear();
    params.width = quint32(qMax(0, width));
    params.height = quint32(qMax(0, height));
    params.fps = fps;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        m_failure = QCoreApplication::translate("GrabdexCamera", "The movies folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    m_file = nextFileName(folder);
    if (!encoder.start(nullptr, QFile::encodeName(m_file).constData(), codec, &params, true)) {
        m_failure = QDir::toNativeSeparators(m_file) + QStringLiteral("\n") + encoder.lastError();
        return false;
    }
    alarm.setAlarm(0, hours, minutes, seconds, milliseconds);
    m_lostAtStart = m_lost ? m_lost() : 0;
    m_started = true;
    return true;
}

void CameraRecorder::feed(QImage *image, double sampleTime)
{
    // The encoder refuses frames once stopped, also one that overlaps the stop.
    encoder.encodeCaptured(image, sampleTime);
}

void CameraRecorder::stop()
{
    if (!m_started)
        return;
    m_started = false;
    encoder.stop();
}

quint64 CameraRecorder::droppedFrames() const
{
    const quint64 before = m_lost ? m_lost() - m_lostAtStart : 0;
    return before + encoder.get_THDropped();
}

bool CameraRecorder::tick(QString &progress)
{
    // 64 bits: limits of 4096 MB and more must act too.
    const qint64 bytes = m_size ? m_size() : encoder.get_FileSize();
    const qint64 mb = bytes >> 20;
    progress = QString::number(encoder.get_framesCounter()) + QStringLiteral(" : ")
        + QString::number(droppedFrames()) + QStringLiteral(" -MB ") + QString::number(mb);
    bool end = false;
    if (sizeLimitOn >= 1 && mb >= sizeLimitMB)
        end = true;
    if (alarm.checkAlarm() != 0)
        end = true;
    return end;
}
