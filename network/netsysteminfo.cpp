/*
 * Answers questions about the machine: disk space, processor features, memory and network
 * adapters, with helpers that convert addresses to and from text. IPv4 addresses held as quint32
 * have the first dotted byte on top, the form detectNetworkInterfaces produces and
 * IPAddressToQString reads. The processor tests and LogSystemStats go through one cpuid helper,
 * which returns false for a leaf the processor does not have. Only CHardDiskManager keeps state:
 * its getters give the figures of the last successful CheckFreeSpace.
 */
#include "netsysteminfo.h"

#include "pparser.h"

#include <QFile>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>

#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <sys/statvfs.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define LINKARO_X86 1
#endif

CHardDiskManager::~CHardDiskManager() = default;

bool CHardDiskManager::CheckFreeSpace(const char16_t* path)
{
    if (!path)
        return false;
    const QByteArray local = QFile::encodeName(QString::fromUtf16(path));
    struct statvfs st{};
    if (::statvfs(local.constData(), &st) != 0)
        return false;
    // f_bavail leaves out blocks reserved for the superuser while f_bfree counts them, so
    // m_freeAvailable can be the smaller. Counts are in units of f_frsize and are widened first to
    // keep the product from overflowing 32 bits.
    m_freeAvailable = quint64(st.f_bavail) * st.f_frsize;
    m_total = quint64(st.f_blocks) * st.f_frsize;
    m_totalFree = quint64(st.f_bfree) * st.f_frsize;
    return true;
}

double CHardDiskManager::GetFreeGBytesAvailable() const
{
    return double(qint64(m_freeAvailable)) / 1e9;
}

double CHardDiskManager::GetTotalNumberOfGBytes() const
{
    return double(qint64(m_total)) / 1e9;
}

double CHardDiskManager::GetTotalNumberOfFreeGBytes() const
{
    return double(qint64(m_totalFree)) / 1e9;
}

QString IPAddressToQString(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}

QString IPSubnetAddressToQString(quint32 a)
{
    if ((a >> 16) == 0xA9FE)
        return QStringLiteral("169.254.0.0");
    return IPAddressToQString(a & 0xFFFFFF00u);
}

