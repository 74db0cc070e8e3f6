/*
 * Carries commands and replies over one QSerialPort, blocking until done or out of time.
 * sendCommand empties the input and writes a frame; readReply then fills the shared reply buffer
 * and locates the value in it, so the two are called in that order. A time-out leaves the link
 * usable, but a port error met while writing or reading sets lost, after which both fail until
 * closeLink and a new openLink.
 */
#include "seriallink.h"

#include "replyparse.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <cstring>

namespace {

constexpr int intervalMs = 100;
constexpr int readConstantMs = 2000;
constexpr int readPerByteMs = 50;
constexpr int writeConstantMs = 1000;
constexpr int writePerByteMs = 500;

bool isPortError(QSerialPort::SerialPortError e)
{
    return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
}

} // namespace

SerialLink::SerialLink() = default;

SerialLink::~SerialLink()
{
    closeLink();
}

void SerialLink::fail(const QString &what)
{
    const QString name = port ? port->portName() : QString();
    lastError = QStringLiteral("Serial port %1: %2").arg(name, what);
}

int SerialLink::openLink(const QString &location)
{
    if (port)
        return Failed;
    lost = false;
    lastError.clear();
    auto p = std::make_unique<QSerialPort>();
    p->setPortName(location);
    // QSerialPort takes a lock file beside the device's name, which keeps out every other
    // QSerialPort user, root included, and sets TIOCEXCL.
    if (!p->open(QIODevice::ReadWrite)) {
        lastError = QStringLiteral("Serial port %1: %2").arg(location, p->errorString());
        return Failed;
    }
    p->setBaudRate(QSerialPort::Baud115200);
    p->setDataBits(QSerialPort::Data8);
    p->setParity(QSerialPort::NoParity);
    p->setStopBits(QSerialPort::OneStop);
    p->setFlowControl(QSerialPort::NoFlowControl);
    // Pseudo-terminals and some adapters have no modem lines and refuse these; the link runs
    // without them, so the refusal is dropped.
    p->setDataTerminalReady(false);
    p->setRequestToSend(false);
    p->clearError();
    // Stored only once opened and set up, so openLink never leaves a half-configured port behind
    // for isOpen to report.
    port = std::move(p);
    return Ok;
}

int SerialLink::closeLink()
{
    if (!port)
        return Failed;
    // lost and lastError keep their values, so the reason for a broken link can still be asked
    // after closing.
    port->close();
    port.reset();
    return Ok;
}

bool SerialLink::isOpen() const
{
    return port != nullptr;
}

int SerialLink::writeBytes(const char *frame, int count)
{
    if (!port || lost || count <= 0)
        return Failed;
    port->clearError();
    // write only hands the bytes to QSerialPort's buffer; the loop below gets them sent.
    if (port->write(frame, count) != count) {
        fail(port->errorString());
        lost = isPortError(port->error());
        return Failed;
    }
    QElapsedTimer clock;
    clock.start();
    // "ISALIVE" with its NUL is 8 bytes, so it may take 1000 + 8 * 500 = 5000 ms.
    const qint64 limit = writeConstantMs + qint64(writePerByteMs) * count;
    while (port->bytesToWrite() > 0) {
        const qint64 left = limit - clock.elapsed();
        if (left <= 0 || !port->waitForBytesWritten(int(left))) {
            if (isPortError(port->error())) {
                lost = true;
                fail(port->errorString());
            } else {
                fail(QStringLiteral("write timed out"));
            }
            // Drops the unsent rest, which would otherwise go out ahead of the next command.
            port->clear(QSerialPort::Output);
            port->clearError();
            return Failed;
        }
    }
    return Ok;
}

int SerialLink::sendCommand(const QString &text)
{
    if (!port || lost)
        return Failed;
    // The zeroed frame supplies the NUL after the text, and text beyond 63 characters is cut so
    // that the NUL still fits. "BEEP" goes out as 5 bytes.
    std::array<char, FrameSize> frame{};
    const QByteArray ascii = text.toLatin1();
    const int length = std::min<int>(int(ascii.size()), FrameSize - 1);
    std::memcpy(frame.data(), ascii.constData(), std::size_t(length));
    discardInput();
    return writeBytes(frame.data(), length + 1);
}

void SerialLink::discardInput()
{
    // Bytes the driver holds have not reached QSerialPort's buffer until it is polled.
    port->clear(QSerialPort::Input);
    while (port->waitForReadyRead(0))
        port->readAll();
    port->readAll();
    port->clearError();
}

int SerialLink::readBytes(int count)
{
    // Cleared before any early return, so a failed call cannot leave the previous reply to be
    // parsed.
    reply.fill('\0');
    if (!port || lost || count <= 0)
        return Failed;
    // Keeps the last byte free, so even the longest reply is followed by a NUL.
    count = std::min(count, BufferSize - 1);
    port->clearError();
    QElapsedTimer clock;
    clock.start();
    const qint64 total = readConstantMs + qint64(readPerByteMs) * count;
    qint64 lastByte = -1;
    int got = 0;
    while (got < count) {
        if (port->bytesAvailable() > 0) {
            const qint64 n = port->read(reply.data() + got, count - got);
            if (n > 0) {
                got += int(n);
                lastByte = clock.elapsed();
                continue;
            }
        }
        // Silence ends a short reply early: with 16 bytes asked and the last one received at 300
        // ms, reading stops at 400 ms instead of 2800 ms.
        qint64 left = total - clock.elapsed();
        if (lastByte >= 0)
            left = std::min(left, lastByte + intervalMs - clock.elapsed());
        if (left <= 0)
            break;
        if (!port->waitForReadyRead(int(left))) {
            if (isPortError(port->error())) {
                lost = true;
                fail(port->errorString());
                return Failed;
            }
            port->clearError();
        }
    }
    // The count is an upper bound: fewer bytes still make a success, and only none at all is a
    // failure here.
    if (got == 0) {
        fail(QStringLiteral("no reply"));
        return Failed;
    }
    return Ok;
}

int SerialLink::readReply(int count, int &pos)
{
    if (readBytes(count) != Ok)
        return Failed;
    if (reply[0] == '\0') {
        fail(QStringLiteral("empty reply"));
        return Failed;
    }
    pos = int(ReplyParse::valuePos(reply.data(), reply.size()));
    return Ok;
}
