#include "netclient.h"
#include "streamserver.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace {

// The answer's fixed header lines; its length line and the empty line follow them.
const QByteArray headerLines = "HTTP/1.0 200 OK\r\n"
                               "Server: OPTRIX-STREAMER/1.0\r\n"
                               "Cache-Control: no-cache\r\n"
                               "Cache-Control: private\r\n"
                               "Content-Type: multipart/x-mixed-replace;boundary=--boundary\r\n";

// The whole header of an answer whose body (the part with its headers) is body.
QByteArray headerFor(const QByteArray &body)
{
    return headerLines + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
}

struct Answer
{
    bool closed = false;
    QByteArray bytes;
};

// The raw client (scripts/rawclient.py), started once for the whole test: the interpreter's
// start-up takes longer than any exchange.
QProcess *rawClient = nullptr;

// What each of clients raw clients, connected at once, sees after sending the pieces (0.2 s
// apart). The event loop keeps serving while they talk to the server on this thread.
QList<Answer> askAtOnce(int port, const QList<QByteArray> &pieces, int clients, double waitSeconds = 5)
{
    QList<Answer> answers(clients);
    if (!rawClient || rawClient->state() != QProcess::Running)
        return answers;
    QByteArray hex = ",";
    for (const QByteArray &piece : pieces)
        hex += piece.toHex() + ',';
    rawClient->write(QByteArray::number(port) + ' ' + hex + ' ' + QByteArray::number(waitSeconds) + ' '
                     + QByteArray::number(clients) + '\n');
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (out.count('\n') < 2 * clients && rawClient->state() == QProcess::Running
           && clock.elapsed() < 20000) {
        QTest::qWait(10);
        out += rawClient->readAllStandardOutput();
    }
    const QList<QByteArray> lines = out.split('\n');
    for (int i = 0; i < clients && 2 * i + 1 < lines.size() - 1; ++i) {
        answers[i].closed = lines.at(2 * i) == "closed";
        answers[i].bytes = QByteArray::fromHex(lines.at(2 * i + 1));
    }
    return answers;
}

Answer ask(int port, const QList<QByteArray> &pieces, double waitSeconds = 5)
{
    return askAtOnce(port, pieces, 1, waitSeconds).constFirst();
}

struct Part
{
    QByteArray type;
    qint64 length = -1;
    QByteArray body;
    bool ok = false;
};

// Splits a whole answer into the part's type, declared length and body; ok when the fixed
// header comes first, the answer's own length counts what follows its header, and the part's
// body is exactly the part's declared length.
Part parse(const QByteArray &answer)
{
    Part part;
    if (!answer.startsWith(headerLines))
        return part;
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return part;
    QByteArray rest = answer.mid(headerEnd + 4);
    if (answer.left(headerEnd + 4) != headerFor(rest))
        return part;
    if (!rest.startsWith("--boundary\r\nContent-Type: "))
        return part;
    rest = rest.mid(qstrlen("--boundary\r\nContent-Type: "));
    const qsizetype typeEnd = rest.indexOf("\r\n");
    part.type = rest.left(typeEnd);
    rest = rest.mid(typeEnd + 2);
    if (!rest.startsWith("Content-Length: "))
        return part;
    const qsizetype lengthEnd = rest.indexOf("\r\n\r\n");
    part.length = rest.mid(16, lengthEnd - 16).toLongLong();
    part.body = rest.mid(lengthEnd + 4);
    part.ok = part.body.size() == part.length;
    return part;
}

QPixmap noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return QPixmap::fromImage(image);
}

QPixmap picture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkBlue, 5));
    painter.drawEllipse(QRect(40, 30, 200, 160));
    painter.fillRect(QRect(200, 150, 80, 60), Qt::red);
    return QPixmap::fromImage(image);
}

int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

class tst_StreamServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void beforePublication();
    void curlSeesTheDocumentedBytes();
    void loadToolCountsWholeAnswers();
    void requests_data();
    void requests();
    void formats_data();
    void formats();
    void shortImageAfterLongOne();
    void failedEncodingKeepsPrevious();
    void twoClientsAtOnce();
    void publicationDuringAnAnswer();
    void moreClientsThanAnswersAtOnce_data();
    void moreClientsThanAnswersAtOnce();
    void idleConnectionsKeepNobodyOut();
    void listenFailsOnTakenPort();
    void slowClientsAreLetGo_data();
    void slowClientsAreLetGo();

private:
    int start(StreamServer &server);
    QString m_identify;
    QString m_curl;
    QString m_python;
};

