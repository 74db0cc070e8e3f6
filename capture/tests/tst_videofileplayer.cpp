// The video-file player on files the ffmpeg command line made.
#include "videofileplayer.h"

#include <opencv2/core.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Blocks until the program ends, at most 60 s, and hands back what it wrote to standard output. A
// program that can't start gives an empty array, so callers judge success by what comes back or by
// the file that should now exist.
QByteArray run(const QStringList &args, const QString &program = "ffmpeg")
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// What the player's callback saw, read by the test while playback may still run. The mutex guards
// times and images. The tests set width, height and sleepMs before playing, and the two flags are
// atomic because they are used outside the lock.
struct Frames {
    std::mutex mutex;
    std::vector<double> times;
    std::vector<cv::Mat> images; // as delivered: bottom-up BGRA
    int width = 0;
    int height = 0;
    int sleepMs = 0;
    std::atomic<bool> forbidden{false}; // a frame now is a fault
    std::atomic<bool> late{false};

    // Takes the lock, so a test can poll it with QTRY while frames still arrive.
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
};

long onFrame(double time, unsigned char *buffer, long length, void *context)
{
    auto *f = static_cast<Frames *>(context);
    // Checked first, before the lock and the sleep, so a call that began before forbidden was set
    // isn't reported; one that begins afterwards is.
    if (f->forbidden)
        f->late = true;
    {
        // The lock ends with this block, ahead of the sleep below, so a slow callback doesn't hold
        // up count().
        std::lock_guard<std::mutex> lock(f->mutex);
        f->times.push_back(time);
        // Keeps at most three pictures, and only when the test has set the size: with width and
        // height 0 no real frame's length matches. The Mat only wraps the player's buffer, so
        // clone() makes a copy that outlives the callback.
        if (length == long(f->width) * 4 * f->height && f->images.size() < 3)
            f->images.push_back(cv::Mat(f->height, f->width, CV_8UC4, buffer).clone());
    }
    if (f->sleepMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(f->sleepMs));
    return 0;
}

// Opens the file in the player without a window, its frames to frames.
long openIn(Grabdex_VIDEOFILE2 &player, const QString &path, BITMAPINFOHEADER &format, Frames *frames)
{
    return player.OnInitGrabdex(nullptr, path.toUtf8().constData(), format, &onFrame, frames, false);
}

// Keeps the level in a variable of the test's, which stays readable after the player has taken
// ownership of this object.
class FakeAudio : public VideoFileAudio
{
public:
    explicit FakeAudio(long *level) : m_level(level) {}
    void putVolume(long hundredthsDb) override { *m_level = hundredthsDb; }
    long getVolume() const override { return *m_level; }

private:
    long *m_level;
};

// Records what the player sends to the sound output.
struct SoundLog {
    std::mutex mutex;
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;
    int discards = 0;
    long level = 0;
};

// Stands in for a sound device and stores the samples just as the player hands them over. It notes
// the volume level but doesn't apply it, so scaling seen in the log was done by the player before
// write().
class RecordingAudio : public VideoFileAudio
{
public:
    explicit RecordingAudio(SoundLog *log) : m_log(log) {}
    void putVolume(long hundredthsDb) override { m_log->level = hundredthsDb; }
    long getVolume() const override { return m_log->level; }
    bool open(int sampleRate, int channels) override
    {
        m_log->rate = sampleRate;
        m_log->channels = channels;
        return true;
    }
    // A frame here is one sample for each channel, so a stereo call with frames = 100 appends 200
    // values.
    void write(const int16_t *samples, size_t frames) override
    {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->samples.insert(m_log->samples.end(), samples,
                              samples + frames * size_t(m_log->channels));
    }
    // Clearing the samples means the log holds only what came after the last discard, which is how
    // soundFollowsSeek finds where the sound resumed.
    void discard() override
    {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        ++m_log->discards;
        m_log->samples.clear();
    }

private:
    SoundLog *m_log;
};

