// The encoders judged by tools we did not write: ffprobe says what the files hold, the ffmpeg
// command line decodes them and encodes the same frames alike as the reference.
#include "ffmpeg_encode_parameters.h"
#include "ffmpegclass.h"
#include "ffmpegconvert.h"
#include "video_encode.h"
#include "video_encodewmf.h"
#include "videotestsupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <numeric>
#include <thread>

using namespace videotest;

namespace {

// Default size for parameters and sources; the raw input of the reference encoding is described to
// ffmpeg with the same numbers.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 25;

// Selects the class makeEncoder builds. Test rows hold it as an int and cast it back.
enum class Kind { Wmf, Raw, Container };

// The bit rate and, at 25 fps, the gopSize of 50 repeat what the reference arguments ask for with
// -b:v and -g, so both encodings work under the same limits. An fps of 0 also gives a gopSize of
// 0.
ffmpeg_encode_parameters parameters(int width = kWidth, int height = kHeight, int fps = kFps)
{
    ffmpeg_encode_parameters p;
    p.width = quint32(width);
    p.height = quint32(height);
    p.fps = fps;
    p.bitRate = 2000000;
    p.gopSize = quint32(2 * fps);
    return p;
}

std::unique_ptr<baseEncode> makeEncoder(Kind kind)
{
    switch (kind) {
    case Kind::Wmf: return std::make_unique<video_encodeWMF>();
    case Kind::Raw: return std::make_unique<video_encode>();
    case Kind::Container: return std::make_unique<video_encodeCODEC>();
    }
    // Reached only for a value outside the enum; the caller then gets a null pointer.
    return {};
}

// Alpha is dropped first: a fourth channel that is equal on both sides would count as error-free
// samples and raise the result.
double psnr(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat a3, b3;
    cv::cvtColor(a, a3, cv::COLOR_BGRA2BGR);
    cv::cvtColor(b, b3, cv::COLOR_BGRA2BGR);
    // Higher is closer: an RMS error of 2 levels gives about 42 dB. Equal pictures give a finite
    // value, about 361 dB, because OpenCV adds a tiny constant before dividing.
    return cv::PSNR(a3, b3);
}

// Empty when the decoded frames are the sources as well as the reference encoding's frames
// are: mean PSNR within 1 dB, each frame within 3 dB, indexes in order, red still red.
QString judge(const std::vector<cv::Mat> &decoded, const std::vector<cv::Mat> &reference,
              const std::vector<QImage> &sources)
{
    // Comes before the loop because the loop uses one index for all three vectors.
    if (decoded.size() != sources.size() || reference.size() != sources.size())
        return QString("frames: %1 decoded, %2 reference, %3 sources")
            .arg(decoded.size()).arg(reference.size()).arg(sources.size());
    double ours = 0, theirs = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const cv::Mat src = asMat(sources[i]);
        const double p = psnr(decoded[i], src);
        const double r = psnr(reference[i], src);
        // The limit is one-sided. Against a reference of 40 dB a frame at 36.9 dB fails, one at
        // 37.1 passes, and being better than the reference is no fault.
        if (p < r - 3)
            return QString("frame %1: %2 dB against the reference's %3 dB").arg(i).arg(p).arg(r);
        ours += p;
        theirs += r;
        // PSNR alone could miss neighbouring frames that changed places when they look much alike;
        // the number drawn into each picture does not.
        const int index = frameIndex(decoded[i].data, int(decoded[i].step), decoded[i].rows, decoded[i].cols);
        if (index != int(i))
            return QString("frame %1 carries index %2").arg(i).arg(index);
        // Pixels are in BGRA order, so [2] is red. If red and blue were exchanged somewhere on the
        // way, this patch would come out blue.
        const cv::Vec4b red = decoded[i].at<cv::Vec4b>(24, 24);
        if (red[2] < 200 || red[1] > 60 || red[0] > 60)
            return QString("frame %1: the red patch is %2,%3,%4 (R,G,B)")
                .arg(i).arg(red[2]).arg(red[1]).arg(red[0]);
    }
    ours /= double(sources.size());
    theirs /= double(sources.size());
    // Tighter than the limit for one frame: a loss of 2 dB in each frame passes the check in the
    // loop and is caught here.
    if (ours < theirs - 1)
        return QString("mean %1 dB against the reference's %2 dB").arg(ours).arg(theirs);
    return {};
}

