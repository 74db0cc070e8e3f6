// The camera window's recorder without a window: file names, size limit, end time, start failure.
#include "camerarecorder.h"
#include "framebufferpool.h"
#include "movieframes.h"
#include "qtcallbackimpl.h"
#include "smalldisk.h"
#include "userhomefixture.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/statvfs.h>


class tst_CameraRecorder : public QObject, public UserHomeFixture
{
    Q_OBJECT
private slots:
    void init();
    void nextFileSkipsEarlierRecordings();
    void sizeLimit_data();
    void sizeLimit();
    void endTime_data();
    void endTime();
    void failedStartSaysWhy();
    void lossesCountFromTheStart();
    void filePlaysAsLongAsRecorded_data();
    void filePlaysAsLongAsRecorded();
    void fullDiskEndsWithAPlayableFile();
    void limitBelowTheCameraFillsEveryTick_data();
    void limitBelowTheCameraFillsEveryTick();
    void secondRecordingKeepsTheSpacing_data();
    void secondRecordingKeepsTheSpacing();
    void reserveIsWhatTheIndexNeeds();

private:
    DurationAlarmClass::Ticks m_now = 1'000'000'000;
};

namespace {
constexpr DurationAlarmClass::Ticks kSecond = DurationAlarmClass::ticksPerSecond;

// ffprobe's frame count (by decoding) and duration of a movie; false with ffprobe's own words when
// it refuses the file.
bool probe(const QString &file, QJsonObject &info, QString &why)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=nb_read_frames:format=duration", "-of", "json", file});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = QStringLiteral("ffprobe refused %1: %2").arg(file, QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    info = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return true;
}

// Whether ffprobe decodes `frames` frames from a file lasting as long at 30 frames/s; false with
// what it found otherwise.
bool playsAt30(const QString &file, int frames, QString &why)
{
    QJsonObject info;
    if (!probe(file, info, why))
        return false;
    const int read = info.value("streams").toArray().first().toObject().value("nb_read_frames").toString().toInt();
    const double duration = info.value("format").toObject().value("duration").toString().toDouble();
    why = QStringLiteral("%1 frames counted; ffprobe decodes %2, lasting %3 s").arg(frames).arg(read).arg(duration);
    return read == frames && std::abs(duration - frames / 30.0) <= 1.0 / 30;
}

bool haveFfprobe() { return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty(); }
}

void tst_CameraRecorder::init()
{
    newUserHome();
}

