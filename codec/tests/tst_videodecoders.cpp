// The decoders on files the ffmpeg command line made, against the command line's own decoding.
#include "ffmpegclass.h"
#include "video_decode.h"
#include "videotestsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace videotest;

namespace {

// The clips are made at this size and decodeWithFfmpeg is given the same pair, so a change here
// carries through to both sides of the pixel comparison.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// At 25 fps this is four seconds, indexes 0 to 99. The seek test relies on it: 2000 ms has to fall
// inside the clip, at frame 50.
constexpr int kFrames = 100;

// What one decoding run delivered. indexes and times get an entry for the closing call with index
// -1 as well, but images does not, so after a full run they hold 101, 101 and 100 entries.
struct Run {
    std::vector<qint64> indexes;
    std::vector<qint64> times;
    std::vector<QImage> images;
    int stopAt = -1; // the callback answers false at this index
};

// The callback handed to start, with data pointing to the test's Run. With the default stopAt of
// -1 it answers true for each real frame and false only for the closing call, when there is
// nothing left to stop.
bool record(QImage &image, qint64 index, qint64 timeMs, void *data)
{
    auto *run = static_cast<Run *>(data);
    run->indexes.push_back(index);
    run->times.push_back(timeMs);
    // A deep copy, so the stored picture does not depend on what happens to the callback's image
    // after the return.
    if (index >= 0)
        run->images.push_back(image.copy());
    return index != run->stopAt;
}

// Both ends are included: sequence(0, 5) gives six values, and a "to" below "from" gives none.
std::vector<qint64> sequence(qint64 from, qint64 to)
{
    std::vector<qint64> s;
    for (qint64 i = from; i <= to; ++i)
        s.push_back(i);
    return s;
}

} // namespace

