/*
 * Talks to a camera over a serial port, one exchange at a time: a setter or getter builds a short
 * body, the shared exchange writes it, and replies are read until one ends it. Incoming bytes
 * gather in the link's buffer, where whole frames are cut out, and the accepted frame is copied
 * into the interface, from which the getters decode it. Waiting may run a nested event loop, so
 * other code on the thread, VISCA_close_serial included, can run in the middle of a call. The
 * link's loop pointer marks that state and makes further exchanges fail at once. A failed write or
 * a port error during a wait marks the link lost, and it stays so until the interface is closed
 * and opened again.
 */
#include "visca.h"
#include "viscareply.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QString>
#include <QThread>
#include <QTimer>

#include <cstring>

// Made by VISCA_open_serial and owned through the interface's link pointer until
// VISCA_close_serial. If the close comes during a wait, ownership passes to the waiting readReply.
// No field is locked, so an interface must be used from one thread at a time.
struct ViscaLink
{
    QSerialPort port;
    QByteArray pending;           // read from the port, not yet taken as a reply
    QEventLoop *loop = nullptr;   // set while a call waits
    // Set by VISCA_close_serial when it finds a wait running; it tells that wait to delete this
    // object.
    bool closedDuringWait = false;
    bool lost = false;            // a port error: every later exchange fails
};

namespace {

constexpr int maxReply = viscaMaxReply;
// Also bounds each round of waiting in writeBytes, whatever timeout the interface asks for.
constexpr uint32_t defaultReplyMs = 1000;
constexpr uint32_t defaultMoveMs = 10000;

// Picks the deadline that holds once a command has been acknowledged; until then both values wait
// for the reply timeout.
enum class Wait { Reply, Move };

// Zero in the interface means the default, so it cannot be used to ask for no waiting at all.
uint32_t replyMs(const _VISCA_interface *iface)
{
    return iface->reply_timeout_ms ? iface->reply_timeout_ms : defaultReplyMs;
}

uint32_t moveMs(const _VISCA_interface *iface)
{
    return iface->move_timeout_ms ? iface->move_timeout_ms : defaultMoveMs;
}

// First byte of the camera's answers: address 1 gives (1 + 8) << 4 = 0x90, address 7 gives 0xF0.
// Higher address bits are dropped, as they are in the header of the outgoing packet.
unsigned char replyHeader(const _VISCA_camera *camera)
{
    return static_cast<unsigned char>(((camera->address & 0x07) + 8) << 4);
}

// A link free for an exchange: open, not lost, and no call of ours waiting on it.
ViscaLink *usableLink(_VISCA_interface *iface)
{
    if (!iface || !iface->link)
        return nullptr;
    ViscaLink *link = iface->link;
    // A set loop means an earlier call further down the stack is still waiting. A slot run by that
    // loop may call in here; a second exchange would clear the first one's input and overwrite its
    // loop pointer.
    if (link->loop || link->lost || !link->port.isOpen())
        return nullptr;
    return link;
}

// Closed is the one result after which the caller must delete the link.
enum class WaitResult { Data, TimedOut, Closed, Error };

// Waits for more input until the deadline. On a thread with an event loop the loop runs without
// user input, so paints, timers and queued frames go on; elsewhere the port's own wait is used.
WaitResult waitForInput(ViscaLink *link, const QDeadlineTimer &deadline)
{
    // A deadline that never expires reports -1 here and would count as timed out, so callers must
    // pass a finite one.
    const qint64 remaining = deadline.remainingTime();
    if (remaining <= 0)
        return WaitResult::TimedOut;
    if (!QThread::currentThread()->eventDispatcher()) {
        if (link->port.waitForReadyRead(static_cast<int>(remaining)))
            return WaitResult::Data;
        // A quiet camera ends here too; telling it from a real port error keeps the link usable
        // for the next call.
        return link->port.error() == QSerialPort::TimeoutError || link->port.error() == QSerialPort::NoError
                   ? WaitResult::TimedOut
                   : WaitResult::Error;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to a twentieth early, which would end the wait before its deadline.
    timer.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    bool failed = false;
    // The loop is the context object of these connections, so they end with it and the captured
    // locals cannot be reached later.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&link->port, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&link->port, &QSerialPort::errorOccurred, &loop, [&](QSerialPort::SerialPortError e) {
        // These two codes do not mean a broken port, so they leave the wait running.
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) {
            failed = true;
            loop.quit();
        }
    });
    timer.start(static_cast<int>(remaining));
    // Must be set before the loop starts: it is how usableLink refuses nested calls and how
    // VISCA_close_serial finds the loop to stop.
    link->loop = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Tested before the other outcomes, since the link now has to be deleted whatever else
    // happened. The loop pointer can stay as it is, because the link goes with it.
    if (link->closedDuringWait)
        return WaitResult::Closed;
    // The loop is a local object. A pointer left behind would block every later exchange and let a
    // close call quit on a dead loop.
    link->loop = nullptr;
    if (failed)
        return WaitResult::Error;
    if (timedOut && link->port.bytesAvailable() == 0)
        return WaitResult::TimedOut;
    // Promises no bytes: the reader looks again and, if it finds nothing, comes back to wait.
    return WaitResult::Data;
}

