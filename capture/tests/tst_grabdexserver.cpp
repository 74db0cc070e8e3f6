// The network ASF server on loopback, read by ffprobe and ffmpeg as HTTP clients.
#include "grabdexserver.h"
#include "capture/simulatedcamera.h"
#include "textfields.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include <dlfcn.h>

struct AVCodecParameters;

namespace {

// The calls for codec parameters counted, and the one (counted from 1) to refuse.
std::atomic<int> parameterCalls{0};
std::atomic<int> refusedCall{0};

} // namespace

// Stands in for FFmpeg's: calls from the engine and from FFmpeg's other libraries reach this one
// first, which counts them, refuses the chosen one and hands the others over to FFmpeg.
extern "C" __attribute__((visibility("default"))) AVCodecParameters *avcodec_parameters_alloc()
{
    if (++parameterCalls == refusedCall)
        return nullptr;
    using Alloc = AVCodecParameters *(*)();
    static const auto ffmpeg = reinterpret_cast<Alloc>(dlsym(RTLD_NEXT, "avcodec_parameters_alloc"));
    return ffmpeg ? ffmpeg() : nullptr;
}

namespace {

QString text(const unsigned short *field) { return QString::fromUtf16(reinterpret_cast<const char16_t *>(field)); }

std::unique_ptr<_SERVER_PARAMETERS_> parameters(const QString &file, uint32_t port)
{
    auto p = std::make_unique<_SERVER_PARAMETERS_>();
    setText(p->videoDevice, 64, "Simulated Camera");
    setText(p->audioDevice, 64, "Synthetic 1 kHz Tone");
    setText(p->outputFile, 64, file);
    setText(p->hostURL, 256, "untouched");
    p->port = port;
    return p;
}

// The last top-level object of an ASF file, as its GUID's first four bytes (little-endian).
quint32 lastObject(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = f.readAll();
    qint64 at = 0, last = -1;
    while (at + 24 <= all.size()) {
        qint64 size = 0;
        for (int i = 7; i >= 0; --i)
            size = size << 8 | uchar(all[at + 16 + i]);
        if (size < 24)
            return 0;
        last = at;
        at += size;
    }
    if (at != all.size() || last < 0)
        return 0;
    const auto *b = reinterpret_cast<const uchar *>(all.constData() + last);
    return b[0] | b[1] << 8 | b[2] << 16 | quint32(b[3]) << 24;
}

QTcpSocket *request(const QString &host, quint16 port, bool read)
{
    auto *s = new QTcpSocket;
    // A client that stops reading: Qt's buffer stays small, so the kernel's fills and stays full.
    if (!read) {
        s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
        s->setReadBufferSize(16 * 1024);
    }
    s->connectToHost(host, port);
    if (s->waitForConnected(30000))
        s->write("GET /anything/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n");
    s->flush();
    return s;
}

} // namespace

class TestGrabdexServer : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    static void needTools()
    {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
            QSKIP("ffmpeg and ffprobe are needed (scripts/setup.sh installs them)");
    }