void tst_StreamServer::initTestCase()
{
    REQUIRE_PROGRAM(python, "python3");
    REQUIRE_PROGRAM(identify, "identify");
    REQUIRE_PROGRAM(curl, "curl");
    m_identify = identify;
    m_curl = curl;
    m_python = python;
    rawClient = new QProcess(this);
    rawClient->start(python, {netScript("rawclient.py"), QStringLiteral("-")});
    QVERIFY(rawClient->waitForStarted(10000));
}

void tst_StreamServer::cleanupTestCase()
{
    if (!rawClient)
        return;
    rawClient->closeWriteChannel();
    if (!rawClient->waitForFinished(10000))
        rawClient->kill();
    rawClient->waitForFinished(2000);
    delete rawClient;
    rawClient = nullptr;
}

int tst_StreamServer::start(StreamServer &server)
{
    if (!server.IStreamServer(4, 0))
        return -1;
    return server.serverPort();
}

void tst_StreamServer::beforePublication()
{
    StreamServer server;
    QCOMPARE(server.lastClientName(), QStringLiteral("none"));
    QCOMPARE(server.GetExtName(), QStringLiteral("jpg"));
    const int port = start(server);
    QVERIFY(port > 0);
    QCOMPARE(server.serverAddress(), QHostAddress(QHostAddress::AnyIPv4));
    const Answer answer = ask(port, {"GET / HTTP/1.0\r\n\r\n"});
    QVERIFY(answer.closed);
    const QByteArray body = "--boundary\r\nContent-Type: image/jpeg\r\nContent-Length: 0\r\n\r\n";
    QCOMPARE(answer.bytes, headerLines + "Content-Length: 59\r\n\r\n" + body);
    QCOMPARE(server.lastClientName(), QStringLiteral("127.0.0.1"));
}

void tst_StreamServer::curlSeesTheDocumentedBytes()
{
    StreamServer server;
    const int port = start(server);
    server.SetPixmap(picture(), QStringLiteral("jpg"));
    const ToolRun run = runServing(m_curl, {QStringLiteral("--http1.0"), QStringLiteral("-s"), QStringLiteral("-D"),
                                            QStringLiteral("-"), QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    QCOMPARE(run.exitCode, 0);
    const Part part = parse(run.out);
    QVERIFY(part.ok);
    QCOMPARE(part.type, QByteArray("image/jpeg"));
    QCOMPARE(part.body, server.encodedBytes());
    QVERIFY(part.body.endsWith("\xff\xd9"));
}

// A load tool that reads each answer to its declared length counts every one as a whole answer,
// not as a connection that broke off.
void tst_StreamServer::loadToolCountsWholeAnswers()
{
    REQUIRE_PROGRAM(wrk, "wrk");
    StreamServer server;
    const int port = start(server);
    server.SetPixmap(picture(), QStringLiteral("jpg"));
    const ToolRun run = runServing(wrk, {QStringLiteral("-t1"), QStringLiteral("-c4"), QStringLiteral("-d1s"),
                                         QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(" requests in "), run.out.constData());
    QVERIFY2(!run.out.contains("Socket errors"), run.out.constData());
    QVERIFY2(!run.out.contains("Non-2xx"), run.out.constData());
}

void tst_StreamServer::requests_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("answered");
    const QByteArray longLine = "GET /" + QByteArray(9 * 1024, 'a');
    QTest::newRow("HTTP/1.1 with headers") << QList<QByteArray>{"GET / HTTP/1.1\r\nHost: x\r\n\r\n"} << true;
    QTest::newRow("path and query") << QList<QByteArray>{"GET /anything?x=1 HTTP/1.0\r\n"} << true;
    QTest::newRow("two pieces") << QList<QByteArray>{"GET / HT", "TP/1.0\r\n"} << true;
    QTest::newRow("bare LF") << QList<QByteArray>{"GET /\n"} << true;
    QTest::newRow("lower case") << QList<QByteArray>{"get / HTTP/1.0\r\n"} << false;
    QTest::newRow("HEAD") << QList<QByteArray>{"HEAD / HTTP/1.0\r\n"} << false;
    QTest::newRow("POST") << QList<QByteArray>{"POST / HTTP/1.0\r\nContent-Length: 0\r\n\r\n"} << false;
    QTest::newRow("leading blank") << QList<QByteArray>{" GET / HTTP/1.0\r\n"} << false;
    QTest::newRow("9 KiB without LF") << QList<QByteArray>{longLine} << false;
    QTest::newRow("9 KiB GET line") << QList<QByteArray>{longLine + " HTTP/1.0\r\n"} << false;
    QTest::newRow("idle") << QList<QByteArray>{} << false;
    QTest::newRow("line never ends") << QList<QByteArray>{"GET / HTTP/1.0"} << false;
}

void tst_StreamServer::requests()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, answered);
    StreamServer server;
    server.setRequestTimeout(500);
    const int port = start(server);
    server.SetPixmap(picture(), QStringLiteral("png"));
    const Answer answer = ask(port, pieces);
    QVERIFY2(answer.closed, "the server keeps the connection");
    if (answered) {
        const Part part = parse(answer.bytes);
        QVERIFY(part.ok);
        QCOMPARE(part.type, QByteArray("image/png"));
        QCOMPARE(part.body, server.encodedBytes());
    } else {
        QCOMPARE(answer.bytes, QByteArray());
    }
}