void tst_CameraRecorder::nextFileSkipsEarlierRecordings()
{
    const QString folder = m_home->path();
    for (const char *name : {"Camvex_0.mp4", "Camvex_1.mp4", "Camvex_3.mp4"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    CameraRecorder recorder;
    QCOMPARE(recorder.nextFileName(folder), folder + QStringLiteral("/Camvex_2.mp4"));
    QCOMPARE(recorder.nextFileName(folder), folder + QStringLiteral("/Camvex_4.mp4"));
    recorder.codec = CameraRecorder::kWindowsMedia;
    recorder.fileCounter = 4;
    QCOMPARE(recorder.nextFileName(folder), folder + QStringLiteral("/Camvex_4.wmv"));
    QCOMPARE(recorder.fileCounter, 5);
}

void tst_CameraRecorder::sizeLimit_data()
{
    QTest::addColumn<int>("limitOn");
    QTest::addColumn<int>("limitMB");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("progress");
    const qint64 mb = qint64(1) << 20;
    QTest::newRow("off: any size") << 0 << 999 << 20000 * mb << false << "0 : 0 -MB 20000";
    QTest::newRow("999 reached") << 1 << 999 << 999 * mb << true << "0 : 0 -MB 999";
    QTest::newRow("5000 one byte short") << 1 << 5000 << 5000 * mb - 1 << false << "0 : 0 -MB 4999";
    QTest::newRow("5000 reached (beyond 32 bits)") << 1 << 5000 << 5000 * mb << true << "0 : 0 -MB 5000";
    QTest::newRow("16384 passed") << 1 << 16384 << 16385 * mb << true << "0 : 0 -MB 16385";
}

void tst_CameraRecorder::sizeLimit()
{
    QFETCH(int, limitOn);
    QFETCH(int, limitMB);
    QFETCH(qint64, bytes);
    QFETCH(bool, ends);
    QFETCH(QString, progress);
    CameraRecorder recorder([this] { return std::optional(m_now); });
    recorder.hours = 1;
    recorder.alarm.setAlarm(0, 1, 0, 0, 0);
    recorder.sizeLimitOn = limitOn;
    recorder.sizeLimitMB = limitMB;
    recorder.setSizeSource([bytes] { return bytes; });
    QString shown;
    QCOMPARE(recorder.tick(shown), ends);
    QCOMPARE(shown, progress);
}

void tst_CameraRecorder::endTime_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("ends");
    QTest::newRow("zero duration, first tick") << 0 << 0 << 0 << true;
    QTest::newRow("10 s, 8.9 s in") << 0 << 10 << 8900 << false;
    QTest::newRow("10 s, 9 s in: within a second") << 0 << 10 << 9000 << true;
    QTest::newRow("10 s, 10 s in") << 0 << 10 << 10000 << true;
    QTest::newRow("1 min, 30 s in") << 1 << 0 << 30000 << false;
}

void tst_CameraRecorder::endTime()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, elapsedMs);
    QFETCH(bool, ends);
    CameraRecorder recorder([this] { return std::optional(m_now); });
    recorder.minutes = minutes;
    recorder.seconds = seconds;
    recorder.setSizeSource([] { return qint64(0); });
    QVERIFY2(recorder.start(64, 48, 10), qPrintable(recorder.failure()));
    m_now += DurationAlarmClass::Ticks(elapsedMs) * kSecond / 1000;
    QString shown;
    QCOMPARE(recorder.tick(shown), ends);
    recorder.stop();
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    QCOMPARE(recorder.currentFile(), movies + QStringLiteral("/Camvex_0.mp4"));
    QVERIFY(QFile::exists(recorder.currentFile()));
}

void tst_CameraRecorder::failedStartSaysWhy()
{
    // The movies folder's place is taken by a file: no recording, and the reason names it.
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    QFile blocker(movies);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CameraRecorder recorder;
    QVERIFY(!recorder.start(64, 48, 10));
    QVERIFY(!recorder.isStarted());
    QVERIFY2(recorder.failure().contains(QDir::toNativeSeparators(movies)), qPrintable(recorder.failure()));
}

void tst_CameraRecorder::lossesCountFromTheStart()
{
    // Frames lost before the recorder: 5 before this recording, 7 more during it.
    quint64 lost = 5;
    CameraRecorder recorder([this] { return std::optional(m_now); });
    recorder.setLostFrames([&lost] { return lost; });
    recorder.setSizeSource([] { return qint64(3) << 20; });
    recorder.minutes = 1;
    QVERIFY(recorder.start(64, 48, 10));
    lost += 7;
    QString progress;
    QVERIFY(!recorder.tick(progress));
    QCOMPARE(progress, QStringLiteral("0 : 7 -MB 3"));
    recorder.stop();
}

