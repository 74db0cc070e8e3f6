#include "streamserver.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImageWriter>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Peers parse these bytes as they are: the boundary line is the parameter's value itself. The
// length of what follows the header and its empty line come next.
const char responseHeader[] = "HTTP/1.0 200 OK\r\n"
                              "Server: OPTRIX-STREAMER/1.0\r\n"
                              "Cache-Control: no-cache\r\n"
                              "Cache-Control: private\r\n"
                              "Content-Type: multipart/x-mixed-replace;boundary=--boundary\r\n";

// The headers and the image in one piece, made once per publication: each answer is then one
// write, shared with every other client's queue rather than copied. The answer says its own
// length, so that a client knows it has the whole answer without waiting for the close.
QByteArray wholeAnswer(const QString &extension, const QByteArray &bytes)
{
    QByteArray part;
    const char *type = extension == QLatin1String("jpg")   ? "image/jpeg"
                       : extension == QLatin1String("png") ? "image/png"
                       : extension == QLatin1String("tif") ? "image/tif"
                                                           : nullptr;
    if (type)
        part += QByteArray("--boundary\r\nContent-Type: ") + type + "\r\n";
    part += "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n";
    return responseHeader + ("Content-Length: " + QByteArray::number(part.size() + bytes.size()) + "\r\n\r\n")
           + part + bytes;
}

// The answer in a memory file as well, whose pages the system hands to clients without copying
// them. A new file per publication: pages still on their way to a client keep what they held.
int answerFile(const QByteArray &answer)
{
    const int file = ::memfd_create("optrix-answer", MFD_CLOEXEC);
    if (file == -1)
        return -1;
    qsizetype written = 0;
    while (written < answer.size()) {
        const ssize_t n = ::write(file, answer.constData() + written, size_t(answer.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(file);
            return -1;
        }
        written += n;
    }
    return file;
}

// Hands the system as much of the file as the socket takes now; the number of bytes it took.
// A client that has gone raises no signal: the socket reports it.
qint64 sendFile(int socket, int file, qint64 size)
{
    sigset_t brokenPipe;
    sigset_t previous;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    off_t offset = 0;
    while (offset < size) {
        const ssize_t n = ::sendfile(socket, file, &offset, size_t(size - offset));
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        if (n < 0 && errno == EPIPE && !sigismember(&previous, SIGPIPE)) {
            const timespec none{0, 0};
            sigtimedwait(&brokenPipe, nullptr, &none);
        }
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return offset;
}

// The published answer a socket still sends from, kept alive with it.
const char answerProperty[] = "optrixAnswer";

// Per-connection timer: first the time a client has to send its request line, then the time its
// answer may go without progress.
const char timerProperty[] = "optrixClientTimer";

QTimer *clientTimer(QTcpSocket *socket)
{
    return static_cast<QTimer *>(socket->property(timerProperty).value<QObject *>());
}

void setRawOption(int descriptor, int level, int name, int value)
{
    if (descriptor != -1)
        ::setsockopt(descriptor, level, name, &value, sizeof value);
}

} // namespace

StreamServer::StreamServer(QObject *parent) : QTcpServer(parent)
{
    publishAnswer();
}

StreamServer::~StreamServer()
{
    if (isListening())
        close();
    if (m_answerFile != -1)
        ::close(m_answerFile);
}

void StreamServer::publishAnswer()
{
    m_answer = wholeAnswer(m_extension, m_bytes);
    if (m_answerFile != -1)
        ::close(m_answerFile);
    m_answerFile = answerFile(m_answer);
}

bool StreamServer::IStreamServer(int maxPending, int port)
{
    setMaxPendingConnections(maxPending);
    connect(this, &QTcpServer::newConnection, this, &StreamServer::acceptConnection, Qt::UniqueConnection);
    return listen(QHostAddress::AnyIPv4, quint16(port));
}

void StreamServer::SetPixmap(QPixmap image, QString extension)
{
    m_pixmap = image;
    // Into a fresh array: the writer does not truncate what it writes over, and a failed encoding
    // must leave the previous image whole.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    QImageWriter writer(&buffer, extension.toLatin1());
    if (extension == QLatin1String("jpg"))
        writer.setQuality(m_quality);
    if (!writer.write(m_pixmap.toImage()))
        return;
    m_bytes = encoded;
    if (extension != QLatin1String("bmp"))
        m_extension = extension;
    publishAnswer();
}

void StreamServer::SetCompression(int quality)
{
    m_quality = quality;
}

QString StreamServer::GetExtName() const
{
    return m_extension;
}

QString StreamServer::lastClientName() const
{
    return m_lastClientAddress.isNull() ? QStringLiteral("none") : m_lastClientAddress.toString();
}

void StreamServer::setRequestTimeout(int milliseconds)
{
    m_requestTimeoutMs = milliseconds;
}

void StreamServer::setAnswerTimeout(int milliseconds)
{
    m_answerTimeoutMs = milliseconds;
    m_preparedListener = -1;
}

void StreamServer::setMaxClients(int count)
{
    m_maxClients = count;
}

void StreamServer::setClientSendBuffer(int bytes)
{
    m_clientSendBuffer = bytes;
    m_preparedListener = -1;
}

// The system's bounds for each client: the send buffer, and how long what it still holds for a
// client that takes none of it is kept after the socket was handed back to it (later than our own
// bound, so that a client we drop is told by a reset, which the system's own ending does not
// send). A connection takes them from the listening socket as it is accepted, so they are set
// there once, and on each connection only while the ones accepted before are taken.
void StreamServer::prepareConnection(int descriptor)
{
    const int listener = int(socketDescriptor());
    if (listener != m_preparedListener) {
        setRawOption(listener, SOL_SOCKET, SO_SNDBUF, m_clientSendBuffer);
        setRawOption(listener, IPPROTO_TCP, TCP_USER_TIMEOUT, 2 * m_answerTimeoutMs);
        m_preparedListener = listener;
        // The connections already queued by the system, and this one.
        tcp_info queue{};
        socklen_t size = sizeof queue;
        m_unpreparedConnections = 1;
        if (::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &queue, &size) == 0)
            m_unpreparedConnections += int(queue.tcpi_unacked);
    }
    if (m_unpreparedConnections == 0)
        return;
    --m_unpreparedConnections;
    setRawOption(descriptor, SOL_SOCKET, SO_SNDBUF, m_clientSendBuffer);
    setRawOption(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, 2 * m_answerTimeoutMs);
}