void tst_StreamServer::formats_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("identified");
    QTest::newRow("jpg default") << -1 << "jpg" << QByteArray("image/jpeg") << "JPEG 75";
    QTest::newRow("jpg 30") << 30 << "jpg" << QByteArray("image/jpeg") << "JPEG 30";
    QTest::newRow("png") << -1 << "png" << QByteArray("image/png") << "PNG";
    QTest::newRow("tif") << -1 << "tif" << QByteArray("image/tif") << "TIFF";
}

void tst_StreamServer::formats()
{
    QFETCH(int, quality);
    QFETCH(QString, extension);
    QFETCH(QByteArray, type);
    QFETCH(QString, identified);
    if (extension == QLatin1String("tif") && !QImageWriter::supportedImageFormats().contains("tif"))
        QSKIP("Qt's TIFF plug-in is missing (scripts/setup.sh installs qt6-image-formats-plugins)");
    StreamServer server;
    const int port = start(server);
    if (quality >= 0)
        server.SetCompression(quality);
    server.SetPixmap(picture(), extension);
    QCOMPARE(server.GetExtName(), extension);
    const Answer answer = ask(port, {"GET / HTTP/1.0\r\n"});
    const Part part = parse(answer.bytes);
    QVERIFY(part.ok);
    QCOMPARE(part.type, type);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(part.body);
    file.close();
    const QString format = identified.startsWith(QLatin1String("JPEG")) ? QStringLiteral("%m %Q") : QStringLiteral("%m");
    const ToolRun run = runServing(m_identify, {QStringLiteral("-format"), format, path});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromLatin1(run.out).trimmed(), identified);
}

void tst_StreamServer::shortImageAfterLongOne()
{
    StreamServer server;
    const int port = start(server);
    server.SetPixmap(noise(400, 300), QStringLiteral("png"));
    const qsizetype longSize = server.encodedBytes().size();
    QPixmap small(4, 4);
    small.fill(Qt::green);
    server.SetPixmap(small, QStringLiteral("png"));
    QByteArray expected;
    QBuffer buffer(&expected);
    QVERIFY(small.toImage().save(&buffer, "png"));
    QVERIFY(expected.size() < longSize / 100);
    const Part part = parse(ask(port, {"GET / HTTP/1.0\r\n"}).bytes);
    QVERIFY(part.ok);
    QCOMPARE(part.body, expected);
}

void tst_StreamServer::failedEncodingKeepsPrevious()
{
    StreamServer server;
    const int port = start(server);
    server.SetPixmap(picture(), QStringLiteral("png"));
    const QByteArray published = server.encodedBytes();
    server.SetPixmap(picture(), QStringLiteral("nosuchformat"));
    QCOMPARE(server.GetExtName(), QStringLiteral("png"));
    server.SetPixmap(QPixmap(), QStringLiteral("jpg"));
    QCOMPARE(server.GetExtName(), QStringLiteral("png"));
    const Part part = parse(ask(port, {"GET / HTTP/1.0\r\n"}).bytes);
    QVERIFY(part.ok);
    QCOMPARE(part.type, QByteArray("image/png"));
    QCOMPARE(part.body, published);
}

void tst_StreamServer::twoClientsAtOnce()
{
    StreamServer server;
    const int port = start(server);
    // Large enough that the answers go out in many writes while both clients are connected.
    server.SetPixmap(noise(800, 600), QStringLiteral("png"));
    const QList<Answer> answers = askAtOnce(port, {"GET /", " HTTP/1.0\r\n"}, 2);
    for (const Answer &answer : answers) {
        QVERIFY(answer.closed);
        const Part part = parse(answer.bytes);
        QVERIFY(part.ok);
        QCOMPARE(part.body, server.encodedBytes());
    }
}

