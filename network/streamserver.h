#pragma once

#include "linkaroglobal.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// Hands out one image over HTTP: every GET is answered with the image published last, as the
// single part of a multipart/x-mixed-replace response whose header gives its length, and the
// connection is then closed; a client that wants a moving picture asks again. The image is encoded once per publication.
// Anyone who reaches the port gets the image: there is no access control by design.
// A connection that sends a line longer than 8 KiB, a line that is not a GET, or no complete
// line within the request timeout is closed. Slow clients are bounded too: at most maxClients()
// answers are under way at once, an answer that makes no progress for answerTimeout() is dropped
// with a reset, and the system queues at most clientSendBuffer() bytes for each client (the image
// itself is held once for all of them). Connections beyond the bound are not refused: a request
// that finds every answer under way waits for a free one, at most twice the answer time; at most
// maxClients() connections are held unanswered at once (waiting, or not yet through their request
// line), further ones wait in the system's listen queue and are taken as places free. While every
// unanswered place is held, a connection that has not sent its request line has at most
// busyRequestTimeoutMs left, so idle connections cannot keep the others out. Lives on the thread
// that created it.
class LINKARO_EXPORT StreamServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit StreamServer(QObject *parent = nullptr);
    ~StreamServer() override;

    // Listens on every IPv4 address of this machine; true when listening.
    bool IStreamServer(int maxPending, int port);
    // Encodes the image in the format the extension names ("jpg", "png", "tif"; "bmp" is encoded
    // but not kept as the extension). A failed encoding keeps the previous extension and bytes.
    void SetPixmap(QPixmap image, QString extension);
    // JPEG quality of the following publications.
    void SetCompression(int quality);
    QString GetExtName() const;
    // "none", then the local address of the connection on which the last request line arrived.
    QString lastClientName() const;

    // Time a client has to send its request line; tests shorten it.
    void setRequestTimeout(int milliseconds);
    int requestTimeout() const { return m_requestTimeoutMs; }
    // Time an answer may go without any of it reaching the client; then the client is dropped.
    void setAnswerTimeout(int milliseconds);
    int answerTimeout() const { return m_answerTimeoutMs; }
    // Answers under way at once, and connections held unanswered at once; a request beyond them
    // waits for a free answer.
    void setMaxClients(int count);
    int maxClients() const { return m_maxClients; }
    // The send buffer the system keeps for each client, for the connections accepted afterwards.
    void setClientSendBuffer(int bytes);
    int clientSendBuffer() const { return m_clientSendBuffer; }
    // Connections held now, answered or not.
    int clientCount() const { return int(m_unanswered.size() + m_answering.size()); }
    // Answers under way now.
    int answerCount() const { return int(m_answering.size()); }

    // The bytes every request receives after the part header.
    QByteArray encodedBytes() const { return m_bytes; }

    static constexpr qint64 maxRequestLine = 8 * 1024;
    // Whether a request line (up to its line feed) asks for the image: its first word is "GET".
    static bool isGetRequest(const QByteArray &line);
    static constexpr int defaultRequestTimeoutMs = 5000;
    static constexpr int defaultAnswerTimeoutMs = 10000;
    static constexpr int defaultMaxClients = 16;
    static constexpr int defaultClientSendBuffer = 256 * 1024;
    // What is left of the request time of a connection without its request line once every
    // unanswered place is held.
    static constexpr int busyRequestTimeoutMs = 1000;

protected:
    void incomingConnection(qintptr descriptor) override;

private slots:
    void acceptConnection();
    void readClient();
    void discardClient();

private:
    void takeConnections();
    void fillFreePlaces();
    void readRequest(QTcpSocket *socket);
    // Answers the request; sent counts what already went to the system from the descriptor
    // (-1: nothing was tried yet).
    void answer(QTcpSocket *socket, qint64 sent = -1);
    void hold(QTcpSocket *socket);
    bool answerAtOnce(int descriptor);
    void closeClient(QTcpSocket *socket);
    void dropClient(QTcpSocket *socket);
    void release(QTcpSocket *socket);
    void publishAnswer();
    void prepareConnection(int descriptor);

    QTcpSocket *m_lastClient = nullptr;
    QPixmap m_pixmap;
    QByteArray m_bytes;
    // Headers and image as every client receives them, in an array and in a memory file.
    QByteArray m_answer;
    int m_answerFile = -1;
    // Null until the first request line.
    QHostAddress m_lastClientAddress;
    QString m_extension = QStringLiteral("jpg");
    qint32 m_quality = 75;
    int m_requestTimeoutMs = defaultRequestTimeoutMs;
    int m_answerTimeoutMs = defaultAnswerTimeoutMs;
    int m_maxClients = defaultMaxClients;
    int m_clientSendBuffer = defaultClientSendBuffer;
    // Accepted and not yet answered, oldest first: at most m_maxClients.
    QList<QTcpSocket *> m_unanswered;
    // Of those, the ones whose request waits for a free answer, in the order they asked.
    QList<QTcpSocket *> m_waiting;
    QSet<QTcpSocket *> m_answering;
    // The listening socket that holds the client bounds now, and how many connections accepted
    // before it did are still to come.
    int m_preparedListener = -1;
    int m_unpreparedConnections = 0;
    bool m_filling = false;
    bool m_fillAgain = false;
};