// Takes the next reply from `header` out of the input, reading more until the deadline. False when
// none came; when VISCA_close_serial cut the wait short, the link is gone as well (ours to delete).
bool readReply(ViscaLink *link, unsigned char header, const QDeadlineTimer &deadline, unsigned char (&out)[maxReply],
               int &length)
{
    for (;;) {
        QByteArray &p = link->pending;
        // Buffered frames go first, because one read can bring several. With 90 41 FF 90 51 FF in
        // the buffer, this call takes the ACK and the next takes the completion without touching
        // the port.
        length = viscaTakeReply(p, header, out);
        if (length > 0)
            return true;
        // a camera that never stops sending must not hold the caller past the deadline
        if (deadline.hasExpired())
            return false;
        char chunk[64];
        // Does not block: zero means nothing is there at the moment, and only then is it worth
        // waiting.
        const qint64 got = link->port.read(chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got > 0) {
            p.append(chunk, static_cast<int>(got));
            continue;
        }
        switch (waitForInput(link, deadline)) {
        case WaitResult::Data:
            break;
        case WaitResult::TimedOut:
            return false;
        case WaitResult::Closed:
            // VISCA_close_serial has already cleared the interface's pointer, so this is the last
            // one. Callers must not touch the link after a false return.
            delete link;
            return false;
        case WaitResult::Error:
            // From now on usableLink turns the link down, until a close and a new open replace it.
            link->lost = true;
            return false;
        }
    }
}

bool writeBytes(ViscaLink *link, const unsigned char *bytes, int count)
{
    // Whatever came in unasked (a late reply, noise) must not answer this packet.
    link->pending.clear();
    // Input can sit in three places: our own buffer, QSerialPort's and the driver's. All are
    // emptied before the write, since doing it afterwards could throw away the answer.
    link->port.readAll();
    link->port.clear(QSerialPort::Input);
    if (link->port.write(reinterpret_cast<const char *>(bytes), count) != count)
        return false;
    link->port.flush();
    // The limit holds for each round, not for the whole packet: the write fails only when a round
    // passes with no bytes written.
    while (link->port.bytesToWrite() > 0) {
        if (!link->port.waitForBytesWritten(static_cast<int>(defaultReplyMs)))
            return false;
    }
    return true;
}

// The length comes from viscaTakeReply, so it is at most viscaMaxReply, and the interface's reply
// array must have room for that.
void keepReply(_VISCA_interface *iface, const unsigned char (&r)[maxReply], int length)
{
    std::memcpy(iface->reply, r, static_cast<size_t>(length));
    iface->reply_length = static_cast<uint32_t>(length);
}

// Decides which replies end an exchange.
enum class Kind { Command, Inquiry };