// The file keeps the camera's frame times: it plays as long as the frames were captured, within a
// frame of the file's rate, whatever rate the camera delivered. A frame that falls on a tick of the
// file already written is left out and counted, so that frames coming faster than the file's rate
// do not stretch it. The times are the test's own, so the machine's speed plays no part; nothing
// is dropped at the hand-over (the writer is waited for).
void tst_CameraRecorder::filePlaysAsLongAsRecorded_data()
{
    QTest::addColumn<int>("fileFps");
    QTest::addColumn<QList<double>>("times"); // seconds on the camera's clock
    QTest::addColumn<double>("recorded");     // first frame to the end of the last one
    QTest::addColumn<int>("written");         // frames on ticks of their own

    auto steady = [](double start, int frames, double fps) {
        QList<double> t;
        for (int i = 0; i < frames; ++i)
            t << start + i / fps;
        return t;
    };
    // 5 s of a camera giving 25 frames/s held 125 frames at 30 fps and played 4.17 s.
    QTest::newRow("25 fps camera, 30 fps file") << 30 << steady(0, 125, 25) << 5.0 << 125;
    QTest::newRow("30 fps camera, 30 fps file") << 30 << steady(0, 150, 30) << 5.0 << 150;
    QTest::newRow("12 fps camera, 15 fps file, clock at 7.3 s") << 15 << steady(7.3, 36, 12) << 3.0 << 36;
    QList<double> gap = steady(0, 30, 30);
    gap << steady(2.0, 30, 30); // the camera stalled for a second
    QTest::newRow("30 fps with a one-second stall") << 30 << gap << 3.0 << 60;
    QList<double> jitter;
    for (int i = 0; i < 100; ++i)
        jitter << i * 0.04 + (i % 3) * 0.006;
    // Every 3rd frame comes 28 ms after the one before: 7 of them share a tick with it.
    QTest::newRow("25 fps with jitter, 30 fps file") << 30 << jitter << 99 * 0.04 + 0.04 << 93;
    // 1 s at twice the file's rate was written as 2 s.
    QTest::newRow("60 fps camera, 30 fps file") << 30 << steady(0, 61, 60) << 61 / 60.0 << 31;
    // A rate limit of 10 after a pause lets 15 frames/s through for a while: 80 of them, then
    // 10 frames/s again; the file played 14 s for 11.4 s recorded.
    QList<double> limited = steady(0, 20, 10);
    limited << steady(5.0, 80, 15);
    limited << steady(limited.last() + 0.1, 10, 10);
    QTest::newRow("10 fps file, 15 fps after a pause") << 10 << limited << limited.last() + 0.1 << 83;
}

void tst_CameraRecorder::filePlaysAsLongAsRecorded()
{
    QFETCH(int, fileFps);
    QFETCH(QList<double>, times);
    QFETCH(double, recorded);
    QFETCH(int, written);
    CameraRecorder recorder;
    QVERIFY2(recorder.start(64, 48, fileFps), qPrintable(recorder.failure()));
    recorder.encoder.set_THWaitLock(600000);
    QImage frame(64, 48, QImage::Format_RGB32);
    for (int i = 0; i < times.size(); ++i) {
        frame.fill(QColor::fromHsv((i * 7) % 360, 200, 200));
        recorder.feed(&frame, times[i]);
    }
    QVERIFY(recorder.stop());
    QCOMPARE(recorder.encoder.get_THDropped(), 0ul);
    QCOMPARE(int(recorder.encoder.get_framesCounter()), written);
    QCOMPARE(int(recorder.encoder.get_LeftOut()), int(times.size()) - written);

    if (!haveFfprobe())
        QSKIP("ffprobe is not installed (scripts/setup.sh installs ffmpeg)");
    QJsonObject info;
    QString why;
    QVERIFY2(probe(recorder.currentFile(), info, why), qPrintable(why));
    const int frames = info.value("streams").toArray().first().toObject().value("nb_read_frames").toString().toInt();
    const double duration = info.value("format").toObject().value("duration").toString().toDouble();
    QCOMPARE(frames, written);
    QVERIFY2(std::abs(duration - recorded) <= 1.0 / fileFps,
             qPrintable(QStringLiteral("the file lasts %1 s, the recording %2 s").arg(duration).arg(recorded)));
    // Dropped: the ticks from the first frame to the last that hold none.
    QList<double> shown;
    QVERIFY2(movieframes::times(recorder.currentFile(), shown, why), qPrintable(why));
    QCOMPARE(shown.size(), written);
    QCOMPARE(qint64(recorder.droppedFrames()), std::llround(shown.last() * fileFps) + 1 - written);
}

