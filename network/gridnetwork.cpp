/*
 * Packs a keyed map into a big-endian datagram, unpacks it again and carries it over UDP.
 * gridEncode writes the entry count, then each key with its typed value; gridDecode reads the same
 * layout through a Reader whose ok flag stays false after the first failure, so a malformed
 * datagram yields an empty map. GridNetwork stamps outgoing maps with the service name and emits
 * only incoming ones that carry it. initNetwork has to bind the port before packets can arrive on
 * it.
 */
#include "gridnetwork.h"

#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

namespace {

// Type numbers of the stream format; the same in every Qt version for these types.
enum StreamType : quint32 {
    Bool = 1, Int = 2, UInt = 3, LongLong = 4, ULongLong = 5, Double = 6,
    String = 10, StringList = 11, ByteArray = 12,
};

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void put64(QByteArray& out, quint64 v)
{
    char b[8];
    qToBigEndian(v, b);
    out.append(b, 8);
}

void putString(QByteArray& out, const QString& s)
{
    // A null string is marked by the length 0xFFFFFFFF with no data, which keeps it distinct from
    // an empty string of length 0.
    if (s.isNull()) {
        put32(out, 0xFFFFFFFFu);
        return;
    }
    // The length counts bytes, not characters: "Grid" is written as 8, then 00 47 00 72 00 69 00
    // 64.
    put32(out, quint32(s.size() * 2));
    for (QChar c : s) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
}

void putVariant(QByteArray& out, const QVariant& v)
{
    const int id = v.typeId();
    // Every value starts with its four-byte type and a null flag, so a bool takes 4 + 1 + 1 = 6
    // bytes.
    auto head = [&](quint32 type) {
        put32(out, type);
        out.append(char(v.isNull() ? 1 : 0));
    };
    switch (id) {
    case QMetaType::Bool: head(Bool); out.append(char(v.toBool() ? 1 : 0)); break;
    case QMetaType::Int: head(Int); put32(out, quint32(v.toInt())); break;
    case QMetaType::UInt: head(UInt); put32(out, v.toUInt()); break;
    case QMetaType::LongLong: head(LongLong); put64(out, quint64(v.toLongLong())); break;
    case QMetaType::ULongLong: head(ULongLong); put64(out, v.toULongLong()); break;
    case QMetaType::Double: {
        head(Double);
        const double d = v.toDouble();
        quint64 bits;
        // The bits are copied into an integer so that put64 can order the bytes; a pointer cast
        // would break the aliasing rules.
        std::memcpy(&bits, &d, 8);
        put64(out, bits);
        break;
    }
    case QMetaType::QStringList: {
        head(StringList);
        const QStringList l = v.toStringList();
        put32(out, quint32(l.size()));
        for (const QString& s : l)
            putString(out, s);
        break;
    }
    case QMetaType::QByteArray: {
        head(ByteArray);
        const QByteArray b = v.toByteArray();
        if (b.isNull()) {
            put32(out, 0xFFFFFFFFu);
        } else {
            put32(out, quint32(b.size()));
            out.append(b);
        }
        break;
    }
    default:
        // Everything else travels as its text, which any receiver can read.
        head(String);
        putString(out, v.toString());
        break;
    }
}

// A cursor over the datagram. Reads that fail clear ok and return zero or empty values, so a
// caller may read several fields and test ok once afterwards.
class Reader
{
public:
    // Only a pointer is kept, so the byte array must outlive the Reader and stay unmodified.
    explicit Reader(const QByteArray& b) : m_p(b.constData()), m_left(quint64(b.size())) {}
    bool ok = true;
    quint64 left() const { return m_left; }