// One exchange: the packet goes out, then replies are read until the one that ends it.
// A command ends on its completion (y0 5z FF) or an error (y0 6z ee FF); an ACK only moves the
// deadline to the completion's. An inquiry ends on y0 50 ... FF of `expect` bytes (0: any length)
// or an error. Replies that fit neither are skipped.
uint32_t exchange(_VISCA_interface *iface, _VISCA_camera *camera, const unsigned char *bytes, int count, Kind kind,
                  Wait wait, int expect = 0)
{
    ViscaLink *link = usableLink(iface);
    if (!link || !camera)
        return viscaFailed;
    // Cleared first, so that a failed exchange leaves a length of zero and not the previous
    // answer's.
    iface->reply_length = 0;
    if (!writeBytes(link, bytes, count)) {
        // Part of the packet may be out already, so the link is not used for another one.
        link->lost = true;
        return viscaFailed;
    }
    // Taken once the packet is out; the completion's deadline is counted from here as well.
    const qint64 startMs = QDeadlineTimer::current().deadline();
    QDeadlineTimer deadline(static_cast<qint64>(replyMs(iface)));
    const unsigned char header = replyHeader(camera);
    for (;;) {
        unsigned char r[maxReply];
        int length = 0;
        // The wait inside may have run other code and even deleted the link, so a false return
        // must leave at once. The interface itself is used again after a good reply and has to
        // outlive the call.
        if (!readReply(link, header, deadline, r, length))
            return viscaFailed;
        // The low nibble holds the socket number, so 41 and 42 are both ACKs. An empty frame such
        // as 90 FF gives F0 here, which matches nothing and is skipped.
        const unsigned char type = r[1] & 0xF0;
        // The error code is not kept: the caller sees only the failure and a reply length of zero.
        // _VISCA_get_reply does keep it.
        if (type == 0x60 && length == 4)
            return viscaFailed;
        if (kind == Kind::Command) {
            if (type == 0x40 && length == 3) {
                const uint32_t ms = wait == Wait::Move ? moveMs(iface) : replyMs(iface);
                // Counted from the sending, not from the ACK. With the default move timeout, an
                // ACK after 300 ms leaves the completion until 10000 ms, not 10300, and repeated
                // ACKs cannot push the end further out.
                deadline.setDeadline(startMs + ms);
                continue;
            }
            // The length keeps inquiry answers out: 90 50 02 FF has four bytes and cannot pass for
            // a completion.
            if (type == 0x50 && length == 3) {
                keepReply(iface, r, length);
                return viscaOk;
            }
        } else if (r[1] == 0x50 && length >= 3 && (expect == 0 || length == expect)) {
            // Needs exactly 50 and the expected length, so the completion 90 51 FF of an earlier
            // command is skipped and not read as a value.
            keepReply(iface, r, length);
            return viscaOk;
        }
    }
}

// The body between the header (0x80 | address) and 0xFF, sent as one exchange.
uint32_t sendBody(_VISCA_interface *iface, _VISCA_camera *camera, std::initializer_list<unsigned char> body, Kind kind,
                  Wait wait, int expect)
{
    // Needed here because the address is read below, before exchange makes its own check.
    if (!camera)
        return viscaFailed;
    // Header and closing 0xFF share this buffer with the body, which may therefore hold at most
    // maxReply - 2 bytes. The longest one used is the eleven bytes of VISCA_set_ColorEnhance.
    unsigned char packet[maxReply];
    int n = 0;
    packet[n++] = static_cast<unsigned char>(0x80 | (camera->address & 0x07));
    for (const unsigned char b : body)
        packet[n++] = b;
    packet[n++] = 0xFF;
    return exchange(iface, camera, packet, n, kind, wait, expect);
}

// Success means that the camera reported completion; an ACK alone ends in a timeout and a failure.
uint32_t command(_VISCA_interface *iface, _VISCA_camera *camera, std::initializer_list<unsigned char> body,
                 Wait wait = Wait::Reply)
{
    return sendBody(iface, camera, body, Kind::Command, wait, 0);
}

// 01 04 <code> 0p FF: the on/off and mode commands.
uint32_t setByte(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char code, unsigned char value)
{
    // The value goes out unmasked, so callers should pass 0 to 0x0F; 0xFF would read as the end of
    // the packet.
    return command(iface, camera, {0x01, 0x04, code, value});
}

