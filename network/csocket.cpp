/*
 * Lets a handler object react to a socket from a watcher thread, which polls three descriptors: a
 * stop eventfd, a wake eventfd and the socket itself. SetEvents stores the handler and mask, makes
 * the socket non-blocking and starts ThreadProc, which makes the callbacks. A read or accept
 * report disarms itself; readData and acceptConnection arm it again and write the wake eventfd so
 * that poll is entered with a fresh mask. Sending does not involve the watcher and runs in the
 * caller's thread.
 */
#include "csocket.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

qint32 linkaroStatus(int error)
{
    // Zero and negative values pass through, so an already converted status can be converted again
    // unchanged. As an example, error 11 becomes 0x8007000B, which is negative as a qint32.
    if (error <= 0)
        return error;
    return qint32((quint32(error) & 0xFFFFu) | 0x80070000u);
}

thread::thread()
    : m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

thread::~thread()
{
    stopThread();
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

void* thread::entry(void* object)
{
    static_cast<thread*>(object)->ThreadProc();
    return nullptr;
}

bool thread::startThread()
{
    if (m_running)
        return true;
    // stopThread writes the eventfd even when no thread runs, and nothing else drains it. Without
    // this reset the new thread would leave at its first poll.
    resetStop();
    if (::pthread_create(&m_thread, nullptr, &thread::entry, this) != 0)
        return false;
    m_running = true;
    return true;
}

void thread::stopThread()
{
    if (m_stopFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto w = ::write(m_stopFd, &one, sizeof one);
    }
    if (!m_running)
        return;
    // A thread cannot join itself, so a call from inside a callback detaches it and returns while
    // ThreadProc is still on the stack.
    if (onOwnThread())
        ::pthread_detach(m_thread);
    else
        ::pthread_join(m_thread, nullptr);
    m_running = false;
}

bool thread::onOwnThread() const
{
    return m_running && ::pthread_equal(m_thread, ::pthread_self());
}

void thread::resetStop()
{
    uint64_t v;
    // One read takes the whole eventfd counter and sets it to zero; the next fails at once because
    // the descriptor is non-blocking, which ends the loop.
    while (::read(m_stopFd, &v, sizeof v) > 0) {
    }
}

CSocket::CSocket(int family, int type, int protocol)
    : m_socket(::socket(family, type | SOCK_CLOEXEC, protocol))
    , m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CSocket::CSocket(int socket)
    : m_socket(socket)
    , m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CSocket::~CSocket()
{
    // Before the members go: the watcher reads them.
    stopThread();
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

int CSocket::Detach()
{
    // Ownership of the descriptor passes to the caller: with -1 stored, the destructor no longer
    // closes it.
    const int s = m_socket;
    m_socket = -1;
    return s;
}

qint32 CSocket::setAddress(quint32 address, quint16 port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return linkaroStatus(errno);
    ::listen(m_socket, SOMAXCONN);
    return 0;
}

namespace {
// Sends the rest after a short send; a non-blocking socket gets up to a second per stall.
qint32 sendAll(int fd, const unsigned char* data, int length, const sockaddr_in* to)
{
    if (length < 0 || (!data && length > 0))
        return linkaroStatus(EINVAL);
    int done = 0;
    // The body runs at least once, so a length of 0 still makes one call; through sendTo that
    // sends an empty datagram.
    do {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; without it
        // SIGPIPE would by default end the process.
        const ssize_t n = to ? ::sendto(fd, data + done, size_t(length - done), MSG_NOSIGNAL,
                                        reinterpret_cast<const sockaddr*>(to), sizeof *to)
                             : ::send(fd, data + done, size_t(length - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 1000) > 0)
                    continue;
                return linkaroStatus(EAGAIN);
            }
            return linkaroStatus(errno);
        }
        // A datagram goes whole or not at all.
        if (to && n != length)
            return linkaroStatus(EMSGSIZE);
        // If 4096 of 10000 bytes were taken, the next round offers the remaining 5904 from offset
        // 4096.
        done += int(n);
    } while (done < length);
    return 0;
}
} // namespace

