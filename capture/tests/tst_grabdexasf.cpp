// The ASF recorder on simulated cameras and the synthetic tone, its files read back by ffprobe
// and ffmpeg.
#include "asfpreview.h"
#include "capture/audioinput.h"
#include "dsutils.h"
#include "grabdexasf.h"
#include "capture/simulatedcamera.h"
#include "textfields.h"

#include <linux/videodev2.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <sys/resource.h>

namespace {

// Fills the set-up block as a caller would, with text copied into fixed fields of 64 and 256
// characters. An empty sound name means that no audio input is named.
_MAIN_PARAMETERS_ mainParameters(const QString &camera, const QString &file, const QString &sound = {})
{
    _MAIN_PARAMETERS_ m;
    setText(m.videoDevice, 64, camera);
    setText(m.audioDevice, 64, sound);
    setText(m.outputFile, 256, file);
    // The four numbers are edges, not a size: left 0, top 32, right 320, bottom 212, which is a
    // picture area of 320 x 180.
    m.previewRect = {0, 32, 320, 212};
    m.windowStyle = 0x40000000;
    m.previewMode = 1;
    return m;
}

// A bit rate of 0 means the camera states none, and the recorder then has only size, depth and
// rate to work from.
CaptureFormat discrete(uint32_t fourcc, int width, int height, uint32_t fps = 30, uint32_t bitRate = 0)
{
    CaptureFormat f = CaptureFormat::discrete(fourcc, width, height, fps);
    f.bitRate = bitRate;
    return f;
}

// Outcome of an external program. The exit code starts at -1, which no check here takes for
// success.
struct Run
{
    int exitCode = -1;
    QByteArray out, err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    // A program that crashed has no meaningful exit code, so -1 takes its place.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// With -count_frames ffprobe decodes the streams, so nb_read_frames is the number of pictures
// really found and not a figure from the header. If the output cannot be parsed the object is
// empty, and later lookups give 0 or empty text.
QJsonObject probe(const QString &file)
{
    const Run r = run("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", file});
    return QJsonDocument::fromJson(r.out).object();
}

// Answers the first stream of the type, or an empty object when the file has none, so comparisons
// on its fields fail instead of crashing.
QJsonObject stream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &v : probed["streams"].toArray())
        if (v.toObject()["codec_type"].toString() == type)
            return v.toObject();
    return {};
}

// The top-level objects of an ASF file as (GUID text, size); empty when they do not tile the file.
QList<QPair<QString, qint64>> topObjects(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    QList<QPair<QString, qint64>> objects;
    qint64 at = 0;
    // Each object starts with 24 bytes, a 16-byte GUID and an 8-byte size that covers the header
    // too, so adding the size leads to the next object.
    while (at + 24 <= all.size()) {
        const auto *b = reinterpret_cast<const uchar *>(all.constData() + at);
        // The first three GUID fields are stored low byte first and the rest in order: the bytes
        // 90 08 00 33 read as 33000890.
        const QString guid = QString::asprintf("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                                               b[0] | b[1] << 8 | b[2] << 16 | uint(b[3]) << 24, b[4] | b[5] << 8,
                                               b[6] | b[7] << 8, b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        qint64 size = 0;
        // Builds the little-endian size from its highest byte down.
        for (int i = 7; i >= 0; --i)
            size = size << 8 | b[16 + i];
        // A size under 24 could not even cover its own header, and 0 would keep the loop in place
        // for ever. A size past the end means a cut-off object.
        if (size < 24 || at + size > all.size())
            return {};
        objects.append({guid, size});
        at += size;
    }
    // Fewer than 24 left-over bytes also end the loop, and then the objects do not fill the file,
    // so the answer is empty.
    return at == all.size() ? objects : QList<QPair<QString, qint64>>{};
}

// The index is the object that follows the media data, so finding it last shows that the recorder
// finished the file and did not just stop writing.
const QString kSimpleIndex = "33000890-E5B1-11CF-89F4-00A0C90349CB";

} // namespace

