#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <sys/types.h>

// Memory, process and performance figures of the machine, read from /proc, and a few questions
// about the process and its user. Every figure is 64 bits wide: machines with more than 4 GiB are
// the rule.

struct MemoryStatusRecord
{
    quint64 memoryLoad = 0;  // percent of physical memory in use
    quint64 totalPhysical = 0;
    quint64 availablePhysical = 0;
    quint64 totalPageFile = 0;  // commit limit, bytes
    quint64 availablePageFile = 0;  // commit limit less what is committed, bytes
    quint64 totalVirtual = 0;  // address space of this process, bytes
    quint64 availableVirtual = 0;
    quint64 availableExtendedVirtual = 0;  // always 0
    quint64 pageCountA = 0;  // available physical pages, set by readMemoryStatusPages
    quint64 pageCountB = 0;
};

struct ProcessMemoryRecord
{
    quint64 privateUsage = 0;  // bytes
    quint64 workingSet = 0;
    quint64 peakWorkingSet = 0;
    quint64 pageFileUsage = 0;  // swapped out
};

struct PerformanceRecord
{
    // Sizes in pages; pageSize in bytes.
    quint64 commitTotal = 0;
    quint64 commitLimit = 0;
    quint64 commitPeak = 0;  // the highest commit total this process has read
    quint64 physicalTotal = 0;
    quint64 physicalAvailable = 0;
    quint64 systemCache = 0;
    quint64 kernelTotal = 0;
    quint64 kernelPaged = 0;
    quint64 kernelNonpaged = 0;
    quint64 pageSize = 0;
    quint64 handleCount = 0;  // open file handles of the whole system
    quint64 processCount = 0;
    quint64 threadCount = 0;
};

// What the configuration dialog shows; read once when it opens.
struct SystemFigures
{
    MemoryStatusRecord status;
    ProcessMemoryRecord process;
    PerformanceRecord performance;

    static SystemFigures read();
};

bool isUserInAdminGroup();
bool isAdminByAccessCheck();
bool isWow64();
// The kernel release's first three numbers; false when it cannot be read.
bool getOSVersion(int &major, int &minor, int &servicePack);
QString osRelease();
bool isWindows7();

void readMemoryStatus(MemoryStatusRecord *record);
void readMemoryStatusPages(MemoryStatusRecord *record);
// pid 0 is this process. 0 on failure, with the record untouched; else 1.
int readProcessMemoryCounters(ProcessMemoryRecord *record, pid_t pid = 0);
int readPerformanceInfo(PerformanceRecord *record, pid_t pid = 0);

// Priority classes as the callers know them (idle 0x40 ... real time 0x100), mapped onto nice
// values. pid 0 is this process. The class before the call, or 0 when the change failed.
quint32 setProcessPriority(pid_t pid, quint32 priorityClass);
// No Linux counterpart: always false.
bool setTokenPrivilege(int token, const QString &privilege, bool enable);

// memcpy with streaming stores for large buffers not read again soon; any length, any alignment.
void streamingCopy(void *destination, const void *source, int length);

// The text parsers under the readers, apart so they test and fuzz on any text.
namespace SystemFiguresText {
// A "Key:   123 kB" line's value in bytes (a unit-less value as is); false when the key is absent.
bool meminfoValue(const QByteArray &text, const QByteArray &key, quint64 &value);
// false when MemTotal is missing; other missing keys read as 0.
[[nodiscard]] bool parseMeminfo(const QByteArray &meminfo, quint64 virtualTotal, quint64 virtualSize, MemoryStatusRecord &record);
[[nodiscard]] bool parsePerformance(const QByteArray &meminfo, quint64 pageSize, PerformanceRecord &record);
// status gives VmRSS, VmHWM, VmSwap (required: VmRSS); smaps_rollup the private bytes, else
// status's RssAnon.
[[nodiscard]] bool parseProcessStatus(const QByteArray &status, const QByteArray &smapsRollup, ProcessMemoryRecord &record);
// The total of "running/total" in /proc/loadavg.
[[nodiscard]] bool parseLoadavgThreads(const QByteArray &loadavg, quint64 &threads);
// The first number of /proc/sys/fs/file-nr.
[[nodiscard]] bool parseFileNr(const QByteArray &fileNr, quint64 &handles);
} // namespace SystemFiguresText
