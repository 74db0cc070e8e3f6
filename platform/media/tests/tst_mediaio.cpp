// The media layer's writer and reader against each other and against ffprobe: packed layouts
// keep their colours, a B-frame encoder's held-back frames are drained, bytes in memory read as
// the file does.
#include "media/videoreader.h"
#include "media/videowriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// Has ffprobe decode the file and count the frames, which tests the result with a reader other
// than our own. The count arrives as a JSON string, hence toString before toInt. If ffprobe fails
// or prints no stream, the chain of empty values ends in 0, which fails the comparison in the
// caller.
int probeFrames(const QString &file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-of", "json", file});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("streams").toArray()
        .first().toObject().value("nb_read_frames").toString().toInt();
}

} // namespace

// Each slot writes or reads files in one shared temporary folder, which is removed with the test
// object.
class tst_mediaio : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase makes Qt Test pass over the test functions as well.
        if (QStandardPaths::findExecutable("ffprobe").isEmpty())
            QSKIP("ffprobe is needed (scripts/setup.sh installs it)");
    }

    // The pixel lengths are given explicitly because the values contain zero bytes, at which a
    // plain C string would end. The same red is spelled in each layout's byte order.
    void layoutsKeepTheirColours_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QByteArray>("redPixel");
        QTest::newRow("BGRA") << int(media::PixelLayout::BGRA) << QByteArray("\x00\x00\xff\xff", 4);
        QTest::newRow("BGR24") << int(media::PixelLayout::BGR24) << QByteArray("\x00\x00\xff", 3);
        QTest::newRow("RGB24") << int(media::PixelLayout::RGB24) << QByteArray("\xff\x00\x00", 3);
    }
    // Writes three solid red frames and reads the first one back as BGRA. Swapped red and blue
    // channels anywhere on the way would show up as a blue pixel.
    void layoutsKeepTheirColours()
    {
        QFETCH(int, layout);
        QFETCH(QByteArray, redPixel);
        const int w = 64, h = 48;
        std::vector<uint8_t> image;
        for (int i = 0; i < w * h; ++i)
            image.insert(image.end(), redPixel.begin(), redPixel.end());
        const QString file = dir.filePath(QString("red-%1.mkv").arg(layout));
        media::VideoWriter writer;
        media::VideoWriterSettings s;
        s.width = w;
        s.height = h;
        s.encoderName = "mpeg4";
        s.bitRate = 1000000;
        QVERIFY2(writer.open(file.toStdString(), s), writer.lastError().c_str());
        // The stride follows from the pixel size: 64 * 4 = 256 bytes a row for BGRA and 64 * 3 =
        // 192 for the 24-bit layouts.
        for (int i = 0; i < 3; ++i)
            QVERIFY(writer.writeImage(image.data(), w * int(redPixel.size()),
                                      media::PixelLayout(layout), false));
        QVERIFY2(writer.close(), writer.lastError().c_str());

        media::VideoReader reader;
        QVERIFY2(reader.open(file.toStdString()), reader.lastError().c_str());
        std::vector<uint8_t> bgra(size_t(w) * h * 4);
        QCOMPARE(int(reader.readFrame(bgra.data(), w * 4)), int(media::VideoReader::Result::Frame));
        // Pixel (20, 20) starts at byte (20 * 64 + 20) * 4 = 5200 and holds blue, green, red,
        // alpha. The limits leave slack for lossy coding and the trip through YUV.
        const uint8_t *p = &bgra[size_t(20 * w + 20) * 4];
        QVERIFY2(p[2] > 230 && p[1] < 25 && p[0] < 25,
                 qPrintable(QString("%1,%2,%3").arg(p[2]).arg(p[1]).arg(p[0])));
    }

    // mpeg4 with B-frames holds frames back: all of them reach the file, each with its own time.
    void heldBackFramesAreDrained()
    {
        const QString file = dir.filePath("b.m4v");
        media::VideoWriter writer;
        media::VideoWriterSettings s;
        s.width = 64;
        s.height = 48;
        s.codecId = AV_CODEC_ID_MPEG4;
        s.rawStream = true;
        s.maxBFrames = 2;
        QVERIFY(writer.open(file.toStdString(), s));
        // Chroma stays at the neutral 128 while luma climbs from 16 to 16 + 19 * 8 = 168, so the
        // frames are greys that differ from one another.
        std::vector<uint8_t> y(64 * 48), uv(32 * 24, 128);
        for (int i = 0; i < 20; ++i) {
            std::fill(y.begin(), y.end(), uint8_t(16 + i * 8));
            const uint8_t *planes[3] = {y.data(), uv.data(), uv.data()};
            const int strides[3] = {64, 32, 32};
            QVERIFY2(writer.writePlanes(planes, strides, i == 0), writer.lastError().c_str());
        }
        // This proves that the drain is really exercised: if the encoder had already handed out 20
        // packets, the final count would say nothing about close.
        QVERIFY(writer.packetsWritten() < 20); // some are still held
        QVERIFY(writer.close());
        QCOMPARE(probeFrames(file), 20);
    }

    // Reads red-0.mkv, which layoutsKeepTheirColours leaves in the shared folder for the layout
    // with value 0. Qt Test runs slots in declaration order, so this one has to stay after it.
    void memoryReadsAsTheFile()
    {
        const QString file = dir.filePath("red-0.mkv");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        media::VideoReader fromFile, fromMemory;
        QVERIFY(fromFile.open(file.toStdString()));
        // The reader works on the caller's bytes, so the byte array has to live as long as
        // fromMemory is reading.
        QVERIFY(fromMemory.openMemory(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                      size_t(bytes.size())));
        QCOMPARE(fromMemory.width(), fromFile.width());
        std::vector<uint8_t> a(64 * 48 * 4), b(64 * 48 * 4);
        int frames = 0;
        for (;;) {
            const auto ra = fromFile.readFrame(a.data(), 64 * 4);
            const auto rb = fromMemory.readFrame(b.data(), 64 * 4);
            // Results are compared before the loop ends, so both readers must also reach the end
            // at the same frame.
            QCOMPARE(int(rb), int(ra));
            if (ra != media::VideoReader::Result::Frame)
                break;
            QVERIFY(a == b);
            ++frames;
        }
        // Guards against two readers that agree only because both stopped early; the writer put in
        // three frames.
        QCOMPARE(frames, 3);
        media::VideoReader garbage;
        // Uniform bytes form no container, so opening must fail and leave a reason.
        const std::vector<uint8_t> noise(4096, 0x5a);
        QVERIFY(!garbage.openMemory(noise.data(), noise.size()));
        QVERIFY(!garbage.lastError().empty());
    }
};

QTEST_GUILESS_MAIN(tst_mediaio)
#include "tst_mediaio.moc"