// An answer larger than the system takes at once goes out in pieces: the ones after a new
// publication still belong to the image the client asked for.
void tst_StreamServer::publicationDuringAnAnswer()
{
    StreamServer server;
    const int port = start(server);
    server.SetPixmap(noise(1000, 1000), QStringLiteral("png"));
    const QByteArray asked = server.encodedBytes();
    QVERIFY(asked.size() > 2 * 1024 * 1024);
    QTcpSocket client;
    // The client takes nothing for now: the rest of the answer waits in the server.
    client.setReadBufferSize(4096);
    client.connectToHost(QHostAddress::LocalHost, quint16(port));
    QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
    client.write("GET / HTTP/1.0\r\n");
    QTRY_COMPARE(server.answerCount(), 1);
    QTest::qWait(200);
    QCOMPARE(server.answerCount(), 1);
    server.SetPixmap(picture(), QStringLiteral("png"));
    QVERIFY(server.encodedBytes() != asked);
    client.setReadBufferSize(0);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += client.readAll(), client.state() == QAbstractSocket::UnconnectedState), 10000);
    received += client.readAll();
    const Part part = parse(received);
    QVERIFY(part.ok);
    QCOMPARE(part.body, asked);
}

void tst_StreamServer::moreClientsThanAnswersAtOnce_data()
{
    QTest::addColumn<int>("clients");
    QTest::newRow("one beyond the bound") << 17;
    QTest::newRow("four times the bound") << 64;
}

// Connections beyond the bound were closed unanswered; they wait for a free answer instead.
void tst_StreamServer::moreClientsThanAnswersAtOnce()
{
    QFETCH(int, clients);
    StreamServer server;
    QCOMPARE(server.maxClients(), 16);
    const int port = start(server);
    server.SetPixmap(picture(), QStringLiteral("png"));
    // The request line comes in two pieces 0.2 s apart: every client is connected before any
    // of them has asked. Each gives up after 5 s without a byte.
    const QList<Answer> answers = askAtOnce(port, {"GET /", " HTTP/1.0\r\n"}, clients, 5);
    QCOMPARE(answers.size(), clients);
    int whole = 0;
    for (const Answer &answer : answers) {
        const Part part = parse(answer.bytes);
        whole += answer.closed && part.ok && part.body == server.encodedBytes();
    }
    QCOMPARE(whole, clients);
    QTRY_COMPARE(server.clientCount(), 0);
}

// Sixteen connections that never asked held every place: nobody else was answered.
void tst_StreamServer::idleConnectionsKeepNobodyOut()
{
    const int idle = 24;
    StreamServer server;
    const int port = start(server);
    server.SetPixmap(picture(), QStringLiteral("png"));
    QProcess idleClients;
    idleClients.start(m_python, {netScript("idleclients.py"), QString::number(port), QString::number(idle)});
    QTRY_VERIFY_WITH_TIMEOUT(idleClients.canReadLine(), 10000);
    QCOMPARE(idleClients.readLine(), QByteArray("ready\n"));
    QTRY_COMPARE(server.clientCount(), server.maxClients());

    // A client a second, each giving up after 3 s without a byte.
    const int normal = 6;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < normal; ++i) {
        while (clock.elapsed() < i * 1000)
            QTest::qWait(10);
        const Answer answer = ask(port, {"GET / HTTP/1.0\r\n"}, 3);
        const Part part = parse(answer.bytes);
        QVERIFY2(answer.closed && part.ok, qPrintable(QStringLiteral("client %1 was not answered").arg(i)));
        QCOMPARE(part.body, server.encodedBytes());
    }

    idleClients.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(idleClients.state() == QProcess::NotRunning, 10000);
    const QByteArray opened = idleClients.readAllStandardOutput().trimmed();
    QVERIFY2(opened.startsWith("opened "), opened.constData());
    // The server ended idle connections to make room, and they came back.
    QVERIFY2(opened.mid(7).toInt() > idle, opened.constData());
    QTRY_COMPARE(server.clientCount(), 0);
}

void tst_StreamServer::listenFailsOnTakenPort()
{
    QProcess holder;
    holder.start(QStringLiteral("python3"), {netScript("holdport.py"), QStringLiteral("0")});
    QVERIFY(holder.waitForReadyRead(10000));
    const int port = holder.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    StreamServer server;
    QVERIFY(!server.IStreamServer(4, port));
    QVERIFY(!server.isListening());
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    StreamServer second;
    QVERIFY(second.IStreamServer(4, port));
}

