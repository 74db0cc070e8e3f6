/*
 * Checks SerialLink and the CameraProtocol calls on top of it over a pty pair: framing, handshake,
 * parsing of replies, time-outs and the loss of the port. A command goes out as text with a NUL,
 * the scripted camera plays the steps set for it, and the read ends at the requested count, at a
 * gap after the last byte, at the time-out or when the port is gone. A time-out leaves the link
 * open, while a lost port sets portLost(). The tests share the fixture's rig and link, which are
 * opened and closed around each of them.
 */
#include "cameraprotocol.h"
#include "riglinkfixture.h"
#include "seriallink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <cstring>
#include <thread>

class tst_SerialLink : public QObject, public RigLinkFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frameIsTextAndNul();
    void handshake_data();
    void handshake();
    void replies_data();
    void replies();
    void staleInputDroppedBeforeQuery();
    void silentCameraTimesOut_data();
    void silentCameraTimesOut();
    void missingPortSaysWhy();
    void portIsExclusive();
    void vanishedPortEndsReadAtOnce();
    void cameraClosingMidCommand();
};

// The camera plays the steps in the order given here.
static QJsonArray steps(std::initializer_list<QJsonObject> list)
{
    QJsonArray a;
    for (const QJsonObject &o : list)
        a.append(o);
    return a;
}

static QJsonObject text(const char *t) { return {{"text", QString::fromLatin1(t)}}; }
// Hex is for bytes that text cannot carry, such as a leading NUL or 0xff.
static QJsonObject hex(const char *h) { return {{"hex", QString::fromLatin1(h)}}; }
static QJsonObject delay(int ms) { return {{"delay", ms}}; }

void tst_SerialLink::init()
{
    openRigLink();
}

void tst_SerialLink::cleanup()
{
    closeRigLink();
}

void tst_SerialLink::frameIsTextAndNul()
{
    QCOMPARE(link.sendCommand(QStringLiteral("ZOOM_SPEED 4")), SerialLink::Ok);
    QCOMPARE(rig->waitFrames(1), QStringList{QStringLiteral("ZOOM_SPEED 4")});
    QByteArray wire;
    // The logged frame does not guarantee that the wire record is complete yet, so it is fetched
    // up to 20 times. Each fetch replaces the previous bytes rather than adding to them.
    for (int i = 0; i < 20 && wire.size() < 13; ++i)
        wire = rig->wireFromHost();
    QCOMPARE(wire.size(), 13);
    // The length 13 takes in the literal's own terminator: 12 characters and the NUL.
    QCOMPARE(wire, QByteArray("ZOOM_SPEED 4", 13));
    QCOMPARE(wire.at(12), '\0');
}

void tst_SerialLink::handshake_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("alive");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("ALIVE") << "ALIVE" << true << QByteArray("ALIVE");
    QTest::newRow("two letters and ALIVE") << "xx ALIVE" << true << QByteArray("xx ALIVE");
    // The handshake reads eight bytes, so ALIVE is cut off. What remains ends with the blank, and
    // no value follows it.
    QTest::newRow("echoed keyword") << "ISALIVE ALIVE" << false << QByteArray("ISALIVE ");
}

void tst_SerialLink::handshake()
{
    QFETCH(QString, reply);
    QFETCH(bool, alive);
    QFETCH(QByteArray, read);
    rig->setAnswers(FakeCameraRig::answer(QStringLiteral("ISALIVE"), steps({text(qPrintable(reply))})));
    QCOMPARE(CameraProtocol::isAlive(link), alive);
    // Built from a plain char pointer, the copy stops at the first NUL, so it holds just the text
    // that was read.
    QCOMPARE(QByteArray(link.buffer()), read);
    QCOMPARE(rig->waitFrames(1), QStringList{QStringLiteral("ISALIVE")});
}