// Frame i carries the index i, which judge and the drop test read back.
std::vector<QImage> sources(int count, int width = kWidth, int height = kHeight)
{
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(syntheticFrame(width, height, i));
    return frames;
}

} // namespace

// Each test writes its own files and has other programs read them back, so an error made alike by
// this project's writing and reading code would still show.
class tst_videoencoders : public CodecTestCase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VIDEOTEST_NEED_TOOLS();
        QVERIFY(dir.isValid());
        // This reference is held until cleanupTestCase; loaderLifecycle counts on it when it
        // expects one to remain.
        ffmpegclass_getInstance(QString(), &ffmpeg);
        QVERIFY(ffmpeg);
    }
    void cleanupTestCase() { ffmpegclass_ungetInstance(ffmpeg); }

    // What codec means depends on the kind: 0 or 1 picks H.264 or WMV2 for the file encoder and an
    // AVCodecID goes to the raw one, while the container rows pass 0 and get H.264 in MP4 and MKV
    // but MPEG-4 in AVI.
    void writesReadableFiles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("codec");
        QTest::addColumn<bool>("threaded");
        QTest::addColumn<QString>("codecName");
        QTest::addColumn<QStringList>("reference");
        // Shared by the raw H.264, MP4 and MKV rows. If the encoder's own settings change, these
        // have to follow, or judge compares two different encodings.
        const QStringList x264 = {"-c:v", "libx264", "-preset", "fast", "-tune", "zerolatency",
                                  "-g", "50", "-keyint_min", "25", "-bf", "1", "-qcomp", "0.6",
                                  "-qmin", "10", "-qmax", "51", "-b:v", "2000000"};
        QTest::newRow("file encoder, mp4") << int(Kind::Wmf) << "wmf.mp4" << 0 << true << "h264"
            << QStringList{"-c:v", "libx264", "-profile:v", "main", "-g", "50", "-b:v", "2000000"};
        QTest::newRow("file encoder, wmv") << int(Kind::Wmf) << "wmf.wmv" << 1 << true << "wmv2"
            << QStringList{"-c:v", "wmv2", "-b:v", "2000000"};
        QTest::newRow("raw h264") << int(Kind::Raw) << "raw.h264" << int(AV_CODEC_ID_H264) << false
                                  << "h264" << (x264 + QStringList{"-f", "h264"});
        QTest::newRow("raw hevc, threaded") << int(Kind::Raw) << "raw.hevc" << int(AV_CODEC_ID_HEVC)
            << true << "hevc"
            << QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-tune", "zerolatency",
                           "-g", "50", "-keyint_min", "25", "-bf", "0", "-qcomp", "0.6", "-qmin",
                           "10", "-qmax", "51", "-b:v", "2000000", "-f", "hevc"};
        QTest::newRow("container mp4") << int(Kind::Container) << "codec.mp4" << 0 << false
                                       << "h264" << x264;
        QTest::newRow("container mkv, threaded") << int(Kind::Container) << "codec.mkv" << 0
                                                 << true << "h264" << x264;
        QTest::newRow("container avi") << int(Kind::Container) << "codec.avi" << 0 << false
            << "mpeg4"
            << QStringList{"-c:v", "mpeg4", "-g", "50", "-keyint_min", "25", "-bf", "1", "-qcomp",
                           "0.6", "-qmin", "10", "-qmax", "51", "-b:v", "2000000"};
    }
    void writesReadableFiles()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(int, codec);
        QFETCH(bool, threaded);
        QFETCH(QString, codecName);
        QFETCH(QStringList, reference);
        // Two seconds at 25 fps, as long as one gopSize.
        const int count = 50;
        const std::vector<QImage> frames = sources(count);
        const QString out = path(file);
        {
            auto encoder = makeEncoder(Kind(kind));
            auto p = parameters();
            QVERIFY(encoder->start(ffmpeg, out.toLocal8Bit().constData(), codec, &p, threaded));
            // Content is judged here, drops elsewhere: wait as long as the writer needs.
            if (auto *h = dynamic_cast<HandOverEncode *>(encoder.get()))
                h->set_THWaitLock(30000);
            for (int i = 0; i < count; ++i) {
                // encode takes a pointer to a non-const image. The copy shares its pixels, so it
                // costs little and keeps the source as it was for judge.
                QImage copy = frames[size_t(i)];
                QVERIFY(encoder->encode(&copy, i == 0, nullptr));
            }
            // Stopped, and then destroyed with the block, before any tool opens the file.
            QVERIFY(encoder->stop());
        }
        const QJsonObject info = probe(out);
        QCOMPARE(info.value("codec_name").toString(), codecName);
        QCOMPARE(info.value("width").toInt(), kWidth);
        QCOMPARE(info.value("height").toInt(), kHeight);
        QCOMPARE(info.value("nb_read_frames").toString().toInt(), count);
        if (codecName == "h264" && Kind(kind) == Kind::Wmf)
            QCOMPARE(info.value("profile").toString(), QString("Main"));
        if (codecName == "mpeg4")
            QVERIFY2(info.value("has_b_frames").toInt() > 0, "B-frames were asked for");
        // A raw stream has no container to state a duration, so only the other kinds are checked
        // for rate and length.
        if (Kind(kind) != Kind::Raw) {
            QCOMPARE(rate(info.value("avg_frame_rate").toString()), double(kFps));
            const double duration = info.value("format").toObject().value("duration").toString().toDouble();
            // 50 frames at 25 fps last 2 s; one frame, 0.04 s, may be missing or extra in what the
            // container states.
            QVERIFY2(qAbs(duration - double(count) / kFps) <= 1.0 / kFps + 1e-6,
                     qPrintable(QString::number(duration)));
        }
        QByteArray errors;
        const QString raw = path(file + ".bgra");
        QVERIFY(writeRaw(raw, frames));
        const QString ref = path("ref-" + file);
        int code = 0;
        // Raw video has no header, so pixel format, size and rate must be given before -i. What
        // follows the input describes the reference file.
        run("ffmpeg", QStringList{"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                                  QString("%1x%2").arg(kWidth).arg(kHeight), "-r", "25", "-i", raw,
                                  "-pix_fmt", "yuv420p"}
                          + reference + QStringList{ref}, &errors, &code);
        QVERIFY2(code == 0, errors.constData());
        // Both files decoded by one ffmpeg run, which reports any fault it meets in either.
        const auto decoded = decodeAllWithFfmpeg({out, ref}, kWidth, kHeight, &errors);
        QVERIFY2(errors.isEmpty(), errors.constData());
        // The order follows the list passed above: [0] is the encoder's file, [1] the reference.
        const QString verdict = judge(decoded[0], decoded[1], frames);
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
    }

    // Tests judge itself: a check that accepted everything would make writesReadableFiles pass
    // without proving anything.
    void judgeRejectsSwappedAndShiftedFrames()
    {
        const std::vector<QImage> frames = sources(3);
        std::vector<cv::Mat> exact, swapped, shifted;
        for (const QImage &f : frames) {
            exact.push_back(asMat(f).clone());
            cv::Mat s;
            // Exchanges red and blue, the error a wrong channel order would make.
            cv::cvtColor(asMat(f), s, cv::COLOR_BGRA2RGBA);
            swapped.push_back(s);
            cv::Mat m = cv::Mat::zeros(f.height(), f.width(), CV_8UC4);
            // Moves the picture three columns to the right; the three columns on the left stay
            // black.
            asMat(f)(cv::Rect(0, 0, f.width() - 3, f.height())).copyTo(m(cv::Rect(3, 0, f.width() - 3, f.height())));
            shifted.push_back(m);
        }
        // A reference a little worse than exact, as an encoder's would be.
        std::vector<cv::Mat> noisy;
        // With the exact frames as reference the bar would be near 361 dB, far from what lossy
        // coding reaches. The noise lowers it to a realistic level. The matrix is unsigned, so
        // negative draws become 0 and the noise only brightens.
        for (const cv::Mat &m : exact) {
            cv::Mat n = m.clone();
            cv::randn(n, 0, 2);
            cv::add(m, n, n);
            noisy.push_back(n);
        }
        QVERIFY(judge(exact, noisy, frames).isEmpty());
        QVERIFY(!judge(swapped, noisy, frames).isEmpty());
        QVERIFY(!judge(shifted, noisy, frames).isEmpty());
    }

    // Runs without a writer thread, so each picture is flipped and encoded before encode returns.
    void mirrorOneWritesUpsideDown()
    {
        const std::vector<QImage> frames = sources(5);
        const QString out = path("mirror.mp4");
        {
            video_encodeWMF encoder;
            auto p = parameters();
            p.mirror = 1;
            QVERIFY(encoder.start(nullptr, out.toLocal8Bit().constData(), 0, &p, false));
            for (const QImage &f : frames) {
                QImage copy = f;
                // copy shares its pixels with f. Writing to it would detach it and change its key,
                // so an equal key shows that the flip was made on another image.
                const qint64 key = f.cacheKey();
                QVERIFY(encoder.encode(&copy, false, nullptr));
                QCOMPARE(copy.cacheKey(), key); // the caller's image is not touched
                QVERIFY(copy == f);
            }
            QVERIFY(encoder.stop());
        }
        const auto decoded = decodeWithFfmpeg(out, kWidth, kHeight);
        QCOMPARE(decoded.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            cv::Mat flipped;
            cv::flip(asMat(frames[i]), flipped, 0);
            // Both limits are needed: the first shows that the picture is the flipped one, the
            // second that the source and its mirror image differ enough for the first to mean
            // something.
            QVERIFY(psnr(decoded[i], flipped) > 30);
            QVERIFY(psnr(decoded[i], asMat(frames[i])) < 20);
        }
    }

    // Limited-range BT.601 values. Red has luma 16 + 65.5 = 81.5, Cb 128 - 37.8 = 90 and Cr 240;
    // with BT.709 its luma would be about 63, well outside the tolerance of 1.
    void redIsConvertedAsRed_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("cb");
        QTest::addColumn<int>("cr");
        QTest::newRow("red") << qRgb(255, 0, 0) << 82 << 90 << 240;
        QTest::newRow("green") << qRgb(0, 255, 0) << 145 << 54 << 34;
        QTest::newRow("blue") << qRgb(0, 0, 255) << 41 << 240 << 110;
        QTest::newRow("white") << qRgb(255, 255, 255) << 235 << 128 << 128;
        QTest::newRow("black") << qRgb(0, 0, 0) << 16 << 128 << 128;
    }
    void redIsConvertedAsRed()
    {
        QFETCH(QRgb, colour);
        QFETCH(int, y);
        QFETCH(int, cb);
        QFETCH(int, cr);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = 16;
        frame->height = 16;
        QCOMPARE(av_frame_get_buffer(frame, 0), 0);
        QImage2AVFrame(&image, frame, 16, 16);
        // Rows are linesize bytes apart, which may be more than the width. The chroma planes have
        // half the resolution: their sample (3, 3) covers pixels 6 and 7 in each direction.
        QVERIFY(qAbs(frame->data[0][5 * frame->linesize[0] + 5] - y) <= 1);
        QVERIFY(qAbs(frame->data[1][3 * frame->linesize[1] + 3] - cb) <= 1);
        QVERIFY(qAbs(frame->data[2][3 * frame->linesize[2] + 3] - cr) <= 1);
        // Two bytes a pixel is no layout the conversion knows: the frame stays as it was.
        std::vector<uchar> pixels(16 * 16 * 2, 0);
        // The frame still holds the colour converted above, so unchanged luma shows that this call
        // wrote nothing.
        Image2AVFrame(pixels.data(), frame, 16, 16, 2, 32);
        QVERIFY(qAbs(frame->data[0][0] - y) <= 1);
        av_frame_free(&frame);
    }

    // The expected waits equal three frame times in whole milliseconds: 1000 / 30 is 33, and 3 x
    // 33 is 99, not 100. 30 samples last 1.2 s, 1 s and 0.5 s, given in units of 100 ns.
    void ratesAndWaits_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<qint64>("sampleTime30");
        QTest::newRow("25 fps") << 25 << 120 << qint64(12000000);
        QTest::newRow("30 fps") << 30 << 99 << qint64(10000000);
        QTest::newRow("60 fps") << 60 << 48 << qint64(5000000);
    }
    void ratesAndWaits()
    {
        QFETCH(int, fps);
        QFETCH(int, waitMs);
        QFETCH(qint64, sampleTime30);
        video_encodeWMF encoder;
        auto p = parameters(64, 64, fps);
        QVERIFY(encoder.start(nullptr, path("rates.mp4").toLocal8Bit().constData(), 0, &p, false));
        // Read after start because start sets it from the rate. 120 is also the member's initial
        // value, so the rows for 30 and 60 fps are the ones that prove this.
        QCOMPARE(int(encoder.get_THWaitLock()), waitMs);
        QImage frame = syntheticFrame(64, 64, 0);
        for (int i = 0; i < 30; ++i)
            QVERIFY(encoder.encode(&frame, false, nullptr));
        // Sample n starts at n x 10^7 / fps exactly: 30 samples at 30 fps cover one second.
        QCOMPARE(encoder.get_rtrtStart(), sampleTime30);
        QVERIFY(encoder.stop());
        // 1920 x 1080 x 25 is 51840000 pixels a second; the two results are that divided by 30 and
        // that times 0.028. The last call has 10^13 pixels a second and shows the upper limit that
        // the bit rate stops at.
        QCOMPARE(GetEncodingRate(1920, 1080, 25.0), quint64(1728000));
        QCOMPARE(GetBestBitRate(1920, 1080, 25.0), quint64(1451520));
        QCOMPARE(GetBestBitRate(100000, 100000, 1000.0), quint64(335544320));
    }

    // The refused encoder is used again further down, so a failed start must leave it able to
    // start properly.
    void zeroRatesAreRefused()
    {
        video_encodeWMF encoder;
        auto p = parameters(64, 64, 0);
        QVERIFY(!encoder.start(nullptr, path("zero.mp4").toLocal8Bit().constData(), 0, &p, true));
        QVERIFY(!encoder.isInited());
        video_encodeCODEC codec;
        QVERIFY(!codec.start(ffmpeg, path("zero.mkv").toLocal8Bit().constData(), 0, &p, false));
        // A poll period of 0 means no polling, not a division.
        p.fps = 25;
        QVERIFY(encoder.start(nullptr, path("zero.mp4").toLocal8Bit().constData(), 0, &p, false));
        encoder.set_ModuleLock(0);
        QImage frame = syntheticFrame(64, 64, 0);
        // A marker value: if it is still 7 at the end, no call has written to it.
        unsigned long written = 7;
        // 130 frames go past the 128th, where the next test shows the default period polling for
        // the first time.
        for (int i = 0; i < 130; ++i)
            QVERIFY(encoder.encode(&frame, false, &written));
        QCOMPARE(written, 7ul);
        QCOMPARE(encoder.get_THWriteSize(), 0ul);
    }

    // The size is looked up only on each 128th frame. Until the first lookup the counter stays 0,
    // even though frames have been encoded.
    void fileSizeIsPolledEvery128Frames()
    {
        video_encodeWMF encoder;
        auto p = parameters(64, 64);
        QVERIFY(encoder.start(nullptr, path("poll.mp4").toLocal8Bit().constData(), 0, &p, false));
        QImage frame = syntheticFrame(64, 64, 0);
        unsigned long written = 0;
        // Counts from 1, so that inside the loop i is the number of frames encoded so far.
        for (int i = 1; i <= 256; ++i) {
            QVERIFY(encoder.encode(&frame, false, &written));
            if (i == 127)
                QCOMPARE(encoder.get_THWriteSize(), 0ul);
            if (i == 128) {
                QVERIFY(encoder.get_THWriteSize() > 0);
                QCOMPARE(written, encoder.get_THWriteSize());
            }
            // Between two polls the caller is still given the last polled figure, here the one
            // from frame 128.
            if (i == 255)
                QCOMPARE(written, encoder.get_THWriteSize());
        }
        // Asked while the file is still open: the current size may have grown past the last polled
        // one but may not be smaller.
        QVERIFY(encoder.get_FileSize() > qint64(written) - 1);
        QVERIFY(encoder.get_SizeDelta() > 0);
        EncoderStatistics stats;
        QVERIFY(encoder.updateStatistic(&stats));
        QCOMPARE(stats.cb, 112u);
        QCOMPARE(stats.qwNumSamplesEncoded, quint64(256));
        QVERIFY(encoder.stop());
    }

    // A writer slower than the frames: frames that find the slot taken are dropped, counted,
    // and leave gaps in the file's indexes, nothing else.
    void handOverDropsAreCounted()
    {
        const int count = 60;
        const QString out = path("drops.mkv");
        video_encodeCODEC encoder;
        auto p = parameters(1280, 720);
        // Drawn beforehand: the frames then come faster than any writer encodes them, also where
        // drawing one (unoptimised, instrumented) would take longer than encoding it.
        const std::vector<QImage> frames = sources(count, 1280, 720);
        QVERIFY(encoder.start(ffmpeg, out.toLocal8Bit().constData(), 0, &p, true));
        // With 0 ms takeFrame gives up at once when the writer still holds the slot. Set after
        // start, which puts its own value here.
        encoder.set_THWaitLock(0);
        for (int i = 0; i < count; ++i) {
            QImage f = frames[size_t(i)];
            // The result is left unchecked because a dropped frame returns false, and drops are
            // what this test is after.
            encoder.encode(&f, false, nullptr);
        }
        QVERIFY(encoder.stop());
        // Read after stop, when no more frames can be refused; the counter goes back to 0 in
        // resetHandOver, not when recording ends.
        const int dropped = int(encoder.get_THDropped());
        QVERIFY(dropped > 0);
        const auto decoded = decodeWithFfmpeg(out, 1280, 720);
        QCOMPARE(int(decoded.size()), count - dropped);
        // Starting from -1 makes a missing first frame count as a gap too.
        int last = -1, gaps = 0;
        for (const cv::Mat &m : decoded) {
            const int index = frameIndex(m.data, int(m.step), m.rows, m.cols);
            QVERIFY(index > last);
            gaps += index - last - 1;
            last = index;
        }
        // Frames lost after the last one written leave no gap and are added here. With 6 frames of
        // which 0, 3 and 4 arrive, gaps is 2 and the tail 6 - 1 - 4 = 1, so dropped must be 3.
        QCOMPARE(gaps + (count - 1 - last), dropped);
    }

    // stop while another thread is inside encode: no crash, the frame handed over is written,
    // and the next recording takes its frames (the lock was given back).
    void stopDuringEncode()
    {
        // One encoder for all rounds, so a lock or a flag left over from one stop would show in
        // the next start.
        video_encodeWMF encoder;
        auto p = parameters(160, 120);
        const QImage frame = syntheticFrame(160, 120, 1);
        // The files are counted together at the end, by one ffmpeg run.
        QStringList files;
        QList<int> counts;
        for (int round = 0; round < 20; ++round) {
            const QString out = path(QString("race%1.mp4").arg(round));
            QVERIFY(encoder.start(nullptr, out.toLocal8Bit().constData(), 0, &p, true));
            std::atomic<bool> go{true};
            std::atomic<int> taken{0};
            // Keeps calling encode through stop and beyond it. takeFrame holds the gate while it
            // fills the slot and refuseFrames takes the same gate, so a call either finishes its
            // hand-over first or is turned away.
            std::thread feeder([&] {
                while (go) {
                    QImage f = frame;
                    if (encoder.encode(&f, false, nullptr))
                        ++taken;
                }
            });
            // Waits of 0, 3, 6, 9 and 12 ms in turn, each four times, let stop meet the feeder and
            // the writer at different moments.
            QTest::qWait(round % 5 * 3);
            const bool stopped = encoder.stop();
            go = false;
            feeder.join();   // before any check: a check that returns early must not leave it running
            QVERIFY(stopped);
            const int counted = int(encoder.get_framesCounter());
            // taken counts frames accepted, the encoder's counter those encoded. They are equal
            // only if the frame in the slot at the moment of stop was still written. Compared
            // after the join, when taken is final.
            QCOMPARE(counted, taken.load());
            // A round may stop before any frame was taken; such a file has no frames to count and
            // is left out.
            if (counted > 0) {
                files << out;
                counts << counted;
            }
        }
        // After all that, a recording keeps every frame.
        QVERIFY(encoder.start(nullptr, path("after.mp4").toLocal8Bit().constData(), 0, &p, true));
        encoder.set_THWaitLock(30000);
        for (int i = 0; i < 10; ++i) {
            QImage f = frame;
            // If a round had kept the hand-over lock, this would fail once the long wait ran out.
            QVERIFY(encoder.encode(&f, false, nullptr));
        }
        QVERIFY(encoder.stop());
        QCOMPARE(encoder.get_THDropped(), 0ul);
        QCOMPARE(countFrames(files + QStringList{path("after.mp4")}), counts + QList<int>{10});
    }

    void manyStartStopCycles()
    {
        video_encodeWMF encoder;
        auto p = parameters(64, 64);
        QImage frame = syntheticFrame(64, 64, 0);
        const QByteArray out = path("cycles.mp4").toLocal8Bit();
        // Even rounds stop a writer that was given nothing, odd ones a writer that may still be
        // busy with a frame. Each round starts again on the same path.
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(encoder.start(nullptr, out.constData(), 0, &p, true));
            if (i % 2)
                encoder.encode(&frame, false, nullptr);
            QVERIFY(encoder.stop());
        }
    }

    // The four bytes 00 00 01 B7 are the MPEG-1/2 sequence end code, which has no place in an
    // H.264 stream.
    void endCodeOnlyForMpegStreams_data()
    {
        QTest::addColumn<int>("codec");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("endCode");
        QTest::newRow("h264") << int(AV_CODEC_ID_H264) << "end.h264" << false;
        QTest::newRow("mpeg2") << int(AV_CODEC_ID_MPEG2VIDEO) << "end.m2v" << true;
    }
    void endCodeOnlyForMpegStreams()
    {
        QFETCH(int, codec);
        QFETCH(QString, file);
        QFETCH(bool, endCode);
        video_encode encoder;
        auto p = parameters(64, 64);
        QVERIFY(encoder.start(ffmpeg, path(file).toLocal8Bit().constData(), codec, &p, true));
        for (int i = 0; i < 10; ++i) {
            // May go out of scope while the writer is still at work: takeFrame stores a QImage
            // that shares the pixels and keeps them alive.
            QImage f = syntheticFrame(64, 64, i);
            QVERIFY(encoder.encode(&f, false, nullptr));
        }
        QVERIFY(encoder.stop());
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.endsWith(QByteArray::fromHex("000001b7")), endCode);
        // Threaded: the byte counter is what went into the file before any end code.
        QCOMPARE(qint64(encoder.get_THWriteSize()), qint64(bytes.size() - (endCode ? 4 : 0)));
        QCOMPARE(probe(path(file)).value("nb_read_frames").toString().toInt(), 10);
    }

    void planesTakeTheLock()
    {
        const QString out = path("planes.mkv");
        video_encodeCODEC encoder;
        auto p = parameters(64, 64);
        QVERIFY(encoder.start(ffmpeg, out.toLocal8Bit().constData(), 0, &p, true));
        encoder.set_THWaitLock(30000);
        // The writer reads the planes while the next picture is filled in the other buffer.
        std::vector<uchar> pictures[2];
        // Two buffers are enough. When encode returns for frame i, it has taken the lock, so the
        // writer is done with frame i - 1, whose buffer is filled next.
        for (int i = 0; i < 20; ++i) {
            auto &pic = pictures[i % 2];
            // 6144 bytes: 4096 of luma, then 1024 each for U and V, which gives the offsets 4096
            // and 5120 below. Chroma 128 is neutral, so the picture is grey.
            pic.assign(64 * 64 * 3 / 2, 128);
            std::fill(pic.begin(), pic.begin() + 64 * 64, uchar(16 + i * 10));
            QVERIFY(encoder.encode(pic.data(), pic.data() + 4096, pic.data() + 5120, false, nullptr));
        }
        QVERIFY(encoder.stop());
        QCOMPARE(encoder.get_THDropped(), 0ul);
        const auto decoded = decodeWithFfmpeg(out, 64, 64);
        QCOMPARE(decoded.size(), size_t(20));
        for (int i = 0; i < 20; ++i) {
            // Luma 16 + 10 i becomes grey (Y - 16) x 255 / 219.
            const int expected = qRound(i * 10 * 255.0 / 219.0);
            QVERIFY2(qAbs(decoded[size_t(i)].at<cv::Vec4b>(32, 32)[1] - expected) <= 3,
                     qPrintable(QString::number(i)));
        }
    }

    void selfTestWritesBlackThenRisingLuma()
    {
        auto p = parameters(64, 64);
        video_Encode(ffmpeg, path("self.mkv").toLocal8Bit().constData(), 0, 0, &p);
        video_Encode(ffmpeg, path("self5.mkv").toLocal8Bit().constData(), 0, 5, &p);
        // The files hold one frame more than the number passed: 0 gives 1 and 5 gives 6.
        QCOMPARE(countFrames({path("self.mkv"), path("self5.mkv")}), (QList<int>{1, 6}));
    }

    void wholeUnicodePaths()
    {
        // Longer than the old 259-character limit, with characters of several bytes.
        QString folder = dir.path();
        // Many short folders rather than one long name: each part has about 40 bytes, well under
        // the 255 that common file systems allow for a single name.
        for (int i = 0; folder.size() < 300; ++i)
            folder += QString("/Mesure-Ωµ-%1-abcdefghijklmnopqrstuvwxyz").arg(i);
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + "/vidéo Ω.mp4";
        QVERIFY(out.toUtf8().size() > 300);
        video_encodeWMF encoder;
        auto p = parameters(64, 64);
        QVERIFY(encoder.start(nullptr, out.toLocal8Bit().constData(), 0, &p, false));
        QImage f = syntheticFrame(64, 64, 0);
        QVERIFY(encoder.encode(&f, false, nullptr));
        QVERIFY(encoder.stop());
        QCOMPARE(probe(out).value("nb_read_frames").toString().toInt(), 1);
    }

    void failuresAreReported()
    {
        video_encodeWMF encoder;
        auto p = parameters(64, 64);
        QVERIFY(!encoder.start(nullptr, path("missing/folder/x.mp4").toLocal8Bit().constData(), 0,
                               &p, false));
        QVERIFY(!encoder.lastError().isEmpty());
        // The same encoder is tried again, so the failed start before must not get in the way of
        // this one.
        QVERIFY(!encoder.start(nullptr, path("x.unknownext").toLocal8Bit().constData(), 0, &p, false));
        QVERIFY(!encoder.lastError().isEmpty());
        // Every write fails on a full device: stop says so, with FFmpeg's reason.
        const QString full = path("full.mkv");
        // /dev/full can be opened, but writes to it fail for lack of space. The link gives it a
        // name ending in .mkv, from which the container can be chosen.
        QVERIFY(QFile::link("/dev/full", full));
        video_encodeCODEC codec;
        // Either answer is accepted: the error may show in start already or only when buffered
        // data is written out. What counts is that stop reports it.
        QVERIFY(codec.start(ffmpeg, full.toLocal8Bit().constData(), 0, &p, false) || true);
        for (int i = 0; i < 5; ++i) {
            QImage f = syntheticFrame(64, 64, i);
            codec.encode(&f, false, nullptr);
        }
        QVERIFY(!codec.stop());
        QVERIFY2(codec.lastError().contains("space", Qt::CaseInsensitive),
                 qPrintable(codec.lastError()));
    }

    void hardwareListWithoutHardware()
    {
        // An entry put in beforehand shows whether the failing call leaves the caller's list
        // alone.
        QStringList names{"kept"};
        const qint32 r = GetHardwareH264VideoEncoder(names);
        if (r == 0)
            QSKIP("this machine has a hardware H.264 encoder");
        // 0x80004005 is the Windows code E_FAIL; as a qint32 it is negative.
        QCOMPARE(r, qint32(0x80004005u));
        QCOMPARE(names, QStringList{"kept"});
    }

    void loaderLifecycle()
    {
        ffmpegclass *a = nullptr, *b = nullptr;
        ffmpegclass_getInstance("any folder", &a);
        ffmpegclass_getInstance(QString(), &b);
        // Both calls give the same object, whatever folder is named. Together with the test case's
        // own that makes three references, so b stays usable after a is given back.
        QVERIFY(a && a == b && a->isInited());
        ffmpegclass_ungetInstance(a);
        QVERIFY(b->isInited());
        QVERIFY(b->registerFFMEG());
        ffmpegclass_ungetInstance(b);
        QCOMPARE(ffmpegclass::referenceCount(), 1); // the test case's own
    }
};

// Needs no display: QImage works without a GUI application object.
QTEST_GUILESS_MAIN(tst_videoencoders)
#include "tst_videoencoders.moc"