// Tests write into one temporary folder and mostly use file names of their own. Cameras, the
// free-space query, the dialog runner and the tone's refusal are process-wide settings and have to
// be put back after use.
class TestGrabdexAsf : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static void needTools()
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
            QSKIP("ffmpeg and ffprobe are needed (scripts/setup.sh installs them)");
    }
    // Only size and sound are set. The other fields keep their defaults, among them 15 frames a
    // second, which the frame-time sums in the recording tests rest on.
    static _ASF_PARAMETERS_ hd720(bool sound)
    {
        _ASF_PARAMETERS_ p;
        p.width = 1280;
        p.height = 720;
        p.recordSound = sound ? 1 : 0;
        return p;
    }
    // Sets the recorder up for a 720p file from the simulated camera, with the synthetic tone
    // when `sound`; answers the set-up's result.
    static long setUpHd720(Grabdex_ASF &recorder, const QString &file, bool sound)
    {
        _ASF_PARAMETERS_ p = hd720(sound);
        recorder.setASFparameters(nullptr, &p, 0);
        _MAIN_PARAMETERS_ m =
            mainParameters("Simulated Camera", file, sound ? QStringLiteral("Synthetic 1 kHz Tone") : QString());
        return recorder.OnInitGrabdex_ASF(nullptr, &m);
    }

