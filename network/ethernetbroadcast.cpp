/*
 * Sends and receives text by UDP broadcast over two independent sockets, each created by its own
 * init call. When the receiver signals readyRead, the waiting datagrams are drained one by one.
 * The sender's address and port are stored before the text is emitted, so a directly connected
 * slot can query them for the datagram it is handling.
 */
#include "ethernetbroadcast.h"

#include <QUdpSocket>

ethernetBroadcast::ethernetBroadcast() = default;

ethernetBroadcast::~ethernetBroadcast()
{
    delete m_sender;
    delete m_receiver;
}

void ethernetBroadcast::initSender(int port)
{
    delete m_sender;
    m_sender = new QUdpSocket;
    if (port >= 0)
        m_senderPort = port;
}

void ethernetBroadcast::initReceiver(int port)
{
    delete m_receiver;
    m_receiver = new QUdpSocket;
    if (port >= 0)
        m_receiverPort = port;
    // IPv4 only: Qt's Any would be a dual-stack socket. Shared so other programs can listen too.
    m_receiver->bind(QHostAddress::AnyIPv4, quint16(m_receiverPort),
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    connect(m_receiver, &QUdpSocket::readyRead, this, &ethernetBroadcast::processPendingDatagrams);
}

void ethernetBroadcast::writeDatagram(QByteArray data)
{
    if (!m_sender)
        return;
    m_sender->writeDatagram(data, QHostAddress::Broadcast, quint16(m_senderPort));
}

void ethernetBroadcast::processPendingDatagrams()
{
    // Qt does not signal readyRead again while a datagram is left unread, so the queue is emptied
    // here.
    while (m_receiver && m_receiver->hasPendingDatagrams()) {
        QByteArray buffer;
        // The size is -1 when nothing is pending; the clamp keeps resize from getting a negative
        // length.
        buffer.resize(qMax<qint64>(0, m_receiver->pendingDatagramSize()));
        QHostAddress host;
        quint16 port = 0;
        if (m_receiver->readDatagram(buffer.data(), buffer.size(), &host, &port) < 0)
            continue;
        m_lastHost = host;
        m_lastPort = port;
        const qsizetype end = buffer.indexOf('\0');
        const QByteArray text = end < 0 ? buffer : buffer.left(end);
        emit Datagrams(QString::fromUtf8(text));
    }
}
