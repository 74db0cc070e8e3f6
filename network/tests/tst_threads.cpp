/*
 * Qt Test checks for a thread wrapper and for a socket class that reports readiness through
 * callbacks. The wrapper tests subclass ThreadWrapper with small Function bodies and observe them
 * through atomics and the return value. Most socket tests build a loopback connection, register a
 * Recorder with SetEvents, act on the peer's side and poll until the expected event has been
 * recorded. Callbacks come on another thread, so the Recorder guards its lists with a mutex and
 * has to outlive the socket that reports to it.
 */
#include "csocket.h"
#include "threadwrapper.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The counter is raised on the worker thread and read by the test, hence atomic. It exposes a
// second run, which the return value of 7 could not.
class Seven : public ThreadWrapper
{
public:
    std::atomic<int> runs{0};

protected:
    quint32 Function() override
    {
        ++runs;
        return 7;
    }
};

// Ignores the stop request until it is released, then notices it.
class Busy : public ThreadWrapper
{
public:
    Busy(std::atomic<bool>& released, std::atomic<bool>& finished) : m_released(released), m_finished(finished) {}
    // Join has to happen here: once this destructor is over, the Function override and the two
    // references are gone, and a running thread would still be using them.
    ~Busy() override { Join(); }
    bool stoppingSeen() const { return IsStopping(); }

protected:
    quint32 Function() override
    {
        while (!m_released)
            QThread::msleep(1);
        // Relies on the stop request staying set after Stop has timed out. If it were withdrawn,
        // this loop would never end and Join would hang.
        while (!IsStopping())
            QThread::msleep(1);
        m_finished = true;
        return 1;
    }

private:
    std::atomic<bool>& m_released;
    std::atomic<bool>& m_finished;
};

// Reports the nice value the worker thread really runs at. Adding 100 keeps the unsigned result
// positive: nice -5 gives 95, nice 5 gives 105.
class NiceProbe : public ThreadWrapper
{
protected:
    quint32 Function() override
    {
        errno = 0;
        return quint32(::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid))) + 100);
    }
};

quint64 threadId()
{
    return quint64(::syscall(SYS_gettid));
}

// Callbacks and test run on different threads, so snapshot and received hand out copies made under
// the mutex. readOnReady is a plain bool: set it before SetEvents starts the callbacks.
struct Recorder : ISocketEvent
{
    std::mutex lock;
    QStringList events;
    std::atomic<int> reads{0};
    std::atomic<quint64> callbackThread{0};
    bool readOnReady = true;
    QByteArray data;
    CSocket* accepted = nullptr;

    void OnAcceptReady(CSocket* s) override
    {
        CSocket* out = nullptr;
        const qint32 r = s->acceptConnection(&out);
        std::lock_guard<std::mutex> g(lock);
        events << QStringLiteral("accept %1").arg(r);
        // Stored under the same lock as the event text, so a test that has seen "accept 0" in a
        // snapshot also sees the pointer. Nothing here deletes the socket; the test takes it over.
        accepted = out;
    }
    void OnReadReady(CSocket* s) override
    {
        callbackThread = threadId();
        ++reads;
        // Leaves the bytes in the socket on purpose, so a test can watch what happens while data
        // stays unread.
        if (!readOnReady) {
            std::lock_guard<std::mutex> g(lock);
            events << "read";
            return;
        }
        const FixedArray<unsigned char> a = s->readData();
        std::lock_guard<std::mutex> g(lock);
        events << "read";
        data.append(reinterpret_cast<const char*>(a.data()), int(a.size()));
    }
    void OnClose(CSocket*) override
    {
        std::lock_guard<std::mutex> g(lock);
        events << "close";
    }
    QStringList snapshot()
    {
        std::lock_guard<std::mutex> g(lock);
        return events;
    }
    QByteArray received()
    {
        std::lock_guard<std::mutex> g(lock);
        return data;
    }
};

// A connected TCP pair on loopback: ours as a CSocket, the peer as a plain descriptor.
struct Connection
{
    std::unique_ptr<CSocket> ours;
    int peer = -1;
    Connection()
    {
        // Port 0 lets the kernel pick a free port, and getsockname writes it back into sa for the
        // connect. The connect completes through the listener's backlog before accept4 runs, so
        // one thread can set up both ends. Closing the listener does not affect the accepted
        // connection.
        const int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(l, 1);
        socklen_t len = sizeof sa;
        ::getsockname(l, reinterpret_cast<sockaddr*>(&sa), &len);
        peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(peer, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ours = std::make_unique<CSocket>(::accept4(l, nullptr, nullptr, SOCK_CLOEXEC));
        ::close(l);
    }
    ~Connection()
    {
        if (peer >= 0)
            ::close(peer);
    }
    void closePeer()
    {
        ::close(peer);
        // Keeps the destructor from closing the same number again, which by then could belong to
        // another descriptor.
        peer = -1;
    }
};

} // namespace

