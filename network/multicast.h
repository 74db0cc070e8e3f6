#pragma once

#include "linkaroglobal.h"

#include <QtGlobal>

#include <netinet/in.h>

// One IPv4 multicast endpoint: a sender (SERVER) that splits a block into datagrams of its packet
// size and sends them to the group, or a receiver (CLIENT) bound to the group port. Datagrams carry
// the caller's bytes only. Every failure leaves its text in message(). A copy holds a duplicate of
// the socket, so each closes only its own.
class LINKARO_EXPORT IPMulticastBase
{
public:
    enum objType : qint32 { CLIENT = 0, SERVER = 1 };

    IPMulticastBase();
    IPMulticastBase(const IPMulticastBase& other);
    IPMulticastBase& operator=(const IPMulticastBase& other);
    virtual ~IPMulticastBase();

    // Sets the endpoint up in its role. group may be null (the current group is kept) and holds
    // at most 15 characters. 0 success, 1 a socket set-up failure or a refused argument, -1 when
    // sockets cannot start.
    virtual int IIPMulticastBase(objType role, const char* group, int port, int ttl, int unused = 0);
    // SERVER only. A given packet size becomes the endpoint's; the bytes go out in datagrams of
    // that size, the last one taking the rest. The byte count sent, or -1.
    virtual int Send(char* data, quint32 length, int* packetSize = nullptr);
    // CLIENT only. One datagram of at most *size bytes, its sender kept as groupAddress(); a
    // longer datagram fails. The byte count, or -1.
    virtual int Receive(char* buffer, quint32* size);
    virtual int Drop_Multicast();
    virtual int Add_Multicast();

    static qint32 m_winSockStarted;

    objType role() const { return m_role; }
    int ttl() const { return m_ttl; }
    quint16 port() const { return m_port; }
    quint16 packetSize() const { return m_packetSize; }
    const char* groupText() const { return m_groupText; }
    const char* message() const { return m_message; }
    const sockaddr_in& groupAddress() const { return m_groupAddress; }
    const sockaddr_in& localAddress() const { return m_localAddress; }
    int socketDescriptor() const { return m_socket; }

protected:
    virtual int startWINSock();
    virtual int stopWINSock();

private:
    void setMessage(const char* text);
    int membership(int option);

    objType m_role = CLIENT;
    int m_socket = -1;
    int m_ttl = 1;
    quint16 m_port = 1420;
    quint16 m_packetSize = 8192;
    sockaddr_in m_localAddress{};
    sockaddr_in m_groupAddress{};
    char m_groupText[16] = "239.192.1.1";
    char m_message[256] = "";
};

// A lean multicast sender: datagrams of at most its maximum size (never above 49152) to a group,
// results as status codes (0 success, 0x8000FFFF no socket, 0x80070057 no datagram size, a
// system error e as (e & 0xFFFF) | 0x80070000). A copy holds a duplicate of the socket.
class LINKARO_EXPORT CNetSender
{
public:
    // status is written only on failure.
    CNetSender(quint32 maximumSize, qint32* status);
    CNetSender(const CNetSender& other);
    CNetSender& operator=(const CNetSender& other);
    virtual ~CNetSender();

    // Group, port and interface in network byte order, used as given. 1 when joined; on failure
    // no socket is left and the status of the error is returned.
    qint32 JoinMulticast(quint32 group, quint16 port, quint32 interfaceAddress, quint32 ttl);
    qint32 LeaveMulticast();
    int Set_SNDBuf(int size);
    virtual qint32 Send(const unsigned char* data, quint32 length);

    int socketDescriptor() const { return m_socket; }

private:
    int m_socket = -1;
    quint32 m_maximumSize = 0;
    sockaddr_in m_destination{};
};