void tst_SerialLink::replies_data()
{
    QTest::addColumn<QJsonArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint32>("value");
    QTest::newRow("full length") << steps({hex("525a4f4f4d5f504f532031323334000000")}) << true << 1234;
    QTest::newRow("short") << steps({text("1234")}) << true << 1234;
    QTest::newRow("keyword and number") << steps({text("RZOOM_POS 1234")}) << true << 1234;
    QTest::newRow("no digits") << steps({text("RZOOM_POS abc")}) << true << 0;
    // A reply that starts with NUL counts as no answer, and the caller's variable keeps its -1.
    QTest::newRow("first byte 0") << steps({hex("0031323334")}) << false << -1;
    QTest::newRow("garbage without NUL")
        << steps({hex("ffffffffffffffffffffffffffffffffffffffffffffffff")}) << true << 0;
    // the read ends 100 ms after a byte: what comes later is not part of this reply
    QTest::newRow("gap after first part") << steps({hex("3132"), delay(400), text("34")}) << true << 12;
    QTest::newRow("large number clamps") << steps({text("V 99999999999")}) << true << 2147483647;
}

void tst_SerialLink::replies()
{
    QFETCH(QJsonArray, answer);
    QFETCH(bool, ok);
    QFETCH(qint32, value);
    rig->setAnswers(FakeCameraRig::answer(QStringLiteral("RZOOM_POS"), answer));
    // None of the successful rows expects -1, so it shows whether the query wrote a value.
    qint32 got = -1;
    QCOMPARE(CameraProtocol::query(link, "RZOOM_POS", got), ok);
    QCOMPARE(got, value);
    // A bad or missing reply is no sign that the port is gone.
    QVERIFY(!link.portLost());
}

// Replies to commands the program never reads, unsolicited text and replies that came too late
// must not answer the next query.
void tst_SerialLink::staleInputDroppedBeforeQuery()
{
    // Each stale text carries a number of its own (777, 55, 999), so a query answered by old input
    // would give that number instead of 1234.
    QJsonObject table;
    table.insert(QStringLiteral("ZOOM_TELE"), steps({text("ZOOM_TELE OK 777")}));
    table.insert(QStringLiteral("RZOOM_SPEED"), steps({text("RZOOM_SPEED 3"), delay(300), text("EXTRA 55")}));
    table.insert(QStringLiteral("RFOCUS_POS"), steps({delay(3000), text("RFOCUS_POS 999")}));
    table.insert(QStringLiteral("RZOOM_POS"), steps({text("RZOOM_POS 1234")}));
    rig->setAnswers(table);

    QCOMPARE(link.sendCommand(QStringLiteral("ZOOM_TELE")), SerialLink::Ok);
    // The query must not start before the stale bytes have left the camera, or there would be
    // nothing to drop and the test would prove nothing.
    QVERIFY(rig->waitWireFromCamera("ZOOM_TELE OK 777"));
    qint32 v = 0;
    QVERIFY(CameraProtocol::query(link, "RZOOM_POS", v));
    QCOMPARE(v, 1234);

    // The 300 ms pause is longer than the 100 ms gap that ends a read, so the query returns 3 and
    // EXTRA 55 arrives with nobody reading.
    QVERIFY(CameraProtocol::query(link, "RZOOM_SPEED", v));
    QCOMPARE(v, 3);
    QVERIFY(rig->waitWireFromCamera("EXTRA 55"));
    QVERIFY(CameraProtocol::query(link, "RZOOM_POS", v));
    QCOMPARE(v, 1234);

    QVERIFY(!CameraProtocol::query(link, "RFOCUS_POS", v)); // late: 3000 ms > 2800 ms
    QVERIFY(rig->waitWireFromCamera("RFOCUS_POS 999"));
    // Cleared because v could still hold 1234 from the earlier query and pass without a new
    // answer.
    v = 0;
    QVERIFY(CameraProtocol::query(link, "RZOOM_POS", v));
    QCOMPARE(v, 1234);
}

void tst_SerialLink::silentCameraTimesOut_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("8") << 8;
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
}