qint32 CSocket::sendData(const unsigned char* data, int length)
{
    return sendAll(m_socket, data, length, nullptr);
}

qint32 CSocket::sendTo(const unsigned char* data, int length, quint32 address, int port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(quint16(port & 0xFFFF));
    return sendAll(m_socket, data, length, &sa);
}

namespace {
void wake(int fd)
{
    const uint64_t one = 1;
    [[maybe_unused]] const auto w = ::write(fd, &one, sizeof one);
}
} // namespace

qint32 CSocket::acceptConnection(CSocket** out)
{
    if (out)
        *out = nullptr;
    const int fd = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    // Saved before wake, whose write may change errno.
    const int err = errno;
    // Armed again on failure too, so that a failed accept does not end the accept reports.
    m_acceptArmed = true;
    wake(m_wakeFd);
    if (fd < 0)
        return linkaroStatus(err);
    auto* s = new (std::nothrow) CSocket(fd);
    if (!s) {
        ::close(fd);
        return linkaroStatus(ENOMEM);
    }
    if (out)
        *out = s;
    else
        delete s;
    return 0;
}

FixedArray<unsigned char> CSocket::readData()
{
    ssize_t n;
    do
        n = ::recv(m_socket, m_buffer, sizeof m_buffer, 0);
    while (n < 0 && errno == EINTR);
    m_readArmed = true;
    wake(m_wakeFd);
    // An empty result covers end of stream, an error and no data yet alike. One call takes at most
    // 32768 bytes; what remains keeps the socket readable, so the watcher reports it again.
    if (n <= 0)
        return {};
    return FixedArray<unsigned char>(m_buffer, uint64_t(n));
}

qint32 CSocket::SetEvents(qint32 events, ISocketEvent* handler)
{
    m_handler = handler;
    if (events == 0) {
        stopThread();
        return 0;
    }
    const int flags = ::fcntl(m_socket, F_GETFL);
    if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return linkaroStatus(errno);
    m_events = events | FD_CLOSE;
    // A running watcher keeps its thread; the wake only makes it leave poll and pick up the new
    // mask.
    if (threadExists()) {
        wake(m_wakeFd);
        return 0;
    }
    m_readArmed = true;
    m_acceptArmed = true;
    return startThread() ? 0 : linkaroStatus(EAGAIN);
}

quint32 CSocket::ThreadProc()
{
    for (;;) {
        const qint32 ev = m_events;
        // Requested in every round, so a peer's shutdown is noticed even while reading is
        // disarmed; POLLHUP and POLLERR are reported without being asked for.
        short want = POLLRDHUP;
        if ((ev & FD_READ) && m_readArmed)
            want |= POLLIN;
        if ((ev & FD_ACCEPT) && m_acceptArmed)
            want |= POLLIN;
        pollfd fds[3] = {{stopEvent(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {m_socket, want, 0}};
        const int r = ::poll(fds, 3, -1);
        if (r < 0 && errno != EINTR)
            return 0;
        if (fds[0].revents)
            return 0;
        if (fds[1].revents) {
            uint64_t v;
            [[maybe_unused]] const auto rd = ::read(m_wakeFd, &v, sizeof v);
        }
        const short got = fds[2].revents;
        ISocketEvent* h = m_handler;
        if (!got)
            continue;
        // An invalid descriptor would make every further poll return immediately, so the loop ends
        // here.
        if (got & POLLNVAL)
            return 0;
        const bool closed = got & (POLLRDHUP | POLLHUP | POLLERR);
        if ((got & POLLIN) && (ev & FD_ACCEPT) && m_acceptArmed) {
            // Disarm before the callback: the handler may call acceptConnection, which arms again,
            // and clearing the flag afterwards would lose that. The read branch below follows the
            // same order.
            m_acceptArmed = false;
            if (h)
                h->OnAcceptReady(this);
        }
        if ((got & POLLIN) && (ev & FD_READ) && m_readArmed) {
            m_readArmed = false;
            if (h)
                h->OnReadReady(this);
        }
        // This comes after the read report, so data that arrived together with the hang-up is
        // announced before OnClose.
        if (closed) {
            if (h)
                h->OnClose(this);
            return 0;
        }
    }
}