// A player whose sound goes to a log, its frames recorded.
struct HeardPlayer {
    // The log and frames are declared ahead of the player, so they are destroyed after it: the
    // player may use both until its own destructor has finished.
    SoundLog log;
    Frames frames;
    Grabdex_VIDEOFILE2 player;
    BITMAPINFOHEADER format{};

    // The audio is set before open(), so the sample rate and channel count the player asks for on
    // opening reach the log.
    HeardPlayer() { player.setAudio(std::make_unique<RecordingAudio>(&log)); }
    long open(const QString &path) { return openIn(player, path, format, &frames); }
};

// Plays the part of the window the player notifies. It counts events of type User + 1 and passes
// the others on to QObject.
class EventCounter : public QObject
{
public:
    int count = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User + 1) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};

// A one-second file ends in about a second; the deadline only bounds a failing run, which a loaded
// machine or a sanitizer build may stretch many times over.
constexpr long endWithinMs = 60000;

// Returns the code of the next queued event, or -1 when none came in time, so a timeout shows up
// as a failed comparison with EC_COMPLETE rather than as a hang. param1 is written only when an
// event was received.
long waitForEvent(Grabdex_VIDEOFILE2 &player, long timeoutMs, int64_t *param1 = nullptr)
{
    long code = 0;
    int64_t p1 = 0, p2 = 0;
    if (player.get_Event(&code, &p1, &p2, timeoutMs) != S_OK)
        return -1;
    if (param1)
        *param1 = p1;
    return code;
}

} // namespace

// The tests share the files in dir, and Qt Test runs the slots in the order they are declared.
// initTestCase makes the clips, and soundReachesTheOutput makes tone.mkv, which later tests read;
// those skip when it isn't there, as when one is run alone.
class tst_videofileplayer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString file;
    QString tiny;
    int probedFrames = 0;