private slots:
    void initTestCase()
    {
        qputenv("OPTRIX_CAPTURE", "simulated");
        QVERIFY(m_dir.isValid());
    }
    // Runs after a failed check too. The free-space query must go in any case, as the one set by
    // lowFreeSpaceStopsCleanly refers to a local variable of that test.
    void cleanup()
    {
        SimulatedCamera::setCameras({SimulatedCameraSetup{}});
        Grabdex_ASF::setFreeSpaceQuery(nullptr);
    }

    // Asks a recorder without a set-up for everything: the parameters read as defaults, and each
    // call answers with an error code or does nothing.
    void defaultsAndNothingBuilt()
    {
        Grabdex_ASF recorder;
        _ASF_PARAMETERS_ p;
        // Filled with 0xff, so a field that getASFparameters failed to write would read
        // 4294967295.
        std::memset(static_cast<void *>(&p), 0xff, sizeof p);
        recorder.getASFparameters(nullptr, &p, 0);
        const std::vector<uint32_t> got{p.size, p.width, p.height, p.fps, p.bitRate, p.complexity,
                                        p.quality, p.recordSound, p.autoOptimize, p.autoAdjustGeometry,
                                        p.recordingLimit};
        // The first value is the structure's own size: eleven fields of 4 bytes make 44.
        QCOMPARE(got, (std::vector<uint32_t>{44, 1920, 1080, 15, 1500000, 1, 30, 0, 1, 1, 1}));
        QCOMPARE(sizeof(_MAIN_PARAMETERS_), size_t(808));
        QCOMPARE(recorder.Run(), -1L);
        QCOMPARE(recorder.Stop(), -1L);
        QCOMPARE(recorder.Pause(), -1L);
        QVERIFY(!recorder.IsGraphRunning());
        recorder.SetASFWindowPosition({0, 0, 10, 10});
        QCOMPARE(recorder.DisplayPinProperties(nullptr), long(E_POINTER));
        QCOMPARE(recorder.DisplayFilterProperties(nullptr), long(E_POINTER));
        long w = 0, h = 0, bits = 0;
        QCOMPARE(recorder.getVideoGeometyRef(w, h, bits), long(E_POINTER));
    }

    // The lists may already hold entries. Device names are added behind them, and the two profile
    // functions leave the list as it is.
    void listsAreAppended()
    {
        std::vector<std::u16string> video{u"kept"}, audio{u"kept too"};
        QCOMPARE(EnumDevices(&video, &audio), 0);
        QCOMPARE(video, (std::vector<std::u16string>{u"kept", u"Simulated Camera"}));
        QCOMPARE(audio, (std::vector<std::u16string>{u"kept too", u"Synthetic 1 kHz Tone"}));
        std::vector<std::u16string> profiles{u"x"};
        EnumProfiles(&profiles);
        EnumSystemProfiles(&profiles);
        QCOMPARE(profiles.size(), size_t(1));
    }

    // What the set-up adapts to the camera's format.
    void adaptation_data()
    {
        QTest::addColumn<CaptureFormat>("format");
        QTest::addColumn<uint32_t>("wantedFps");
        QTest::addColumn<uint32_t>("adjust");
        QTest::addColumn<uint32_t>("fps");
        QTest::addColumn<uint32_t>("bitRate");
        QTest::addColumn<uint32_t>("width");
        QTest::addColumn<uint32_t>("height");
        const CaptureFormat hd = discrete(V4L2_PIX_FMT_YUYV, 1280, 720);
        // 1280 x 720 x 16 bits at 15 frames is far above 1.5 Mbit/s: the rate stays.
        QTest::newRow("fps 60 lowered to 30") << hd << 60u << 1u << 30u << 1500000u << 1280u << 720u;
        QTest::newRow("fps 15 stays") << hd << 15u << 1u << 15u << 1500000u << 1280u << 720u;
        // 1000000 plus a quarter is 1250000, which is below the default of 1500000 and so replaces
        // it.
        QTest::newRow("stated rate plus a quarter")
            << discrete(V4L2_PIX_FMT_YUYV, 1280, 720, 30, 1000000) << 15u << 1u << 15u << 1250000u << 1280u << 720u;
        QTest::newRow("geometry adopted") << discrete(V4L2_PIX_FMT_YUYV, 640, 480) << 15u << 1u << 15u << 1500000u
                                          << 640u << 480u;
        // Without adjustment the file keeps its default 1920 x 1080 although the camera sends 640
        // x 480.
        QTest::newRow("geometry kept") << discrete(V4L2_PIX_FMT_YUYV, 640, 480) << 15u << 0u << 15u << 1500000u
                                       << 1920u << 1080u;
        // A frame time under 1 ms gives no usable rate: no adaptation, no division by zero.
        QTest::newRow("frame time under 1 ms") << discrete(V4L2_PIX_FMT_YUYV, 640, 480, 2000) << 60u << 1u << 60u
                                               << 1500000u << 640u << 480u;
    }
    // The recorder works on its own copy of the parameters, so the adapted values have to be read
    // back after the set-up.
    void adaptation()
    {
        QFETCH(CaptureFormat, format);
        QFETCH(uint32_t, wantedFps);
        QFETCH(uint32_t, adjust);
        SimulatedCameraSetup cam;
        cam.formats = {format};
        SimulatedCamera::setCameras({cam});
        Grabdex_ASF recorder;
        _ASF_PARAMETERS_ p;
        p.fps = wantedFps;
        p.autoAdjustGeometry = adjust;
        recorder.setASFparameters(nullptr, &p, 0);
        _MAIN_PARAMETERS_ m = mainParameters("Simulated Camera", path("adapt.asf"));
        QCOMPARE(recorder.OnInitGrabdex_ASF(nullptr, &m), 0L);
        recorder.getASFparameters(nullptr, &p, 0);
        QTEST(p.fps, "fps");
        QTEST(p.bitRate, "bitRate");
        QTEST(p.width, "width");
        QTEST(p.height, "height");
    }

    // The results fall into groups: -1 for a device that is not found, E_INVALIDARG for a value or
    // path that cannot be used, E_FAIL when the file cannot be made.
    void setUpRefusals_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("file");
        QTest::addColumn<uint32_t>("fps");
        QTest::addColumn<long>("result");
        const QString ok = "/tmp/x.asf";
        QTest::newRow("unknown camera") << "No Such Camera" << "" << ok << 15u << -1L;
        QTest::newRow("unknown sound input") << "Simulated Camera" << "Nothing" << ok << 15u << -1L;
        QTest::newRow("fps 0") << "Simulated Camera" << "" << ok << 0u << long(E_INVALIDARG);
        // 5 + 260 + 4 characters make 269, more than the 256 of the output field.
        QTest::newRow("path longer than its field")
            << "Simulated Camera" << "" << "/tmp/" + QString(260, 'a') + ".asf" << 15u << long(E_INVALIDARG);
        // Folders cannot be created under /proc, whatever rights the test runs with.
        QTest::newRow("unwritable folder") << "Simulated Camera" << "" << "/proc/no/such/folder/x.asf" << 15u
                                           << long(E_FAIL);
    }
    void setUpRefusals()
    {
        QFETCH(QString, camera);
        QFETCH(QString, sound);
        QFETCH(QString, file);
        QFETCH(uint32_t, fps);
        Grabdex_ASF recorder;
        _ASF_PARAMETERS_ p;
        p.fps = fps;
        // Sound has to be switched on for its name to be looked up; with an unknown name and sound
        // on, the set-up must fail.
        p.recordSound = sound.isEmpty() ? 0 : 1;
        recorder.setASFparameters(nullptr, &p, 0);
        _MAIN_PARAMETERS_ m = mainParameters(camera, file, sound);
        QTEST(recorder.OnInitGrabdex_ASF(nullptr, &m), "result");
        // Every refusal leaves a readable reason behind, and Run afterwards answers -1.
        QVERIFY(!recorder.stopReason().empty());
        QCOMPARE(recorder.Run(), -1L);
        // A file of this common name may be there from something else, so only the other paths are
        // required not to exist.
        QVERIFY(!QFile::exists(file) || file == "/tmp/x.asf");
    }

    // A size the video encoder cannot take fails the set-up with the size and the nearest one it
    // takes, and leaves no file; with the geometry adjusted the camera's size is recorded instead.
    void sizeTheEncoderRefuses_data()
    {
        QTest::addColumn<uint32_t>("width");
        QTest::addColumn<uint32_t>("height");
        QTest::addColumn<uint32_t>("adjust");
        QTest::addColumn<QString>("refusal");
        // Only the width has to be even: 65 goes up to 66 while the height of 65 stays, as the
        // odd-height row confirms.
        QTest::newRow("odd width") << 65u << 65u << 0u << "cannot record 65 x 65 pixels; the nearest size it takes is 66 x 65";
        QTest::newRow("odd width, adjusted") << 65u << 65u << 1u << "";
        QTest::newRow("odd height") << 66u << 65u << 0u << "";
        // The nearest even width may be the upper bound itself: 4095 goes to 4096.
        QTest::newRow("largest odd width") << 4095u << 4096u << 0u << "cannot record 4095 x 4096 pixels; the nearest size it takes is 4096 x 4096";
    }
    void sizeTheEncoderRefuses()
    {
        QFETCH(uint32_t, width);
        QFETCH(uint32_t, height);
        QFETCH(uint32_t, adjust);
        QFETCH(QString, refusal);
        // The name holds only the size, so both rows of 65 x 65 share a file. The refused row
        // comes first and checks that no file exists; in the other order it would find the one
        // from the adjusted row.
        const QString file = path(QStringLiteral("size%1x%2.asf").arg(width).arg(height));
        Grabdex_ASF recorder;
        _ASF_PARAMETERS_ p;
        p.width = width;
        p.height = height;
        p.autoAdjustGeometry = adjust;
        recorder.setASFparameters(nullptr, &p, 0);
        _MAIN_PARAMETERS_ m = mainParameters("Simulated Camera", file, QString());
        const long result = recorder.OnInitGrabdex_ASF(nullptr, &m);
        // An empty refusal marks a row where the set-up must succeed.
        if (refusal.isEmpty()) {
            QVERIFY2(result == 0, recorder.stopReason().c_str());
            QVERIFY(QFile::exists(file));
            return;
        }
        QCOMPARE(result, long(E_INVALIDARG));
        QVERIFY2(QString::fromStdString(recorder.stopReason()).contains(refusal), recorder.stopReason().c_str());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(recorder.Run(), -1L);
    }

    // Sound asked for but not to be had fails the set-up instead of making a silent movie.
    void soundRefusedFailsSetUp()
    {
        SyntheticTone::setRefuseFormat(true);
        Grabdex_ASF recorder;
        const QString file = path("silent.asf");
        const long result = setUpHd720(recorder, file, true);
        // Switched back before the first check, because a failed QCOMPARE leaves the function and
        // cleanup does not reset this setting.
        SyntheticTone::setRefuseFormat(false);
        QCOMPARE(result, long(E_FAIL));
        QVERIFY(QString::fromStdString(recorder.stopReason()).contains("44100"));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(recorder.Run(), -1L);
    }

    // The camera is found whatever the letter case of its name. Closing then forgets the set-up
    // and the parameters, so 10 frames and 1280 return to 15 and 1920.
    void letterCaseAndClose()
    {
        Grabdex_ASF recorder;
        _ASF_PARAMETERS_ p = hd720(false);
        p.fps = 10;
        recorder.setASFparameters(nullptr, &p, 0);
        _MAIN_PARAMETERS_ m = mainParameters("simulated CAMERA", path("case.asf"));
        QCOMPARE(recorder.OnInitGrabdex_ASF(nullptr, &m), 0L);
        long w = 0, h = 0, bits = 0;
        QCOMPARE(recorder.getVideoGeometyRef(w, h, bits), long(S_OK));
        QCOMPARE(w, 1280L);
        QCOMPARE(h, 720L);
        recorder.OnCloseGrabdex_ASF();
        recorder.getASFparameters(nullptr, &p, 0);
        QCOMPARE(p.fps, 15u);
        QCOMPARE(p.width, 1920u);
        QCOMPARE(recorder.Run(), -1L);
    }

    // Sets one recorder up twice, with preview modes 0 and 2. Mode 0 follows the window and
    // stretches the picture, mode 2 keeps its place and the picture's proportions.
    void previewModes()
    {
        int pages = 0;
        // Takes the place of showing the format page, which would wait for a user. It counts the
        // page and rejects it, and the set-up still succeeds.
        CDSUtils::setDialogRunner([&pages](QDialog &dialog) {
            pages += dialog.objectName() == "captureFormatDialog";
            return int(QDialog::Rejected);
        });
        // Declared before the recorder and so destroyed after it: the owner of the preview is
        // still there when the recorder goes.
        QWidget owner;
        owner.resize(640, 480);
        Grabdex_ASF recorder;
        _ASF_PARAMETERS_ p = hd720(false);
        recorder.setASFparameters(nullptr, &p, 0);
        // Adds the three colour parts, up to 765, and allows a little above pure black.
        const auto dark = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 30; };
        for (uint32_t mode : {0u, 2u}) {
            _MAIN_PARAMETERS_ m = mainParameters("Simulated Camera", path("preview.asf"));
            m.previewMode = mode;
            m.ownerWindow = &owner;
            m.previewRect = {0, 32, 320, 272};
            QCOMPARE(recorder.OnInitGrabdex_ASF(&owner, &m), 0L);
            auto *preview = owner.findChild<AsfPreview *>("asfPreview");
            QVERIFY(preview);
            // The second set-up must have removed the preview of the first, or two would be found.
            QCOMPARE(owner.findChildren<QWidget *>("asfPreview").size(), 1);
            // The bottom edge of 272 less the top of 32 gives the height of 240.
            QCOMPARE(preview->geometry(), QRect(0, 32, 320, 240));
            recorder.SetASFWindowPosition({0, 32, 600, 400});
            // In mode 0 the new edges give 400 - 32 = 368 rows; in mode 2 the call changes
            // nothing.
            QCOMPARE(preview->geometry(), mode == 0 ? QRect(0, 32, 600, 368) : QRect(0, 32, 320, 240));
            QCOMPARE(recorder.Run(), 0L);
            // Pictures arrive while the event loop runs, which this wait keeps going.
            QTRY_VERIFY_WITH_TIMEOUT(!preview->picture().isNull(), 30000);
            const QImage shot = preview->grab().toImage();
            // Stretched over the widget, or letterboxed: 16:9 in 4:3 leaves 30 rows of black above.
            QCOMPARE(dark(shot.pixel(160, 5)), mode != 0);
            QVERIFY(!dark(shot.pixel(160, shot.height() / 2)));
            recorder.Stop();
        }
        QCOMPARE(pages, 2);   // the format page at every set-up with a window
        CDSUtils::setDialogRunner(nullptr);
    }

    // The file of a 3 s recording at 15 fps from a 30 fps camera, with sound.
    void recordsReadableFile()
    {
        needTools();
        const QString file = path("movie0.asf");
        Grabdex_ASF recorder;
        QCOMPARE(setUpHd720(recorder, file, true), 0L);
        // The movie's clock starts inside Run, which takes a while to start camera and sound.
        QElapsedTimer clock;
        // Started before Run, so the time up to Stop is an upper bound for the length of the
        // movie.
        clock.start();
        QCOMPARE(recorder.Run(), 0L);
        QVERIFY(recorder.IsGraphRunning());
        // The first picture comes a moment after Run: longer on a loaded machine. It was taken
        // before it was written.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.framesWritten() > 0, 30000);
        // Also an upper bound, for the moment of the first picture, so taking it off the total
        // gives the shortest length the movie may have.
        const double firstWritten = clock.elapsed() / 1000.0;
        QTest::qWait(3000);
        QCOMPARE(recorder.Stop(), 0L);
        const double runToStop = clock.elapsed() / 1000.0;
        QVERIFY(!recorder.IsGraphRunning());
        // True only when a recording ends by itself; an ordinary Stop does not set it.
        QVERIFY(!recorder.recordingEnded());
        // Read after Stop, when the count no longer moves, and compared below with the pictures
        // ffprobe decodes.
        const int64_t written = recorder.framesWritten();
        qInfo("written %lld, dropped %lld, first written after %.3f s, Run to Stop %.3f s", qlonglong(written),
              qlonglong(recorder.framesDropped()), firstWritten, runToStop);

        const QJsonObject probed = probe(file);
        QCOMPARE(probed["format"].toObject()["format_name"].toString(), QString("asf"));
        const QJsonObject v = stream(probed, "video");
        QCOMPARE(v["codec_name"].toString(), QString("wmv2"));
        QCOMPARE(v["width"].toInt(), 1280);
        QCOMPARE(v["height"].toInt(), 720);
        QCOMPARE(v["r_frame_rate"].toString(), QString("15/1"));
        QCOMPARE(v["nb_read_frames"].toString().toLongLong(), written);
        // The sound encoder's priming (2048 samples) moves every stream's times on by 46 ms in the
        // file; the video's own length is its duration less that start.
        const double videoSeconds =
            v["duration"].toString().toDouble() - v["start_time"].toString().toDouble();
        // Times start at the first picture, which comes a moment after Run. A dropped frame
        // leaves its time empty: the file keeps the length of the recording.
        QVERIFY2(videoSeconds <= runToStop + 1.0 / 15 && videoSeconds >= runToStop - firstWritten - 1.0 / 15,
                 qPrintable(QString::number(videoSeconds)));
        // Every written picture keeps its own frame time: the file is never shorter than its
        // pictures. It is longer where the camera itself missed a time, as a loaded machine's does.
        QVERIFY2(videoSeconds >= double(written) / 15 - 1.0 / 15 - 1e-6,
                 qPrintable(QString::number(videoSeconds)));
        const QJsonObject a = stream(probed, "audio");
        QCOMPARE(a["codec_name"].toString(), QString("wmav2"));
        QCOMPARE(a["sample_rate"].toString(), QString("44100"));
        QCOMPARE(a["channels"].toInt(), 2);
        QCOMPARE(a["bit_rate"].toString(), QString("176400"));
        // Sound and picture end together on the file's own time line.
        QVERIFY2(std::abs(a["duration"].toString().toDouble() - v["duration"].toString().toDouble()) <= 0.1,
                 qPrintable(a["duration"].toString() + " " + v["duration"].toString()));

        // Decodes the whole file and throws the result away. With messages limited to errors,
        // empty error output means that nothing in it was damaged.
        const Run check = run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
        QCOMPARE(check.exitCode, 0);
        QCOMPARE(check.err, QByteArray());

        const QList<QPair<QString, qint64>> objects = topObjects(file);
        QVERIFY(!objects.isEmpty());
        QCOMPARE(objects.last().first, kSimpleIndex);

        // Upright frames with rising indexes: the camera's blocks read back from the decoded file.
        const Run frames = run("ffmpeg", {"-v", "error", "-i", file, "-frames:v", "8", "-fps_mode", "passthrough", "-f", "rawvideo",
                                          "-pix_fmt", "bgra", "-"});
        const qsizetype frameBytes = 1280 * 720 * 4;
        // Eight pictures of 3686400 bytes each; fewer decoded pictures would make the reads below
        // run past the end.
        QCOMPARE(frames.out.size(), 8 * frameBytes);
        int64_t previous = -1;
        for (int i = 0; i < 8; ++i) {
            // The decoded rows start at the top, so the index is read directly, without the
            // turning that the callback's bottom-up frames need.
            const int64_t index = SimulatedCamera::readFrameIndex(
                reinterpret_cast<const uint8_t *>(frames.out.constData() + i * frameBytes), 1280, 720, 1280 * 4);
            // Indexes need only rise, not follow one by one, since a 30 fps camera is recorded at
            // 15. Starting from -1, a negative first reading fails too.
            QVERIFY2(index > previous, qPrintable(QString("frame %1 reads %2").arg(i).arg(index)));
            previous = index;
        }
    }

    // Destroyed while recording: the file is finished with durations and its index.
    void destroyedWhileRecording()
    {
        needTools();
        const QString file = path("deleted.asf");
        {
            Grabdex_ASF recorder;
            QCOMPARE(setUpHd720(recorder, file, false), 0L);
            QCOMPARE(recorder.Run(), 0L);
            // More than half a second of pictures (15 a second) before the end, however long a
            // loaded machine takes to deliver them.
            QTRY_VERIFY_WITH_TIMEOUT(recorder.framesWritten() >= 9, 30000);
        }
        const QJsonObject probed = probe(file);
        QVERIFY(probed["format"].toObject()["duration"].toString().toDouble() > 0.5);
        QCOMPARE(topObjects(file).last().first, kSimpleIndex);
    }

    // Free space under the reserve ends the recording with a whole file.
    void lowFreeSpaceStopsCleanly()
    {
        needTools();
        const QString file = path("lowspace.asf");
        // Atomic, since the recorder may ask while the test changes it, and declared before the
        // recorder so that it outlives it. It starts at 1 TiB, far above any reserve.
        std::atomic<int64_t> free{int64_t(1) << 40};
        Grabdex_ASF::setFreeSpaceQuery([&free](const std::string &) { return free.load(); });
        Grabdex_ASF recorder;
        QCOMPARE(setUpHd720(recorder, file, true), 0L);
        QCOMPARE(recorder.Run(), 0L);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.framesWritten() > 0, 30000);
        // 15 MiB is below the reserve, so the next query must end the recording.
        free = 15 * 1024 * 1024;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingEnded(), 30000);
        QVERIFY(!recorder.IsGraphRunning());
        QVERIFY(QString::fromStdString(recorder.stopReason()).contains("reserve"));
        const int64_t written = recorder.framesWritten();
        // More than four frame times at 15 a second, enough for a recorder that went on writing to
        // show itself.
        QTest::qWait(300);
        QCOMPARE(recorder.framesWritten(), written);
        // Stop is still called on a recording that ended by itself, and the file must be whole
        // afterwards, with as many pictures as were counted.
        recorder.Stop();
        QCOMPARE(topObjects(file).last().first, kSimpleIndex);
        QCOMPARE(stream(probe(file), "video")["nb_read_frames"].toString().toLongLong(), written);
        const Run check = run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
        QCOMPARE(check.err, QByteArray());
    }

    // A file size limit (as `ulimit -f 256` sets): the write fails, the file is cut to whole
    // packets and still decodes without a word.
    void fileSizeLimitCutsToWholePackets()
    {
        needTools();
        const QString file = path("limited.asf");
        Grabdex_ASF recorder;
        QCOMPARE(setUpHd720(recorder, file, false), 0L);
        // The limit holds for the whole process, so it is put in place only after the set-up has
        // written the start of the file, and is saved here to be restored.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with an error that the recorder can handle.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit is lowered. The hard one stays, so the old value can be restored
        // without special rights.
        limited.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QCOMPARE(recorder.Run(), 0L);
        // The result is kept instead of checked at once: a failing check would leave the function
        // with the limit and the ignored signal still in force.
        const bool ended = QTest::qWaitFor([&] { return recorder.recordingEnded(); }, 60000);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(ended);
        const QString reason = QString::fromStdString(recorder.stopReason());
        // The reason names the file that could not be written.
        QVERIFY2(reason.contains(file), qPrintable(reason));
        recorder.Stop();
        QVERIFY(QFileInfo(file).size() <= 256 * 1024);
        // At least one picture must have fitted below the limit; how many depends on how well they
        // compress.
        QVERIFY(stream(probe(file), "video")["nb_read_frames"].toString().toLongLong() >= 1);
        const Run check = run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
        QCOMPARE(check.err, QByteArray());
    }

    // A second set-up finishes the first file before it starts the next.
    void secondSetUpFinishesFirstFile()
    {
        needTools();
        Grabdex_ASF recorder;
        QCOMPARE(setUpHd720(recorder, path("first.asf"), false), 0L);
        QCOMPARE(recorder.Run(), 0L);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.framesWritten() > 0, 30000);
        // No Stop and no new parameters in between: the recorder is still running, and the earlier
        // 720p settings stay in use.
        _MAIN_PARAMETERS_ second = mainParameters("Simulated Camera", path("second.asf"));
        QCOMPARE(recorder.OnInitGrabdex_ASF(nullptr, &second), 0L);
        // The index at the end of the first file shows that the new set-up closed it properly.
        QCOMPARE(topObjects(path("first.asf")).last().first, kSimpleIndex);
    }
};

// A full widget application is needed here, because previewModes creates and draws real widgets.
QTEST_MAIN(TestGrabdexAsf)
#include "tst_grabdexasf.moc"
