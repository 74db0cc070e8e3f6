/*
 * Reads memory, process and load figures from /proc as text and turns them into records. The
 * readers fetch files with readWhole and hand the text to the parsers in SystemFiguresText, which
 * open no file themselves and write their result only on success, so a failed parse leaves the
 * caller's value as it was. The highest commit total is the one state kept between calls, shared
 * by all threads. The rest answers questions about user rights and the kernel release, maps
 * priority classes onto nice values and copies large buffers past the cache.
 */
#include "systemfigures.h"

#include <QByteArrayList>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <vector>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <emmintrin.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr quint64 kMaxFile = 1 << 20;  // /proc texts are a few KiB; never read more than this

QByteArray readWhole(const QByteArray &path)
{
    // Files in /proc report a size of 0, so the text is read until the end instead of being sized
    // first. A file that cannot be opened gives an empty text, in which the parsers find no key.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Tested before the append, so the text never grows past the limit: the chunk that would
        // cross it is dropped and reading ends there.
        if (n <= 0 || quint64(text.size()) + quint64(n) > kMaxFile)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}

QByteArray procPath(pid_t pid, const char *file)
{
    // pid 0 gives "/proc/self/status", pid 42 "/proc/42/status".
    return pid == 0 ? QByteArray("/proc/self/") + file : "/proc/" + QByteArray::number(pid) + '/' + file;
}

quint64 saturatingMul(quint64 a, quint64 b)
{
    // The builtin returns true on overflow; the result then sticks at the largest 64-bit value
    // instead of wrapping to a small, believable one.
    quint64 r;
    return __builtin_mul_overflow(a, b, &r) ? ~quint64(0) : r;
}

quint64 saturatingAdd(quint64 a, quint64 b)
{
    quint64 r;
    return __builtin_add_overflow(a, b, &r) ? ~quint64(0) : r;
}

// Decimal digits at the start of text (after blanks), saturating; false when there are none.
bool leadingNumber(const QByteArray &text, qsizetype from, quint64 &value, qsizetype *end = nullptr)
{
    qsizetype i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const qsizetype start = i;
    quint64 v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = saturatingAdd(saturatingMul(v, 10), quint64(text[i] - '0'));
        ++i;
    }
    // No digit was found: value and end stay untouched. On success end is the index just past the
    // last digit, so callers can check what follows.
    if (i == start)
        return false;
    value = v;
    if (end)
        *end = i;
    return true;
}

// For keys whose absence is no failure: a missing one reads as 0.
quint64 value(const QByteArray &text, const char *key)
{
    quint64 v = 0;
    SystemFiguresText::meminfoValue(text, key, v);
    return v;
}

quint64 pageSize()
{
    // Callers divide by this, so a failed query must not come through as 0 or -1.
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? quint64(size) : 4096;
}

// Shared by all calls of readPerformanceInfo in this process; it only ever rises.
std::atomic<quint64> s_commitPeak{0};

} // namespace

bool SystemFiguresText::meminfoValue(const QByteArray &text, const QByteArray &key, quint64 &result)
{
    qsizetype line = 0;
    while (line < text.size()) {
        qsizetype next = text.indexOf('\n', line);
        if (next < 0)
            next = text.size();
        // The key must start the line and be followed at once by a colon, so "Cached" does not
        // match "SwapCached:". The length test comes first and keeps the index of the colon inside
        // the line.
        if (next - line > key.size() && text.mid(line, key.size()) == key && text[line + key.size()] == ':') {
            quint64 v = 0;
            qsizetype end = 0;
            // The first line with the key decides: if it carries no number the search ends here,
            // without trying later lines.
            if (!leadingNumber(text.left(next), line + key.size() + 1, v, &end))
                return false;
            // "MemTotal:  16384 kB" gives 16384 * 1024 = 16777216 bytes; without the unit it would
            // give 16384.
            if (text.mid(end, next - end).trimmed() == "kB")
                v = saturatingMul(v, 1024);
            result = v;
            return true;
        }
        line = next + 1;
    }
    return false;
}

