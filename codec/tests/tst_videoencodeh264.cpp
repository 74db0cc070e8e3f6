// The packet muxer with packets libx264 made, judged by ffprobe.
#include "video_encodeh264.h"
#include "videotestsupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <QTemporaryDir>
#include <QTest>

using namespace videotest;

namespace {

// Packets are encoded at this size and the muxer is told the same; it is also what probe and
// frameIndex are checked with.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Owns a copy of the encoded bytes, so it outlives the AVPacket it was read from.
struct Packet {
    QByteArray bytes;
    bool key = false;
};

// Annex B packets without B-frames, as a low-latency hardware encoder gives them.
std::vector<Packet> x264Packets(int count)
{
    // Returned empty when the encoder cannot be opened; the caller's check of the packet count
    // then fails the test.
    std::vector<Packet> packets;
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    AVCodecContext *c = avcodec_alloc_context3(codec);
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // A tick is one frame, so the frame number can serve as pts below.
    c->time_base = AVRational{1, 25};
    c->gop_size = 10;
    // Without B-frames packets leave in display order, which lets the test give packet i the time
    // i.
    c->max_b_frames = 0;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "tune", "zerolatency", 0);
    if (avcodec_open2(c, codec, &options) < 0) {
        av_dict_free(&options);
        avcodec_free_context(&c);
        return packets;
    }
    // avcodec_open2 leaves the options it did not use in the dictionary, which stays the caller's
    // to free on both paths.
    av_dict_free(&options);
    AVFrame *frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 0);
    SwsContext *scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight,
                                        AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVPacket *packet = av_packet_alloc();
    // Takes what the encoder has ready. The loop ends when it wants another frame or, after the
    // flush, has no more; one frame may yield no packet or several.
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            // The bytes are copied before the unref below gives up the packet's buffer.
            packets.push_back({QByteArray(reinterpret_cast<const char *>(packet->data), packet->size),
                               (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < count; ++i) {
        const QImage image = syntheticFrame(kWidth, kHeight, i);
        // The encoder may still hold a reference to the buffer of the frame before; this gives the
        // frame a buffer of its own before sws_scale overwrites it.
        av_frame_make_writable(frame);
        const uint8_t *src[4] = {image.constBits(), nullptr, nullptr, nullptr};
        const int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler, src, stride, 0, kHeight, frame->data, frame->linesize);
        frame->pts = i;
        avcodec_send_frame(c, frame);
        drain();
    }
    // A null frame starts the flush, after which the last drain collects packets still held back.
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&packet);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return packets;
}

// The result is a temporary: a c_str() taken from it is valid only to the end of the calling
// expression, which is enough for start(wide(...).c_str(), ...).
std::wstring wide(const QString &s)
{
    return s.toStdWString();
}

} // namespace

class tst_videoencodeh264 : public CodecTestCase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VIDEOTEST_NEED_TOOLS();
    }

    void codes()
    {
        // Built without the string argument, this one is refused with -6 for arguments that
        // succeed with the other constructor below.
        video_encodeH264 none;
        QCOMPARE(none.start(wide(path("a.h264")).c_str(), 64, 64, 10, 25, 100000), -6);
        QCOMPARE(none.encode(nullptr, 0, 0, false), -1);

        // Braces, because muxer(QString()) would declare a function. The same object goes through
        // two failed starts and must still open a file with the third.
        video_encodeH264 muxer(QString{});
        QCOMPARE(muxer.start(wide(path("x.nosuchcontainer")).c_str(), 64, 64, 10, 25, 0), -1);
        QCOMPARE(muxer.start(wide(path("no/such/folder/a.mkv")).c_str(), 64, 64, 10, 25, 0), -3);
        QCOMPARE(muxer.start(wide(path("a.h264")).c_str(), 64, 64, 10, 25, 100000), 0);
        // A second start while a file is open is refused and must not create its file; the first
        // recording goes on, as the totals below show.
        QCOMPARE(muxer.start(wide(path("b.h264")).c_str(), 64, 64, 10, 25, 100000), -5);
        QVERIFY(!QFile::exists(path("b.h264")));
        std::vector<unsigned char> bytes(1000, 0);
        // encode returns the running total of bytes, not the size of this packet: 1000, then 1500.
        // After stop it returns -1.
        QCOMPARE(muxer.encode(bytes.data(), 1000, -1, true), 1000);
        QCOMPARE(muxer.encode(bytes.data(), 500, -1, false), 1500);
        QCOMPARE(muxer.stop(), 0);
        QCOMPARE(muxer.stop(), 0);
        QCOMPARE(muxer.encode(bytes.data(), 500, -1, false), -1);
        QCOMPARE(QFileInfo(path("a.h264")).size(), qint64(1500));
    }

    void containersOfEncodedPackets_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("mp4") << "p.mp4" << true;
        QTest::newRow("mkv") << "p.mkv" << true;
        // Leaves out stop, so only the end of the inner block finishes the file.
        QTest::newRow("mp4 finished by the destructor") << "d.mp4" << false;
    }
    void containersOfEncodedPackets()
    {
        QFETCH(QString, file);
        QFETCH(bool, stopped);
        const int count = 30;
        const auto packets = x264Packets(count);
        QCOMPARE(int(packets.size()), count);
        {
            video_encodeH264 muxer(QString{});
            QCOMPARE(muxer.start(wide(path(file)).c_str(), kWidth, kHeight, 10, 25, 500000), 0);
            int total = 0;
            for (int i = 0; i < count; ++i) {
                const Packet &p = packets[size_t(i)];
                total += int(p.bytes.size());
                // total already includes this packet, as encode returns the sum after writing. The
                // cast is needed because encode takes a pointer to non-const bytes.
                QCOMPARE(muxer.encode(reinterpret_cast<unsigned char *>(const_cast<char *>(p.bytes.data())),
                                      int(p.bytes.size()), i, p.key), total);
            }
            if (stopped)
                QCOMPARE(muxer.stop(), 0);
        }
        // Probed only once the muxer is gone, since an MP4 cannot be read before its index has
        // been written at the end.
        const QJsonObject info = probe(path(file));
        QCOMPARE(info.value("codec_name").toString(), QString("h264"));
        QCOMPARE(info.value("width").toInt(), kWidth);
        QCOMPARE(info.value("nb_read_frames").toString().toInt(), count);
        QCOMPARE(rate(info.value("avg_frame_rate").toString()), 25.0);
        QByteArray errors;
        // Decodes the whole file and discards the pictures. At log level "error" any output at all
        // is a fault.
        run("ffmpeg", {"-v", "error", "-i", path(file), "-f", "null", "-"}, &errors);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const auto decoded = decodeWithFfmpeg(path(file), kWidth, kHeight);
        QCOMPARE(int(decoded.size()), count);
        // syntheticFrame draws the number i into the picture; reading it back shows that no frame
        // was lost, repeated or moved.
        for (int i = 0; i < count; ++i)
            QCOMPARE(frameIndex(decoded[size_t(i)].data, int(decoded[size_t(i)].step), kHeight, kWidth), i);
    }
};

QTEST_GUILESS_MAIN(tst_videoencodeh264)
#include "tst_videoencodeh264.moc"