void StreamServer::incomingConnection(qintptr descriptor)
{
    prepareConnection(int(descriptor));
    if (answerAtOnce(int(descriptor)))
        return;
    // A connection may sit in the pending list while every place is held: it takes in no more
    // than a request line meanwhile.
    auto *socket = new QTcpSocket(this);
    socket->setReadBufferSize(maxRequestLine + 1);
    socket->setSocketDescriptor(descriptor);
    addPendingConnection(socket);
}

void StreamServer::acceptConnection()
{
    fillFreePlaces();
}

// Hands free answers to the waiting requests, then free unanswered places to pending
// connections, until neither is left: an answer handed over at once frees its place again.
void StreamServer::fillFreePlaces()
{
    if (m_filling) {
        m_fillAgain = true;
        return;
    }
    m_filling = true;
    do {
        m_fillAgain = false;
        while (m_answering.size() < m_maxClients && !m_waiting.isEmpty())
            answer(m_waiting.constFirst());
        takeConnections();
    } while (m_fillAgain);
    m_filling = false;
}

void StreamServer::takeConnections()
{
    // Connections left in the pending list hold the server's list full, and the system then keeps
    // further ones in its listen queue until a place frees.
    while (m_unanswered.size() < m_maxClients) {
        QTcpSocket *socket = nextPendingConnection();
        if (!socket)
            break;
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();
            continue;
        }
        hold(socket);
        // What arrived while it was pending was announced before anyone listened.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
    if (m_unanswered.size() < m_maxClients)
        return;
    for (QTcpSocket *socket : std::as_const(m_unanswered)) {
        if (m_waiting.contains(socket))
            continue;
        QTimer *timer = clientTimer(socket);
        if (timer && timer->remainingTime() > busyRequestTimeoutMs)
            timer->start(busyRequestTimeoutMs);
    }
}

// The socket takes an unanswered place, with the time it has to send its request line.
void StreamServer::hold(QTcpSocket *socket)
{
    m_unanswered.append(socket);
    m_lastClient = socket;
    connect(socket, &QTcpSocket::readyRead, this, &StreamServer::readClient);
    connect(socket, &QTcpSocket::disconnected, this, &StreamServer::discardClient);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [this, socket] { closeClient(socket); });
    timer->start(m_requestTimeoutMs);
    socket->setProperty(timerProperty, QVariant::fromValue<QObject *>(timer));
}

// Most clients send their request line as soon as they are connected. When it is already there,
// an answer is free, and no request or connection came before it, the connection is answered from
// its descriptor at once, without a socket object; when the system takes the whole answer, it is
// done. What the system does not take yet goes the socket's way, as does every other connection.
bool StreamServer::answerAtOnce(int descriptor)
{
    if (m_answerFile == -1 || m_answering.size() >= m_maxClients || m_unanswered.size() >= m_maxClients
        || !m_waiting.isEmpty() || hasPendingConnections())
        return false;
    char request[maxRequestLine + 1];
    const ssize_t peeked = ::recv(descriptor, request, sizeof request, MSG_PEEK | MSG_DONTWAIT);
    if (peeked <= 0)
        return false;
    const auto *lineEnd = static_cast<const char *>(std::memchr(request, '\n', size_t(peeked)));
    if (!lineEnd || !isGetRequest(QByteArray::fromRawData(request, lineEnd - request + 1)))
        return false;
    sockaddr_storage local{};
    socklen_t localSize = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localSize) != 0)
        return false;
    m_lastClientAddress.setAddress(reinterpret_cast<const sockaddr *>(&local));
    // The system hands the descriptor over blocking: it must not hold this thread on a client
    // that does not read.
    if (::fcntl(descriptor, F_SETFL, O_NONBLOCK) != 0)
        return false;
    // What was looked at is taken, as a socket would have read it.
    if (::recv(descriptor, request, size_t(peeked), MSG_DONTWAIT) != peeked)
        return false;
    const qint64 sent = sendFile(descriptor, m_answerFile, m_answer.size());
    if (sent == m_answer.size()) {
        ::close(descriptor);
        return true;
    }
    auto *socket = new QTcpSocket(this);
    socket->setReadBufferSize(maxRequestLine + 1);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return true;
    }
    hold(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, &StreamServer::readClient);
    answer(socket, sent);
    fillFreePlaces();
    return true;
}

