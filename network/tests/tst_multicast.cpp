/*
 * Sends datagrams through both multicast senders and checks what arrives, using a Python receiver,
 * an IPMulticastBase client in the same process, and a second copy of this program in another
 * network namespace. In each exchange the receiver has joined the group before the first send,
 * since a multicast datagram sent earlier is lost. The payloads carry a marker byte at the start
 * of each expected slice, so length and first byte together show where the sender cut and in which
 * order the slices came. The cases use different ports, which keeps late datagrams of one out of
 * another.
 */
#include "multicast.h"
#include "requiredprogram.h"

#include <QProcess>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// Joins groups and binds fixed ports, so it runs only inside the namespace that
// scripts/netns-run.sh makes (multicast routed over loopback there).
class tst_Multicast : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaults();
    void refusals();
    void senderCutsIntoPacketSizes();
    void leanSenderCutsAt49152();
    void clientHearsServer();
    void copiesOwnTheirSocket();
    void clientHearsServerAcrossVeth();
    void leanSenderStatuses();
};

namespace {

// The receiver script spells out the same address, so the two must change together.
const char* group = "239.192.1.1";

// A receiver we did not write: joins the group, then prints each datagram's length and the TTL
// it arrived with, until the expected count.
const char* pyReceiver = R"PY(
import socket, struct, sys
port, count = int(sys.argv[1]), int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('', port))
s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
             socket.inet_aton('239.192.1.1') + socket.inet_aton('0.0.0.0'))
s.setsockopt(socket.IPPROTO_IP, getattr(socket, 'IP_RECVTTL', 12), 1)
s.settimeout(20)
print('ready', flush=True)
for _ in range(count):
    data, anc, flags, addr = s.recvmsg(65536, socket.CMSG_SPACE(4))
    ttl = -1
    for level, kind, value in anc:
        if level == socket.IPPROTO_IP and kind == getattr(socket, 'IP_TTL', 2):
            ttl = struct.unpack('i', value[:4])[0]
    print(len(data), ttl, data[:1].hex(), flush=True)
)PY";

// Returns one line per datagram as "length ttl firstbyte". If the script does not start, or ends
// with an error, its error text is put into the list, so the caller's comparison fails and shows
// the reason.
QStringList receive(const QString& python, int port, int count, const std::function<void()>& send)
{
    QProcess py;
    py.start(python, {"-c", pyReceiver, QString::number(port), QString::number(count)});
    if (!py.waitForReadyRead(20000) || py.readLine().trimmed() != "ready")
        return {QStringLiteral("receiver did not start: ") + py.readAllStandardError()};
    // Runs only after "ready", which the script prints once it has joined. The datagrams wait in
    // the script's socket until it reads them.
    send();
    // The script gives up on a datagram after 20 seconds and then exits with an error, which
    // normally comes before this longer wait ends.
    py.waitForFinished(30000);
    QStringList lines = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (py.exitCode() != 0)
        lines << QString::fromLatin1(py.readAllStandardError());
    return lines;
}

// Fills each run of 8192 bytes with its own number, counted from 1: in block(20000) bytes 0 to
// 8191 are 1, 8192 to 16383 are 2 and the remaining 3616 are 3. The first byte of a datagram
// therefore names its slice.
QByteArray block(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i / 8192 + 1);
    return bytes;
}