    bool take(void* dst, quint64 n)
    {
        // Testing ok first makes a failure permanent: a later, smaller read cannot succeed at a
        // wrong position.
        if (!ok || n > m_left)
            return ok = false;
        std::memcpy(dst, m_p, size_t(n));
        m_p += n;
        m_left -= n;
        return true;
    }
    quint32 u32()
    {
        // Zeroed because a failed take leaves the buffer untouched.
        char b[4] = {};
        take(b, 4);
        return qFromBigEndian<quint32>(b);
    }
    quint64 u64()
    {
        char b[8] = {};
        take(b, 8);
        return qFromBigEndian<quint64>(b);
    }
    quint8 u8()
    {
        quint8 c = 0;
        take(&c, 1);
        return c;
    }
    QString string()
    {
        const quint32 n = u32();
        if (!ok || n == 0xFFFFFFFFu)
            return QString();
        // UTF-16 needs an even byte count. The check against m_left comes before the allocation
        // and also bounds the loop below, which reads m_p directly instead of through take.
        if (n % 2 || n > m_left)
            return ok = false, QString();
        QString s(qsizetype(n / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(quint16((quint8(m_p[2 * i]) << 8) | quint8(m_p[2 * i + 1])));
        m_p += n;
        m_left -= n;
        return s;
    }
    QVariant variant()
    {
        const quint32 type = u32();
        u8(); // the null flag: every accepted type carries its value anyway
        if (!ok)
            return {};
        switch (type) {
        case Bool: return QVariant(u8() != 0);
        case Int: return QVariant(qint32(u32()));
        case UInt: return QVariant(u32());
        case LongLong: return QVariant(qint64(u64()));
        case ULongLong: return QVariant(u64());
        case Double: {
            const quint64 bits = u64();
            double d;
            std::memcpy(&d, &bits, 8);
            return QVariant(d);
        }
        case String: return QVariant(string());
        case StringList: {
            // The product below is formed in 64 bits: a count of 0x40000000 times 4 would wrap to
            // 0 in 32 bits and pass the test.
            const quint32 n = u32();
            // Each string needs at least its 4-byte length.
            if (!ok || quint64(n) * 4 > m_left)
                return ok = false, QVariant();
            QStringList l;
            l.reserve(qsizetype(n));
            for (quint32 i = 0; i < n && ok; ++i)
                l << string();
            return QVariant(l);
        }
        case ByteArray: {
            const quint32 n = u32();
            // Both cases return an empty array, but only the null marker leaves ok true; after a
            // failed length read ok is already false.
            if (!ok || n == 0xFFFFFFFFu)
                return QVariant(QByteArray());
            if (n > m_left)
                return ok = false, QVariant();
            QByteArray b(m_p, qsizetype(n));
            m_p += n;
            m_left -= n;
            return QVariant(b);
        }
        default:
            // The length of an unknown type is not known either, so the entries after it cannot be
            // located and the whole datagram is refused.
            ok = false;
            return {};
        }
    }

private:
    const char* m_p;
    quint64 m_left;
};

} // namespace

QByteArray gridEncode(const GridPacket& packet)
{
    QByteArray out;
    // A map with just "service" = "Grid" takes 39 bytes: 4 for the count, 4 + 14 for the key, 5
    // for type and flag, 4 + 8 for the text.
    put32(out, quint32(packet.size()));
    // The last key first, as the old stream format wrote maps.
    for (auto it = packet.constEnd(); it != packet.constBegin();) {
        --it;
        putString(out, it.key());
        putVariant(out, it.value());
    }
    return out;
}

GridPacket gridDecode(const QByteArray& bytes)
{
    Reader r(bytes);
    // The count is checked before the loop trusts it. A 39-byte datagram has 35 bytes left here,
    // so a count of 3 (27 bytes) passes and 4 (36 bytes) is refused.
    const quint32 count = r.u32();
    // The smallest entry: key length, value type and null flag.
    if (!r.ok || quint64(count) * 9 > r.left())
        return {};
    GridPacket packet;
    for (quint32 i = 0; i < count; ++i) {
        const QString key = r.string();
        const QVariant value = r.variant();
        if (!r.ok)
            return {};
        // A repeated key replaces the earlier value, so the map may hold fewer entries than count.
        // Bytes after the last entry are ignored.
        packet.insert(key, value);
    }
    return packet;
}

GridNetwork::GridNetwork(QObject* parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    // Registered by name so that queued connections can carry the packet between threads.
    qRegisterMetaType<GridPacket>("GridPacket");
    connect(m_socket, &QUdpSocket::readyRead, this, &GridNetwork::recievedNetworkPacket);
}

GridNetwork::~GridNetwork() = default;

bool GridNetwork::initNetwork(QString& error_string)
{
    if (m_socket->bind(QHostAddress::AnyIPv4, port,
                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return true;
    error_string = m_socket->errorString();
    return false;
}

bool GridNetwork::sendPacket(QHostAddress host, GridPacket packet, QString& error_string, bool sync)
{
    // packet is a by-value copy, so the caller's map stays unchanged; a "service" entry of its own
    // is overwritten.
    packet.insert(QStringLiteral("service"), QStringLiteral("Grid"));
    const QByteArray bytes = gridEncode(packet);
    // A failed send returns -1, which never equals the size.
    if (m_socket->writeDatagram(bytes, host, port) != bytes.size()) {
        error_string = m_socket->errorString();
        return false;
    }
    if (sync)
        m_socket->waitForBytesWritten(-1);
    return true;
}

void GridNetwork::recievedNetworkPacket()
{
    while (m_socket->hasPendingDatagrams()) {
        QByteArray bytes(qMax<qint64>(0, m_socket->pendingDatagramSize()), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        if (m_socket->readDatagram(bytes.data(), bytes.size(), &sender, &senderPort) < 0)
            continue;
        const GridPacket packet = gridDecode(bytes);
        // This also drops malformed datagrams: they decode to an empty map, where the lookup gives
        // an empty string.
        if (packet.value(QStringLiteral("service")).toString() != QLatin1String("Grid"))
            continue;
        emit recievedPacket(packet, sender);
    }
}
