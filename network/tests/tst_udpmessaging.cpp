/*
 * Tests two UDP layers on real sockets: a text broadcaster that signals received datagrams, and a
 * key/value packet codec together with the network class that carries its packets. python3 and
 * socat serve as independent senders, and a Python encoder cross-checks the codec. QSignalSpy
 * objects collect the signals while QTRY_COMPARE runs the event loop until they arrive. One fixed
 * reference packet is used both as the expected encoding and as the base for damaged variants that
 * must not be delivered.
 */
#include "ethernetbroadcast.h"
#include "gridnetwork.h"
#include "requiredprogram.h"

#include <QProcess>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QTest>

// Binds real ports, so it runs only inside the namespace that scripts/netns-run.sh makes.
class tst_UdpMessaging : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void broadcastDefaults();
    void datagramPerSignal();
    void socatDatagram();
    void ownBroadcastComesBack();
    void writeBeforeInitIsIgnored();
    void gridBytes();
    void gridPythonCodec();
    void gridRejects_data();
    void gridRejects();
    void gridSendAndReceive();
};

namespace {
// Sends datagrams from chosen source ports with python3 (a sender we did not write).
bool pySend(const QString& python, int port, const QList<QPair<int, QByteArray>>& datagrams)
{
    // Each datagram gets its own socket, and they are sent one after another, so their order is
    // kept. Hex carries zero bytes and empty payloads through the script text. The call blocks
    // until python3 exits, so datagrams wait in the receiver's socket buffer until the caller runs
    // its event loop.
    QString script = "import socket\n";
    for (const auto& d : datagrams) {
        script += QStringLiteral("s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                 "s.bind(('127.0.0.1',%1))\n"
                                 "s.sendto(bytes.fromhex('%2'),('127.0.0.1',%3))\ns.close()\n")
                      .arg(d.first)
                      .arg(QString::fromLatin1(d.second.toHex()))
                      .arg(port);
    }
    QProcess p;
    p.start(python, {"-c", script});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// QDataStream layout, big-endian, with byte offsets: entry count at 0, key length in bytes at 4,
// UTF-16 key at 8, value type at 22, null flag at 26, text length at 27, text at 31. The damaged
// variants in gridRejects_data index into these offsets.
const QByteArray serviceOnly = QByteArray::fromHex(
    "00000001" "0000000E" "0073006500720076006900630065" "0000000A" "00" "00000008"
    "0047007200690064");

// Builds a six-entry packet without using Qt. Each value is a type number, a null byte and the
// payload, and string lengths count UTF-16 bytes, so "bc" has length 4. Keys are sorted in
// descending order because the comparison is byte for byte. With "write" it prints the packet as
// hex; otherwise it compares its second argument with it.
const char* pyCodec = R"PY(
import struct, sys
def s(t): 
    b = t.encode('utf-16-be'); return struct.pack('>I', len(b)) + b
def v(kind, x):
    if kind == 'i': return struct.pack('>IbI', 2, 0, x & 0xffffffff)
    if kind == 'd': return struct.pack('>Ibd', 6, 0, x)
    if kind == 's': return struct.pack('>Ib', 10, 0) + s(x)
    if kind == 'l': return struct.pack('>IbI', 11, 0, len(x)) + b''.join(s(e) for e in x)
    if kind == 'b': return struct.pack('>IbI', 12, 0, len(x)) + x
    if kind == '?': return struct.pack('>Ibb', 1, 0, 1 if x else 0)
entries = [('service','s','Grid'), ('n','i',-3), ('list','l',['a','bc']), ('gain','d',2.5),
           ('flag','?',True), ('blob','b',b'\x00\x01')]
entries.sort(key=lambda e: e[0], reverse=True)
out = struct.pack('>I', len(entries)) + b''.join(s(k) + v(t, x) for k, t, x in entries)
if sys.argv[1] == 'write':
    print(out.hex())
else:
    data = bytes.fromhex(sys.argv[2])
    print('same' if data == out else 'differs')
)PY";
} // namespace

void tst_UdpMessaging::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the remaining test functions, so none of them
    // binds a port outside the namespace.
    if (qgetenv("OPTRIX_NETNS") != "1")
        QFAIL("run through scripts/netns-run.sh: this test binds ports and broadcasts");
}

void tst_UdpMessaging::broadcastDefaults()
{
    ethernetBroadcast b;
    QCOMPARE(b.get_portSender(), quint16(45454));
    QCOMPARE(b.get_portReceiver(), quint16(45454));
    QCOMPARE(b.get_port_readDatagram(), quint16(0));
    QVERIFY(b.get_host_readDatagram().isNull());
    // A port of -1 keeps the default, so the sender port still reads 45454 afterwards.
    b.initSender(-1);
    b.initReceiver(-1);
    QCOMPARE(b.get_portSender(), quint16(45454));
    b.initReceiver(50000);
    QCOMPARE(b.get_portReceiver(), quint16(50000));
    b.initReceiver(50001); // the replaced socket is deleted, its port free again
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::AnyIPv4, 50000));
}