// 01 04 <code> 0p 0q 0r 0s FF: a 16-bit value as four nibbles.
uint32_t setNibbles(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char code, uint32_t value,
                    Wait wait = Wait::Reply)
{
    // 0x1234 goes out as 01 02 03 04. Bits above the sixteenth are dropped, so 0x12345 is sent as
    // 02 03 04 05. No digit can ever be 0xFF, the byte that ends a packet.
    return command(iface, camera,
                   {0x01, 0x04, code, static_cast<unsigned char>((value >> 12) & 0x0F),
                    static_cast<unsigned char>((value >> 8) & 0x0F), static_cast<unsigned char>((value >> 4) & 0x0F),
                    static_cast<unsigned char>(value & 0x0F)},
                   wait);
}

// The expected length counts the whole frame, header and closing 0xFF included.
uint32_t inquire(_VISCA_interface *iface, _VISCA_camera *camera, std::initializer_list<unsigned char> body,
                 int expect)
{
    return sendBody(iface, camera, body, Kind::Inquiry, Wait::Reply, expect);
}

// 09 04 <code> FF -> y0 50 0p FF
uint32_t getByte(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char code, unsigned char *value)
{
    // Refused before anything is sent. When the inquiry fails, the caller's value is left as it
    // was.
    if (!value)
        return viscaFailed;
    if (inquire(iface, camera, {0x09, 0x04, code}, 4) != viscaOk)
        return viscaFailed;
    *value = iface->reply[2];
    return viscaOk;
}

// 09 04 <code> FF -> y0 50 0p 0q 0r 0s FF; every digit byte must hold one nibble.
uint32_t getNibbles(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char code, uint16_t *value)
{
    if (!value)
        return viscaFailed;
    if (inquire(iface, camera, {0x09, 0x04, code}, 7) != viscaOk)
        return viscaFailed;
    uint32_t v = 0;
    for (int i = 2; i < 6; ++i) {
        // One bad digit spoils the whole number. The reply length is reset so that this looks like
        // any other failed exchange, and the caller's value is not yet written.
        if (iface->reply[i] > 0x0F) {
            iface->reply_length = 0;
            return viscaFailed;
        }
        // The digits 00 03 0A 0F build up as 0, 3, 0x3A, 0x3AF.
        v = (v << 4) | iface->reply[i];
    }
    *value = static_cast<uint16_t>(v);
    return viscaOk;
}

} // namespace

// Returns the frame's length, or 0 when more bytes are needed; the output is filled only in the
// first case. After a 0 the buffer is empty or starts with the header and is shorter than
// viscaMaxReply, so noise cannot make it grow without end.
int viscaTakeReply(QByteArray &pending, unsigned char header, unsigned char (&out)[viscaMaxReply])
{
    for (;;) {
        // Bytes ahead of the header are dropped. With header 90, the input 00 41 90 51 FF loses
        // two bytes and yields 90 51 FF.
        const qsizetype start = pending.indexOf(static_cast<char>(header));
        if (start < 0) {
            pending.clear();
            return 0;
        }
        if (start > 0)
            pending.remove(0, start);
        const qsizetype end = pending.indexOf('\xff', 1);
        // The end is an index, so the length is one more and reaches viscaMaxReply at most, which
        // is the size of the output.
        if (end >= 0 && end < viscaMaxReply) {
            const int length = int(end + 1);
            std::memcpy(out, pending.constData(), static_cast<size_t>(length));
            pending.remove(0, length);
            return length;
        }
        if (end >= viscaMaxReply || pending.size() >= viscaMaxReply) {
            // No frame is this long, so the header byte was noise. Only that byte goes, because a
            // real reply may start among the bytes after it. Each pass shortens the buffer, so the
            // loop ends.
            pending.remove(0, 1);
            continue;
        }
        return 0;
    }
}

