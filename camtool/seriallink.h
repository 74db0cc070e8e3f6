#pragma once

#include <QString>

#include <array>
#include <memory>

class QSerialPort;

// The program's one serial link to the camera: 115200 baud, 8 data bits, no parity, one stop
// bit, no flow control, DTR and RTS off. Every exchange is synchronous on the calling thread.
// Results are 0 for success and 255 for failure, as the protocol code expects.
//
// A read returns when the asked count has arrived, 100 ms after the last byte once one came, or
// 2000 ms plus 50 ms per asked byte after it started, whichever is first; a port error (the
// adapter pulled, the other end gone) ends it at once as a failure and marks the port lost.
// A write of n bytes waits at most 1000 ms plus 500 ms per byte.
//
// The port is held exclusively: a second link (of this or another program) cannot open it.
class SerialLink
{
public:
    static constexpr int Ok = 0;
    static constexpr int Failed = 255;
    static constexpr int BufferSize = 1024;
    static constexpr int FrameSize = 64;

    SerialLink();
    ~SerialLink();
    SerialLink(const SerialLink &) = delete;
    SerialLink &operator=(const SerialLink &) = delete;

    // `location` is a device path (/dev/ttyS0, a pty link) or a name under /dev (ttyS0).
    int openLink(const QString &location);
    int closeLink();
    bool isOpen() const;

    int writeBytes(const char *frame, int count);
    // The command text and its NUL go out; input still waiting from earlier commands is dropped
    // first, so a reply nobody read never answers the next query.
    int sendCommand(const QString &text);
    int readBytes(int count);
    // readBytes, then a failure also when the first byte is NUL; `pos` is the index of the value
    // part in buffer().
    int readReply(int count, int &pos);

    const char *buffer() const { return reply.data(); }
    // True once a port error (not a time-out) ended a read or write: the device is gone.
    bool portLost() const { return lost; }
    // Why the last open, write or read failed, for the operator.
    QString errorText() const { return lastError; }

private:
    void fail(const QString &what);
    void discardInput();

    std::unique_ptr<QSerialPort> port;
    std::array<char, BufferSize> reply{};
    bool lost = false;
    QString lastError;
};