private slots:
    void initTestCase()
    {
        // A skip here skips the whole test class, since without the tools there are no files to
        // play.
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty()
            || QStandardPaths::findExecutable("ffprobe").isEmpty())
            QSKIP("ffmpeg and ffprobe are needed (scripts/setup.sh installs them)");
        file = dir.filePath("clip.mp4");
        tiny = dir.filePath("tiny.mkv");
        // 25 frames at 25 per second make a clip of one second, with frames due at 0, 0.04 and so
        // on up to 0.96 s. The second clip has 8x8 pictures for tinyFramesNeverReachTheCallback.
        run({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v",
             "25", "-pix_fmt", "yuv420p", "-c:v", "libx264", file});
        run({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=8x8:rate=25", "-frames:v", "5",
             "-pix_fmt", "yuv420p", "-c:v", "mpeg4", tiny});
        // ffprobe decodes the clip to count its frames, which gives a figure independent of the
        // player. The JSON holds the number as a string, hence toString().toInt(); output that
        // can't be parsed ends up as 0 and fails the check below.
        const QJsonObject info = QJsonDocument::fromJson(run({"-v", "error", "-count_frames",
            "-show_streams", "-of", "json", file}, "ffprobe")).object();
        probedFrames = info.value("streams").toArray().first().toObject()
                           .value("nb_read_frames").toString().toInt();
        QCOMPARE(probedFrames, 25);
    }

    void beforeAnyFile()
    {
        Grabdex_VIDEOFILE2 player;
        QCOMPARE(player.getState(), STATE_Stopped);
        // With no file open the frame rate reads 0.04 rather than 0, while calls that need a file
        // answer E_POINTER.
        QCOMPARE(player.get_FPS(), 0.04f);
        QCOMPARE(player.Run(), long(E_POINTER));
        QCOMPARE(player.Seek(3), long(E_POINTER));
        QCOMPARE(player.getVolume(), 0.0f);
        BITMAPINFOHEADER format{};
        // onFrame uses its context without checking it; null will do here because the file can't
        // be opened and so no frame comes.
        QCOMPARE(player.OnInitGrabdex(nullptr, dir.filePath("none.mp4").toUtf8().constData(), format,
                                      &onFrame, nullptr, false), long(E_FAIL));
        QVERIFY(QString(player.lastError()).contains("No such file"));
    }

    void playsEveryFrameAtItsTime()
    {
        Frames frames;
        frames.width = 160;
        frames.height = 120;
        EventCounter window;
        Grabdex_VIDEOFILE2 player;
        BITMAPINFOHEADER format{};
        QCOMPARE(player.OnInitGrabdex(&window, file.toUtf8().constData(), format, &onFrame, &frames,
                                      false), long(S_OK));
        QCOMPARE(format.biWidth, 160);
        QCOMPARE(format.biHeight, 120); // positive: bottom-up
        QCOMPARE(format.biBitCount, uint16_t(32));
        QCOMPARE(format.biSizeImage, 160u * 120u * 4u);
        // Times are in units of 100 ns: 1/25 s is 0.04 s, or 400000 units.
        QCOMPARE(player.get_timeperFrame(), int64_t(400000));
        QCOMPARE(player.get_FPS(), 25.0f);
        QCOMPARE(player.get_totalFrames(), int64_t(25));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(player.get_fileName())), file);
        QVERIFY(player.canSeek());

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(player.Run(), long(S_OK));
        // The completion is awaited before the times are read without the lock in the loop below,
        // as no more frames are due after it.
        QCOMPARE(waitForEvent(player, endWithinMs), EC_COMPLETE);
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(int(frames.count()), probedFrames);
        for (size_t i = 0; i < frames.times.size(); ++i)
            QVERIFY(qAbs(frames.times[i] - 0.04 * double(i)) < 1e-6);
        // Paced: the last frame is due 0.96 s after the first.
        QVERIFY2(elapsed >= 900, qPrintable(QString::number(elapsed)));
        // The end of the file is announced twice over, in the queue that waitForEvent reads and as
        // an event to the window. The latter needs a running event loop, which QTRY provides while
        // it waits.
        QTRY_COMPARE_WITH_TIMEOUT(window.count, 1, 30000);

        // Rows bottom-up: flipped, the first frame is what the command line decodes.
        const QByteArray raw = run({"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                                    "-pix_fmt", "bgra", "-"});
        QCOMPARE(raw.size(), 160 * 120 * 4);
        // The Mat borrows raw's bytes without copying them, so raw has to live as long as
        // reference is used.
        cv::Mat reference(120, 160, CV_8UC4, const_cast<char *>(raw.constData()));
        cv::Mat upright, diff;
        // Flip code 0 turns the picture over top to bottom, which undoes the bottom-up row order.
        cv::flip(frames.images.front(), upright, 0);
        cv::absdiff(upright, reference, diff);
        double worst = 0;
        // minMaxLoc takes a single channel, so the four-channel difference is viewed as one wide
        // channel. The largest difference in any byte may be 2, which leaves room for rounding in
        // the colour conversion.
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
    }

    // Walks through the states. A freshly opened file is stopped, so Pause and Stop are refused; a
    // second Run is refused while running; Run after Pause is accepted; a second Stop is refused
    // again.
    void stateRules()
    {
        Frames frames;
        Grabdex_VIDEOFILE2 player;
        BITMAPINFOHEADER format{};
        QCOMPARE(openIn(player, file, format, &frames), long(S_OK));
        QCOMPARE(player.Pause(), long(VFW_E_WRONG_STATE));
        QVERIFY(player.IsGraphStopped());
        QCOMPARE(player.Stop(), long(VFW_E_WRONG_STATE));
        QCOMPARE(player.Run(), long(S_OK));
        QCOMPARE(player.Run(), long(VFW_E_WRONG_STATE));
        QVERIFY(player.IsGraphRunning());
        QCOMPARE(player.Pause(), long(S_OK));
        QCOMPARE(player.getState(), STATE_Paused);
        QCOMPARE(player.Run(), long(S_OK));
        QCOMPARE(player.Stop(), long(S_OK));
        QCOMPARE(player.Stop(), long(VFW_E_WRONG_STATE));
        QCOMPARE(player.getState(), STATE_Stopped);
        // Run after a stop goes on where it was; the file ends with all frames shown once.
        QCOMPARE(player.Run(), long(S_OK));
        QCOMPARE(waitForEvent(player, endWithinMs), EC_COMPLETE);
        // The exact count shows that neither the pause nor the stop made a frame come twice or go
        // missing.
        QCOMPARE(int(frames.count()), probedFrames);
    }

    void seekWhileStoppedShowsOneFrame()
    {
        Frames frames;
        Grabdex_VIDEOFILE2 player;
        BITMAPINFOHEADER format{};
        QCOMPARE(openIn(player, file, format, &frames), long(S_OK));
        // Frame 10 at 0.04 s each lies at 0.4 s, which is 4000000 units of 100 ns.
        QCOMPARE(player.Seek(10), long(S_OK));
        QCOMPARE(player.getTimePosition(), int64_t(4000000));
        QTRY_COMPARE_WITH_TIMEOUT(frames.count(), size_t(1), 30000);
        // Gives a second frame time to turn up, so that the repeated count proves the player
        // delivered one and then stayed still.
        QTest::qWait(200);
        QCOMPARE(frames.count(), size_t(1));
        QCOMPARE(frames.times.front(), 0.4);
        QCOMPARE(player.getState(), STATE_Stopped);
        // Whole seconds, cut off: 0.4 s reads as 0.
        QCOMPARE(player.get_CurrentTimeInSeconds(), int64_t(0));
        QCOMPARE(player.getPosition(), int64_t(4000)); // 0.4 s of 1 s, in ten-thousandths
        QCOMPARE(player.getCurrentFrameNo(), 10L);
        // Then playing goes on from there at twice the speed.
        QCOMPARE(player.set_Rate(2.0), long(S_OK));
        double rate = 0;
        QCOMPARE(player.get_Rate(&rate), long(S_OK));
        QCOMPARE(rate, 2.0);
        QCOMPARE(player.Run(), long(S_OK));
        QCOMPARE(waitForEvent(player, endWithinMs), EC_COMPLETE);
        // The seek showed frame 10, and playing adds frames 11 to 24, which are 14. Frame 10 isn't
        // delivered again, and the doubled rate drops none.
        QCOMPARE(frames.count(), size_t(1 + 14));
    }

    // The level is in hundredths of a decibel and follows 4000 x log10(volume): for 0.5 that is
    // 4000 x -0.30103, about -1204. The formula would give about -9204 for 0.005, but that row
    // expects the floor of -10000, the same as for silence. Volumes above 1 are held at 0.
    void volumes_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<long>("level");
        QTest::newRow("full") << 1.0f << 0L;
        QTest::newRow("half") << 0.5f << -1204L;
        QTest::newRow("below 0.01") << 0.005f << -10000L;
        QTest::newRow("silent") << 0.0f << -10000L;
        QTest::newRow("above 1") << 2.0f << 0L;
    }
    void volumes()
    {
        QFETCH(float, volume);
        QFETCH(long, level);
        // Starts at a value no row expects, so a level that was never written can't pass. It is
        // declared before the player and so outlives the audio object pointing at it.
        long written = 1;
        Grabdex_VIDEOFILE2 player;
        player.setAudio(std::make_unique<FakeAudio>(&written));
        player.setVolume(volume);
        QCOMPARE(written, level);
        // Reading the volume inverts the formula from the stored level, so it returns what the
        // level stands for and not what was set: silence at -10000 reads back as 10^-2.5, about
        // 0.0032.
        QVERIFY(qAbs(player.getVolume() - float(std::pow(10.0, level / 4000.0))) < 1e-6f);
    }

    // A tone beside the picture: every sample reaches the output as the command line decodes
    // it, and the volume scales them (-12.04 dB is a quarter of the amplitude).
    void soundReachesTheOutput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("heard"); // channels reaching the output
        QTest::newRow("pcm mono 44100") << "tone.mkv" << QStringList{"-c:a", "pcm_s16le"} << 44100
                                        << 1 << 1;
        QTest::newRow("aac stereo 48000") << "tone.mp4" << QStringList{"-c:a", "aac"} << 48000 << 2
                                          << 2;
        // Six channels are mixed down to two as the command line mixes them.
        QTest::newRow("pcm 5.1 48000") << "tone51.mkv" << QStringList{"-c:a", "pcm_s16le"} << 48000
                                       << 6 << 2;
    }
    void soundReachesTheOutput()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, heard);
        const QString tone = dir.filePath(name);
        // Makes one second of picture and a 440 Hz tone, with the codec, rate and channel count of
        // the row.
        run(QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25",
                        "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=%1").arg(rate),
                        "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-ac",
                        QString::number(channels)}
            + codec + QStringList{tone});
        // The reference is the same file decoded by ffmpeg, with the channel count the player
        // should deliver, as interleaved 16-bit samples.
        const QByteArray raw = run({"-v", "error", "-i", tone, "-vn", "-ac", QString::number(heard),
                                    "-f", "s16le", "-"});
        const auto *reference = reinterpret_cast<const int16_t *>(raw.constData());
        const size_t referenceCount = size_t(raw.size()) / 2;
        // At least nine tenths of a second must have been decoded, 39690 samples for 44100 Hz
        // mono. This stops a failed command from passing as an empty reference.
        QVERIFY(referenceCount >= size_t(rate * heard) * 9 / 10);

        std::vector<int16_t> full;
        int fullPeak = 0;
        // The order matters: the pass at full volume fills full and fullPeak, which the pass at
        // half volume is measured against.
        for (const float volume : {1.0f, 0.5f}) {
            HeardPlayer setup;
            QCOMPARE(setup.open(tone), long(S_OK));
            QCOMPARE(setup.log.rate, rate);
            QCOMPARE(setup.log.channels, heard);
            setup.player.setVolume(volume);
            QCOMPARE(setup.player.Run(), long(S_OK));
            QCOMPARE(waitForEvent(setup.player, endWithinMs), EC_COMPLETE);
            QCOMPARE(setup.frames.count(), size_t(25));
            std::lock_guard<std::mutex> lock(setup.log.mutex);
            if (volume == 1.0f) {
                QCOMPARE(setup.log.samples.size(), referenceCount);
                // One step of difference is allowed for each sample, but the number of samples has
                // to match exactly.
                for (size_t i = 0; i < referenceCount; ++i)
                    QVERIFY2(qAbs(setup.log.samples[i] - reference[i]) <= 1, qPrintable(QString::number(i)));
                full = setup.log.samples;
                fullPeak = 0;
                for (const int16_t v : full)
                    fullPeak = std::max(fullPeak, qAbs(int(v)));
            } else {
                QCOMPARE(setup.log.level, -1204L);
                QCOMPARE(setup.log.samples.size(), full.size());
                // Amplitude goes by 20 dB for a factor of ten, so hundredths of a decibel are
                // divided by 2000: 10^(-1204/2000) is about 0.25. The volume formula divides by
                // 4000, which is why half the volume is a quarter of the amplitude.
                const double gain = std::pow(10.0, -1204 / 2000.0);
                int peak = 0;
                for (size_t i = 0; i < full.size(); ++i) {
                    QVERIFY(qAbs(setup.log.samples[i] - std::lround(full[i] * gain)) <= 1);
                    peak = std::max(peak, qAbs(int(setup.log.samples[i])));
                }
                // Compares the peaks of the two passes as well, as a check of the overall gain
                // beside the one on single samples.
                QVERIFY2(qAbs(double(peak) / fullPeak - gain) < 0.005,
                         qPrintable(QString("%1 of %2").arg(peak).arg(fullPeak)));
            }
        }
    }

    // After a seek the sound starts at the new position, to the sample.
    void soundFollowsSeek()
    {
        const QString tone = dir.filePath("tone.mkv"); // made by soundReachesTheOutput
        if (!QFile::exists(tone))
            QSKIP("needs soundReachesTheOutput's file");
        const QByteArray raw = run({"-v", "error", "-i", tone, "-vn", "-f", "s16le", "-"});
        const auto *reference = reinterpret_cast<const int16_t *>(raw.constData());
        // One second of mono at 44100 Hz, two bytes a sample; the sums below rely on this total.
        QCOMPARE(raw.size(), 44100 * 2);
        HeardPlayer setup;
        QCOMPARE(setup.open(tone), long(S_OK));
        QCOMPARE(setup.player.Seek(12), long(S_OK)); // 0.48 s
        // Waits for the single picture the seek shows while stopped, so it isn't mixed up with the
        // frames that Run brings.
        QTRY_COMPARE_WITH_TIMEOUT(setup.frames.count(), size_t(1), 30000);
        QCOMPARE(setup.player.Run(), long(S_OK));
        QCOMPARE(waitForEvent(setup.player, endWithinMs), EC_COMPLETE);
        std::lock_guard<std::mutex> lock(setup.log.mutex);
        // The seek empties the output once, and Run afterwards doesn't do so again.
        QCOMPARE(setup.log.discards, 1);
        // 0.48 x 44100 = 21168; the container keeps times in whole ms (44 samples).
        const size_t from = size_t(44100) - setup.log.samples.size();
        QVERIFY2(from + 44 >= 21168 && from <= 21168 + 44, qPrintable(QString::number(from)));
        // The start may be off by the container's rounding, but from there each sample must equal
        // the reference with no tolerance, so a gap or a repeat would fail.
        QVERIFY(std::equal(setup.log.samples.begin(), setup.log.samples.end(), reference + from));
    }

    // No output device (as on CI): the picture plays on, silently, and there is no audio control.
    void soundWithoutOutputDevice()
    {
        const QString tone = dir.filePath("tone.mkv");
        if (!QFile::exists(tone))
            QSKIP("needs soundReachesTheOutput's file");
        // No audio object is set here, unlike in HeardPlayer, so the player has to manage with
        // whatever output the machine offers.
        Frames frames;
        Grabdex_VIDEOFILE2 player;
        BITMAPINFOHEADER format{};
        QCOMPARE(openIn(player, tone, format, &frames), long(S_OK));
        QCOMPARE(player.Run(), long(S_OK));
        QCOMPARE(waitForEvent(player, endWithinMs), EC_COMPLETE);
        QCOMPARE(frames.count(), size_t(25));
        // The volume is checked only where there is no device; on a machine that has one, the test
        // covers just the picture.
        if (QMediaDevices::defaultAudioOutput().isNull())
            QCOMPARE(player.getVolume(), 0.0f);
    }

    void tinyFramesNeverReachTheCallback()
    {
        Frames frames;
        Grabdex_VIDEOFILE2 player;
        BITMAPINFOHEADER format{};
        QCOMPARE(openIn(player, tiny, format, &frames), long(S_OK));
        // 8 x 8 pixels at 4 bytes each.
        QCOMPARE(format.biSizeImage, 256u);
        void *handle = nullptr;
        QCOMPARE(player.get_EventHandle(handle), long(S_OK));
        // The handle carries a file descriptor inside a pointer, which poll() can wait on. A
        // timeout of 0 in the next line only asks, and finds nothing queued before Run.
        pollfd p{int(intptr_t(handle)), POLLIN, 0};
        QCOMPARE(poll(&p, 1, 0), 0);
        QCOMPARE(player.Run(), long(S_OK));
        QCOMPARE(poll(&p, 1, 10000), 1); // readable once the completion is queued
        struct Recorder : GraphEventCallback {
            std::vector<long> codes;
            long onEvent(long code, intptr_t, intptr_t) override
            {
                codes.push_back(code);
                return 0;
            }
        } recorder;
        // Hands the queued event to the recorder and empties the queue, after which the descriptor
        // is no longer readable.
        QCOMPARE(player.HandleGraphEvent(&recorder), long(S_OK));
        QCOMPARE(recorder.codes, std::vector<long>{EC_COMPLETE});
        QCOMPARE(poll(&p, 1, 0), 0);
        // The file played to completion, yet none of its five frames was passed to onFrame.
        QCOMPARE(frames.count(), size_t(0));
        QCOMPARE(player.HandleGraphEvent(nullptr), long(E_POINTER));
    }

    void damagedFileAborts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("picture only") << "clip.mp4";
        QTest::newRow("with sound") << "tone.mkv"; // made by soundReachesTheOutput
    }
    void damagedFileAborts()
    {
        QFETCH(QString, source);
        if (!QFile::exists(dir.filePath(source)))
            QSKIP("needs soundReachesTheOutput's file");
        // The second half of a Matroska copy overwritten: the header still opens.
        const QString cut = dir.filePath("cut.mkv");
        // Copies the streams into Matroska without encoding them again, so both rows are damaged
        // in the same container.
        run({"-v", "error", "-y", "-i", dir.filePath(source), "-c", "copy", cut});
        QFile c(cut);
        QVERIFY(c.open(QIODevice::ReadWrite));
        QByteArray mkv = c.readAll();
        // The filler is computed from the position, so the damage is the same on each run for the
        // same file.
        for (qsizetype i = mkv.size() / 2; i < mkv.size(); ++i)
            mkv[i] = char(i * 31);
        // readAll() left the position at the end; without going back, the write would append the
        // bytes instead of replacing them.
        c.seek(0);
        c.write(mkv);
        c.close();
        HeardPlayer setup;
        if (setup.player.OnInitGrabdex(nullptr, cut.toUtf8().constData(), setup.format, &onFrame,
                                       &setup.frames, false) != S_OK)
            QSKIP("the damaged file does not open at all");
        QCOMPARE(setup.player.Run(), long(S_OK));
        const long code = waitForEvent(setup.player, endWithinMs);
        // How far the decoder gets in the damaged half isn't fixed, so either ending is accepted.
        // What has to hold is that an event arrives at all, and that no more frames or samples
        // come than the whole file had.
        QVERIFY(code == EC_COMPLETE || code == EC_ERRORABORT);
        QVERIFY(int(setup.frames.count()) < probedFrames + 1);
        std::lock_guard<std::mutex> lock(setup.log.mutex);
        QVERIFY(setup.log.samples.size() <= size_t(44100));
    }

    // Sound shorter than the picture: it ends, every frame still comes.
    void soundEndsBeforeThePicture()
    {
        const QString shortTone = dir.filePath("short.mkv");
        run({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25",
             "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.3",
             "-t", "1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-c:a", "pcm_s16le", shortTone});
        HeardPlayer setup;
        QCOMPARE(setup.open(shortTone), long(S_OK));
        QCOMPARE(setup.player.Run(), long(S_OK));
        QCOMPARE(waitForEvent(setup.player, endWithinMs), EC_COMPLETE);
        QCOMPARE(setup.frames.count(), size_t(25));
        std::lock_guard<std::mutex> lock(setup.log.mutex);
        // 0.3 s x 44100 = 13230 samples: the sound isn't cut short, nor padded out to the length
        // of the picture.
        QCOMPARE(setup.log.samples.size(), size_t(13230));
    }

    // Once the player is destroyed, or has opened a file anew, it must not call back with the old
    // context. Even rounds destroy it and odd rounds open the file again, both while frames are
    // being delivered.
    void releasedWhileFramesFlow()
    {
        for (int round = 0; round < 10; ++round) {
            Frames frames;
            // At eight times the speed a frame is due every 5 ms, but the callback takes 15 ms, so
            // a release is likely to land while one is running.
            frames.sleepMs = 15;
            auto player = std::make_unique<Grabdex_VIDEOFILE2>();
            BITMAPINFOHEADER format{};
            QCOMPARE(player->OnInitGrabdex(nullptr, file.toUtf8().constData(), format, &onFrame,
                                           &frames, false), long(S_OK));
            QCOMPARE(player->set_Rate(8.0), long(S_OK));
            QCOMPARE(player->Run(), long(S_OK));
            // Moves the moment of release from 0 to 63 ms over the ten rounds, to hit different
            // points of playback.
            QTest::qWait(round * 7);
            if (round % 2) {
                Frames other;
                QCOMPARE(player->OnInitGrabdex(nullptr, file.toUtf8().constData(), format,
                                               &onFrame, &other, false), long(S_OK));
                // Set only after OnInitGrabdex has returned, since frames to the old context are
                // allowed until then.
                frames.forbidden = true;
                QCOMPARE(player->Run(), long(S_OK));
                QTest::qWait(60);
                // The player must go before other leaves its scope, because its callback still
                // writes there.
                player.reset();
            } else {
                player.reset();
                frames.forbidden = true;
                QTest::qWait(60);
            }
            QVERIFY(!frames.late);
        }
    }

    void mediaDetectAndTimeCodes()
    {
        BITMAPINFOHEADER header{};
        const QString name = file;
        QCOMPARE(MediaDetect(reinterpret_cast<const unsigned short *>(name.utf16()), &header),
                 long(S_OK));
        QCOMPARE(header.biWidth, 160);
        QCOMPARE(header.biHeight, 120);
        QCOMPARE(header.biSize, 40u);
        const QString none = dir.filePath("none.mp4");
        QVERIFY(MediaDetect(reinterpret_cast<const unsigned short *>(none.utf16()), &header) != S_OK);
        // The first argument is in seconds: 3725 is 1 h, 2 min and 5 s. The result holds hours,
        // minutes, seconds and frames as two decimal digits to a byte, giving 01 02 05 00. A frame
        // rate of 0, in the next line, is accepted.
        QCOMPARE(ANSI_SMPTE(3725, 25), 0x01020500ul);
        QCOMPARE(ANSI_SMPTE(0, 0), 0ul);
        QCOMPARE(ANSI_SMPTE(99 * 3600 + 59 * 60 + 59, 25), 0x99595900ul);
    }

    // The frame total is the stream's own count, or its duration times its rate rounded: a
    // 283-frame 30 fps file lasts 9433.33 ms, and whole milliseconds made 282 frames of it.
    void frameTotalIsTheFilesCount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("codec");
        QTest::newRow("MPEG-4, 283 at 30 fps") << "n283.mp4" << "30" << 283 << "libx264";
        QTest::newRow("Matroska, 283 at 30 fps") << "n283.mkv" << "30" << 283 << "mpeg4";
        QTest::newRow("Matroska, 100 at 29.97 fps") << "n100.mkv" << "30000/1001" << 100 << "mpeg4";
        QTest::newRow("AVI, 283 at 30 fps") << "n283.avi" << "30" << 283 << "mpeg4";
        QTest::newRow("Matroska, 61 at 24 fps") << "n61.mkv" << "24" << 61 << "mpeg4";
    }

    void frameTotalIsTheFilesCount()
    {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(int, frames);
        QFETCH(QString, codec);
        const QString path = dir.filePath(name);
        run({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=" + rate, "-frames:v",
             QString::number(frames), "-pix_fmt", "yuv420p", "-c:v", codec, path});
        const QJsonObject info = QJsonDocument::fromJson(run({"-v", "error", "-count_frames", "-show_streams",
            "-of", "json", path}, "ffprobe")).object();
        const int counted = info.value("streams").toArray().first().toObject().value("nb_read_frames").toString().toInt();
        // Makes sure ffmpeg wrote as many frames as asked, so a mismatch further down is the
        // player's and not the file's.
        QCOMPARE(counted, frames);

        Grabdex_VIDEOFILE2 player;
        BITMAPINFOHEADER format{};
        // The null context is fine because the player is only opened, not run or moved, and so
        // onFrame isn't called.
        QCOMPARE(player.OnInitGrabdex(nullptr, path.toUtf8().constData(), format, &onFrame, nullptr, false),
                 long(S_OK));
        QCOMPARE(player.get_totalFrames(), int64_t(counted));
    }
};

// Starts a QCoreApplication without a GUI, which gives the event loop the waits need and lets the
// tests run without a display.
QTEST_GUILESS_MAIN(tst_videofileplayer)
#include "tst_videofileplayer.moc"