void StreamServer::readClient()
{
    if (auto *socket = qobject_cast<QTcpSocket *>(sender()))
        readRequest(socket);
}

void StreamServer::readRequest(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequestLine)
            closeClient(socket);
        return;
    }
    m_lastClientAddress = socket->localAddress();
    const QByteArray line = socket->readLine(maxRequestLine + 1);
    if (!line.endsWith('\n')) {
        closeClient(socket);
        return;
    }
    if (!isGetRequest(line)) {
        closeClient(socket);
        return;
    }
    // Nothing more is read from a client that asked.
    disconnect(socket, &QTcpSocket::readyRead, this, &StreamServer::readClient);
    if (m_answering.size() < m_maxClients && m_waiting.isEmpty()) {
        answer(socket);
        fillFreePlaces();
        return;
    }
    m_waiting.append(socket);
    if (QTimer *timer = clientTimer(socket))
        timer->start(2 * m_answerTimeoutMs);
}

void StreamServer::answer(QTcpSocket *socket, qint64 sent)
{
    m_unanswered.removeOne(socket);
    m_waiting.removeOne(socket);
    m_answering.insert(socket);
    // From here on the timer measures the answer's progress: every piece that leaves for the
    // client starts it again.
    QTimer *timer = clientTimer(socket);
    disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    connect(timer, &QTimer::timeout, socket, [this, socket] { dropClient(socket); });
    connect(socket, &QTcpSocket::bytesWritten, timer, [this, timer] { timer->start(m_answerTimeoutMs); });
    timer->start(m_answerTimeoutMs);
    const qintptr descriptor = socket->socketDescriptor();
    if (sent < 0)
        sent = m_answerFile != -1 && descriptor != -1 ? sendFile(int(descriptor), m_answerFile, m_answer.size()) : 0;
    if (sent == 0) {
        socket->write(m_answer);
    } else if (sent < m_answer.size()) {
        // The rest goes through the socket's queue, from the published array itself: the socket
        // holds it until it is gone, whatever is published meanwhile.
        socket->setProperty(answerProperty, m_answer);
        socket->write(QByteArray::fromRawData(m_answer.constData() + sent, m_answer.size() - sent));
    }
    socket->flush();
    closeClient(socket);
}

bool StreamServer::isGetRequest(const QByteArray &line)
{
    // The first word ends at a blank, a CR or an LF, or with the line.
    if (!line.startsWith("GET"))
        return false;
    return line.size() == 3 || line.at(3) == ' ' || line.at(3) == '\r' || line.at(3) == '\n';
}

void StreamServer::closeClient(QTcpSocket *socket)
{
    // Further data of a closed client is not read.
    disconnect(socket, &QTcpSocket::readyRead, this, &StreamServer::readClient);
    // close() sends what is still buffered before the connection ends; disconnected() then
    // disposes of the socket, or it goes now when it is already down. An answer still being sent
    // keeps its timer and its place.
    socket->close();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        if (QTimer *timer = clientTimer(socket))
            timer->stop();
        disconnect(socket, &QTcpSocket::disconnected, this, &StreamServer::discardClient);
        socket->deleteLater();
        release(socket);
    } else if (!m_answering.contains(socket)) {
        release(socket);
    }
}

void StreamServer::dropClient(QTcpSocket *socket)
{
    disconnect(socket, &QTcpSocket::readyRead, this, &StreamServer::readClient);
    disconnect(socket, &QTcpSocket::disconnected, this, &StreamServer::discardClient);
    if (QTimer *timer = clientTimer(socket))
        timer->stop();
    // A reset rather than an orderly end: the system discards at once what it still queues for
    // a client that takes nothing.
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor != -1) {
        const linger reset{1, 0};
        ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    socket->abort();
    socket->deleteLater();
    release(socket);
}

void StreamServer::discardClient()
{
    if (auto *socket = qobject_cast<QTcpSocket *>(sender())) {
        socket->deleteLater();
        release(socket);
    }
}

// The socket holds no place any more: the next waiting request or pending connection takes it.
void StreamServer::release(QTcpSocket *socket)
{
    const bool answering = m_answering.remove(socket);
    const bool unanswered = m_unanswered.removeOne(socket);
    m_waiting.removeOne(socket);
    if (m_lastClient == socket)
        m_lastClient = nullptr;
    if (answering || unanswered)
        fillFreePlaces();
}
