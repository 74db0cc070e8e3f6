#pragma once
// A movie of the simulated camera's frames as ffmpeg and ffprobe read it: the frame number drawn in
// each picture and the time each frame is shown at, in the file's order.

#include "capture/simulatedcamera.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace movieframes {

// The simulated camera's frame numbers in a movie's pictures, in the file's order; false with
// ffmpeg's own words when it refuses the file.
inline bool frameNumbers(const QString &file, int width, QList<qint64> &numbers, QString &why)
{
    // The numbers are in the top 32 rows; every frame once, as stored (no frame repeated to fill
    // a gap in the times).
    constexpr int kRows = 32;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-vf", QStringLiteral("crop=iw:%1:0:0").arg(kRows),
                                       "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = QStringLiteral("ffmpeg refused %1: %2").arg(file, QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    const QByteArray raw = p.readAllStandardOutput();
    const qsizetype frameBytes = qsizetype(width) * 4 * kRows;
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes)
        numbers << SimulatedCamera::readFrameIndex(reinterpret_cast<const uint8_t *>(raw.constData() + at), width, kRows,
                                                   width * 4);
    return true;
}

struct Frame
{
    qint64 number = -1; // drawn in the picture; -1 when unreadable
    double time = 0;    // seconds from the movie's first frame
};

// The time each frame of a movie is shown at, in seconds from the first one's, in the file's
// order; false with ffprobe's own words when it refuses the file.
inline bool times(const QString &file, QList<double> &shown, QString &why)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "frame=best_effort_timestamp_time", "-of", "csv=p=0", file});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = QStringLiteral("ffprobe refused %1: %2").arg(file, QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    shown.clear();
    double first = 0;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double t = line.section(QLatin1Char(','), 0, 0).trimmed().toDouble(&ok);
        if (!ok) {
            why = QStringLiteral("ffprobe gives frame %1 no time: %2").arg(shown.size()).arg(line);
            return false;
        }
        if (shown.isEmpty())
            first = t;
        shown << t - first;
    }
    return true;
}

// Every frame of a movie with its number and time; false with the tools' own words when one
// refuses the file or they disagree on the number of frames.
inline bool read(const QString &file, int width, QList<Frame> &frames, QString &why)
{
    QList<qint64> numbers;
    QList<double> shown;
    if (!frameNumbers(file, width, numbers, why) || !times(file, shown, why))
        return false;
    if (shown.size() != numbers.size()) {
        why = QStringLiteral("ffprobe shows %1 frames, ffmpeg decodes %2").arg(shown.size()).arg(numbers.size());
        return false;
    }
    frames.clear();
    for (qsizetype i = 0; i < shown.size(); ++i)
        frames.append({numbers[i], shown[i]});
    return true;
}

// How far apart the frames' delays from capture to showing lie, in seconds: a movie that keeps the
// camera's spacing shows each frame within half a tick of its capture time on one grid, so the
// delays spread over less than a tick.
inline double delaySpread(const QList<Frame> &frames, int cameraFps)
{
    double low = 0;
    double high = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const double delay = frames[i].time - double(frames[i].number) / cameraFps;
        low = i == 0 ? delay : std::min(low, delay);
        high = i == 0 ? delay : std::max(high, delay);
    }
    return high - low;
}

// The tick of the movie's rate each frame is shown on, counted from the first frame's.
inline QList<qint64> ticks(const QList<Frame> &frames, int fps)
{
    QList<qint64> out;
    for (const Frame &f : frames)
        out << std::llround(f.time * fps);
    return out;
}

} // namespace movieframes