// The movies folder on a 400 kB file system (a tmpfs in a mount namespace of the test's own): the
// recording ends by itself before the disk is full, the file plays with every frame it counts,
// and the note says why and where the file is.
void tst_CameraRecorder::fullDiskEndsWithAPlayableFile()
{
    if (!smalldisk::onSmallDisk()) {
        QByteArray output;
        QVERIFY2(smalldisk::runOnSmallDisk(QStringLiteral("fullDiskEndsWithAPlayableFile"), output), output.constData());
        return;
    }
    const QString smallDisk = smalldisk::folder();
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation), smallDisk);
    CameraRecorder recorder;
    recorder.minutes = 10;
    QVERIFY2(recorder.start(160, 120, 30), qPrintable(recorder.failure()));
    QCOMPARE(QFileInfo(recorder.currentFile()).path(), smallDisk);
    recorder.encoder.set_THWaitLock(600000);
    // Noise: the encoder cannot make it small.
    QImage frame(160, 120, QImage::Format_RGB32);
    QRandomGenerator noise(68);
    int fed = 0;
    QString progress;
    for (; fed < 5000 && !recorder.tick(progress); ++fed) {
        noise.fillRange(reinterpret_cast<quint32 *>(frame.bits()), frame.width() * frame.height());
        recorder.feed(&frame, fed / 30.0);
    }
    QVERIFY2(fed < 5000, "the recording did not end");
    QVERIFY2(recorder.stop(), qPrintable(recorder.endNote()));
    const int frames = int(recorder.encoder.get_framesCounter());
    qInfo("%s", qPrintable(recorder.endNote()));
    QVERIFY2(frames > 10, qPrintable(QString::number(frames)));
    // Frames this small always leave the disk room for one more: it is the index that has none.
    QVERIFY2(recorder.endNote().contains(QLatin1String("stopped: not enough room left for the index")),
             qPrintable(recorder.endNote()));
    QVERIFY2(recorder.endNote().contains(recorder.currentFile()), qPrintable(recorder.endNote()));
    QVERIFY2(recorder.endNote().contains(QStringLiteral("(%1 frames,").arg(frames)), qPrintable(recorder.endNote()));

    if (!haveFfprobe())
        QSKIP("ffprobe is not installed (scripts/setup.sh installs ffmpeg)");
    QString why;
    QVERIFY2(playsAt30(recorder.currentFile(), frames, why), qPrintable(why));
}

// A 1080p recording on a 2 MB file system: the room kept free is what the file's index needs,
// so the recording fills the disk before it stops, and says that the index has no more room.
void tst_CameraRecorder::reserveIsWhatTheIndexNeeds()
{
    if (!smalldisk::onSmallDisk()) {
        QByteArray output;
        QVERIFY2(smalldisk::runOnSmallDisk(QStringLiteral("reserveIsWhatTheIndexNeeds"), output, QStringLiteral("2m")),
                 output.constData());
        return;
    }
    const QString smallDisk = smalldisk::folder();
    CameraRecorder recorder;
    recorder.minutes = 10;
    // One key frame: every later frame is far smaller than the room the index keeps, so the
    // disk could always take one more.
    recorder.params.gopSize = 512;
    QVERIFY2(recorder.start(1920, 1080, 30), qPrintable(recorder.failure()));
    recorder.encoder.set_THWaitLock(600000);
    // A still scene with a small moving patch of noise, as a camera over a bench.
    QImage frame(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            row[x] = qRgb(x * 255 / 1919, y * 255 / 1079, 128);
    }
    QRandomGenerator noise(88);
    int fed = 0;
    QString progress;
    for (; fed < 3000 && !recorder.tick(progress); ++fed) {
        for (int y = 0; y < 96; ++y)
            noise.fillRange(reinterpret_cast<quint32 *>(frame.scanLine(500 + y)) + (fed * 8) % 1800, 96);
        recorder.feed(&frame, fed / 30.0);
    }
    QVERIFY2(fed < 3000, "the recording did not end");
    QVERIFY2(recorder.stop(), qPrintable(recorder.endNote()));
    const int frames = int(recorder.encoder.get_framesCounter());
    qInfo("%d frames fed; %s", fed, qPrintable(recorder.endNote()));
    struct statvfs disk {};
    QCOMPARE(statvfs(QFile::encodeName(smallDisk).constData(), &disk), 0);
    const double used = 1.0 - double(disk.f_bavail) / double(disk.f_blocks);
    QVERIFY2(used >= 0.9, qPrintable(QStringLiteral("stopped at %1 % use").arg(used * 100, 0, 'f', 1)));
    QVERIFY2(recorder.endNote().contains(QLatin1String("stopped: not enough room left for the index")),
             qPrintable(recorder.endNote()));
    QVERIFY2(!recorder.endNote().contains(QLatin1String("full")), qPrintable(recorder.endNote()));

    if (!haveFfprobe())
        QSKIP("ffprobe is not installed (scripts/setup.sh installs ffmpeg)");
    QString why;
    QVERIFY2(playsAt30(recorder.currentFile(), frames, why), qPrintable(why));
}