// Reading the descriptor flags changes nothing and fails on a closed descriptor, so this asks the
// system and not the object that owned the number.
bool isOpen(int fd)
{
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

void tst_Multicast::initTestCase()
{
    if (qgetenv("OPTRIX_NETNS") != "1")
        QFAIL("run through scripts/netns-run.sh: this test joins multicast groups");
}

void tst_Multicast::defaults()
{
    // An endpoint that was never set up already has its defaults but holds no socket.
    IPMulticastBase endpoint;
    QCOMPARE(QByteArray(endpoint.groupText()), QByteArray(group));
    QCOMPARE(endpoint.ttl(), 1);
    QCOMPARE(endpoint.packetSize(), quint16(8192));
    QCOMPARE(endpoint.port(), quint16(1420));
    QCOMPARE(endpoint.socketDescriptor(), -1);
}

void tst_Multicast::refusals()
{
    IPMulticastBase client;
    // Set-up returns 0 on success here, while JoinMulticast of CNetSender returns 1.
    QCOMPARE(client.IIPMulticastBase(IPMulticastBase::CLIENT, group, 47001, 1), 0);
    char data[4] = {1, 2, 3, 4};
    QCOMPARE(client.Send(data, 4), -1);
    QCOMPARE(QByteArray(client.message()), QByteArray("object is not SERVER"));
    QCOMPARE(client.Receive(data, nullptr), -1);
    QCOMPARE(QByteArray(client.message()), QByteArray("bufferSize id 0"));

    IPMulticastBase server;
    QCOMPARE(server.IIPMulticastBase(IPMulticastBase::SERVER, group, 47001, 1), 0);
    quint32 size = 4;
    QCOMPARE(server.Receive(data, &size), -1);
    QCOMPARE(QByteArray(server.message()), QByteArray("object is not CLIENT"));
    // A packet size of 0 is refused before anything is sent.
    int zero = 0;
    QCOMPARE(server.Send(data, 4, &zero), -1);
    QVERIFY(QByteArray(server.message()).contains("packet size"));

    // The group field holds 15 characters: a 16th is refused, the old group kept.
    IPMulticastBase longGroup;
    QCOMPARE(longGroup.IIPMulticastBase(IPMulticastBase::CLIENT, "239.192.100.1001", 47002, 1), 1);
    QVERIFY(QByteArray(longGroup.message()).contains("too long"));
    QCOMPARE(QByteArray(longGroup.groupText()), QByteArray(group));
    // The refusal above leaves the object usable: the same one now accepts 15 characters.
    QCOMPARE(longGroup.IIPMulticastBase(IPMulticastBase::CLIENT, "239.192.100.100", 47002, 1), 0);
    QCOMPARE(QByteArray(longGroup.groupText()), QByteArray("239.192.100.100"));
    // The membership can be left and taken again on the same endpoint without another set-up.
    QCOMPARE(longGroup.Drop_Multicast(), 0);
    QCOMPARE(QByteArray(longGroup.message()), QByteArray("Drop_Multicast"));
    QCOMPARE(longGroup.Add_Multicast(), 0);
    QCOMPARE(QByteArray(longGroup.message()), QByteArray("Add_Multicast"));
}

void tst_Multicast::senderCutsIntoPacketSizes()
{
    REQUIRE_PROGRAM(python3, "python3");
    IPMulticastBase server;
    QCOMPARE(server.IIPMulticastBase(IPMulticastBase::SERVER, group, 47010, 1), 0);
    QByteArray bytes = block(20000);
    // Neither a byte count nor the -1 of a failure, so a send that never ran can be told apart.
    int sent = -2;
    const QStringList lines = receive(python3, 47010, 3, [&] { sent = server.Send(bytes.data(), 20000); });
    QCOMPARE(sent, 20000);
    // 20000 bytes at the default packet size are 8192 + 8192 + 3616. The middle column is the TTL
    // of 1 given at set-up.
    QCOMPARE(lines, QStringList({"8192 1 01", "8192 1 02", "3616 1 03"}));

    // Below the packet size: one datagram.
    const QStringList one = receive(python3, 47010, 1, [&] { sent = server.Send(bytes.data(), 100); });
    QCOMPARE(sent, 100);
    QCOMPARE(one, QStringList({"100 1 01"}));
}

void tst_Multicast::leanSenderCutsAt49152()
{
    REQUIRE_PROGRAM(python3, "python3");
    CNetSender sender(60000, nullptr);
    // Address and port go in already in network byte order, unlike the text and plain port number
    // that IPMulticastBase takes.
    QCOMPARE(sender.JoinMulticast(inet_addr(group), htons(47020), htonl(INADDR_LOOPBACK), 1), 1);
    QCOMPARE(sender.Set_SNDBuf(1 << 20), 0);
    QByteArray bytes(100000, 'x');
    // Marks the first byte of each slice: cuts fall at 49152 and 98304, which leaves 100000 -
    // 98304 = 1696 bytes for the last. The 60000 given to the constructor does not move the cuts.
    bytes[0] = 1;
    bytes[49152] = 2;
    bytes[98304] = 3;
    qint32 status = -1;
    const QStringList lines = receive(python3, 47020, 3, [&] {
        status = sender.Send(reinterpret_cast<const unsigned char*>(bytes.constData()), 100000);
    });
    // Success is status 0, not the number of bytes as with IPMulticastBase.
    QCOMPARE(status, 0);
    QCOMPARE(lines, QStringList({"49152 1 01", "49152 1 02", "1696 1 03"}));
    QCOMPARE(sender.LeaveMulticast(), 0);
    QCOMPARE(sender.socketDescriptor(), -1);
}

void tst_Multicast::clientHearsServer()
{
    IPMulticastBase client;
    QCOMPARE(client.IIPMulticastBase(IPMulticastBase::CLIENT, group, 47030, 1), 0);
    // Receive blocks this thread, so without a time limit a lost datagram would hang the test
    // instead of failing it.
    timeval wait{10, 0};
    QCOMPARE(::setsockopt(client.socketDescriptor(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait), 0);
    IPMulticastBase server;
    QCOMPARE(server.IIPMulticastBase(IPMulticastBase::SERVER, group, 47030, 1), 0);

    QByteArray bytes = block(20000);
    // Sender and receiver share one thread: the three datagrams queue in the client's socket until
    // the loop reads them.
    QCOMPARE(server.Send(bytes.data(), 20000), 20000);
    QByteArray got(8192, 0);
    QList<int> sizes;
    for (int i = 0; i < 3; ++i) {
        // Goes in as the room in the buffer and comes back unchanged; the length received is the
        // return value.
        quint32 size = 8192;
        sizes << client.Receive(got.data(), &size);
        QCOMPARE(size, quint32(8192));
        QCOMPARE(got.at(0), char(i + 1));
    }
    QCOMPARE(sizes, QList<int>({8192, 8192, 3616}));
    // After a Receive this holds the sender's address, not the group's; it is loopback because
    // multicast is routed there.
    QCOMPARE(ntohl(client.groupAddress().sin_addr.s_addr), quint32(INADDR_LOOPBACK));

    // A datagram longer than the buffer fails whole instead of arriving cut.
    QCOMPARE(server.Send(bytes.data(), 300), 300);
    quint32 small = 100;
    QCOMPARE(client.Receive(got.data(), &small), -1);
    QCOMPARE(QByteArray(client.message()), QByteArray("Receive failed"));
    QCOMPARE(small, quint32(100));
}

void tst_Multicast::copiesOwnTheirSocket()
{
    // Held by pointer so that the test can destroy it at a chosen point while the descriptor
    // number lives on.
    auto client = std::make_unique<IPMulticastBase>();
    QCOMPARE(client->IIPMulticastBase(IPMulticastBase::CLIENT, group, 47040, 1), 0);
    const int original = client->socketDescriptor();
    {
        IPMulticastBase copy(*client);
        // A copy has a descriptor of its own. If both shared one number, the end of this block
        // would close the original's socket too.
        QVERIFY(copy.socketDescriptor() != original);
        QVERIFY(isOpen(copy.socketDescriptor()));
    }
    QVERIFY(isOpen(original));
    CNetSender sender(1000, nullptr);
    QCOMPARE(sender.JoinMulticast(inet_addr(group), htons(47041), htonl(INADDR_LOOPBACK), 1), 1);
    {
        CNetSender copy(sender);
        QVERIFY(isOpen(copy.socketDescriptor()));
    }
    QVERIFY(isOpen(sender.socketDescriptor()));
    client.reset();
    // Nothing is opened between the reset and this check, so the freed number cannot already
    // belong to another file.
    QVERIFY(!isOpen(original));
}

void tst_Multicast::leanSenderStatuses()
{
    CNetSender none(1000, nullptr);
    const unsigned char byte = 1;
    // Sending without a joined socket gives this status; the end of this test expects the same one
    // after a failed join.
    QCOMPARE(none.Send(&byte, 1), qint32(0x8000FFFFu));

    CNetSender zero(0, nullptr);
    QCOMPARE(zero.JoinMulticast(inet_addr(group), htons(47050), htonl(INADDR_LOOPBACK), 1), 1);
    // Zero bytes succeed even for a sender built with size 0, while a single byte is refused with
    // an error status.
    QCOMPARE(zero.Send(&byte, 0), 0);
    QCOMPARE(zero.Send(&byte, 1), qint32(0x80070057u));

    // An interface address no adapter holds: the system's error as a status, no socket left.
    CNetSender sender(1000, nullptr);
    const qint32 status = sender.JoinMulticast(inet_addr(group), htons(47051), inet_addr("10.9.8.7"), 1);
    // The low 16 bits carry the system's error number: EADDRNOTAVAIL is 99 on Linux, which gives
    // 0x80070063.
    QCOMPARE(status, qint32(0x80070000u | EADDRNOTAVAIL));
    QCOMPARE(sender.socketDescriptor(), -1);
    QCOMPARE(sender.Send(&byte, 1), qint32(0x8000FFFFu));
}

namespace {

// A failed command is only logged, and whatever it printed is still returned.
QByteArray ip(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        qWarning() << "ip" << args << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// The other host: this program again, in a network namespace of its own, as a CLIENT that
// prints what it receives. It joins once the parent has wired its end of the link and says so.
int runRemoteClient(int port)
{
    // Tells the parent that this process is running in its new namespace, so its process id can be
    // used to reach it.
    std::printf("waiting\n");
    // Output to a pipe is buffered in full, so without the flush the parent would wait for a line
    // still held here.
    std::fflush(stdout);
    char line[16] = {};
    // The line's content does not matter. End of input means the parent has gone, and the process
    // ends with code 2.
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    IPMulticastBase client;
    if (client.IIPMulticastBase(IPMulticastBase::CLIENT, group, port, 1) != 0) {
        std::printf("set-up failed: %s\n", client.message());
        return 3;
    }
    timeval wait{10, 0};
    ::setsockopt(client.socketDescriptor(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::printf("ready\n");
    std::fflush(stdout);
    QByteArray buffer(8192, 0);
    for (int i = 0; i < 3; ++i) {
        quint32 size = 8192;
        // A failure or timeout prints -1 as the length, so it shows up in the parent's comparison.
        const int got = client.Receive(buffer.data(), &size);
        char from[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &client.groupAddress().sin_addr, from, sizeof from);
        std::printf("%d %s\n", got, from);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

void tst_Multicast::clientHearsServerAcrossVeth()
{
    QProcess remote;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable makes main() of the child run the client instead of the tests.
    environment.insert(QStringLiteral("OPTRIX_MULTICAST_REMOTE_PORT"), QStringLiteral("47060"));
    remote.setProcessEnvironment(environment);
    remote.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QCoreApplication::applicationFilePath()});
    QVERIFY2(remote.waitForReadyRead(20000), remote.readAllStandardError().constData());
    QCOMPARE(remote.readLine().trimmed(), QByteArray("waiting"));
    // unshare -n replaces itself with the program without forking, so this is the id of the client
    // itself and names its namespace.
    const QString pid = QString::number(remote.processId());

    // Creates the pair with v1 placed directly in the child's namespace, leaving v0 here.
    ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1", "netns", pid});
    ip({"addr", "add", "10.77.0.1/24", "dev", "v0"});
    ip({"link", "set", "v0", "up"});
    QProcess wire;
    // Sets up the child's end from outside. The multicast route matters because the client joins
    // without naming an adapter, so the system picks one by route. The commands are chained, so
    // the first failure gives the exit code.
    wire.start(QStringLiteral("nsenter"),
               {"-t", pid, "-n", "sh", "-c",
                "ip link set lo up && ip addr add 10.77.0.2/24 dev v1 && ip link set v1 up "
                "&& ip route add 224.0.0.0/4 dev v1"});
    QVERIFY(wire.waitForFinished(10000));
    QVERIFY2(wire.exitCode() == 0, wire.readAllStandardError().constData());
    // This host sends the group over the link, not over loopback.
    ip({"route", "add", "239.192.1.1/32", "dev", "v0"});
    // v0 reports LOWERLAYERDOWN until its peer is up; datagrams sent before then would not cross
    // the link.
    QTRY_VERIFY_WITH_TIMEOUT(!ip({"-br", "link", "show", "v0"}).contains("LOWERLAYERDOWN"), 10000);

    // Releases the child to join only now, when v1 has its address and route.
    remote.write("go\n");
    QVERIFY(remote.waitForReadyRead(20000));
    QCOMPARE(remote.readLine().trimmed(), QByteArray("ready"));
    IPMulticastBase server;
    // A TTL of 1 is enough, as no router lies between the two ends.
    QCOMPARE(server.IIPMulticastBase(IPMulticastBase::SERVER, group, 47060, 1), 0);
    QByteArray bytes = block(20000);
    QCOMPARE(server.Send(bytes.data(), 20000), 20000);
    QVERIFY(remote.waitForFinished(20000));
    const QByteArray heard = remote.readAllStandardOutput();
    // Route and link go before the comparison, because a failing QCOMPARE returns at once and
    // would leave them behind.
    ip({"route", "del", "239.192.1.1/32", "dev", "v0"});
    ip({"link", "del", "v0"});
    QCOMPARE(QString::fromLatin1(heard).split('\n', Qt::SkipEmptyParts),
             QStringList({"8192 10.77.0.1", "8192 10.77.0.1", "3616 10.77.0.1"}));
}

// Written out instead of a Qt Test macro because the same program plays both hosts. An unset or
// non-numeric variable reads as 0 and leads to the tests.
int main(int argc, char** argv)
{
    if (const int port = qEnvironmentVariableIntValue("OPTRIX_MULTICAST_REMOTE_PORT"); port > 0)
        return runRemoteClient(port);
    QCoreApplication app(argc, argv);
    tst_Multicast test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_multicast.moc"