class tst_Threads : public QObject
{
    Q_OBJECT
private slots:
    void wrapperNeverStarted();
    void wrapperReturnValueAndOneRun();
    void stopTimeoutThenDestructionWaits();
    void priorityAppliedAtStart();
    void statusCodes();
    void readThenCloseOnOwnThread();
    void handlerThatNeverReadsStaysIdle();
    void eventsOffAndOnAgain();
    void acceptOnListeningSocket();
    void detachLeavesSocketOpen();
    void sendToClosedPeer();
};

void tst_Threads::wrapperNeverStarted()
{
    Seven w;
    QVERIFY(w.IsDone());
    QCOMPARE(w.GetReturnValue(), 0u);
    QCOMPARE(w.GetPriority(), 0);
    w.Stop(10);
    w.Start(); // a stopped wrapper never starts
    QVERIFY(w.IsDone());
    QCOMPARE(w.runs.load(), 0);
}

void tst_Threads::wrapperReturnValueAndOneRun()
{
    Seven w;
    w.Start();
    QTRY_VERIFY(w.IsDone());
    QCOMPARE(w.GetReturnValue(), 7u);
    w.Start();
    w.Stop(1000);
    w.Start();
    // Gives a wrongly started second thread time to raise the counter before it is checked.
    QThread::msleep(50);
    QCOMPARE(w.runs.load(), 1);
}

void tst_Threads::stopTimeoutThenDestructionWaits()
{
    // The flags and the releasing thread live outside the inner scope because they are still in
    // use while w is being destroyed. letGo is declared after w and so is destroyed first, ahead
    // of the Join in ~Busy.
    std::atomic<bool> released{false};
    std::atomic<bool> finished{false};
    std::thread releaser;
    QElapsedTimer t;
    {
        Busy w(released, finished);
        // A failed check leaves the scope early: the thread is let go at once, so Join returns.
        struct LetGo {
            std::atomic<bool>& flag;
            const std::thread& later;
            ~LetGo()
            {
                // On the normal path releaser is already joinable and sets the flag itself later,
                // so the destructor of w really has to wait. On an early return there is no
                // releaser, and Join would wait for ever without this.
                if (!later.joinable())
                    flag = true;
            }
        } letGo{released, releaser};
        w.Start();
        QVERIFY(!w.IsDone());
        // The thread cannot end before it is released: Stop returns on its timeout alone.
        w.Stop(10);
        QVERIFY(!finished);
        QVERIFY(w.stoppingSeen()); // the thread still runs and must still see the request
        // Started before the releasing thread, so its 250 ms sleep lies wholly inside the measured
        // time.
        t.start();
        releaser = std::thread([&released] {
            QThread::msleep(250);
            released = true;
        });
    }
    // Must come before the checks: a failing QVERIFY returns, and destroying a joinable
    // std::thread terminates the process.
    releaser.join();
    // The destructor waited for the thread instead of leaving it on freed memory.
    QVERIFY(finished);
    QVERIFY(t.elapsed() >= 250);
}

void tst_Threads::priorityAppliedAtStart()
{
    errno = 0;
    const int before = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    NiceProbe w;
    w.SetPriority(-5); // below normal: a higher nice value, allowed without privileges
    QCOMPARE(w.GetPriority(), 0);
    w.Start();
    QCOMPARE(w.GetPriority(), -5);
    QTRY_VERIFY(w.IsDone());
    // Priority -5 is expected as nice 5. An unprivileged thread cannot lower its nice value, so if
    // the test itself runs at nice 10, the expected result is 10.
    QCOMPARE(int(w.GetReturnValue()) - 100, qMax(5, before));
}

void tst_Threads::statusCodes()
{
    QCOMPARE(quint32(linkaroStatus(0)), 0u);
    // An errno value is added to 0x80070000: EAGAIN is 11, which gives 0x8007000B. Zero and the
    // already negative -3 come back unchanged.
    QCOMPARE(quint32(linkaroStatus(EAGAIN)), 0x8007000Bu);
    QCOMPARE(quint32(linkaroStatus(ENOMEM)), 0x8007000Cu);
    QCOMPARE(linkaroStatus(-3), -3);
}

void tst_Threads::readThenCloseOnOwnThread()
{
    Recorder r; // outlives the watched socket
    Connection c;
    QCOMPARE(c.ours->SetEvents(FD_READ | FD_CLOSE, &r), 0);
    QCOMPARE(::write(c.peer, "hello", 5), ssize_t(5));
    QTRY_COMPARE(r.received(), QByteArray("hello"));
    QVERIFY(r.callbackThread != threadId());
    c.closePeer();
    QTRY_VERIFY(r.snapshot().contains("close"));
    // Leaves time for a wrongly repeated close to be recorded before the events are counted.
    QThread::msleep(50);
    // The end of the stream may come as one more read before the close; close comes last, once.
    const QStringList events = r.snapshot();
    QCOMPARE(events.first(), QStringLiteral("read"));
    QCOMPARE(events.last(), QStringLiteral("close"));
    QCOMPARE(events.count("close"), 1);
    QVERIFY(c.ours->readData().empty());
}