// initTestCase makes the clips once and the tests after it only read them; damagedFiles writes its
// changed bytes to separate files.
class tst_videodecoders : public CodecTestCase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VIDEOTEST_NEED_TOOLS();
        ffmpegclass_getInstance(QString(), &ffmpeg);
        QVERIFY(ffmpeg);
        // Input options and the options common to the four clips. Each entry of files adds its
        // codec and its output path at the end, because ffmpeg applies output options to the next
        // output file named.
        const QStringList source = {"-v", "error", "-y", "-f", "lavfi", "-i",
            QString("testsrc2=size=%1x%2:rate=25").arg(kWidth).arg(kHeight), "-frames:v",
            QString::number(kFrames), "-pix_fmt", "yuv420p"};
        // B-frames are stored in another order than they are shown, so b.mp4 and v.avi also test
        // that the decoder delivers frames in display order.
        const QList<QStringList> files = {
            {"-c:v", "libx264", "-bf", "2", path("b.mp4")},
            {"-c:v", "libx264", path("v.mkv")},
            {"-c:v", "mpeg4", "-bf", "1", path("v.avi")},
            {"-c:v", "wmv2", path("v.asf")},
        };
        for (const QStringList &f : files) {
            QByteArray errors;
            int code = 0;
            run("ffmpeg", source + f, &errors, &code);
            QVERIFY2(code == 0, errors.constData());
        }
    }
    void cleanupTestCase() { ffmpegclass_ungetInstance(ffmpeg); }

    // A lastIndex of 0 stands for the whole file, not for frame 0 alone. A positive one is
    // inclusive, and a callback that answers false at 5 has still been given frame 5.
    void runsThroughFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("lastIndex");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<qint64>("lastDelivered");
        for (const char *f : {"b.mp4", "v.mkv", "v.avi", "v.asf"}) {
            QTest::addRow("%s, whole file", f) << QString(f) << 0 << -1 << qint64(kFrames - 1);
            QTest::addRow("%s, up to 10", f) << QString(f) << 10 << -1 << qint64(10);
            QTest::addRow("%s, callback ends at 5", f) << QString(f) << 0 << 5 << qint64(5);
        }
    }
    void runsThroughFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, lastIndex);
        QFETCH(int, stopAt);
        QFETCH(qint64, lastDelivered);
        Run r;
        r.stopAt = stopAt;
        video_decode decoder;
        int w = 0, h = 0;
        QVERIFY(decoder.start(ffmpeg, path(file).toLocal8Bit().constData(), &record, &r, w, h));
        QCOMPARE(w, kWidth);
        QCOMPARE(h, kHeight);
        QCOMPARE(decoder.get_FPS(), 25);
        QCOMPARE(decoder.get_SLEEP(), 38);
        // This has to follow the check above, which expects start to have left 38 here.
        decoder.set_SLEEP(0);
        QVERIFY(decoder.decodeAllFrames(0, lastIndex));
        // The closing -1 is expected however the run ends. With the callback ending at 5 the list
        // is 0, 1, 2, 3, 4, 5, -1.
        auto expected = sequence(0, lastDelivered);
        expected.push_back(-1);
        QCOMPARE(r.indexes, expected);
        QCOMPARE(r.times.back(), qint64(-1));
        // Times as ffprobe gives them, from the stream's start.
        const QList<QByteArray> probed = run("ffprobe", {"-v", "error", "-select_streams", "v:0",
            "-show_entries", "frame=best_effort_timestamp_time:stream=start_time", "-of",
            "default=nw=1:nk=1", path(file)}).trimmed().split('\n');
        // One line for each frame and, after them, one for the stream's start_time: 101 lines.
        // Keys and section names are switched off, so position alone tells them apart.
        QCOMPARE(probed.size(), kFrames + 1);
        const double start = probed.last().toDouble();
        // The bound leaves out the closing entry, whose time is -1. In the shorter runs only the
        // first 11 or 6 probed times are used.
        for (size_t i = 0; i + 1 < r.times.size(); ++i) {
            if (i > 0)
                QVERIFY(r.times[i] > r.times[i - 1]);
            if (probed[qsizetype(i)] == "N/A") // the last frame of an AVI with B-frames
                continue;
            // With a probed time of 0.480 s and a start of 0.080 s the decoder should report 400
            // ms; 1 ms either way allows for rounding to whole milliseconds.
            const double expectedMs = (probed[qsizetype(i)].toDouble() - start) * 1000;
            QVERIFY2(qAbs(double(r.times[i]) - expectedMs) <= 1,
                     qPrintable(QString("frame %1 at %2 ms").arg(i).arg(r.times[i])));
        }

        // Pixels as the command line decodes them.
        const auto reference = decodeWithFfmpeg(path(file), kWidth, kHeight);
        // The reference always covers the whole clip, even when the run stopped early. The loop
        // below therefore goes by r.images, and index i means the same frame in both.
        QCOMPARE(int(reference.size()), kFrames);
        for (size_t i = 0; i < r.images.size(); ++i) {
            cv::Mat diff;
            cv::absdiff(asMat(r.images[i]), reference[i], diff);
            double worst = 0;
            // Seen as a single channel, the matrix yields the largest difference in any channel of
            // any pixel, so one bad pixel is enough to fail the frame.
            cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
            QVERIFY2(worst <= 2, qPrintable(QString("frame %1 differs by %2").arg(i).arg(worst)));
        }
    }

    // The file encoder's reading twin: the file stays open, times in 100 ns, seeks in ms.
    void wmfDecoderSeeksAndRereads()
    {
        // Started with a null ffmpegclass, which video_decode refuses in missingFileSaysWhy.
        wmfDecode decoder;
        Run r;
        int w = 0, h = 0;
        QVERIFY(decoder.start(nullptr, path("v.mkv").toLocal8Bit().constData(), &record, &r, w, h));
        // 400000 units of 100 ns are 40 ms, one frame at 25 fps. Frame 10 below therefore starts
        // at 10 x 400000 = 4000000.
        QCOMPARE(decoder.get_avgFrameTime(), quint64(400000));
        QCOMPARE(decoder.get_FPS(), 25);
        QCOMPARE(decoder.get_TotalFrames(), qint64(kFrames));
        QCOMPARE(decoder.get_TimeAtFrameNumber(10), qint64(4000000));
        QCOMPARE(decoder.get_FrameNumberAtTime(0), qint64(0));
        // A time equal to the duration lies past the last frame and gives 0, the same answer as
        // time 0.
        QCOMPARE(decoder.get_FrameNumberAtTime(decoder.get_duration()), qint64(0));
        QVERIFY(!decoder.set_RATE(2.0f));
        QVERIFY(decoder.set_RATE(1.0f));
        QVERIFY(decoder.decodeAllFrames(0, 0));
        QCOMPARE(r.indexes.size(), size_t(kFrames + 1));
        // The full run, closing call included, must leave the decoder open, or the seeks below
        // would have nothing to work on.
        QVERIFY(decoder.isInited());
        QVERIFY(decoder.seek(2000));
        // False here means that no move was needed, so a caller cannot take false from seek as
        // proof of an error.
        QVERIFY(!decoder.seek(2000)); // already there
        const QImage frame = decoder.decodeOneFrame();
        // 2000 ms / 40 ms per frame is frame 50, hence reference[50] below.
        QCOMPARE(decoder.get_LastFrameTimeMS(), 2000u);
        const auto reference = decodeWithFfmpeg(path("v.mkv"), kWidth, kHeight);
        cv::Mat diff;
        cv::absdiff(asMat(frame), reference[50], diff);
        double worst = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        QVERIFY(worst <= 2);
        QVERIFY(decoder.seektTo(0));
        decoder.decodeOneFrame();
        QCOMPARE(decoder.get_LastFrameTime(), qint64(0));
    }

    // Each decoder has its own scaler: two at once give what each gives alone.
    void twoDecodersAtOnce()
    {
        // Each Run is filled by one thread only. w and h can be shared because both starts have
        // returned before the second thread begins.
        Run a, b;
        video_decode da, db;
        int w = 0, h = 0;
        QVERIFY(da.start(ffmpeg, path("b.mp4").toLocal8Bit().constData(), &record, &a, w, h));
        QVERIFY(db.start(ffmpeg, path("v.avi").toLocal8Bit().constData(), &record, &b, w, h));
        da.set_SLEEP(0);
        db.set_SLEEP(0);
        std::thread other([&] { db.decodeAllFrames(0, 0); });
        da.decodeAllFrames(0, 0);
        // Joined before b is read. The results of decodeAllFrames are not checked, so a run that
        // ended early shows in the image counts below.
        other.join();
        QCOMPARE(a.images.size(), size_t(kFrames));
        QCOMPARE(b.images.size(), size_t(kFrames));
        const auto ra = decodeWithFfmpeg(path("b.mp4"), kWidth, kHeight);
        const auto rb = decodeWithFfmpeg(path("v.avi"), kWidth, kHeight);
        // Steps of 9 check 12 frames, from the first, 0, to the last, 99.
        for (size_t i = 0; i < size_t(kFrames); i += 9) {
            cv::Mat diff;
            double worst = 0;
            cv::absdiff(asMat(a.images[i]), ra[i], diff);
            cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
            QVERIFY(worst <= 2);
            cv::absdiff(asMat(b.images[i]), rb[i], diff);
            cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
            QVERIFY(worst <= 2);
        }
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        for (const char *f : {"b.mp4", "v.mkv", "v.avi", "v.asf"}) {
            // The row's text is also its instruction: damagedFiles reads the percentage to keep
            // from the fifth character on, so a new "cut" row needs the same form.
            for (const char *d : {"cut 10", "cut 50", "cut 90", "zeroed header", "garbage"})
                QTest::addRow("%s, %s", f, d) << QString(f) << QString(d);
        }
    }
    // Either start refuses with a reason, or the run closes normally (bench_codec times it).
    void damagedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFile in(path(file));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // "cut 10" keeps the first tenth: 20000 bytes become 2000. The zeroed header keeps the
        // file's length, and the garbage comes from a formula (13, 151, ...), so a failure can be
        // repeated with the same bytes.
        if (damage.startsWith("cut"))
            bytes.truncate(bytes.size() * damage.mid(4).toInt() / 100);
        else if (damage == "zeroed header")
            bytes.replace(0, 512, QByteArray(512, '\0'));
        else
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
        // The row name becomes a file name of its own, such as damaged-b.mp4__cut_10.mp4. The
        // original suffix is kept, so the extension still matches the clip it came from.
        const QString damaged = path("damaged-" + QString(QTest::currentDataTag()).replace(' ', '_')
                                     .replace(',', '_') + "." + QFileInfo(file).suffix());
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed before decoding, so that buffered bytes are in the file when start opens it.
        out.close();

        Run r;
        video_decode decoder;
        int w = 0, h = 0;
        if (decoder.start(ffmpeg, damaged.toLocal8Bit().constData(), &record, &r, w, h)) {
            decoder.set_SLEEP(0);
            QVERIFY(decoder.decodeAllFrames(0, 0));
            // Checked first, since back() on an empty vector is undefined. The limit further down
            // lets damage lose frames but not add any to the 100.
            QVERIFY(!r.indexes.empty());
            QCOMPARE(r.indexes.back(), qint64(-1));
            QVERIFY(int(r.indexes.size()) <= kFrames + 1);
        } else {
            QVERIFY(!decoder.lastError().isEmpty());
        }
    }

    void missingFileSaysWhy()
    {
        video_decode decoder;
        int w = 0, h = 0;
        // The callback may be null here because start is expected to fail before there is a frame
        // to deliver.
        QVERIFY(!decoder.start(ffmpeg, path("none.mp4").toLocal8Bit().constData(), nullptr,
                               nullptr, w, h));
        QVERIFY(decoder.lastError().contains("No such file", Qt::CaseInsensitive));
        // The file is a good one, so the refusal comes from the null ffmpegclass alone.
        QVERIFY(!decoder.start(nullptr, path("v.mkv").toLocal8Bit().constData(), nullptr, nullptr,
                               w, h));
    }
};

QTEST_GUILESS_MAIN(tst_videodecoders)
#include "tst_videodecoders.moc"