private slots:
    void initTestCase()
    {
        qputenv("OPTRIX_CAPTURE", "simulated");
        QVERIFY(m_dir.isValid());
    }

    void nothingBuilt()
    {
        Grabdex_SERVER server;
        QCOMPARE(server.Run(), -1L);
        QCOMPARE(server.Stop(), -1L);
        QVERIFY(!server.IsGraphRunning());
        server.OnCloseGrabdex_SERVER();
        QCOMPARE(server.Run(), -1L);
    }

    void portZeroIsDefault()
    {
        Grabdex_SERVER server;
        auto p = parameters(m_dir.filePath("default.asf"), 0);
        QCOMPARE(server.OnInitGrabdex_SERVER(p.get()), 0L);
        QCOMPARE(text(p->hostURL), QString("http://127.0.0.1:8080/"));
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", 8080);
        QVERIFY(probe.waitForConnected(30000));
    }

    // No memory for the streams' parameters: the start fails with its reason, nothing listens,
    // and a later start on the same port works. The server asks for the parameters of its video
    // and audio streams last: the audio's is refused, after the video's was made.
    void parametersOutOfMemory()
    {
        auto p = parameters(m_dir.filePath("nomemory.asf"), 9002);
        parameterCalls = 0;
        {
            Grabdex_SERVER counted;
            QCOMPARE(counted.OnInitGrabdex_SERVER(p.get()), 0L);
        }
        const int calls = parameterCalls;
        QVERIFY(calls >= 2);

        Grabdex_SERVER server;
        setText(p->hostURL, 256, "untouched");
        parameterCalls = 0;
        refusedCall = calls;
        const long result = server.OnInitGrabdex_SERVER(p.get());
        refusedCall = 0;
        QCOMPARE(parameterCalls.load(), calls);
        QCOMPARE(result, long(E_OUTOFMEMORY));
        QVERIFY(!server.lastError().empty());
        QCOMPARE(text(p->hostURL), QString("untouched"));
        QCOMPARE(server.Run(), -1L);
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", 9002);
        QVERIFY(!probe.waitForConnected(5000));
        QCOMPARE(server.OnInitGrabdex_SERVER(p.get()), 0L);
        QCOMPARE(text(p->hostURL), QString("http://127.0.0.1:9002/"));
    }

    void namesAppendedAndBusyPort()
    {
        Grabdex_SERVER server;
        auto p = parameters(m_dir.filePath("a.asf"), 9000);
        QCOMPARE(server.OnInitGrabdex_SERVER(p.get()), 0L);
        QCOMPARE(server.OnInitGrabdex_SERVER(p.get()), 0L);
        QCOMPARE(server.videoDeviceNames(), std::u16string(u"Simulated CameraSimulated Camera"));
        QCOMPARE(server.audioDeviceNames(), std::u16string(u"Synthetic 1 kHz ToneSynthetic 1 kHz Tone"));
        // A request without its end within 8 KiB is cut off.
        QTcpSocket endless;
        endless.connectToHost("127.0.0.1", 9000);
        QVERIFY(endless.waitForConnected(30000));
        endless.write(QByteArray(9000, 'a'));
        QTRY_VERIFY_WITH_TIMEOUT(endless.state() == QAbstractSocket::UnconnectedState, 30000);
        QCOMPARE(server.clientCount(), 0);

        Grabdex_SERVER other;
        auto q = parameters(m_dir.filePath("b.asf"), 9000);
        QVERIFY(other.OnInitGrabdex_SERVER(q.get()) != 0);
        QCOMPARE(text(q->hostURL), QString("untouched"));
        QVERIFY(!other.lastError().empty());
        QCOMPARE(other.Run(), -1L);
        auto tooLong = parameters("/tmp/" + QString(70, 'x'), 9001);
        QCOMPARE(other.OnInitGrabdex_SERVER(tooLong.get()), long(E_INVALIDARG));
    }

    void servesClients()
    {
        needTools();
        const QString file = m_dir.filePath("served.asf");
        Grabdex_SERVER server;
        auto p = parameters(file, 9000);
        QCOMPARE(server.OnInitGrabdex_SERVER(p.get()), 0L);
        QCOMPARE(text(p->hostURL), QString("http://127.0.0.1:9000/"));
        QCOMPARE(server.Run(), 0L);
        QVERIFY(server.IsGraphRunning());

        QProcess probe;
        probe.start("timeout", {"20", "ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=format_name",
                                "-of", "csv=p=0", "http://127.0.0.1:9000/"});
        QVERIFY(probe.waitForFinished(30000));
        const QString shown = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(shown.contains("wmv2") && shown.contains("wmav2") && shown.contains("asf"), qPrintable(shown));

        // Two clients at once read 30 frames each without a word.
        QProcess one, two;
        const QStringList args{"-v", "error", "-i", "http://127.0.0.1:9000/", "-frames:v", "30", "-f", "null", "-"};
        one.start("timeout", QStringList{"30", "ffmpeg"} + args);
        two.start("timeout", QStringList{"30", "ffmpeg"} + args);
        QVERIFY(one.waitForFinished(40000));
        QVERIFY(two.waitForFinished(40000));
        QCOMPARE(one.exitCode(), 0);
        QCOMPARE(two.exitCode(), 0);
        QCOMPARE(one.readAllStandardError(), QByteArray());
        QCOMPARE(two.readAllStandardError(), QByteArray());

        // Four at most; the fifth is turned away. One of the four stalls and is dropped.
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        clients.emplace_back(request("127.0.0.1", 9000, false));
        for (int i = 0; i < 3; ++i)
            clients.emplace_back(request("127.0.0.1", 9000, true));
        QTRY_COMPARE_WITH_TIMEOUT(server.clientCount(), 4, 30000);
        std::unique_ptr<QTcpSocket> fifth(request("127.0.0.1", 9000, true));
        QTRY_VERIFY_WITH_TIMEOUT(fifth->state() == QAbstractSocket::UnconnectedState, 30000);
        QVERIFY(fifth->readAll().startsWith("HTTP/1.0 503"));
        // Readers keep reading; the stalled one never does.
        const bool dropped = QTest::qWaitFor([&] {
            for (size_t i = 1; i < clients.size(); ++i)
                clients[i]->readAll();
            return server.clientCount() == 3;
        }, 30000);
        QVERIFY(dropped);
        for (size_t i = 1; i < clients.size(); ++i)
            QVERIFY(clients[i]->state() == QAbstractSocket::ConnectedState);
        clients.clear();

        QCOMPARE(server.Stop(), 0L);
        QCOMPARE(lastObject(file), 0x33000890u);   // the simple index ends a whole file
        QProcess check;
        check.start("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.readAllStandardError(), QByteArray());

        server.OnCloseGrabdex_SERVER();
        QTcpSocket late;
        late.connectToHost("127.0.0.1", 9000);
        QVERIFY(!late.waitForConnected(3000));
        QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);
    }
};

QTEST_MAIN(TestGrabdexServer)
#include "tst_grabdexserver.moc"
