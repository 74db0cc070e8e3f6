#pragma once

#include "linkaroglobal.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <pthread.h>

// Socket event bits, as the handler interface has always numbered them.
enum : qint32 {
    FD_READ = 0x01,
    FD_WRITE = 0x02,
    FD_OOB = 0x04,
    FD_ACCEPT = 0x08,
    FD_CONNECT = 0x10,
    FD_CLOSE = 0x20,
};

// Status codes: 0 success, a system error e above 0 as (e & 0xFFFF) | 0x80070000.
LINKARO_EXPORT qint32 linkaroStatus(int error);

// An owning byte array: data and count, freed with the array.
template <typename T>
class FixedArray
{
public:
    FixedArray() = default;
    FixedArray(const T* data, uint64_t count)
        : m_data(count ? new T[count] : nullptr)
        , m_count(count)
    {
        if (count)
            std::memcpy(m_data.get(), data, count * sizeof(T));
    }
    const T* data() const { return m_data.get(); }
    uint64_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

private:
    std::unique_ptr<T[]> m_data;
    uint64_t m_count = 0;
};

// A native thread with a stop event that runs ThreadProc.
class LINKARO_EXPORT thread
{
public:
    thread();
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;
    virtual ~thread();

protected:
    virtual quint32 ThreadProc() { return 0; }
    bool startThread();
    // Signals the stop event and joins, unless called on the thread itself.
    void stopThread();
    bool threadExists() const { return m_running; }
    bool onOwnThread() const;
    void resetStop();
    int stopEvent() const { return m_stopFd; }

private:
    static void* entry(void* object);
    pthread_t m_thread{};
    bool m_running = false;
    int m_stopFd = -1;
};

class CSocket;

// Callbacks of a watched socket; they run on the socket's thread.
class LINKARO_EXPORT ISocketEvent
{
public:
    virtual ~ISocketEvent() = default;
    virtual void OnAcceptReady(CSocket*) {}
    virtual void OnReadReady(CSocket*) {}
    virtual void OnClose(CSocket*) {}
};

// A socket watched on its own thread. Read and accept readiness are reported once and again
// only after readData or acceptConnection took something, so a handler that never reads
// leaves the thread idle instead of spinning. A closed peer is reported once and ends the
// watch.
class LINKARO_EXPORT CSocket : public thread
{
public:
    CSocket(int family, int type, int protocol);
    explicit CSocket(int socket);
    ~CSocket() override;

    int getSocket() const { return m_socket; }
    int Detach();

    // address in network byte order, port in host order; binds and listens.
    qint32 setAddress(quint32 address, quint16 port);
    // Send everything or report why not.
    qint32 sendData(const unsigned char* data, int length);
    qint32 sendTo(const unsigned char* data, int length, quint32 address, int port);
    // The caller owns the new socket.
    qint32 acceptConnection(CSocket** out);
    FixedArray<unsigned char> readData();

    // Events 0 ends the watch; a later non-zero call starts it again. Makes the socket
    // non-blocking.
    qint32 SetEvents(qint32 events, ISocketEvent* handler);

protected:
    quint32 ThreadProc() override;

private:
    unsigned char m_buffer[32768];
    int m_socket = -1;
    std::atomic<qint32> m_events{0};
    std::atomic<ISocketEvent*> m_handler{nullptr};
    std::atomic<bool> m_readArmed{true};
    std::atomic<bool> m_acceptArmed{true};
    int m_wakeFd = -1;
};