uint32_t VISCA_open_serial(_VISCA_interface *iface, const char16_t *device)
{
    // A link that is already set counts as open and must not be overwritten. The interface
    // therefore has to come in with a null link before its first open.
    if (!iface || !device || iface->link)
        return viscaFailed;
    auto *link = new ViscaLink;
    link->port.setPortName(QString::fromUtf16(device));
    if (!link->port.open(QIODevice::ReadWrite)) {
        delete link;
        return viscaFailed;
    }
    // Set after the open; the chain stops at the first setting the port refuses. The interface has
    // not been touched yet, so a failure leaves it as it was.
    const bool set = link->port.setBaudRate(QSerialPort::Baud9600) && link->port.setDataBits(QSerialPort::Data8)
                     && link->port.setParity(QSerialPort::NoParity) && link->port.setStopBits(QSerialPort::OneStop)
                     && link->port.setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        delete link;
        return viscaFailed;
    }
    iface->link = link;
    iface->port_fd = static_cast<int32_t>(link->port.handle());
    iface->baud = 9600;
    iface->reply_length = 0;
    return viscaOk;
}

uint32_t VISCA_close_serial(_VISCA_interface *iface)
{
    if (!iface || !iface->link)
        return viscaFailed;
    ViscaLink *link = iface->link;
    // Cut off before the port closes, so code run by the port's closing signal already finds the
    // interface closed.
    iface->link = nullptr;
    iface->port_fd = -1;
    iface->reply_length = 0;
    link->port.close();
    // We are inside the event loop of a waiting call, which still uses this link and its port;
    // deleting it here would pull them from under that call. The interface can be opened again at
    // once, as a new open makes its own link.
    if (link->loop) {
        // The waiting call deletes the link when its loop returns.
        link->closedDuringWait = true;
        link->loop->quit();
        return viscaOk;
    }
    delete link;
    return viscaOk;
}

// Looks at the port and not at the lost flag, so it can be true while every exchange fails.
bool VISCA_is_open(const _VISCA_interface *iface)
{
    return iface && iface->link && iface->link->port.isOpen();
}

uint32_t _VISCA_init_packet(_VISCA_packet *packet)
{
    if (!packet)
        return viscaFailed;
    std::memset(packet->bytes, 0, sizeof packet->bytes);
    packet->length = 1; // the header goes first, when the packet is sent
    return viscaOk;
}

// A refused byte leaves the packet as it was. The limits are the packet's own array and the
// longest frame that can be sent, whichever is smaller.
uint32_t _VISCA_append_byte(_VISCA_packet *packet, unsigned char byte)
{
    // one place is kept for the closing 0xFF
    if (!packet || packet->length >= sizeof packet->bytes - 1 || packet->length >= maxReply - 1)
        return viscaFailed;
    packet->bytes[packet->length++] = byte;
    return viscaOk;
}

uint32_t _VISCA_send_packet_with_reply(_VISCA_interface *iface, _VISCA_camera *camera, _VISCA_packet *packet)
{
    // A length of 1 is the header place alone, with no body. The upper limit leaves room for the
    // closing 0xFF.
    if (!iface || !camera || !packet || packet->length < 2 || packet->length >= maxReply)
        return viscaFailed;
    packet->bytes[0] = static_cast<unsigned char>(0x80 | (camera->address & 0x07));
    // The stored length is not raised, so the same packet can be sent again or to another camera.
    packet->bytes[packet->length] = 0xFF;
    const int n = static_cast<int>(packet->length) + 1;
    // A first body byte of 09 marks an inquiry. No expected length is passed on, so an inquiry
    // answer of any length from three bytes up is taken.
    const Kind kind = packet->bytes[1] == 0x09 ? Kind::Inquiry : Kind::Command;
    return exchange(iface, camera, packet->bytes, n, kind, Wait::Reply);
}

// Sends the bytes as they stand, adding neither header nor closing 0xFF, and waits for no reply.
// Fetch the answer with _VISCA_get_reply before the next write, which discards waiting input.
uint32_t _VISCA_write_packet_data(_VISCA_interface *iface, _VISCA_camera *camera, _VISCA_packet *packet)
{
    ViscaLink *link = usableLink(iface);
    if (!link || !camera || !packet || packet->length == 0 || packet->length > sizeof packet->bytes)
        return viscaFailed;
    iface->reply_length = 0;
    if (!writeBytes(link, packet->bytes, static_cast<int>(packet->length))) {
        link->lost = true;
        return viscaFailed;
    }
    return viscaOk;
}

