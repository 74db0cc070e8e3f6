/*
 * Moves blocks of bytes over IPv4 multicast with UDP sockets. IPMulticastBase needs
 * IIPMulticastBase before data can flow: the role given there decides whether Send or Receive
 * works, and m_groupAddress is the destination for a server but the last sender's address for a
 * client. CNetSender covers sending alone: JoinMulticast opens the socket and stores the
 * destination, Send cuts the block into datagrams, LeaveMulticast closes the socket. Both own
 * their descriptor, with -1 for none, and a copy gets a duplicate.
 */
#include "multicast.h"

#include "csocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// As qint32 both values are negative, so the sign tells them from the 0 or 1 of success.
constexpr qint32 statusUnexpected = qint32(0x8000FFFFu);
constexpr qint32 statusInvalidArgument = qint32(0x80070057u);
constexpr quint32 largestDatagram = 49152;

// The new descriptor refers to the same open socket, so options set through one hold for both. -1
// stays -1.
int duplicate(int fd)
{
    return fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

ssize_t sendDatagram(int fd, const void* data, size_t length, const sockaddr_in& to)
{
    return ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

} // namespace

// ---- IPMulticastBase -----------------------------------------------------------------------------

qint32 IPMulticastBase::m_winSockStarted = 0;

IPMulticastBase::IPMulticastBase() = default;

// The members' defaults apply first, so m_socket is -1 and the assignment finds nothing to close.
IPMulticastBase::IPMulticastBase(const IPMulticastBase& other)
{
    *this = other;
}

IPMulticastBase& IPMulticastBase::operator=(const IPMulticastBase& other)
{
    // Without this test a self-assignment would close the socket and then try to duplicate the
    // closed descriptor.
    if (this == &other)
        return *this;
    if (m_socket >= 0)
        ::close(m_socket);
    m_role = other.m_role;
    m_socket = duplicate(other.m_socket);
    m_ttl = other.m_ttl;
    m_port = other.m_port;
    m_packetSize = other.m_packetSize;
    m_localAddress = other.m_localAddress;
    m_groupAddress = other.m_groupAddress;
    std::memcpy(m_groupText, other.m_groupText, sizeof m_groupText);
    std::memcpy(m_message, other.m_message, sizeof m_message);
    return *this;
}

IPMulticastBase::~IPMulticastBase()
{
    if (m_socket >= 0) {
        // Leaving the group needs the open descriptor, so it comes before close. In a destructor
        // the virtual call reaches this class's version, not an override.
        Drop_Multicast();
        ::close(m_socket);
    }
    m_winSockStarted = 0;
}

void IPMulticastBase::setMessage(const char* text)
{
    std::snprintf(m_message, sizeof m_message, "%s", text);
}

// Nothing to start on this system; the flag keeps its meaning for callers.
int IPMulticastBase::startWINSock()
{
    m_winSockStarted = 1;
    return 0;
}

int IPMulticastBase::stopWINSock()
{
    m_winSockStarted = 0;
    return 0;
}

int IPMulticastBase::IIPMulticastBase(objType role, const char* group, int port, int ttl, int)
{
    // The group lives in a 16-character field: a longer text is refused, not cut.
    if (group && std::strlen(group) >= sizeof m_groupText) {
        setMessage("group address too long");
        return 1;
    }
    m_role = role;
    if (group)
        std::snprintf(m_groupText, sizeof m_groupText, "%s", group);
    // Only the low 16 bits count: 70000 becomes 4464.
    m_port = quint16(port);
    m_ttl = ttl;
    if (startWINSock() != 0)
        return -1;

    // A second set-up replaces the socket. A step that fails further down leaves the new one in
    // m_socket, to be closed by the next set-up or the destructor.
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        setMessage("socket() failed");
        return 1;
    }

    m_localAddress = sockaddr_in{};
    m_localAddress.sin_family = AF_INET;
    m_localAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    if (m_role == SERVER) {
        // Port 0 lets the system pick a free local port; a sender needs the group port only as its
        // destination.
        m_localAddress.sin_port = 0;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&m_localAddress), sizeof m_localAddress) != 0) {
            setMessage("bind port  failed");
            return 1;
        }
        if (membership(IP_ADD_MEMBERSHIP) != 0) {
            setMessage("setsockopt IP_ADD_MEMBERSHIP failed");
            return 1;
        }
        const int value = m_ttl;
        if (::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) != 0) {
            setMessage("setsockopt( IP_MULTICAST_TTL failed");
            return 1;
        }
        // With looping off, receivers on the sending machine do not get these datagrams.
        const int loop = 0;
        if (::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
            setMessage("setsockopt IP_MULTICAST_LOOP failed");
            return 1;
        }
        m_groupAddress = sockaddr_in{};
        m_groupAddress.sin_family = AF_INET;
        m_groupAddress.sin_addr.s_addr = ::inet_addr(m_groupText);
        m_groupAddress.sin_port = htons(m_port);
        return 0;
    }

    // Set before bind, where it takes effect: several receivers on one machine can then share the
    // group port.
    const int reuse = 1;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        setMessage("setsockopt SO_REUSEADDR failed");
        return 1;
    }
    m_localAddress.sin_port = htons(m_port);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&m_localAddress), sizeof m_localAddress) != 0) {
        setMessage("bind(  port failed, ");
        return 1;
    }
    if (membership(IP_ADD_MEMBERSHIP) != 0) {
        setMessage("setsockopt IP_ADD_MEMBERSHIP failed");
        return 1;
    }
    return 0;
}