bool SystemFiguresText::parseMeminfo(const QByteArray &meminfo, quint64 virtualTotal, quint64 virtualSize,
                                     MemoryStatusRecord &record)
{
    quint64 total = 0;
    if (!meminfoValue(meminfo, "MemTotal", total))
        return false;
    quint64 available = 0;
    // Without a MemAvailable line the estimate is free memory plus page cache.
    if (!meminfoValue(meminfo, "MemAvailable", available))
        available = saturatingAdd(value(meminfo, "MemFree"), value(meminfo, "Cached"));
    // Keeps total - available below from wrapping around, as both are unsigned. With 16000 kB in
    // total and 4000 available the load is 12000 * 100 / 16000 = 75.
    available = qMin(available, total);
    const quint64 commitLimit = value(meminfo, "CommitLimit");
    const quint64 committed = value(meminfo, "Committed_AS");

    MemoryStatusRecord r;
    // In 128-bit, so a saturated total cannot overflow the percentage.
    r.memoryLoad = total ? quint64((unsigned __int128)(total - available) * 100 / total) : 0;
    r.totalPhysical = total;
    r.availablePhysical = available;
    r.totalPageFile = commitLimit;
    // The committed amount can exceed the limit when the kernel allows overcommit; that reads as 0
    // available, not as a huge wrapped number.
    r.availablePageFile = commitLimit > committed ? commitLimit - committed : 0;
    r.totalVirtual = virtualTotal;
    r.availableVirtual = virtualTotal > virtualSize ? virtualTotal - virtualSize : 0;
    record = r;
    return true;
}

bool SystemFiguresText::parsePerformance(const QByteArray &meminfo, quint64 page, PerformanceRecord &record)
{
    quint64 total = 0;
    if (!meminfoValue(meminfo, "MemTotal", total) || page == 0)
        return false;
    quint64 available = 0;
    if (!meminfoValue(meminfo, "MemAvailable", available))
        available = value(meminfo, "MemFree");
    const quint64 reclaimable = value(meminfo, "SReclaimable");
    const quint64 kernel = saturatingAdd(saturatingAdd(value(meminfo, "Slab"), value(meminfo, "KernelStack")),
                                         value(meminfo, "PageTables"));
    // Starts from the caller's record, because commitPeak comes in with the peak seen so far and
    // is raised below; the counts this text does not hold pass through unchanged.
    PerformanceRecord r = record;
    r.commitTotal = value(meminfo, "Committed_AS") / page;
    r.commitLimit = value(meminfo, "CommitLimit") / page;
    r.physicalTotal = total / page;
    r.physicalAvailable = qMin(available, total) / page;
    r.systemCache = saturatingAdd(value(meminfo, "Cached"), value(meminfo, "Buffers")) / page;
    r.kernelTotal = kernel / page;
    // Reclaimable slab is taken as the paged part. It is capped at the kernel sum before the
    // division, so the subtraction in the next line cannot wrap and the two parts add up to the
    // total exactly.
    r.kernelPaged = qMin(reclaimable, kernel) / page;
    r.kernelNonpaged = r.kernelTotal - r.kernelPaged;
    r.pageSize = page;
    r.commitPeak = qMax(r.commitPeak, r.commitTotal);
    record = r;
    return true;
}

bool SystemFiguresText::parseProcessStatus(const QByteArray &status, const QByteArray &smapsRollup,
                                           ProcessMemoryRecord &record)
{
    ProcessMemoryRecord r;
    // Kernel threads have no VmRSS line, so they fail here.
    if (!meminfoValue(status, "VmRSS", r.workingSet))
        return false;
    // A missing VmHWM reads as 0; the maximum keeps the peak from falling below the current size.
    r.peakWorkingSet = qMax(value(status, "VmHWM"), r.workingSet);
    r.pageFileUsage = value(status, "VmSwap");
    quint64 clean = 0;
    quint64 dirty = 0;
    // Both keys must be present. An empty rollup text, as from a file the user may not read, falls
    // back to the anonymous resident memory.
    const bool fromRollup =
        meminfoValue(smapsRollup, "Private_Clean", clean) && meminfoValue(smapsRollup, "Private_Dirty", dirty);
    r.privateUsage = fromRollup ? saturatingAdd(clean, dirty) : value(status, "RssAnon");
    record = r;
    return true;
}

bool SystemFiguresText::parseLoadavgThreads(const QByteArray &loadavg, quint64 &threads)
{
    // simplified() removes the line end and joins runs of blanks. "0.52 0.48 0.40 2/1234 5678"
    // splits into five fields, the fourth being "2/1234", which gives 1234.
    const QByteArrayList fields = loadavg.simplified().split(' ');
    if (fields.size() < 4)
        return false;
    const qsizetype slash = fields[3].indexOf('/');
    quint64 v = 0;
    qsizetype end = 0;
    // Digits must reach the end of the field, so "2/12x" is refused rather than read as 12.
    if (slash < 0 || !leadingNumber(fields[3], slash + 1, v, &end) || end != fields[3].size())
        return false;
    threads = v;
    return true;
}

bool SystemFiguresText::parseFileNr(const QByteArray &fileNr, quint64 &handles)
{
    return leadingNumber(fileNr, 0, handles);
}