// Gives back one reply per call, so a command takes two: the first returns the ACK, the second the
// completion. Each call starts a new reply timeout.
uint32_t _VISCA_get_reply(_VISCA_interface *iface, _VISCA_camera *camera)
{
    ViscaLink *link = usableLink(iface);
    if (!link || !camera)
        return viscaFailed;
    iface->reply_length = 0;
    const QDeadlineTimer deadline(static_cast<qint64>(replyMs(iface)));
    for (;;) {
        unsigned char r[maxReply];
        int length = 0;
        if (!readReply(link, replyHeader(camera), deadline, r, length))
            return viscaFailed;
        const unsigned char type = r[1] & 0xF0;
        if ((type == 0x40 || type == 0x50) && length >= 3) {
            keepReply(iface, r, length);
            return viscaOk;
        }
        if (type == 0x60 && length == 4) {
            // Kept although the call fails: a length of 4 tells a camera error from a timeout,
            // which leaves zero.
            keepReply(iface, r, length);
            return viscaFailed;
        }
    }
}

uint32_t VISCA_clear(_VISCA_interface *iface, _VISCA_camera *camera)
{
    return command(iface, camera, {0x01, 0x00, 0x01});
}

uint32_t VISCA_get_camera_info(_VISCA_interface *iface, _VISCA_camera *camera)
{
    // y0 50 GG GG HH HH JJ JJ KK FF: vendor, model, ROM revision, sockets
    if (inquire(iface, camera, {0x09, 0x00, 0x02}, 10) != viscaOk)
        return viscaFailed;
    const unsigned char *r = iface->reply;
    // High byte first: a model sent as 04 67 becomes 0x0467, which is 1127. The camera's fields
    // are written only after a full answer, so a failure keeps the old ones.
    camera->vendor = static_cast<uint32_t>(r[2] << 8 | r[3]);
    camera->model = static_cast<uint32_t>(r[4] << 8 | r[5]);
    camera->rom_version = static_cast<uint32_t>(r[6] << 8 | r[7]);
    camera->socket_num = r[8];
    return viscaOk;
}

// The calls that differ from one setting to the next only in the command byte are made from the
// tables below, one row a setting:
//   value settings: 01 04 <code> 0p 0q 0r 0s FF sets the 16-bit value, 09 04 <code> FF reads it;
//   mode settings:  01 04 <code> 0p FF sets the mode, 09 04 <code> FF reads it;
//   mode commands:  01 04 <code> 0p FF, with no inquiry;
//   resets:         01 04 <code> 00 FF puts a value back to the camera's default.
#define VISCA_VALUE_SETTING(setName, getName, code)                                                                    \
    uint32_t setName(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value)                                   \
    {                                                                                                                  \
        return setNibbles(iface, camera, code, value);                                                                 \
    }                                                                                                                  \
    uint32_t getName(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value)                                  \
    {                                                                                                                  \
        return getNibbles(iface, camera, code, value);                                                                 \
    }
#define VISCA_MODE_SETTING(setName, getName, code)                                                                     \
    uint32_t setName(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char mode)                               \
    {                                                                                                                  \
        return setByte(iface, camera, code, mode);                                                                     \
    }                                                                                                                  \
    uint32_t getName(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode)                              \
    {                                                                                                                  \
        return getByte(iface, camera, code, mode);                                                                     \
    }
// The type is a parameter because the declared signatures differ. Only the low byte of a wider
// mode is sent.
#define VISCA_MODE_COMMAND(setName, ModeType, code)                                                                    \
    uint32_t setName(_VISCA_interface *iface, _VISCA_camera *camera, ModeType mode)                                    \
    {                                                                                                                  \
        return setByte(iface, camera, code, static_cast<unsigned char>(mode));                                         \
    }
