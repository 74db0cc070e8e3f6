/*
 * Wraps stream and datagram sockets and runs a server thread over them. ASocket and PSocket each
 * own one descriptor, with -1 for none, and copies get duplicates. SocketServer is itself an
 * ASocket: Open binds and listens, then starts the thread, whose run waits in Select on the
 * listening socket and the sessions together, accepts connections and deletes sessions that report
 * a negative result. The list m_sockets is shared with that thread, so Close stops it before
 * touching the list.
 */
#include "sockets.h"

#include "netsysteminfo.h"

#include <QtDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {
int dupDescriptor(int fd)
{
    return fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}
} // namespace

ASocket::ASocket(int descriptor)
    : m_fd(descriptor)
{
}

ASocket::ASocket(const ASocket& other)
    : m_fd(dupDescriptor(other.m_fd))
    , m_name(other.m_name)
{
}

ASocket& ASocket::operator=(const ASocket& other)
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = dupDescriptor(other.m_fd);
        m_name = other.m_name;
    }
    return *this;
}

ASocket::~ASocket()
{
    // Not the virtual Close: a derived part is gone by now.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int ASocket::OpenTCP(const char* address, int port)
{
    sockaddr_in sa;
    IPAddress2sockaddr_in(address ? address : "", quint16(port & 0xFFFF), sa);
    m_name.clear();
    Close();
    const int r = Create(AF_INET);
    if (r < 0)
        return r;
    return Open(reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

int ASocket::OpenDomain(const char*)
{
    return -1;
}

int ASocket::Open(sockaddr* address, socklen_t size)
{
    int r;
    do
        r = ::connect(m_fd, address, size);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        ::close(m_fd);
        // After a failed connect the object has no socket again, so a new try has to go through
        // Create.
        m_fd = -1;
        return -1;
    }
    return 0;
}

int ASocket::Create(int family)
{
    m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return m_fd < 0 ? m_fd : 0;
}

void ASocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int ASocket::Receive(void* buffer, long size, long& received, int timeout)
{
    if (!buffer || size < 1)
        return -1;
    if (m_fd < 0)
        return -2;
    // 1500 ms becomes 1 s and 500000 microseconds. SO_RCVTIMEO takes a zero timeval as no limit,
    // so a timeout of 0 or below waits until data comes.
    timeval tv{timeout / 1000, (timeout % 1000) * 1000};
    if (timeout < 0)
        tv = timeval{0, 0};
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return -3;
    ssize_t n;
    do
        n = ::recv(m_fd, buffer, size_t(size), 0);
    while (n < 0 && errno == EINTR);
    received = n > 0 ? long(n) : 0;
    if (n > 0)
        return 0;
    // -3 here is a timeout; -4 is a connection the peer closed (n is 0) or another error.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return -3;
    return -4;
}

int ASocket::Receive(void* buffer, long size, long& received)
{
    return Receive(buffer, size, received, 0);
}

int ASocket::Send(const void* buffer, long size)
{
    if (!buffer || size < 1)
        return -1;
    if (m_fd < 0)
        return -2;
    const auto* p = static_cast<const char*>(buffer);
    long left = size;
    // send may take only part of the bytes, so the loop goes on from there. After -4 an unknown
    // part may already be out.
    while (left > 0) {
        const ssize_t n = ::send(m_fd, p, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -4;
        p += n;
        left -= n;
    }
    return 0;
}

ASocket* ASocket::Select(std::list<ASocket*>& sockets, int timeout)
{
    std::vector<pollfd> fds;
    for (ASocket* s : sockets) {
        if (!s || s->m_fd < 0)
            continue;
        bool seen = false;
        for (const pollfd& p : fds)
            seen = seen || p.fd == s->m_fd;
        if (!seen)
            fds.push_back(pollfd{s->m_fd, POLLIN, 0});
    }
    if (fds.empty())
        return nullptr;
    int r;
    do
        r = ::poll(fds.data(), fds.size(), timeout);
    while (r < 0 && errno == EINTR);
    if (r <= 0)
        return nullptr;
    // The earliest ready socket in list order wins, one per call. POLLHUP and POLLERR count as
    // ready, so a reader learns of a lost connection from Receive.
    for (ASocket* s : sockets) {
        if (!s || s->m_fd < 0)
            continue;
        for (const pollfd& p : fds)
            if (p.fd == s->m_fd && (p.revents & (POLLIN | POLLHUP | POLLERR)))
                return s;
    }
    return nullptr;
}

PSocket::PSocket(int port)
    : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    , m_port(port)
{
    if (m_fd < 0)
        m_port = 0;
}

PSocket::PSocket(const PSocket& other)
    : m_fd(dupDescriptor(other.m_fd))
    , m_port(other.m_port)
{
}

PSocket& PSocket::operator=(const PSocket& other)
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = dupDescriptor(other.m_fd);
        m_port = other.m_port;
    }
    return *this;
}

PSocket::~PSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {
int setIntOption(int fd, int option, int value)
{
    return ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}
} // namespace

int PSocket::SetSocketDebug(int on)
{
    return setIntOption(m_fd, SO_DEBUG, on);
}

int PSocket::SetKeepAlive(int on)
{
    return setIntOption(m_fd, SO_KEEPALIVE, on);
}

int PSocket::SetSendBufSize(int size)
{
    return setIntOption(m_fd, SO_SNDBUF, size);
}

int PSocket::SetReceiveBufSize(int size)
{
    return setIntOption(m_fd, SO_RCVBUF, size);
}

int PSocket::SetSocketNonBlocking(int on)
{
    // The flags are read first so that only O_NONBLOCK changes.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0)
        return -1;
    return ::fcntl(m_fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0 ? -1 : 0;
}

// The argument is ignored: the port is the constructor's, or 0 when the socket could not be made.
int PSocket::BindSocket(int)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(quint16(m_port));
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    return ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

int PSocket::SendMessageW(std::string& text, sockaddr_in* destination)
{
    // The terminating zero travels along, so "abc" sends and returns 4. A null destination needs a
    // connected socket.
    const size_t len = text.size() + 1;
    const ssize_t n = ::sendto(m_fd, text.c_str(), len, MSG_NOSIGNAL,
                               reinterpret_cast<sockaddr*>(destination),
                               destination ? sizeof *destination : 0);
    // A datagram goes whole or not at all; anything less is a failure.
    if (n != ssize_t(len))
        return -1;
    return int(n);
}

int PSocket::ReceiveMessage(sockaddr_in* source, std::string& text)
{
    char buffer[4096] = {};
    socklen_t len = source ? sizeof *source : 0;
    ssize_t n;
    do
        n = ::recvfrom(m_fd, buffer, sizeof buffer, MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(source), source ? &len : nullptr);
    while (n < 0 && errno == EINTR);
    // MSG_TRUNC reports the real length, so a datagram above 4096 bytes is refused instead of cut.
    if (n > ssize_t(sizeof buffer)) {
        errno = EMSGSIZE;
        return -1;
    }
    if (n < 1)
        return int(n);
    // The text ends at the first zero or at the datagram's end; the count returned includes the
    // zero, 4 for "abc". An empty datagram has returned 0 above with text unchanged.
    size_t end = 0;
    while (end < size_t(n) && buffer[end] != '\0')
        ++end;
    text.assign(buffer, end);
    return int(n);
}

SocketServer::SocketServer()
{
    // Listed with the sessions so that one Select watches both. Code that deletes list entries
    // must spare this one.
    m_sockets.push_back(static_cast<ASocket*>(this));
}

SocketServer::~SocketServer()
{
    SocketServer::Close();
    m_sockets.clear();
}

int SocketServer::Open(sockaddr* address, socklen_t size)
{
    if (m_fd < 0) {
        Close();
        return -1;
    }
    const int one = 1;
    // SO_REUSEADDR before bind lets a restarted server take its port while old connections linger.
    // The thread starts only once listen has worked.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || ::bind(m_fd, address, size) != 0 || ::listen(m_fd, 32) != 0) {
        Close();
        return -2;
    }
    StartListening();
    return 0;
}

void SocketServer::Close()
{
    // The thread must have ended before sessions are deleted, since it uses the same list without
    // a lock.
    StopListening();
    for (auto it = m_sockets.begin(); it != m_sockets.end();) {
        if (*it == static_cast<ASocket*>(this)) {
            ++it;
            continue;
        }
        delete *it;
        it = m_sockets.erase(it);
    }
    Unlink();
    // Named by class because a virtual call would come back here without end.
    ASocket::Close();
}

void SocketServer::StartListening()
{
    // Cleared before start; run would otherwise end at once.
    m_stop = false;
    start(QThread::InheritPriority);
}

void SocketServer::StopListening()
{
    m_stop = true;
    // An idle run looks at m_stop about every 100 ms; a session call in progress has to return
    // first.
    if (isRunning())
        wait();
}

void SocketServer::Unlink()
{
    if (IsNamed())
        ::unlink(GetName());
}

void SocketServer::run()
{
    ASocket* const self = this;
    while (!m_stop) {
        ASocket* s = Select(m_sockets, 100);
        if (!s)
            continue;
        if (s == self) {
            Accept();
            continue;
        }
        auto* session = dynamic_cast<ServerSession*>(s);
        if (!session || session->SessionReady() >= 0)
            continue;
        session->SessionClosing();
        const int fd = session->GetFileDescriptor();
        for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it) {
            if (*it != self && (*it)->GetFileDescriptor() == fd) {
                delete *it;
                m_sockets.erase(it);
                // erase made the iterator invalid, so the loop must end here.
                break;
            }
        }
    }
}

void SocketServer::Accept()
{
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    char text[22] = {};
    // Other address families hand CreateSession an empty text.
    if (peer.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    ServerSession* session = nullptr;
    try {
        session = CreateSession(fd, std::string(text));
    } catch (const std::bad_alloc&) {
        session = nullptr;
    }
    // No session has taken fd, so it is closed here and the server goes on accepting.
    if (!session) {
        ::close(fd);
        return;
    }
    m_sockets.push_back(session);
}
