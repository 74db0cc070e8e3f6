#pragma once

#include "linkaroglobal.h"

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// Broadcasts datagrams to 255.255.255.255 and receives datagrams on a UDP port, each handed
// to listeners as text (up to its first zero byte). Both sides use port 45454 unless told.
// Nothing checks who sent a datagram.
class LINKARO_EXPORT ethernetBroadcast : public QObject
{
    Q_OBJECT
public:
    ethernetBroadcast();
    ~ethernetBroadcast() override;

    // A negative port keeps the current one. Calling again replaces (and deletes) the socket.
    void initSender(int port);
    void initReceiver(int port);
    // Ignored before initSender.
    void writeDatagram(QByteArray data);

    QHostAddress get_host_readDatagram() const { return m_lastHost; }
    quint16 get_port_readDatagram() const { return m_lastPort; }
    quint16 get_portSender() const { return quint16(m_senderPort); }
    quint16 get_portReceiver() const { return quint16(m_receiverPort); }

signals:
    // One emission per datagram received.
    void Datagrams(QString text);

private slots:
    void processPendingDatagrams();

private:
    QUdpSocket* m_sender = nullptr;
    QUdpSocket* m_receiver = nullptr;
    qint32 m_senderPort = 45454;
    qint32 m_receiverPort = 45454;
    QHostAddress m_lastHost;
    quint16 m_lastPort = 0;
};