void tst_StreamServer::slowClientsAreLetGo_data()
{
    QTest::addColumn<int>("maxClients");
    QTest::addColumn<int>("atOnce");     // slow clients whose answer is under way at once
    QTest::addColumn<int>("held");       // connections held then: those and the requests waiting
    QTest::addColumn<int>("heldAfter");  // slow ones still held once the normal client is served
    QTest::addColumn<int>("rounds");     // stalls in turn until every slow client is let go
    QTest::newRow("more than are answered at once") << int(StreamServer::defaultMaxClients) << 16 << 32 << 8 << 3;
    QTest::newRow("room for all") << 48 << 40 << 40 << 40 << 1;
}

// Forty clients that ask and never read once held a connection, a descriptor and megabytes of
// system buffer each, for as long as they liked. Now each stalls its answer for the answer time
// at most, and the ones beyond the bound wait their turn, the normal client among them.
void tst_StreamServer::slowClientsAreLetGo()
{
    QFETCH(int, maxClients);
    QFETCH(int, atOnce);
    QFETCH(int, held);
    QFETCH(int, heldAfter);
    QFETCH(int, rounds);
    const int slow = 40;
    // Short, as every round sits it out; far above what an answer to a reading client takes here.
    const int answerTimeout = 2500;
    StreamServer server;
    QCOMPARE(server.maxClients(), 16);
    QCOMPARE(server.answerTimeout(), 10000);
    QCOMPARE(server.clientSendBuffer(), 256 * 1024);
    server.setMaxClients(maxClients);
    server.setAnswerTimeout(answerTimeout);
    const int port = start(server);
    QVERIFY(port > 0);
    // Far more than the system queues for one client: the answers stall in the server.
    server.SetPixmap(noise(1000, 1000), QStringLiteral("png"));
    QVERIFY(server.encodedBytes().size() > 2 * 1024 * 1024);
    const int descriptors = openDescriptors();

    QList<QByteArray> lines;
    {
        QProcess clients;
        clients.start(m_python, {netScript("slowclients.py"), QString::number(port), QString::number(slow),
                                 QStringLiteral("40")});
        QTRY_VERIFY_WITH_TIMEOUT(clients.canReadLine(), 20000);
        QCOMPARE(clients.readLine(), QByteArray("ready\n"));
        QTRY_COMPARE(server.answerCount(), atOnce);
        QTRY_COMPARE(server.clientCount(), held);

        // curl writes the answer to a file: quick enough to finish well within the bound.
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("answer"));
        const ToolRun normal = runServing(m_curl,
                                          {QStringLiteral("--http1.0"), QStringLiteral("-s"), QStringLiteral("-o"), saved,
                                           QStringLiteral("http://127.0.0.1:%1/").arg(port)},
                                          rounds * answerTimeout + 10000);
        QFile answer(saved);
        const QByteArray bytes = answer.open(QIODevice::ReadOnly) ? answer.readAll() : QByteArray();
        answer.close();
        QCOMPARE(normal.exitCode, 0);
        QVERIFY(bytes.startsWith("--boundary\r\nContent-Type: image/png\r\n"));
        QVERIFY(bytes.endsWith(server.encodedBytes()));
        // Meanwhile: the slow ones of the last turn were still held.
        QTRY_COMPARE(server.clientCount(), heldAfter);

        QTRY_VERIFY_WITH_TIMEOUT(clients.state() == QProcess::NotRunning, 60000);
        lines = clients.readAllStandardOutput().trimmed().split('\n');
    }
    QCOMPARE(lines.size(), slow);
    int closed = 0;
    int answered = 0;
    double last = 0;
    for (const QByteArray &line : std::as_const(lines)) {
        const QList<QByteArray> fields = line.split(' ');
        QCOMPARE(fields.size(), 3);
        closed += fields.at(0) == "closed";
        const double seconds = fields.at(1).toDouble();
        if (fields.at(2).toLongLong() > 0) {
            ++answered;
            // Dropped for the stall, not before it.
            QVERIFY2(seconds > 0.8 * answerTimeout / 1000, line.constData());
        }
        last = qMax(last, seconds);
    }
    QCOMPARE(closed, slow);
    QCOMPARE(answered, slow);
    QVERIFY2(last < rounds * answerTimeout / 1000 + 10, qPrintable(QString::number(last)));
    QTRY_COMPARE(server.clientCount(), 0);
    QTRY_COMPARE(openDescriptors(), descriptors);
}

QTEST_MAIN(tst_StreamServer)
#include "tst_streamserver.moc"
