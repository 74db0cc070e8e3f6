/*
 * Exercises the stream sockets, the threaded server and the datagram socket on real descriptors:
 * loopback TCP and UDP, and Unix socket pairs. Where both ends would otherwise be our own code,
 * socat or Python can stand at the other end and show what really travels. The server tests run an
 * echo server whose sessions count their closings and deletions in atomics, since the server's
 * thread changes them while the test thread reads them. Two tests lower or raise the descriptor
 * limit of the whole process, so they put the saved limit back for the tests that follow.
 */
#include "requiredprogram.h"
#include "sockets.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port that nothing listens on at the moment of asking.
int freePort(int type = SOCK_STREAM)
{
    // TCP and UDP ports are separate sets, so a test that needs a datagram port must ask with
    // SOCK_DGRAM.
    const int fd = ::socket(AF_INET, type, 0);
    // The port stays 0, which makes bind pick a free one; getsockname then tells which.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// Deadlines for what must come: they only bound a failing run, which a loaded machine stretches.
constexpr long replyWithinMs = 30000;

// Opens a connection, retrying while a freshly started listener comes up.
bool connectWithin(ASocket& s, int port, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    // The clock is read only between attempts: one already under way is not cut short.
    while (t.elapsed() < ms) {
        if (s.OpenTCP("127.0.0.1", port) == 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Has no destructor: the tests hand a to an ASocket and close b themselves.
struct Pair
{
    int a = -1, b = -1;
    Pair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, &a); }
};

// Echoes what it reads; a session whose first byte is 'q' ends itself.
class EchoSession : public ServerSession
{
public:
    // The counters belong to the server and are held by reference, because the counts are read
    // after the session is gone. They must outlive every session.
    EchoSession(int fd, std::atomic<int>& closings, std::atomic<int>& deletions)
        : ServerSession(fd), m_closings(closings), m_deletions(deletions) {}
    ~EchoSession() override { ++m_deletions; }
    // The result decides whether the session lives on: 0 keeps it, -1 makes the server call
    // SessionClosing and delete it.
    int SessionReady() override
    {
        char buf[256];
        long n = 0;
        if (Receive(buf, sizeof buf, n, 100) != 0)
            return -1;
        if (buf[0] == 'q')
            return -1;
        return Send(buf, n);
    }
    // Counted apart from the destructor, since a session can also be deleted without this call,
    // when the server closes.
    void SessionClosing() override { ++m_closings; }

private:
    std::atomic<int>& m_closings;
    std::atomic<int>& m_deletions;
};

class EchoServer : public SocketServer
{
public:
    std::atomic<bool> refuse{false};
    std::atomic<int> closings{0};
    std::atomic<int> deletions{0};
    // Guards peers, which CreateSession fills on the server's thread.
    std::mutex lock;
    std::set<std::string> peers;

    // The thread calls CreateSession until the server is closed, so it closes before this part goes.
    ~EchoServer() override { Close(); }

protected:
    // The peer is noted even if the connection is then refused. Returning nullptr leaves no
    // session to own fd, and the client must still see its connection closed.
    ServerSession* CreateSession(int fd, const std::string& peer) override
    {
        {
            std::lock_guard<std::mutex> g(lock);
            peers.insert(peer);
        }
        if (refuse)
            return nullptr;
        return new EchoSession(fd, closings, deletions);
    }
};

} // namespace

class tst_Sockets : public QObject
{
    Q_OBJECT
private slots:
    void argumentCodes();
    void echoAndTimeoutAgainstSocat();
    void nothingListening();
    void closedPeerGivesMinus4();
    void selectOrder();
    void copiesOwnTheirDescriptor();
    void serverSessions();
    void refusedSessionClosesAlone();
    void manyClientsAboveDescriptor1023();
    void serverPortTaken();
    void datagramText();
    void longDatagramFails();
    void failedDatagramSocketLeavesStdinAlone();
};

void tst_Sockets::argumentCodes()
{
    ASocket s;
    char buf[4];
    long n = 7;
    // Bad arguments are reported before the state of the socket: it is closed here as well, yet -1
    // comes back, and -2 only once pointer and length are valid.
    QCOMPARE(s.Receive(nullptr, 4, n, 0), -1);
    QCOMPARE(s.Receive(buf, 0, n), -1);
    QCOMPARE(s.Send(nullptr, 4), -1);
    QCOMPARE(s.Send(buf, 0), -1);
    QCOMPARE(s.Receive(buf, 4, n, 0), -2);
    QCOMPARE(s.Send(buf, 4), -2);
    QCOMPARE(s.GetFileDescriptor(), -1);
    QCOMPARE(s.OpenDomain("/tmp/x"), -1);

}

void tst_Sockets::echoAndTimeoutAgainstSocat()
{
    REQUIRE_PROGRAM(socat, "socat");
    const int port = freePort();
    QProcess echo;
    // With fork, socat hands each connection to a child process, whose cat sends back what it
    // reads.
    echo.start(socat, {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                       "EXEC:cat"});
    QVERIFY(echo.waitForStarted());
    ASocket s;
    // waitForStarted only says that the process runs, not that it listens yet, hence the retries.
    QVERIFY(connectWithin(s, port));
    QVERIFY(s.GetFileDescriptor() >= 0);

    QCOMPARE(s.Send("hello", 5), 0);
    char buf[64] = {};
    long n = 0;
    QCOMPARE(s.Receive(buf, sizeof buf, n, replyWithinMs), 0);
    QCOMPARE(QByteArray(buf, int(n)), QByteArray("hello"));

    QElapsedTimer t;
    t.start();
    QCOMPARE(s.Receive(buf, sizeof buf, n, 200), -3);
    // The bound lies below the 200 ms asked for, to allow for coarse timers.
    QVERIFY2(t.elapsed() >= 150, qPrintable(QString::number(t.elapsed())));

    // A large buffer goes whole, however the kernel splits it.
    QByteArray big(1 << 20, 'x');
    // Marks every 997th byte with a letter that depends on its position, 'j' at 997 for example
    // (997 % 26 is 9), so that lost or swapped pieces show in the comparison.
    for (int i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);
    std::atomic<bool> sent{false};
    int sendResult = 1;
    // Sending needs its own thread: the echo comes back while the megabyte is still going out, and
    // if nobody read it the buffers on the way would fill and both sides would wait.
    std::unique_ptr<QThread> writer(QThread::create([&] {
        sendResult = s.Send(big.constData(), big.size());
        sent = true;
    }));
    writer->start();
    QByteArray back;
    // Receive hands over what has arrived, at most one chunk, so the pieces are collected until
    // the full length is back.
    while (back.size() < big.size()) {
        char chunk[65536];
        long got = 0;
        if (s.Receive(chunk, sizeof chunk, got, replyWithinMs) != 0)
            break;
        back.append(chunk, int(got));
    }
    // sendResult is a plain int; it may be read only after the thread has ended.
    writer->wait();
    QCOMPARE(sendResult, 0);
    QVERIFY(back == big);

    s.Close();
    QCOMPARE(s.GetFileDescriptor(), -1);
    echo.kill();
    echo.waitForFinished();
}

void tst_Sockets::nothingListening()
{
    ASocket s;
    QCOMPARE(s.OpenTCP("127.0.0.1", freePort()), -1);
    QCOMPARE(s.GetFileDescriptor(), -1);
}

void tst_Sockets::closedPeerGivesMinus4()
{
    Pair p;
    ASocket mine(p.a);
    ::close(p.b);
    // Without MSG_NOSIGNAL the first of these would end the process with SIGPIPE.
    QCOMPARE(mine.Send("abc", 3), -4);
    // Still -4 and not the -2 of a closed socket: losing the peer does not close our own end.
    QCOMPARE(mine.Send("abc", 3), -4);
    char buf[4];
    long n = 9;
    QCOMPARE(mine.Receive(buf, 4, n, 100), -4);
    // n started at 9, so the 0 was written by the failing call.
    QCOMPARE(n, 0L);
}

void tst_Sockets::selectOrder()
{
    std::list<ASocket*> none;
    QCOMPARE(ASocket::Select(none, 1000), nullptr);
    ASocket closed1, closed2;
    std::list<ASocket*> allClosed = {&closed1, &closed2};
    QElapsedTimer t;
    t.start();
    // Nothing to wait for: it returns at once, long before its timeout.
    QCOMPARE(ASocket::Select(allClosed, 60000), nullptr);
    QVERIFY(t.elapsed() < 30000);

    Pair p1, p2, p3;
    ASocket a(p1.a), b(p2.a), c(p3.a);
    std::list<ASocket*> list = {&closed1, &a, &b, &c};
    QCOMPARE(ASocket::Select(list, 50), nullptr);
    QCOMPARE(::write(p3.b, "x", 1), 1);
    QCOMPARE(::write(p2.b, "x", 1), 1);
    // c got its byte before b, but both are ready by now and the one earlier in the list wins. The
    // closed socket at the front is passed over.
    QCOMPARE(ASocket::Select(list, replyWithinMs), &b);
    ::close(p1.b);
    ::close(p2.b);
    ::close(p3.b);
}

void tst_Sockets::copiesOwnTheirDescriptor()
{
    Pair p;
    ASocket original(p.a);
    {
        ASocket copy(original);
        QVERIFY(copy.GetFileDescriptor() >= 0);
        QVERIFY(copy.GetFileDescriptor() != original.GetFileDescriptor());
        ASocket assigned;
        assigned = original;
        QCOMPARE(assigned.Send("1", 1), 0);
    }
    // copy and assigned have been destroyed by now. If they had shared the original's descriptor,
    // it would be closed and this would fail.
    QCOMPARE(original.Send("2", 1), 0);
    char buf[2];
    // Both bytes are already queued, so one read returns them together, in the order sent.
    QCOMPARE(::read(p.b, buf, 2), ssize_t(2));
    QCOMPARE(QByteArray(buf, 2), QByteArray("12"));

    PSocket u(0);
    {
        PSocket copy(u);
        QVERIFY(copy.GetSocketId() != u.GetSocketId());
    }
    QCOMPARE(u.SetKeepAlive(0), 0); // still open
    ::close(p.b);
}

void tst_Sockets::serverSessions()
{
    EchoServer server;
    const int port = freePort();
    QCOMPARE(server.OpenTCP("127.0.0.1", port), 0);
    QVERIFY(server.isRunning());

    ASocket c1, c2;
    QVERIFY(connectWithin(c1, port));
    QVERIFY(connectWithin(c2, port));
    char buf[16];
    long n = 0;
    QCOMPARE(c1.Send("ping", 4), 0);
    QCOMPARE(c1.Receive(buf, sizeof buf, n, replyWithinMs), 0);
    QCOMPARE(QByteArray(buf, int(n)), QByteArray("ping"));

    // c1 ends its session: closed once, deleted, its socket shut; c2 is served on.
    QCOMPARE(c1.Send("q", 1), 0);
    QCOMPARE(c1.Receive(buf, sizeof buf, n, replyWithinMs), -4);
    // The count is raised on the server's thread, possibly after the client has noticed the end,
    // so it is polled.
    QTRY_COMPARE(server.closings.load(), 1);
    QCOMPARE(server.deletions.load(), 1);
    QCOMPARE(c2.Send("pong", 4), 0);
    QCOMPARE(c2.Receive(buf, sizeof buf, n, replyWithinMs), 0);
    QCOMPARE(QByteArray(buf, int(n)), QByteArray("pong"));
    // Two clients connected, but from the same address, which the set holds once.
    QCOMPARE(server.peers, std::set<std::string>{"127.0.0.1"});

    server.Close();
    QVERIFY(!server.isRunning());
    QCOMPARE(server.GetFileDescriptor(), -1);
    // One deletion from c1's 'q' and one for c2. Nothing is polled here: Close must have finished
    // with the sessions when it returns.
    QCOMPARE(server.deletions.load(), 2);
    QCOMPARE(server.closings.load(), 1); // closing the server deletes without asking
    QCOMPARE(c2.Receive(buf, sizeof buf, n, replyWithinMs), -4);

    // Opened again after a close.
    QCOMPARE(server.OpenTCP("127.0.0.1", port), 0);
    ASocket c3;
    QVERIFY(connectWithin(c3, port));
}

void tst_Sockets::refusedSessionClosesAlone()
{
    EchoServer server;
    // Set before opening, so that even the first connection finds it.
    server.refuse = true;
    const int port = freePort();
    QCOMPARE(server.OpenTCP("0.0.0.0", port), 0);
    ASocket c;
    QVERIFY(connectWithin(c, port));
    char buf[4];
    long n = 0;
    // The kernel completes the connection before the server can refuse it, so connecting succeeds
    // and the refusal shows only here.
    QCOMPARE(c.Receive(buf, sizeof buf, n, replyWithinMs), -4);
    QCOMPARE(server.deletions.load(), 0);
}

// A select() set holds descriptors below 1024 only (FD_SETSIZE), so waiting on the sockets of this
// test needs another call, such as poll().
void tst_Sockets::manyClientsAboveDescriptor1023()
{
    rlimit lim{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    const rlimit saved = lim;
    if (lim.rlim_max < 2048)
        QSKIP("the descriptor limit cannot be raised to 2048 here");
    // Enough for the ballast, 200 clients and their 200 server ends, about 1,500 in all.
    lim.rlim_cur = 2048;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lim), 0);

    // 1,100 descriptors in use push every socket that follows above 1023.
    std::vector<int> ballast;
    for (int i = 0; i < 1100; ++i)
        ballast.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // New descriptors take the lowest free number, so 1,100 open ones must reach at least 1099.
    QVERIFY(ballast.back() > 1023);

    {
        EchoServer server;
        const int port = freePort();
        QCOMPARE(server.OpenTCP("127.0.0.1", port), 0);
        QVERIFY(server.GetFileDescriptor() > 1023);
        std::vector<std::unique_ptr<ASocket>> clients;
        for (int i = 0; i < 200; ++i) {
            clients.push_back(std::make_unique<ASocket>());
            QVERIFY(connectWithin(*clients.back(), port));
        }
        // Every client is served, the last ones too (more than 64, all above 1023).
        for (int i = 199; i >= 0; --i) {
            const QByteArray msg = QByteArray::number(i);
            QCOMPARE(clients[i]->Send(msg.constData(), msg.size()), 0);
            char buf[16];
            long n = 0;
            QCOMPARE(clients[i]->Receive(buf, sizeof buf, n, replyWithinMs), 0);
            QCOMPARE(QByteArray(buf, int(n)), msg);
        }
    }
    for (int fd : ballast)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

void tst_Sockets::serverPortTaken()
{
    // A listener without SO_REUSEADDR holds the port.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(holder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    QCOMPARE(::listen(holder, 1), 0);
    socklen_t len = sizeof sa;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&sa), &len);

    EchoServer server;
    // A failed opening must leave neither a running thread nor a descriptor behind.
    QCOMPARE(server.OpenTCP("127.0.0.1", ntohs(sa.sin_port)), -2);
    QVERIFY(!server.isRunning());
    QCOMPARE(server.GetFileDescriptor(), -1);
    ::close(holder);
}

