#pragma once

#include "linkaroglobal.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QVariant>

class QUdpSocket;

// A keyed message; "service" is always "Grid".
typedef QMap<QString, QVariant> GridPacket;

// The datagram format: a map as Qt 4's data stream (version 12) wrote it, big-endian, the last
// key first. Values are limited to plain types (bool, int, uint, qlonglong, qulonglong, double,
// string, string list, byte array); a datagram with anything else, or one that does not hold
// what it announces, reads as an empty map.
LINKARO_EXPORT QByteArray gridEncode(const GridPacket& packet);
LINKARO_EXPORT GridPacket gridDecode(const QByteArray& bytes);

// Small keyed messages over UDP port 6882, to a given host and from any host. Datagrams
// without "service" = "Grid" are dropped; no sender is checked beyond that, so a receiver
// must treat every packet as untrusted input.
class LINKARO_EXPORT GridNetwork : public QObject
{
    Q_OBJECT
public:
    explicit GridNetwork(QObject* parent = nullptr);
    ~GridNetwork() override;

    static constexpr quint16 port = 6882;

public slots:
    bool initNetwork(QString& error_string);
    bool sendPacket(QHostAddress host, GridPacket packet, QString& error_string, bool sync = false);
    void recievedNetworkPacket();

signals:
    void recievedPacket(GridPacket packet, QHostAddress sender);

private:
    QUdpSocket* m_socket;
};