void tst_Threads::handlerThatNeverReadsStaysIdle()
{
    Recorder r; // outlives the watched socket
    Connection c;
    r.readOnReady = false;
    QCOMPARE(c.ours->SetEvents(FD_READ, &r), 0);
    QCOMPARE(::write(c.peer, "x", 1), ssize_t(1));
    QTRY_COMPARE(r.reads.load(), 1);
    // The byte is still unread, so a plain level-triggered watch would fire again and again. The
    // count must stay at 1 until someone reads.
    QThread::msleep(200);
    QCOMPARE(r.reads.load(), 1);

    // Reading re-arms: the next data is reported again.
    const FixedArray<unsigned char> a = c.ours->readData();
    QCOMPARE(a.size(), uint64_t(1));
    QCOMPARE(::write(c.peer, "y", 1), ssize_t(1));
    QTRY_COMPARE(r.reads.load(), 2);
}

void tst_Threads::eventsOffAndOnAgain()
{
    Recorder r; // outlives the watched socket
    Connection c;
    QCOMPARE(c.ours->SetEvents(FD_READ, &r), 0);
    QCOMPARE(c.ours->SetEvents(0, &r), 0);
    // Written while events are off, the byte waits in the kernel's receive buffer. Turning FD_READ
    // on again must report it although nothing new arrives.
    QCOMPARE(::write(c.peer, "a", 1), ssize_t(1));
    QThread::msleep(100);
    QCOMPARE(r.reads.load(), 0);
    QCOMPARE(c.ours->SetEvents(0, &r), 0);
    QCOMPARE(c.ours->SetEvents(FD_READ, &r), 0);
    QTRY_COMPARE(r.received(), QByteArray("a"));
    QVERIFY(fcntl(c.ours->getSocket(), F_GETFL) & O_NONBLOCK);
}

void tst_Threads::acceptOnListeningSocket()
{
    Recorder r;
    CSocket listener(AF_INET, SOCK_STREAM, 0);
    QCOMPARE(listener.setAddress(htonl(INADDR_LOOPBACK), 0), 0);
    QCOMPARE(listener.SetEvents(FD_ACCEPT, &r), 0);

    // A non-null start value, so the later comparison with nullptr proves that acceptConnection
    // cleared the pointer itself. It must not be dereferenced.
    CSocket* none = reinterpret_cast<CSocket*>(1);
    // Nothing pending on a non-blocking listener: would-block.
    Recorder idle; // outlives the probe
    CSocket probe(AF_INET, SOCK_STREAM, 0);
    QCOMPARE(probe.setAddress(htonl(INADDR_LOOPBACK), 0), 0);
    QCOMPARE(probe.SetEvents(FD_ACCEPT, &idle), 0);
    QCOMPARE(quint32(probe.acceptConnection(&none)), 0x8007000Bu);
    QCOMPARE(none, nullptr);

    // The listener was given port 0, so the port to connect to has to be asked from the kernel.
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(listener.getSocket(), reinterpret_cast<sockaddr*>(&sa), &len);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QCOMPARE(::connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    QTRY_COMPARE(r.snapshot(), QStringList({"accept 0"}));
    QVERIFY(r.accepted);
    std::unique_ptr<CSocket> accepted(r.accepted);
    const unsigned char msg[] = "abc";
    QCOMPARE(accepted->sendData(msg, 3), 0);
    char buf[4] = {};
    QCOMPARE(::read(client, buf, 3), ssize_t(3));
    QCOMPARE(QByteArray(buf), QByteArray("abc"));
    ::close(client);
}

void tst_Threads::detachLeavesSocketOpen()
{
    int fd;
    {
        CSocket s(AF_INET, SOCK_DGRAM, 0);
        fd = s.Detach();
        QCOMPARE(s.getSocket(), -1);
    }
    // F_GETFD succeeds only on an open descriptor, so the destructor of s did not close fd. The
    // test now owns it and closes it below.
    QVERIFY(::fcntl(fd, F_GETFD) != -1);
    ::close(fd);
}

void tst_Threads::sendToClosedPeer()
{
    Connection c;
    c.closePeer();
    const unsigned char msg[] = "abc";
    qint32 r = 0;
    // The first send may still be accepted; the peer's reset fails a later one, no SIGPIPE.
    QElapsedTimer t;
    t.start();
    // The pause between sends gives the reset time to arrive. If no send fails within 10 s, r is
    // still 0 and the check below rejects it.
    while (r == 0 && t.elapsed() < 10000) {
        r = c.ours->sendData(msg, 3);
        QThread::msleep(10);
    }
    QVERIFY(quint32(r) == 0x80070020u || quint32(r) == 0x80070068u); // EPIPE or ECONNRESET
}

QTEST_GUILESS_MAIN(tst_Threads)
#include "tst_threads.moc"