void tst_Sockets::datagramText()
{
    REQUIRE_PROGRAM(python3, "python3");
    const int port = freePort(SOCK_DGRAM);
    // A receiver we did not write prints the datagram's bytes.
    QProcess py;
    py.start(python3, {"-c",
                       "import socket,sys; s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); "
                       "s.bind(('127.0.0.1',int(sys.argv[1]))); print('ready',flush=True); "
                       "d,a=s.recvfrom(65536); print(d.hex(),flush=True)",
                       QString::number(port)});
    // A datagram sent before the receiver is bound would be lost, so the script reports when it is
    // ready.
    QVERIFY(py.waitForReadyRead(10000));
    QCOMPARE(py.readLine().trimmed(), QByteArray("ready"));

    PSocket sender(0);
    QVERIFY(sender.GetSocketId() >= 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string text = "abc";
    // The terminating zero travels with the text: "abc" makes 4 bytes, 61 62 63 00 in the
    // receiver's output.
    QCOMPARE(sender.SendMessageW(text, &to), 4);
    QVERIFY(py.waitForFinished(10000));
    QCOMPARE(py.readAllStandardOutput().trimmed(), QByteArray("61626300"));

    // And back through our own receiver, bound on every address.
    const int port2 = freePort(SOCK_DGRAM);
    PSocket receiver(port2);
    QCOMPARE(receiver.BindSocket(), 0);
    to.sin_port = htons(quint16(port2));
    QCOMPARE(sender.SendMessageW(text, &to), 4);
    sockaddr_in from{};
    std::string got = "old";
    // The count includes the zero, but the string handed back does not.
    QCOMPARE(receiver.ReceiveMessage(&from, got), 4);
    QCOMPARE(got, std::string("abc"));
    QCOMPARE(ntohl(from.sin_addr.s_addr), quint32(INADDR_LOOPBACK));
}

void tst_Sockets::longDatagramFails()
{
    const int port = freePort(SOCK_DGRAM);
    PSocket receiver(port);
    QCOMPARE(receiver.BindSocket(), 0);
    PSocket sender(0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With its zero this makes 5000 bytes, which can be sent but is more than ReceiveMessage
    // accepts.
    std::string big(4999, 'z');
    QCOMPARE(sender.SendMessageW(big, &to), 5000);
    std::string small = "ok";
    QCOMPARE(sender.SendMessageW(small, &to), 3);

    std::string got = "old";
    QCOMPARE(receiver.ReceiveMessage(nullptr, got), -1);
    QCOMPARE(got, std::string("old"));
    // The refused datagram was taken off the queue, so the next call gets "ok" and its zero, 3
    // bytes.
    QCOMPARE(receiver.ReceiveMessage(nullptr, got), 3);
    QCOMPARE(got, std::string("ok"));

    // The queue is empty now: a blocking socket would wait here without end.
    QCOMPARE(receiver.SetSocketNonBlocking(1), 0);
    QCOMPARE(receiver.ReceiveMessage(nullptr, got), -1);
    QCOMPARE(errno, EAGAIN);
    QCOMPARE(receiver.SetSocketNonBlocking(0), 0);
}

void tst_Sockets::failedDatagramSocketLeavesStdinAlone()
{
    // With the descriptor limit at the lowest free descriptor, socket() must fail.
    const int lowest = ::fcntl(0, F_DUPFD, 0);
    QVERIFY(lowest > 0);
    ::close(lowest);
    rlimit lim{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    const rlimit saved = lim;
    // The limit is one above the highest number allowed: 3 permits 0 to 2, which are all in use.
    lim.rlim_cur = rlim_t(lowest);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lim), 0);
    const bool stdinOpen = ::fcntl(0, F_GETFD) != -1;
    {
        PSocket failed(4000);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(failed.GetSocketId(), -1);
        QCOMPARE(failed.GetPort(), 0);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // Checked after the scope, because it is the destructor of the failed socket that must not
    // close descriptor 0.
    QCOMPARE(::fcntl(0, F_GETFD) != -1, stdinOpen);
}

QTEST_GUILESS_MAIN(tst_Sockets)
#include "tst_sockets.moc"