void tst_UdpMessaging::datagramPerSignal()
{
    REQUIRE_PROGRAM(python3, "python3");
    ethernetBroadcast b;
    b.initReceiver(50010);
    QSignalSpy spy(&b, &ethernetBroadcast::Datagrams);
    // The receiver is bound and the spy attached before anything is sent, as UDP drops a datagram
    // that finds no socket on its port.
    QVERIFY(pySend(python3, 50010, {{40001, "A"}, {40002, "B"}, {40003, QByteArray("ab\0cd", 5)},
                                    {40004, QByteArray()}}));
    QTRY_COMPARE(spy.size(), 4);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("A"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("B"));
    // The payload has five bytes, but the text ends at the zero byte after "ab".
    QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("ab"));
    // An empty datagram still raises its own signal, with empty text.
    QCOMPARE(spy.at(3).at(0).toString(), QString());
    // The sender follows every datagram.
    QCOMPARE(b.get_port_readDatagram(), quint16(40004));
    QCOMPARE(b.get_host_readDatagram(), QHostAddress(QHostAddress::LocalHost));
}

void tst_UdpMessaging::socatDatagram()
{
    REQUIRE_PROGRAM(socat, "socat");
    ethernetBroadcast b;
    b.initReceiver(50020);
    QSignalSpy spy(&b, &ethernetBroadcast::Datagrams);
    QProcess p;
    p.start(socat, {"-u", "-", "UDP-SENDTO:127.0.0.1:50020,sourceport=40100"});
    QVERIFY(p.waitForStarted());
    p.write("from socat");
    // socat copies its standard input until end of file. Without this close it would keep waiting
    // and waitForFinished would time out.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("from socat"));
    QCOMPARE(b.get_port_readDatagram(), quint16(40100));
}

void tst_UdpMessaging::ownBroadcastComesBack()
{
    ethernetBroadcast b;
    b.initSender(-1);
    b.initReceiver(-1);
    QSignalSpy spy(&b, &ethernetBroadcast::Datagrams);
    b.writeDatagram("hello all");
    // Sender and receiver are both on the default port, so the object must hear its own broadcast.
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("hello all"));
}

void tst_UdpMessaging::writeBeforeInitIsIgnored()
{
    ethernetBroadcast b;
    // No sender socket exists yet. There is no result to compare: the check is that the call
    // returns and that later initialisation still works.
    b.writeDatagram("nowhere");
    b.initSender(45455);
    b.initSender(45456); // replaces the first socket
    QCOMPARE(b.get_portSender(), quint16(45456));
}

void tst_UdpMessaging::gridBytes()
{
    GridPacket only;
    only.insert("service", "Grid");
    QCOMPARE(gridEncode(only), serviceOnly);
    // Count 4, key length 4, key 14, type 4, null flag 1, text length 4 and text 8 make 39 bytes.
    QCOMPARE(serviceOnly.size(), 39);
    QCOMPARE(gridDecode(serviceOnly), only);

    GridPacket two = only;
    two.insert("cmd", "go");
    const QByteArray b = gridEncode(two);
    // Entries are written in descending key order, so "service" comes before "cmd". The lengths 4
    // and 6 are given because the UTF-16 patterns contain zero bytes.
    QVERIFY(b.indexOf(QByteArray("\0s\0e", 4)) < b.indexOf(QByteArray("\0c\0m\0d", 6)));
    QCOMPARE(gridDecode(b), two);
}

void tst_UdpMessaging::gridPythonCodec()
{
    REQUIRE_PROGRAM(python3, "python3");
    QProcess p;
    p.start(python3, {"-c", pyCodec, "write"});
    QVERIFY(p.waitForFinished(10000));
    const QByteArray theirs = QByteArray::fromHex(p.readAllStandardOutput().trimmed());
    const GridPacket got = gridDecode(theirs);
    QCOMPARE(got.size(), 6);
    QCOMPARE(got.value("n"), QVariant(-3));
    QCOMPARE(got.value("list"), QVariant(QStringList{"a", "bc"}));
    QCOMPARE(got.value("gain"), QVariant(2.5));
    QCOMPARE(got.value("flag"), QVariant(true));
    QCOMPARE(got.value("blob"), QVariant(QByteArray("\0\1", 2)));

    QProcess check;
    // Encoding the decoded packet again must reproduce the Python bytes exactly, which checks
    // entry order and value types as well as the values.
    check.start(python3, {"-c", pyCodec, "read", QString::fromLatin1(gridEncode(got).toHex())});
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(check.readAllStandardOutput().trimmed(), QByteArray("same"));
}