#define VISCA_RESET(setName, code)                                                                                     \
    uint32_t setName(_VISCA_interface *iface, _VISCA_camera *camera)                                                   \
    {                                                                                                                  \
        return setByte(iface, camera, code, 0x00);                                                                     \
    }

// Each row defines complete functions. For address 1, VISCA_set_iris_value with 0x11 sends 81 01
// 04 4B 00 00 01 01 FF.
VISCA_VALUE_SETTING(VISCA_set_iris_value, VISCA_get_iris_value, 0x4B)
VISCA_VALUE_SETTING(VISCA_set_shutter_value, VISCA_get_shutter_value, 0x4A)
VISCA_VALUE_SETTING(VISCA_set_gain_value, VISCA_get_gain_value, 0x4C)
VISCA_VALUE_SETTING(VISCA_set_bright_value, VISCA_get_bright_value, 0x4D)
VISCA_VALUE_SETTING(VISCA_set_exp_comp_value, VISCA_get_exp_comp_value, 0x4E)
VISCA_VALUE_SETTING(VISCA_set_aperture_value, VISCA_get_aperture_value, 0x42)
VISCA_VALUE_SETTING(VISCA_set_rgain_value, VISCA_get_rgain_value, 0x43)
VISCA_VALUE_SETTING(VISCA_set_bgain_value, VISCA_get_bgain_value, 0x44)

VISCA_MODE_SETTING(VISCA_set_flip, VISCA_get_flip, 0x66)
VISCA_MODE_SETTING(VISCA_set_mirror, VISCA_get_mirror, 0x61)
VISCA_MODE_SETTING(VISCA_set_picture_effect, VISCA_get_picture_effect, 0x63)
VISCA_MODE_SETTING(VISCA_set_auto_exp_mode, VISCA_get_auto_exp_mode, 0x39)
VISCA_MODE_SETTING(VISCA_set_exp_comp_power, VISCA_get_exp_comp_power, 0x3E)
VISCA_MODE_SETTING(VISCA_set_backlight_comp, VISCA_get_backlight_comp, 0x33)

VISCA_MODE_COMMAND(VISCA_set_dzoom_mode, uint32_t, 0x06)
VISCA_MODE_COMMAND(VISCA_set_focus_auto, uint32_t, 0x38)
VISCA_MODE_COMMAND(VISCA_set_display, unsigned char, 0x15)
VISCA_MODE_COMMAND(VISCA_set_whitebal_mode, uint32_t, 0x35)
VISCA_MODE_COMMAND(VISCA_set_colorExtend_mode, uint32_t, 0x50)
VISCA_MODE_COMMAND(VISCA_set_gamma_mode, uint32_t, 0x5B)

VISCA_RESET(VISCA_set_iris_reset, 0x0B)
VISCA_RESET(VISCA_set_shutter_reset, 0x0A)
VISCA_RESET(VISCA_set_gain_reset, 0x0C)
VISCA_RESET(VISCA_set_bright_reset, 0x0D)
VISCA_RESET(VISCA_set_rgain_reset, 0x03)
VISCA_RESET(VISCA_set_bgain_reset, 0x04)

#undef VISCA_VALUE_SETTING
#undef VISCA_MODE_SETTING
#undef VISCA_MODE_COMMAND
#undef VISCA_RESET

uint32_t VISCA_set_zoom_tele_speed(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t speed)
{
    // Only three bits of the speed count: 6 gives 26, while 9 wraps round to 21 and is not held at
    // the maximum. Zooming goes on after the completion, until VISCA_set_zoom_stop.
    return command(iface, camera, {0x01, 0x04, 0x07, static_cast<unsigned char>(0x20 | (speed & 0x07))});
}

uint32_t VISCA_set_zoom_wide_speed(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t speed)
{
    // Same speed rule as for tele, with 0x30 choosing the other direction.
    return command(iface, camera, {0x01, 0x04, 0x07, static_cast<unsigned char>(0x30 | (speed & 0x07))});
}

uint32_t VISCA_set_zoom_stop(_VISCA_interface *iface, _VISCA_camera *camera)
{
    return command(iface, camera, {0x01, 0x04, 0x07, 0x00});
}