namespace {
constexpr int kPathWidth = 640;
constexpr int kPathHeight = 480;

// The frame path between the engine and the window, at a rate limit, with the pictures going in
// top-down (no mirror), so that the numbers drawn in them read as drawn.
struct LimitedPath
{
    FrameBufferPool pool;
    QtCallBackImpl callback;
    int axis = QtCallBackImpl::mirrorAxis();

    explicit LimitedPath(int limit)
    {
        QtCallBackImpl::setMirrorAxis(-1);
        callback.attach(&pool, [this](int index) { pool.release(index); });
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = kPathWidth;
        header.biHeight = kPathHeight;
        header.biPlanes = 1;
        header.biBitCount = 32;
        header.biSizeImage = kPathWidth * kPathHeight * 4;
        callback.OnFormat(&header);
        callback.setFpsLimit(limit);
    }
    ~LimitedPath() { QtCallBackImpl::setMirrorAxis(axis); }

    // One recording of the camera's frames `first` to `first + count - 1`, numbered as such and
    // taken at start + n / cameraFps on the camera's clock; false when it could not be made.
    bool record(CameraRecorder &recorder, int limit, int cameraFps, double start, int first, int count)
    {
        if (!recorder.start(kPathWidth, kPathHeight, limit))
            return false;
        recorder.encoder.set_THWaitLock(600000);
        callback.setFeed([&recorder](QImage *frame, double sampleTime) { recorder.feed(frame, sampleTime); });
        callback.setRecording(true);
        for (int n = first; n < first + count; ++n) {
            std::vector<uint8_t> picture = SimulatedCamera::renderPicture(kPathWidth, kPathHeight, uint32_t(n));
            callback.OnFrame(start + double(n - first) / cameraFps, picture.data(), long(picture.size()));
        }
        callback.setRecording(false);
        return recorder.stop();
    }
};
}

// A camera at its steady rate through the frame path's rate limit into the recorder at that limit:
// the limit keeps the frames the file's ticks take, so every tick from the first frame to the last
// holds one frame of its own, in the order captured and at its capture time, and nothing counts as
// dropped. The camera's clock does not start at 0 and its frame times are the doubles it gives.
void tst_CameraRecorder::limitBelowTheCameraFillsEveryTick_data()
{
    QTest::addColumn<int>("cameraFps");
    QTest::addColumn<int>("limit");
    QTest::newRow("25 of 30") << 30 << 25;
    QTest::newRow("20 of 30") << 30 << 20;
    QTest::newRow("15 of 30") << 30 << 15;
    QTest::newRow("10 of 30") << 30 << 10;
    QTest::newRow("24 of 25") << 25 << 24;
}