QString MACAddressToString(quint64 mac)
{
    QString s;
    // From bit 40 down to 0: 0x001A2B3C4D5E gives 00:1A:2B:3C:4D:5E, and the top 16 bits are
    // ignored.
    for (int shift = 40; shift >= 0; shift -= 8) {
        if (!s.isEmpty())
            s += QLatin1Char(':');
        s += QStringLiteral("%1").arg(uint((mac >> shift) & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

void IPAddress2sockaddr_in(const char* text, quint16 port, sockaddr_in& out)
{
    std::memset(&out, 0, sizeof out);
    int parts[4] = {0, 0, 0, 0};
    // "%d.%d.%d.%d" read by hand: sscanf's overflow is undefined, these clamp.
    const char* p = text ? text : "";
    // q runs ahead to check the shape while p stays at the number's start for linkaroReadInt.
    // "10.0.300" stores 10, 0 and 300, then stops for want of a dot; the last byte stays 0 and 300
    // becomes 44 below.
    for (int i = 0; i < 4; ++i) {
        const char* q = p;
        while (std::isspace(static_cast<unsigned char>(*q)))
            ++q;
        if (*q == '+' || *q == '-')
            ++q;
        if (!std::isdigit(static_cast<unsigned char>(*q)))
            break;
        parts[i] = linkaroReadInt(p);
        while (std::isdigit(static_cast<unsigned char>(*q)))
            ++q;
        if (i < 3 && *q != '.')
            break;
        p = q + 1;
    }
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    auto* bytes = reinterpret_cast<unsigned char*>(&out.sin_addr.s_addr);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(parts[i] & 0xFF);
}

namespace {
bool cpuid(unsigned leaf, unsigned sub, unsigned& a, unsigned& b, unsigned& c, unsigned& d)
{
#ifdef LINKARO_X86
    // The top bit selects the basic or extended range, each with its own highest leaf. On this
    // return the outputs are not written, so callers must not read them unless they set them
    // first.
    if (__get_cpuid_max(leaf & 0x80000000u, nullptr) < leaf)
        return false;
    __cpuid_count(leaf, sub, a, b, c, d);
    return true;
#else
    Q_UNUSED(leaf) Q_UNUSED(sub)
    a = b = c = d = 0;
    return false;
#endif
}
} // namespace

bool HasSSE2Support()
{
    unsigned a, b, c, d;
    return cpuid(1, 0, a, b, c, d) && (d & (1u << 26));
}

bool IsSSE41Enabled()
{
    unsigned a, b, c, d;
    return cpuid(1, 0, a, b, c, d) && (c & (1u << 19));
}

bool IsAVX2Enabled()
{
#ifdef LINKARO_X86
    unsigned a, b, c, d;
    if (!cpuid(1, 0, a, b, c, d))
        return false;
    const bool osxsave = c & (1u << 27);
    const bool avx = c & (1u << 28);
    // xgetbv faults unless OSXSAVE is set, so this test must come before it.
    if (!osxsave || !avx)
        return false;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 0x6) != 0x6) // XMM and YMM state saved by the system
        return false;
    return cpuid(7, 0, a, b, c, d) && (b & (1u << 5));
#else
    return false;
#endif
}

QString cpuidSignatureLine(quint32 eax, quint32 edx)
{
    const unsigned stepping = eax & 0xF;
    const unsigned extmodel = (eax >> 16) & 0xF;
    const unsigned extfamily = (eax >> 20) & 0xFF;
    // For eax 0x906EA the low model bits are 0xE and extmodel is 9, giving model 0x9E, printed as
    // 158; family is 6 and stepping 10. The extended parts are merged whatever the base family is.
    const unsigned model = ((eax >> 4) & 0xF) | (extmodel << 4);
    const unsigned family = (((eax >> 8) & 0xF) + extfamily) & 0xFF;
    const unsigned type = (eax >> 12) & 0x3;
    const unsigned htt = (edx >> 28) & 1;
    return QStringLiteral("stepping id: %1, model %2, family %3, type %4, extmodel %5, "
                          "extfamily %6, HTT %7")
        .arg(stepping).arg(model).arg(family).arg(type).arg(extmodel).arg(extfamily).arg(htt);
}

quint64 meminfoBytes(const QByteArray& text, const char* key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> f = line.mid(qstrlen(key)).simplified().split(' ');
        bool ok = false;
        const quint64 kibibytes = f.first().toULongLong(&ok);
        // The limit is checked before multiplying, so a figure too large for 64 bits gives 0
        // instead of wrapping. 16306200 becomes 16697548800.
        return ok && kibibytes <= std::numeric_limits<quint64>::max() / 1024u ? kibibytes * 1024u : 0;
    }
    return 0;
}

void LogSystemStats(QStringList& lines)
{
    // The kernel release "6.1.0-13-amd64" gives major, minor and patch.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"))
            .match(QSysInfo::kernelVersion());
    const auto part = [&](int i) { return m.captured(i).isEmpty() ? QStringLiteral("0") : m.captured(i); };
    lines << QStringLiteral("Linux OS: %1.%2 Build %3 %4")
                 .arg(part(1), part(2), part(3), QSysInfo::prettyProductName());

    QFile f(QStringLiteral("/proc/meminfo"));
    QByteArray mem;
    if (f.open(QIODevice::ReadOnly))
        mem = f.readAll();
    // Shifting by 20 gives whole mebibytes, 15924 for 16306200 kB; when /proc/meminfo can't be
    // opened both are 0. The "Free" figure is MemAvailable, which also counts reclaimable cache.
    const qint64 total = qint64(meminfoBytes(mem, "MemTotal:") >> 20);
    const qint64 avail = qint64(meminfoBytes(mem, "MemAvailable:") >> 20);
    lines << QStringLiteral("Physical Memory:  %1MB Total, %2MB Free").arg(total).arg(avail);

    // Set to 0 because cpuid can fail without writing them; the line then shows zeros.
    unsigned a = 0, b = 0, c = 0, d = 0;
    cpuid(1, 0, a, b, c, d);
    lines << cpuidSignatureLine(a, d);
}

QStringList detectNetworkMacAddress()
{
    QStringList macs;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        const auto fl = ni.flags();
        if (fl.testFlag(QNetworkInterface::IsLoopBack) || fl.testFlag(QNetworkInterface::IsPointToPoint))
            continue;
        const QString mac = ni.hardwareAddress();
        // Several adapters can share one address. Adapters that are down are listed too.
        if (!macs.contains(mac))
            macs << mac;
    }
    return macs;
}

QList<_adapterInterface> detectNetworkInterfaces()
{
    QList<_adapterInterface> out;
    const auto needed = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
        | QNetworkInterface::CanBroadcast;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        const auto fl = ni.flags();
        if (fl.testFlag(QNetworkInterface::IsLoopBack) || fl.testFlag(QNetworkInterface::IsPointToPoint))
            continue;
        // All three flags must be set; a test for a non-zero result would accept any one of them.
        if ((fl & needed) != needed)
            continue;
        for (const QNetworkAddressEntry& e : ni.addressEntries()) {
            // An IPv6 entry normally gives 0 here and is passed over.
            const quint32 ip = e.ip().toIPv4Address();
            if (ip == 0)
                continue;
            _adapterInterface r;
            r.humanReadableName = ni.humanReadableName();
            r.name = ni.name();
            r.hardwareAddress = ni.hardwareAddress();
            r.flags = quint32(fl.toInt());
            r.address = ip;
            r.netmask = e.netmask().toIPv4Address();
            r.broadcast = e.broadcast().toIPv4Address();
            out << r;
            // One record per adapter, from its first IPv4 address.
            break;
        }
    }
    return out;
}
