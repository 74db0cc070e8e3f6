#pragma once

#include "linkaroglobal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <netinet/in.h>

// Free space of the disk that holds a path, as the calling user sees it.
class LINKARO_EXPORT CHardDiskManager
{
public:
    CHardDiskManager() = default;
    CHardDiskManager(const CHardDiskManager&) = default;
    CHardDiskManager& operator=(const CHardDiskManager&) = default;
    virtual ~CHardDiskManager();

    bool CheckFreeSpace(const char16_t* path);

    quint64 GetFreeBytesAvailable() const { return m_freeAvailable; }
    quint64 GetTotalNumberOfBytes() const { return m_total; }
    quint64 GetTotalNumberOfFreeBytes() const { return m_totalFree; }
    // Decimal gigabytes (1e9 bytes).
    double GetFreeGBytesAvailable() const;
    double GetTotalNumberOfGBytes() const;
    double GetTotalNumberOfFreeGBytes() const;

private:
    quint64 m_freeAvailable = 0;
    quint64 m_total = 0;
    quint64 m_totalFree = 0;
};

// One broadcast-capable IPv4 adapter. Addresses are numbers whose most significant byte is the
// first byte of the dotted text.
struct LINKARO_EXPORT _adapterInterface
{
    QString humanReadableName;
    QString name;
    QString hardwareAddress;
    QString description;  // not filled
    quint32 flags = 0;
    quint32 address = 0;
    quint32 netmask = 0;
    quint32 broadcast = 0;
    quint32 index = 0;    // not filled
};

LINKARO_EXPORT QString IPAddressToQString(quint32 address);
// The /24 network; every link-local address gives 169.254.0.0.
LINKARO_EXPORT QString IPSubnetAddressToQString(quint32 address);
// The low six bytes, most significant first.
LINKARO_EXPORT QString MACAddressToString(quint64 mac);
// Up to four dotted decimal numbers; missing ones count as 0, each keeps its low byte.
LINKARO_EXPORT void IPAddress2sockaddr_in(const char* text, quint16 port, sockaddr_in& out);

LINKARO_EXPORT bool HasSSE2Support();
LINKARO_EXPORT bool IsSSE41Enabled();
// Also asks whether the system saves the wide registers, without which AVX2 faults.
LINKARO_EXPORT bool IsAVX2Enabled();

// The processor line of LogSystemStats from CPUID leaf 1's EAX and EDX.
LINKARO_EXPORT QString cpuidSignatureLine(quint32 eax, quint32 edx);
// The figure of a /proc/meminfo line ("MemTotal:  16306200 kB") in bytes; 0 when the key is
// missing or its figure unreadable.
LINKARO_EXPORT quint64 meminfoBytes(const QByteArray& meminfo, const char* key);
// Appends three lines: system version, memory, processor signature.
LINKARO_EXPORT void LogSystemStats(QStringList& lines);

LINKARO_EXPORT QStringList detectNetworkMacAddress();
LINKARO_EXPORT QList<_adapterInterface> detectNetworkInterfaces();