// ---- readers ------------------------------------------------------------------------------------

void readMemoryStatus(MemoryStatusRecord *record)
{
    if (!record)
        return;
    // The address space counts as large as the process's own limit on it, if one is set.
    rlimit limit{};
    const quint64 virtualTotal = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? quint64(limit.rlim_cur)
        : quint64(1) << 47;  // the user half of an x86-64 address space
    const quint64 virtualSize = value(readWhole(procPath(0, "status")), "VmSize");
    MemoryStatusRecord r;
    // With no usable meminfo the record holds zeros, apart from the address space size, which does
    // not depend on that text.
    if (!SystemFiguresText::parseMeminfo(readWhole("/proc/meminfo"), virtualTotal, virtualSize, r)) {
        r = MemoryStatusRecord();
        r.totalVirtual = virtualTotal;
    }
    *record = r;
}

void readMemoryStatusPages(MemoryStatusRecord *record)
{
    const quint64 page = pageSize();
    readMemoryStatus(record);
    // The division rounds down: 8 GiB available in pages of 4096 bytes are 2097152 pages.
    record->pageCountA = record->availablePhysical / page;
    record->pageCountB = record->pageCountA;
}

int readProcessMemoryCounters(ProcessMemoryRecord *record, pid_t pid)
{
    if (!record || pid < 0)
        return 0;
    ProcessMemoryRecord r;
    if (!SystemFiguresText::parseProcessStatus(readWhole(procPath(pid, "status")),
                                               readWhole(procPath(pid, "smaps_rollup")), r))
        return 0;
    *record = r;
    return 1;
}

int readPerformanceInfo(PerformanceRecord *record, pid_t)
{
    if (!record)
        return 0;
    PerformanceRecord r;
    // Hands the known peak to the parser, which returns the larger of it and the present commit
    // total.
    r.commitPeak = s_commitPeak.load();
    if (!SystemFiguresText::parsePerformance(readWhole("/proc/meminfo"), pageSize(), r))
        return 0;
    quint64 seen = s_commitPeak.load();
    // Another thread may store a peak meanwhile. A failed exchange reloads seen, so the loop ends
    // when this value is stored or a value at least as high is already there.
    while (seen < r.commitPeak && !s_commitPeak.compare_exchange_weak(seen, r.commitPeak)) {
    }
    // Counts the system does not give stay 0: the memory figures above are worth reporting alone.
    static_cast<void>(SystemFiguresText::parseFileNr(readWhole("/proc/sys/fs/file-nr"), r.handleCount));
    static_cast<void>(SystemFiguresText::parseLoadavgThreads(readWhole("/proc/loadavg"), r.threadCount));
    if (DIR *proc = opendir("/proc")) {
        quint64 processes = 0;
        while (const dirent *entry = readdir(proc)) {
            const char *name = entry->d_name;
            // Each process has a folder in /proc named by its number, so the names made of digits
            // alone are counted.
            bool numeric = *name != '\0';
            for (const char *c = name; *c && numeric; ++c)
                numeric = *c >= '0' && *c <= '9';
            processes += numeric;
        }
        closedir(proc);
        r.processCount = processes;
    }
    *record = r;
    return 1;
}

SystemFigures SystemFigures::read()
{
    SystemFigures figures;
    // The results are not checked: a reader that fails leaves its record at the zeros it was made
    // with.
    readMemoryStatus(&figures.status);
    readProcessMemoryCounters(&figures.process, 0);
    readPerformanceInfo(&figures.performance, 0);
    return figures;
}

// ---- the process and its user -------------------------------------------------------------------

bool isAdminByAccessCheck()
{
    // The effective user decides, so a program started by an ordinary user but running with root's
    // rights counts as admin.
    return geteuid() == 0;
}

bool isUserInAdminGroup()
{
    if (geteuid() == 0)
        return true;
    // A call with size 0 returns only the number of supplementary groups, which sizes the vector
    // for the second call.
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    // If this call fails, got is -1 and the loop below compares nothing.
    const int got = getgroups(n, groups.data());
    for (const char *name : {"sudo", "wheel"}) {
        // Distributions differ in which of the two groups they have; one that does not exist is
        // passed over.
        const group *g = getgrnam(name);
        if (!g)
            continue;
        for (int i = 0; i < got; ++i)
            if (groups[size_t(i)] == g->gr_gid)
                return true;
    }
    return false;
}

bool isWow64()
{
    utsname name{};
    // True for a 32-bit build on a 64-bit x86 kernel. In a 64-bit build the pointer size settles
    // it before uname is called.
    return sizeof(void *) == 4 && uname(&name) == 0 && std::strcmp(name.machine, "x86_64") == 0;
}