void tst_SerialLink::silentCameraTimesOut()
{
    QFETCH(int, count);
    // No answers have been set, so the camera logs the command and stays silent.
    QCOMPARE(link.sendCommand(QStringLiteral("RZOOM_POS")), SerialLink::Ok);
    QElapsedTimer clock;
    clock.start();
    int pos = 0;
    QCOMPARE(link.readReply(count, pos), SerialLink::Failed);
    const qint64 elapsed = clock.elapsed();
    // The time-out grows with the count: 2400 ms for 8 bytes, 2800 for 16 and 3600 for 32. The
    // upper bound leaves a second for a busy machine.
    const qint64 limit = 2000 + 50 * count;
    QVERIFY2(elapsed >= limit, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < limit + 1000, qPrintable(QString::number(elapsed)));
    QVERIFY(!link.portLost());
    QVERIFY(link.isOpen());
}

void tst_SerialLink::missingPortSaysWhy()
{
    SerialLink other;
    const QString missing = QDir::tempPath() + QStringLiteral("/optrix-no-such-tty");
    QCOMPARE(other.openLink(missing), SerialLink::Failed);
    QVERIFY(!other.isOpen());
    QVERIFY2(other.errorText().contains(missing), qPrintable(other.errorText()));
    // Calls on a link that never opened report Failed. After a lost port closeLink() still returns
    // Ok, because that link was open.
    QCOMPARE(other.sendCommand(QStringLiteral("BEEP")), SerialLink::Failed);
    QCOMPARE(other.closeLink(), SerialLink::Failed);
}

void tst_SerialLink::portIsExclusive()
{
    SerialLink second;
    QCOMPARE(second.openLink(rig->hostPort()), SerialLink::Failed);
    QVERIFY(!second.errorText().isEmpty());
    // The second link can have the port only after the first has let it go.
    QCOMPARE(link.closeLink(), SerialLink::Ok);
    QCOMPARE(second.openLink(rig->hostPort()), SerialLink::Ok);
}

void tst_SerialLink::vanishedPortEndsReadAtOnce()
{
    QCOMPARE(link.sendCommand(QStringLiteral("RZOOM_POS")), SerialLink::Ok);
    // Taken before the thread starts, so the thread works on its own copy and does not touch the
    // rig.
    const qint64 pid = rig->socatPid();
    std::thread killer([pid] {
        // Gives readReply() below time to be waiting when the port disappears.
        QThread::msleep(300);
        ::kill(pid_t(pid), SIGKILL);
    });
    QElapsedTimer clock;
    clock.start();
    int pos = 0;
    const int result = link.readReply(16, pos);
    const qint64 elapsed = clock.elapsed();
    // The join comes before the checks: a failing QCOMPARE returns at once, and destroying a
    // thread that is still joinable ends the whole program.
    killer.join();
    QCOMPARE(result, SerialLink::Failed);
    // Before the read's own timeout (2000 ms + 50 ms a byte): the loss ended it.
    QVERIFY2(elapsed < 2000 + 50 * 16, qPrintable(QString::number(elapsed)));
    QVERIFY(link.portLost());
    QVERIFY(!link.errorText().isEmpty());
    QCOMPARE(link.sendCommand(QStringLiteral("BEEP")), SerialLink::Failed);
    QCOMPARE(link.closeLink(), SerialLink::Ok);
}

void tst_SerialLink::cameraClosingMidCommand()
{
    rig->setAnswers(FakeCameraRig::answer(QStringLiteral("RZOOM_POS"), steps({hex("3132"), {{"close", true}}})));
    QElapsedTimer clock;
    clock.start();
    qint32 v = 0;
    // the two bytes that came are a reply; the camera gone is no reason to wait for more
    const bool ok = CameraProtocol::query(link, "RZOOM_POS", v);
    // Before the read's own timeout: the camera gone is no reason to wait for more.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // Whether the two bytes count as a reply depends on what is noticed first, the bytes or the
    // closing. Both results are accepted, but a successful read must give 12.
    if (ok)
        QCOMPARE(v, 12);
}

QTEST_GUILESS_MAIN(tst_SerialLink)
#include "tst_seriallink.moc"