int IPMulticastBase::membership(int option)
{
    // INADDR_ANY leaves the choice of interface to the system. Joining and leaving build the same
    // request, so both name the group in m_groupText.
    ip_mreq request{};
    request.imr_multiaddr.s_addr = ::inet_addr(m_groupText);
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(m_socket, IPPROTO_IP, option, &request, sizeof request) == 0 ? 0 : -1;
}

int IPMulticastBase::Add_Multicast()
{
    setMessage("Add_Multicast");
    return membership(IP_ADD_MEMBERSHIP);
}

int IPMulticastBase::Drop_Multicast()
{
    setMessage("Drop_Multicast");
    return membership(IP_DROP_MEMBERSHIP);
}

int IPMulticastBase::Send(char* data, quint32 length, int* packetSize)
{
    if (m_role != SERVER) {
        setMessage("object is not SERVER");
        return -1;
    }
    // The size is kept for later calls and cut to 16 bits, so 65536 becomes 0 and is refused
    // below.
    if (packetSize)
        m_packetSize = quint16(*packetSize);
    // A packet size of 0 would divide by zero.
    if (m_packetSize == 0) {
        setMessage("packet size is 0");
        return -1;
    }
    if (length < m_packetSize) {
        const ssize_t sent = sendDatagram(m_socket, data, length, m_groupAddress);
        if (sent < 0) {
            setMessage("Send failed");
            return -1;
        }
        return int(sent);
    }
    qint64 total = 0;
    // 20000 bytes at a packet size of 8192 give two whole datagrams and a rest of 3616. An error
    // midway returns -1 although earlier datagrams are already out.
    const quint32 whole = length / m_packetSize;
    for (quint32 i = 0; i < whole; ++i) {
        const ssize_t sent = sendDatagram(m_socket, data + total, m_packetSize, m_groupAddress);
        if (sent < 0) {
            setMessage("Send failed in loop");
            return -1;
        }
        total += sent;
    }
    const quint32 rest = length % m_packetSize;
    if (rest > 0) {
        const ssize_t sent = sendDatagram(m_socket, data + total, rest, m_groupAddress);
        if (sent < 0) {
            setMessage("Send failed in remain");
            return -1;
        }
        total += sent;
    }
    return int(total);
}