QString osRelease()
{
    utsname name{};
    return uname(&name) == 0 ? QString::fromLocal8Bit(name.release) : QString();
}

bool getOSVersion(int &major, int &minor, int &servicePack)
{
    const QByteArray release = osRelease().toLatin1();
    int numbers[3] = {0, 0, 0};
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        quint64 v = 0;
        qsizetype end = 0;
        // "6.8.0-45-generic" gives 6, 8 and 0. "6.10-rc1" stops at the dash and gives 6, 10 and 0.
        // Only a missing or oversized first number is a failure, and the three outputs then stay
        // unset.
        if (!leadingNumber(release, at, v, &end) || v > quint64(INT_MAX)) {
            if (i == 0)
                return false;
            break;
        }
        numbers[i] = int(v);
        if (end >= release.size() || release[end] != '.')
            break;
        at = end + 1;
    }
    major = numbers[0];
    minor = numbers[1];
    servicePack = numbers[2];
    return true;
}

bool isWindows7()
{
    return false;
}

namespace {

// Pairs a class number the callers use with a nice value; the lower the nice value, the higher the
// priority.
struct PriorityClass
{
    quint32 id;
    int nice;
};
// From lowest to highest priority.
constexpr PriorityClass kClasses[] = {
    {0x40, 19}, {0x4000, 10}, {0x20, 0}, {0x8000, -5}, {0x80, -10}, {0x100, -20},
};

quint32 classOfNice(int nice)
{
    // The class whose nice value lies nearest.
    quint32 best = kClasses[0].id;
    int distance = INT_MAX;
    // Only a strictly smaller distance replaces the best one, so a tie goes to the earlier, lower
    // class: nice 5 lies 5 from both 10 and 0 and gives 0x4000. Nice -7 gives 0x8000.
    for (const PriorityClass &c : kClasses)
        if (std::abs(c.nice - nice) < distance) {
            distance = std::abs(c.nice - nice);
            best = c.id;
        }
    return best;
}

} // namespace

quint32 setProcessPriority(pid_t pid, quint32 priorityClass)
{
    if (pid < 0)
        return 0;
    // -1 is also a valid nice value, so only errno tells it from an error, and it must be cleared
    // before the call.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(pid));
    if (nice == -1 && errno != 0)
        return 0;
    const quint32 current = classOfNice(nice);
    const PriorityClass *wanted = nullptr;
    for (const PriorityClass &c : kClasses)
        if (c.id == priorityClass)
            wanted = &c;
    // An unknown class is refused before anything changes.
    if (!wanted)
        return 0;
    // When the process is already in the wanted class its exact nice value stays: at nice 3 a
    // request for 0x20 changes nothing.
    if (wanted->id != current && setpriority(PRIO_PROCESS, id_t(pid), wanted->nice) != 0)
        return 0;
    return current;
}

bool setTokenPrivilege(int, const QString &, bool)
{
    return false;
}

// ---- copying ------------------------------------------------------------------------------------

void streamingCopy(void *destination, const void *source, int length)
{
    // A negative length would turn into a huge size_t in memcpy.
    if (length <= 0)
        return;
    auto *out = static_cast<char *>(destination);
    const auto *in = static_cast<const char *>(source);
    // The OR has its low four bits clear only if both addresses are multiples of 16, which the
    // aligned loads and streaming stores below demand; they fault otherwise.
    const bool aligned = ((reinterpret_cast<quintptr>(out) | reinterpret_cast<quintptr>(in)) & 15) == 0;
    if (!aligned || length % 32 != 0) {
        std::memcpy(out, in, size_t(length));
        return;
    }
    // No software prefetch: the hardware prefetcher follows the linear source by itself, and
    // prefetching each block ahead measured slower than memcpy.
    constexpr int block = 4096;
    // Below 4096 bytes there is no whole block and the memcpy at the end does it all. A length of
    // 10016 makes two blocks and leaves 1824 bytes.
    const int blocks = length / block;
    for (int b = 0; b < blocks; ++b) {
        const char *s = in + qsizetype(b) * block;
        char *d = out + qsizetype(b) * block;
        for (int i = 0; i < block; i += 32) {
            const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i *>(s + i + 16));
            _mm_stream_si128(reinterpret_cast<__m128i *>(d + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i *>(d + i + 16), c);
        }
    }
    // Streaming stores are weakly ordered; the fence makes them visible before any later store,
    // such as a flag telling another thread that the buffer is ready.
    _mm_sfence();
    const qsizetype done = qsizetype(blocks) * block;
    if (done < length)
        std::memcpy(out + done, in + done, size_t(length - done));
}