// Zoom and focus positions: value settings whose completion comes when the lens has moved.
uint32_t VISCA_set_zoom_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t zoom)
{
    // With the default timeouts the lens gets ten seconds to arrive; the plain reply timeout of
    // one second could end the call in mid-travel.
    return setNibbles(iface, camera, 0x47, zoom, Wait::Move);
}

uint32_t VISCA_get_zoom_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value)
{
    return getNibbles(iface, camera, 0x47, value);
}

uint32_t VISCA_set_focus_value(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t focus)
{
    return setNibbles(iface, camera, 0x48, focus, Wait::Move);
}

uint32_t VISCA_get_focus_value(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value)
{
    return getNibbles(iface, camera, 0x48, value);
}

uint32_t VISCA_set_focus_one_push(_VISCA_interface *iface, _VISCA_camera *camera)
{
    // Uses the move timeout too, as the completion may wait for the focusing to finish.
    return command(iface, camera, {0x01, 0x04, 0x18, 0x01}, Wait::Move);
}

uint32_t VISCA_set_ICR_OFF(_VISCA_interface *iface, _VISCA_camera *camera)
{
    return setByte(iface, camera, 0x01, 0x03);
}

uint32_t VISCA_set_register(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t reg, uint32_t value)
{
    // The value is one byte sent as two digits: 0xA5 becomes 0A 05, and higher bits are lost. The
    // register mask keeps the number below 0x80 and so away from the closing 0xFF.
    return command(iface, camera,
                   {0x01, 0x04, 0x24, static_cast<unsigned char>(reg & 0x7F),
                    static_cast<unsigned char>((value >> 4) & 0x0F), static_cast<unsigned char>(value & 0x0F)});
}

// Stands apart from the table because its setter takes a uint32_t, which the mode setting rows do
// not offer.
uint32_t VISCA_get_whitebal_mode(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char *mode)
{
    return getByte(iface, camera, 0x35, mode);
}

uint32_t VISCA_set_whitebal_one_push(_VISCA_interface *iface, _VISCA_camera *camera)
{
    return command(iface, camera, {0x01, 0x04, 0x10, 0x05}, Wait::Move);
}

uint32_t VISCA_set_ColorEnhance(_VISCA_interface *iface, _VISCA_camera *camera, unsigned char threshold,
                                unsigned char yHigh, unsigned char crHigh, unsigned char cbHigh, unsigned char yLow,
                                unsigned char crLow, unsigned char cbLow)
{
    // The levels go out unmasked, so none may be 0xFF, which would end the packet early.
    return command(iface, camera, {0x01, 0x04, 0x20, threshold, 0x00, yHigh, crHigh, cbHigh, yLow, crLow, cbLow});
}

// Colour gain and hue: value settings of one digit.
uint32_t VISCA_set_colorGain(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value)
{
    // The mask leaves only the last digit: 0x0C is sent as 00 00 00 0C, and 16 becomes 0. The
    // getter does not mask what it reads.
    return setNibbles(iface, camera, 0x49, value & 0x0F);
}

uint32_t VISCA_get_ColorGain(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value)
{
    return getNibbles(iface, camera, 0x49, value);
}

uint32_t VISCA_set_colorHue(_VISCA_interface *iface, _VISCA_camera *camera, uint32_t value)
{
    return setNibbles(iface, camera, 0x4F, value & 0x0F);
}

uint32_t VISCA_get_ColorHue(_VISCA_interface *iface, _VISCA_camera *camera, uint16_t *value)
{
    return getNibbles(iface, camera, 0x4F, value);
}

uint32_t VISCA_getGammaMode(_VISCA_interface *iface, _VISCA_camera *camera, int32_t *mode)
{
    // getByte writes a single byte, so it goes through a local one; the caller's wider integer is
    // set only on success.
    unsigned char m = 0;
    if (!mode || getByte(iface, camera, 0x5B, &m) != viscaOk)
        return viscaFailed;
    *mode = m;
    return viscaOk;
}