int IPMulticastBase::Receive(char* buffer, quint32* size)
{
    if (m_role != CLIENT) {
        setMessage("object is not CLIENT");
        return -1;
    }
    if (!size) {
        setMessage("bufferSize id 0");
        return -1;
    }
    socklen_t length = sizeof m_groupAddress;
    // MSG_TRUNC gives the datagram's whole length: one longer than the buffer is a failure, not
    // a silently cut block.
    const ssize_t got = ::recvfrom(m_socket, buffer, *size, MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&m_groupAddress), &length);
    // A 1500-byte datagram read into 1024 bytes gives got = 1500 and fails; the datagram is gone
    // from the queue all the same.
    if (got < 0 || quint64(got) > *size) {
        setMessage("Receive failed");
        return -1;
    }
    return int(got);
}

// ---- CNetSender ----------------------------------------------------------------------------------

CNetSender::CNetSender(quint32 maximumSize, qint32*)
    : m_maximumSize(maximumSize)
{
}

CNetSender::CNetSender(const CNetSender& other)
    : m_socket(duplicate(other.m_socket))
    , m_maximumSize(other.m_maximumSize)
    , m_destination(other.m_destination)
{
}

CNetSender& CNetSender::operator=(const CNetSender& other)
{
    if (this == &other)
        return *this;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = duplicate(other.m_socket);
    m_maximumSize = other.m_maximumSize;
    m_destination = other.m_destination;
    return *this;
}

// Leaving closes the socket; the destructor leaves it to LeaveMulticast as callers expect, but a
// descriptor is not leaked past the object.
CNetSender::~CNetSender()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

qint32 CNetSender::JoinMulticast(quint32 group, quint16 port, quint32 interfaceAddress, quint32 ttl)
{
    LeaveMulticast();
    auto fail = [this] {
        // errno is read before close, which may overwrite it.
        const int error = errno ? errno : 31;
        ::close(m_socket);
        m_socket = -1;
        return linkaroStatus(error);
    };
    errno = 0;
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        const int error = errno ? errno : 31;
        return linkaroStatus(error);
    }
    const int reuse = 1;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
        return fail();
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port is in network byte order already, so no htons; the socket sends from the same port
    // number it sends to.
    local.sin_port = port;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return fail();
    const int hops = int(ttl);
    if (::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops) != 0)
        return fail();
    // Chooses the interface the datagrams leave by. Sending to a group needs no membership, so
    // none is requested.
    in_addr via{};
    via.s_addr = interfaceAddress;
    if (::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) != 0)
        return fail();
    m_destination = sockaddr_in{};
    m_destination.sin_family = AF_INET;
    m_destination.sin_addr.s_addr = group;
    m_destination.sin_port = port;
    return 1;
}

qint32 CNetSender::LeaveMulticast()
{
    if (m_socket >= 0)
        ::close(m_socket);
    // The -1 keeps a later call from closing the same number again and makes Send return
    // statusUnexpected.
    m_socket = -1;
    return 0;
}

int CNetSender::Set_SNDBuf(int size)
{
    // Gives setsockopt's plain 0 or -1, not a status code; without a socket it is -1.
    return ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

qint32 CNetSender::Send(const unsigned char* data, quint32 length)
{
    if (m_socket < 0)
        return statusUnexpected;
    if (length == 0)
        return 0;
    // A maximum of 0 would never move through the bytes.
    if (m_maximumSize == 0)
        return statusInvalidArgument;
    // With a maximum of 60000, 100000 bytes go out as 49152, 49152 and 1696.
    const quint32 cut = std::min(m_maximumSize, largestDatagram);
    quint32 done = 0;
    while (done < length) {
        const quint32 size = std::min(cut, length - done);
        const ssize_t sent = sendDatagram(m_socket, data + done, size, m_destination);
        if (sent != ssize_t(size))
            return linkaroStatus(errno ? errno : 31);
        done += size;
    }
    return 0;
}