void tst_CameraRecorder::limitBelowTheCameraFillsEveryTick()
{
    QFETCH(int, cameraFps);
    QFETCH(int, limit);
    LimitedPath path(limit);
    CameraRecorder recorder;
    const int delivered = cameraFps * 6;
    QVERIFY2(path.record(recorder, limit, cameraFps, 1234.5, 0, delivered), qPrintable(recorder.failure()));
    QCOMPARE(recorder.encoder.get_THDropped(), 0ul);
    QCOMPARE(recorder.encoder.get_LeftOut(), 0ul);

    if (!haveFfprobe())
        QSKIP("ffprobe is not installed (scripts/setup.sh installs ffmpeg)");
    QJsonObject info;
    QString why;
    QVERIFY2(probe(recorder.currentFile(), info, why), qPrintable(why));
    const int probed = info.value("streams").toArray().first().toObject().value("nb_read_frames").toString().toInt();
    QList<movieframes::Frame> frames;
    QVERIFY2(movieframes::read(recorder.currentFile(), kPathWidth, frames, why), qPrintable(why));
    QCOMPARE(frames.size(), probed);
    // The span's ticks: as many as the limit gives over the camera's frames, within one.
    const double span = double(frames.last().number - frames.first().number) / cameraFps;
    QVERIFY2(std::abs(span * limit + 1 - probed) <= 1.0,
             qPrintable(QStringLiteral("%1 frames over %2 s").arg(probed).arg(span)));
    QVERIFY2(probed >= delivered * limit / cameraFps - 1, qPrintable(QString::number(probed)));
    const QList<qint64> ticks = movieframes::ticks(frames, limit);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // Each tick in turn, none repeated, none empty.
        QCOMPARE(ticks[i], qint64(i));
        QVERIFY2(frames[i].number >= 0, "a frame number could not be read");
        if (i > 0)
            QVERIFY2(frames[i].number > frames[i - 1].number,
                     qPrintable(QStringLiteral("frame %1 after frame %2").arg(frames[i].number).arg(frames[i - 1].number)));
    }
    // Each frame shown within half a tick of its capture time.
    const double spread = movieframes::delaySpread(frames, cameraFps);
    QVERIFY2(spread < 1.0 / limit + 1e-3, qPrintable(QStringLiteral("delays spread over %1 s").arg(spread)));
    QCOMPARE(recorder.droppedFrames(), quint64(0));
}

// A recording, a stop, a pause and a new recording through the same frame path at a limit that
// divides the camera's rate: the second movie holds every n-th frame of the camera's from its
// first one on, each on its own tick, whether the camera's clock went on (a driver's clock) or
// started again at 0 (a camera started anew).
void tst_CameraRecorder::secondRecordingKeepsTheSpacing_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<double>("secondStart"); // on the camera's clock
    QTest::newRow("15 of 30, clock goes on") << 15 << 9.0;
    QTest::newRow("15 of 30, clock starts again") << 15 << 0.0;
    QTest::newRow("10 of 30, clock goes on") << 10 << 9.0;
    QTest::newRow("10 of 30, clock starts again") << 10 << 0.0;
}

void tst_CameraRecorder::secondRecordingKeepsTheSpacing()
{
    QFETCH(int, limit);
    QFETCH(double, secondStart);
    constexpr int kCameraFps = 30;
    LimitedPath path(limit);
    CameraRecorder recorder;
    QVERIFY2(path.record(recorder, limit, kCameraFps, 0.0, 0, 3 * kCameraFps), qPrintable(recorder.failure()));
    // The second recording's frames are numbered on from 1000, so that no number repeats.
    QVERIFY2(path.record(recorder, limit, kCameraFps, secondStart, 1000, 4 * kCameraFps), qPrintable(recorder.failure()));

    if (!haveFfprobe())
        QSKIP("ffprobe is not installed (scripts/setup.sh installs ffmpeg)");
    QList<movieframes::Frame> frames;
    QString why;
    QVERIFY2(movieframes::read(recorder.currentFile(), kPathWidth, frames, why), qPrintable(why));
    QList<qint64> numbers;
    for (const movieframes::Frame &f : frames)
        numbers << f.number;
    const int spacing = kCameraFps / limit;
    QCOMPARE(numbers.size(), 4 * limit);
    for (qsizetype i = 0; i < numbers.size(); ++i)
        QVERIFY2(numbers[i] == 1000 + spacing * i, qPrintable(QDebug::toString(numbers)));
    const QList<qint64> ticks = movieframes::ticks(frames, limit);
    for (qsizetype i = 0; i < ticks.size(); ++i)
        QCOMPARE(ticks[i], qint64(i));
    QCOMPARE(recorder.droppedFrames(), quint64(0));
}

QTEST_GUILESS_MAIN(tst_CameraRecorder)
#include "tst_camerarecorder.moc"
