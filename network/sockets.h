#pragma once

#include "linkaroglobal.h"

#include <QThread>

#include <atomic>
#include <list>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

// The system needs no sockets start-up here; the guard keeps its shape for callers.
class LINKARO_EXPORT WSAInit
{
public:
    WSAInit() = default;
    ~WSAInit() = default;
};

// A TCP stream socket to an IPv4 address. Results: 0 success, -1 bad argument or no
// connection, -2 not open, -3 time-out, -4 failed or closed by the peer. A copy owns a
// duplicate of the descriptor, so each closes only its own.
class LINKARO_EXPORT ASocket
{
public:
    ASocket() = default;
    explicit ASocket(int descriptor);
    ASocket(const ASocket& other);
    ASocket& operator=(const ASocket& other);
    virtual ~ASocket();

    int OpenTCP(const char* address, int port);
    int OpenDomain(const char* path);
    virtual void Close();

    // timeout in milliseconds, 0 for none.
    int Receive(void* buffer, long size, long& received, int timeout);
    int Receive(void* buffer, long size, long& received);
    // Sends the whole buffer or reports -4; a closed peer never raises a signal.
    int Send(const void* buffer, long size);

    // The first listed socket with data to read within timeout milliseconds, or null.
    static ASocket* Select(std::list<ASocket*>& sockets, int timeout);

    int GetFileDescriptor() const { return m_fd; }
    bool HasStarted() const { return true; }

protected:
    virtual int Open(sockaddr* address, socklen_t size);
    int Create(int family);
    void ResetFileDescriptor() { m_fd = -1; }
    bool IsNamed() const { return !m_name.empty(); }
    const char* GetName() const { return m_name.c_str(); }

    int m_fd = -1;
    std::string m_name;
};

// A UDP socket with option setters and zero-terminated text datagrams. Option setters and
// the datagram calls give the system's results (-1 on failure).
class LINKARO_EXPORT PSocket
{
public:
    explicit PSocket(int port);
    PSocket(const PSocket& other);
    PSocket& operator=(const PSocket& other);
    virtual ~PSocket();

    int SetSocketDebug(int on);
    int SetKeepAlive(int on);
    int SetSendBufSize(int size);
    int SetReceiveBufSize(int size);
    int SetSocketNonBlocking(int on);
    int BindSocket(int = 0);

    // One datagram of the text and its terminating zero.
    int SendMessageW(std::string& text, sockaddr_in* destination);
    // Datagrams longer than 4096 bytes fail (-1) instead of arriving cut.
    int ReceiveMessage(sockaddr_in* source, std::string& text);

    static int Cleanup() { return 0; }
    int GetSocketId() const { return m_fd; }
    int GetPort() const { return m_port; }

protected:
    PSocket() = default;
    void SetSocketId(int fd) { m_fd = fd; }
    bool HasStarted() const { return true; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// One client of a SocketServer.
class LINKARO_EXPORT ServerSession : public ASocket
{
public:
    explicit ServerSession(int descriptor) : ASocket(descriptor) {}
    ServerSession(const ServerSession& other) = default;
    // The session's work when its socket is readable; a negative result ends it.
    virtual int SessionReady() = 0;
    // Called just before the server deletes the session.
    virtual void SessionClosing() {}
};

// A listening TCP socket served by its own thread: each accepted client gets a session from
// CreateSession (null refuses it), and readable sessions get SessionReady. A subclass calls
// Close() in its own destructor: the thread may call CreateSession until then.
class LINKARO_EXPORT SocketServer : public QThread, public ASocket
{
    Q_OBJECT
public:
    SocketServer();
    ~SocketServer() override;

    // Stops the thread, deletes every session and closes the listening socket.
    void Close() override;

protected:
    int Open(sockaddr* address, socklen_t size) override;
    void run() override;
    virtual ServerSession* CreateSession(int descriptor, const std::string& peer) = 0;

private:
    void Accept();
    void StartListening();
    void StopListening();
    void Unlink();

    std::atomic<bool> m_stop{false};
    std::list<ASocket*> m_sockets;
};