void tst_UdpMessaging::gridRejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray lower = serviceOnly;
    // The text starts at byte 31, so 39 - 7 = 32 is the low byte of its first UTF-16 unit, the
    // "G".
    lower[lower.size() - 7] = 'g';
    QTest::newRow("lower-case grid") << lower;
    GridPacket other;
    other.insert("cmd", "x");
    QTest::newRow("no service") << gridEncode(other);
    // Thirty bytes end inside the text length field, which occupies bytes 27 to 30.
    QTest::newRow("truncated") << serviceOnly.left(30);
    // Claims 4294967295 entries with only 16 bytes behind the count, so the decoder cannot rely on
    // the count for its work or memory.
    QTest::newRow("huge count in 20 bytes") << (QByteArray::fromHex("FFFFFFFF") + QByteArray(16, '\0'));
    // Same entry with the value's type changed to an image (69) or a list (9).
    QByteArray image = serviceOnly;
    // Byte 25 is the low byte of the value type, which was 10 for a string.
    image[25] = char(69);
    QTest::newRow("image value") << image;
    QByteArray list = serviceOnly;
    list[25] = char(9);
    QTest::newRow("nested list value") << list;
    QByteArray odd = serviceOnly;
    // Changes the key length from 14 to 15, which is not a whole number of UTF-16 units.
    odd[7] = char(0x0F);
    QTest::newRow("odd key length") << odd;
}

void tst_UdpMessaging::gridRejects()
{
    QFETCH(QByteArray, bytes);
    // Checks the decoder alone first. A row may still decode to a packet, as the lower-case one
    // can, as long as its service is not exactly "Grid".
    QVERIFY(gridDecode(bytes).value("service").toString() != QLatin1String("Grid"));

    GridNetwork grid;
    QString error;
    QVERIFY(grid.initNetwork(error));
    QSignalSpy spy(&grid, &GridNetwork::recievedPacket);
    QUdpSocket s;
    s.writeDatagram(bytes, QHostAddress::LocalHost, GridNetwork::port);
    // The valid packet follows from the same socket and acts as a marker: once its signal arrives,
    // the bad datagram ahead of it has been dealt with. The later wait catches a surplus signal.
    s.writeDatagram(serviceOnly, QHostAddress::LocalHost, GridNetwork::port);
    QTRY_COMPARE(spy.size(), 1); // only the good one behind it
    QTest::qWait(50);
    QCOMPARE(spy.size(), 1);
}

void tst_UdpMessaging::gridSendAndReceive()
{
    // Both objects bind the same port in one process, which works only with a shared binding. The
    // spy watches b, the second to bind.
    GridNetwork a, b;
    QString error;
    QVERIFY2(a.initNetwork(error), qPrintable(error));
    QVERIFY2(b.initNetwork(error), qPrintable(error)); // shared binding
    QSignalSpy spy(&b, &GridNetwork::recievedPacket);

    GridPacket p;
    p.insert("service", "Other");
    p.insert("cmd", "go");
    QVERIFY(a.sendPacket(QHostAddress::LocalHost, p, error, true));
    // The caller's packet keeps "Other", while the received one carries "Grid": the service is
    // replaced for sending without altering the argument.
    QCOMPARE(p.value("service").toString(), QStringLiteral("Other"));
    p.insert("cmd", "second");
    QVERIFY(a.sendPacket(QHostAddress::LocalHost, p, error));
    QTRY_COMPARE(spy.size(), 2);
    const GridPacket first = spy.at(0).at(0).value<GridPacket>();
    QCOMPARE(first.value("service").toString(), QStringLiteral("Grid"));
    QCOMPARE(first.value("cmd").toString(), QStringLiteral("go"));
    QCOMPARE(spy.at(1).at(0).value<GridPacket>().value("cmd").toString(), QStringLiteral("second"));
    QCOMPARE(spy.at(0).at(1).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));

    // Too large for one datagram: false with the socket's reason.
    GridPacket big;
    // An IPv4 UDP datagram holds at most 65507 bytes of payload, so 70000 cannot fit.
    big.insert("blob", QByteArray(70000, 'x'));
    // Emptied first, so that the text checked below must come from this failed send.
    error.clear();
    QVERIFY(!a.sendPacket(QHostAddress::LocalHost, big, error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_UdpMessaging)
#include "tst_udpmessaging.moc"
