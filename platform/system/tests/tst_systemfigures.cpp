/*
 * Tests the system figures in two ways: the text parsers get fixed /proc excerpts with known
 * answers, and the live readers are compared with python3, free, ps and uname on the running
 * machine. Live values that move between two readings are compared within a tolerance, fixed ones
 * exactly. The program also has a second role: the admin test starts this same binary again as an
 * unprivileged user, and main() then prints two answers instead of running the tests.
 */
#include "system/systemfigures.h"
#include "tooloutput.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// Run under setpriv by the admin test: prints the two answers and exits.
static const char kProbeAdmin[] = "OPTRIX_PROBE_ADMIN";

class tst_SystemFigures : public QObject
{
    Q_OBJECT
private slots:
    void meminfoText_data();
    void meminfoText();
    void processAndCountTexts();
    void readersMatchProcAndFree();
    void streamingCopyEqualsMemcpy_data();
    void streamingCopyEqualsMemcpy();
    void idleChildGetsNice19();
    void adminOnlyAsRoot();
    void osVersionIsTheKernelRelease();
};

static QByteArray python(const char *code)
{
    return toolOutput(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(code)});
}

void tst_SystemFigures::meminfoText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("available");
    QTest::addColumn<quint64>("load");
    QTest::addColumn<quint64>("pageFileTotal");
    QTest::addColumn<quint64>("pageFileAvailable");

    const quint64 GiB = quint64(1) << 30;
    // The kB figures become bytes: 67108864 * 1024 is 64 GiB. Load is the used share, (64 - 48) /
    // 64 = 25 %, and the page file has 40 - 10 = 30 GiB left, the commit limit minus what is
    // committed.
    QTest::newRow("64 GiB, above 32 bits")
        << QByteArray("MemTotal:       67108864 kB\nMemFree:  1000 kB\nMemAvailable:   50331648 kB\n"
                      "CommitLimit:    41943040 kB\nCommitted_AS:   10485760 kB\n")
        << true << 64 * GiB << 48 * GiB << quint64(25) << 40 * GiB << 30 * GiB;
    // Available is estimated as 100 + 300 = 400 kB, or 409600 bytes, which leaves a load of 60 %.
    // Without the commit lines both page file figures are 0.
    QTest::newRow("no MemAvailable: free plus cache")
        << QByteArray("MemTotal: 1000 kB\nMemFree: 100 kB\nCached: 300 kB\n") << true << quint64(1024000)
        << quint64(409600) << quint64(60) << quint64(0) << quint64(0);
    // The limit of 4 kB minus 6 kB committed would be a huge number in unsigned arithmetic; the
    // expected answer is 0.
    QTest::newRow("overcommitted: nothing left, not a wrap")
        << QByteArray("MemTotal: 8 kB\nMemAvailable: 8 kB\nCommitLimit: 4 kB\nCommitted_AS: 6 kB\n") << true
        << quint64(8192) << quint64(8192) << quint64(0) << quint64(4096) << quint64(0);
    QTest::newRow("key as a prefix of another is not it")
        << QByteArray("MemTotalX: 5 kB\nMemTotal: 2 kB\nMemAvailable: 1 kB\n") << true << quint64(2048)
        << quint64(1024) << quint64(50) << quint64(0) << quint64(0);
    // The number does not fit in 64 bits and is held at the largest value. Load must still come
    // out as 100, which used bytes multiplied by 100 in 64 bits would not give.
    QTest::newRow("saturates, never wraps")
        << QByteArray("MemTotal: 99999999999999999999999 kB\nMemAvailable: 0 kB\n") << true << ~quint64(0)
        << quint64(0) << quint64(100) << quint64(0) << quint64(0);
    // In the two failing rows the zeros only fill the columns: meminfoText() returns before it
    // fetches them.
    QTest::newRow("no MemTotal") << QByteArray("MemFree: 1 kB\n") << false << quint64(0) << quint64(0)
                                 << quint64(0) << quint64(0) << quint64(0);
    QTest::newRow("MemTotal without a number") << QByteArray("MemTotal: kB\n") << false << quint64(0)
                                               << quint64(0) << quint64(0) << quint64(0) << quint64(0);
}

void tst_SystemFigures::meminfoText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    MemoryStatusRecord r;
    r.totalPhysical = 7;  // untouched on failure
    // The two numbers are the total and the used virtual size, so the available size checked below
    // is 1000 - 300 = 700.
    QCOMPARE(SystemFiguresText::parseMeminfo(text, 1000, 300, r), ok);
    if (!ok) {
        QCOMPARE(r.totalPhysical, quint64(7));
        return;
    }
    QTEST(r.totalPhysical, "total");
    QTEST(r.availablePhysical, "available");
    QTEST(r.memoryLoad, "load");
    QTEST(r.totalPageFile, "pageFileTotal");
    QTEST(r.availablePageFile, "pageFileAvailable");
    QCOMPARE(r.totalVirtual, quint64(1000));
    QCOMPARE(r.availableVirtual, quint64(700));
}

void tst_SystemFigures::processAndCountTexts()
{
    ProcessMemoryRecord p;
    // Private use is the sum of the clean and dirty private lines of the second text, 1 + 4 = 5
    // kB. It wins over RssAnon, which says 3 kB here.
    QVERIFY(SystemFiguresText::parseProcessStatus("VmHWM:\t  6000 kB\nVmRSS:\t  5000 kB\nRssAnon: 3 kB\nVmSwap: 2 kB\n",
                                                  "Private_Clean: 1 kB\nPrivate_Dirty: 4 kB\n", p));
    QCOMPARE(p.workingSet, quint64(5000) * 1024);
    QCOMPARE(p.peakWorkingSet, quint64(6000) * 1024);
    QCOMPARE(p.pageFileUsage, quint64(2048));
    QCOMPARE(p.privateUsage, quint64(5 * 1024));
    // A kernel without smaps_rollup: the anonymous resident bytes.
    QVERIFY(SystemFiguresText::parseProcessStatus("VmRSS: 5 kB\nRssAnon: 3 kB\n", QByteArray(), p));
    QCOMPARE(p.privateUsage, quint64(3 * 1024));
    // Without VmRSS the text is refused, even though a peak is present.
    QVERIFY(!SystemFiguresText::parseProcessStatus("VmHWM: 6 kB\n", QByteArray(), p));

    quint64 n = 0;
    // The thread count is the number after the slash, 1234; the 2 before it counts runnable ones.
    // A field without a slash, or with a letter among the digits, must fail rather than give part
    // of a number.
    QVERIFY(SystemFiguresText::parseLoadavgThreads("0.52 0.58 0.59 2/1234 56789\n", n));
    QCOMPARE(n, quint64(1234));
    QVERIFY(!SystemFiguresText::parseLoadavgThreads("0.52 0.58 0.59 21234\n", n));
    QVERIFY(!SystemFiguresText::parseLoadavgThreads("0.52 0.58 0.59 2/12x 5\n", n));
    QVERIFY(SystemFiguresText::parseFileNr("5536\t0\t9223372036854775807\n", n));
    QCOMPARE(n, quint64(5536));

    PerformanceRecord f;
    // The results are in pages of 4096 bytes, so 4 kB count as one. Cache is Cached plus Buffers,
    // 12 kB or 3 pages. Kernel memory is Slab, KernelStack and PageTables, 16 kB or 4 pages; the
    // reclaimable slab is the paged page, and the other 3 are nonpaged. The commit peak expected
    // here equals the current commit of 5 pages.
    QVERIFY(SystemFiguresText::parsePerformance("MemTotal: 64 kB\nMemAvailable: 16 kB\nCached: 8 kB\nBuffers: 4 kB\n"
                                                "Slab: 8 kB\nSReclaimable: 4 kB\nKernelStack: 4 kB\nPageTables: 4 kB\n"
                                                "CommitLimit: 40 kB\nCommitted_AS: 20 kB\n",
                                                4096, f));
    QCOMPARE(f.physicalTotal, quint64(16));
    QCOMPARE(f.physicalAvailable, quint64(4));
    QCOMPARE(f.systemCache, quint64(3));
    QCOMPARE(f.kernelTotal, quint64(4));
    QCOMPARE(f.kernelPaged, quint64(1));
    QCOMPARE(f.kernelNonpaged, quint64(3));
    QCOMPARE(f.commitLimit, quint64(10));
    QCOMPARE(f.commitTotal, quint64(5));
    QCOMPARE(f.commitPeak, quint64(5));
    QCOMPARE(f.pageSize, quint64(4096));
}

// The live readers against python3's own reading of /proc and against free(1).
void tst_SystemFigures::readersMatchProcAndFree()
{
    MemoryStatusRecord status;
    readMemoryStatusPages(&status);
    const QList<QByteArray> free = toolOutput(QStringLiteral("free"), {QStringLiteral("-b")}).split('\n');
    QVERIFY(free.size() >= 2);
    // The second line of free holds the label, total, used, free, shared, buff/cache and
    // available, so index 1 is the total and index 6 the available memory.
    const QList<QByteArray> mem = free[1].simplified().split(' ');
    QVERIFY(mem.size() >= 7);
    QCOMPARE(status.totalPhysical, mem[1].toULongLong());
    // Available moves while we read: within 2 %.
    QVERIFY(qAbs(double(status.availablePhysical) - mem[6].toDouble()) < 0.02 * double(status.totalPhysical));
    const quint64 page = quint64(sysconf(_SC_PAGESIZE));
    QCOMPARE(status.pageCountA, status.availablePhysical / page);
    QVERIFY(status.totalVirtual >= status.availableVirtual);

    // Builds a table from key to bytes. The slice l.split()[1:2] is empty for a line without a
    // second field, which skips it instead of raising an error.
    const QList<QByteArray> commit =
        python("d={l.split(':')[0]:int(l.split()[1])*1024 for l in open('/proc/meminfo') if l.split()[1:2]}\n"
               "print(d['CommitLimit'], d['Committed_AS'], d['Cached']+d['Buffers'])")
            .split(' ');
    QCOMPARE(commit.size(), 3);
    QCOMPARE(status.totalPageFile, commit[0].toULongLong());
    PerformanceRecord perf;
    QCOMPARE(readPerformanceInfo(&perf), 1);
    QCOMPARE(perf.pageSize, page);
    QCOMPARE(perf.commitLimit, commit[0].toULongLong() / page);
    // Commit and cache change while the tools run, so they are held to a share of the limit or of
    // total memory, not to equality.
    QVERIFY(qAbs(double(perf.commitTotal) - commit[1].toDouble() / double(page)) < 0.05 * double(perf.commitLimit));
    QVERIFY(perf.commitPeak >= perf.commitTotal);
    QVERIFY(qAbs(double(perf.systemCache) - commit[2].toDouble() / double(page)) < 0.02 * double(perf.physicalTotal));
    // Processes come and go between the two counts, and the python process counts itself, hence
    // the margin of 20.
    const double processes = python("import os; print(sum(n.isdigit() for n in os.listdir('/proc')))").toDouble();
    QVERIFY2(qAbs(double(perf.processCount) - processes) < 20, qPrintable(QString::number(perf.processCount)));
    // A process has at least one thread; half the process count leaves slack between the two
    // figures.
    QVERIFY(perf.threadCount >= perf.processCount / 2);
    QVERIFY(perf.handleCount > 0);

    ProcessMemoryRecord own;
    QCOMPARE(readProcessMemoryCounters(&own, 0), 1);
    // The doubled backslash reaches python as an escape inside its string, while the plain \n
    // before print is a real line break that ends the first statement. Only lines ending in kB are
    // taken, as others in this file hold text that int() would reject.
    const QList<QByteArray> status2 =
        python(qPrintable(QStringLiteral("d={l.split(':')[0]:int(l.split()[1])*1024 for l in open('/proc/%1/status') "
                                         "if l.endswith('kB\\n')}\nprint(d['VmRSS'], d['VmHWM'])")
                              .arg(getpid())))
            .split(' ');
    QCOMPARE(status2.size(), 2);
    QVERIFY(qAbs(double(own.workingSet) - status2[0].toDouble()) < 0.1 * status2[0].toDouble());
    QVERIFY(own.peakWorkingSet >= own.workingSet);
    QVERIFY(own.privateUsage > 0);
    ProcessMemoryRecord untouched;
    untouched.workingSet = 9;
    // The id lies above the largest one Linux hands out, so no process can have it. The call must
    // answer 0 and leave the record as it was.
    QCOMPARE(readProcessMemoryCounters(&untouched, 999999999), 0);
    QCOMPARE(untouched.workingSet, quint64(9));
}

void tst_SystemFigures::streamingCopyEqualsMemcpy_data()
{
    // The offsets are the bytes left free between the end of the copy and the guard page. They
    // shift the start address and so choose the alignment; at offset 0 an overrun of even one byte
    // hits the guard.
    QTest::addColumn<int>("destinationOffset");
    QTest::addColumn<int>("sourceOffset");
    QTest::newRow("aligned") << 0 << 0;
    QTest::newRow("destination unaligned") << 3 << 0;
    QTest::newRow("source unaligned") << 0 << 8;
    QTest::newRow("both unaligned alike") << 1 << 1;
}

// Each buffer ends on an inaccessible page, so a copy that runs past the length faults here even
// without a sanitizer; every length from 0 to 20,000 ends exactly at the guard.
void tst_SystemFigures::streamingCopyEqualsMemcpy()
{
    QFETCH(int, destinationOffset);
    QFETCH(int, sourceOffset);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, since protection works per page. With 4096-byte pages, 20064 bytes
    // become 5 pages or 20480 bytes; the extra 64 leave room for the offsets.
    const size_t span = ((20000 + 64 + page - 1) / page) * page;
    auto guarded = [&] {
        auto *base = static_cast<char *>(mmap(nullptr, span + page, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + span, page, PROT_NONE);
        return base;
    };
    char *src = guarded();
    char *dst = guarded();
    QVERIFY(src != MAP_FAILED && dst != MAP_FAILED);
    // A fixed seed gives the same bytes in each run, so a failing length can be repeated.
    QRandomGenerator random(7);
    for (size_t i = 0; i < span; ++i)
        src[i] = char(random.generate());
    for (int length = 0; length <= 20000; ++length) {
        // Ends offset bytes before the guard page; with no offset a length of whole 16-byte
        // steps starts aligned.
        const char *s = src + span - size_t(length) - size_t(sourceOffset);
        // With length 16 and offset 3, d starts 19 bytes before the guard page and 3 bytes remain
        // behind the copy.
        char *d = dst + span - size_t(length) - size_t(destinationOffset);
        // The refill is needed because both buffers are lined up by their ends: the previous,
        // shorter copy already put the right bytes at these addresses. Without it, a copy that
        // leaves out bytes could still compare equal.
        std::memset(d, 0x5a, size_t(length + destinationOffset));
        streamingCopy(d, s, length);
        if (std::memcmp(d, s, size_t(length)) != 0)
            QFAIL(qPrintable(QStringLiteral("length %1 differs").arg(length)));
        // Looks at the bytes between the copy and the guard page, where an overrun causes no
        // fault. 0x5a is below 0x80, so the comparison holds whether char is signed or not.
        for (int i = 0; i < destinationOffset; ++i)
            if (d[length + i] != 0x5a)
                QFAIL(qPrintable(QStringLiteral("length %1 wrote past its end").arg(length)));
    }
    munmap(src, span + page);
    munmap(dst, span + page);
}

void tst_SystemFigures::idleChildGetsNice19()
{
    QProcess child;
    // Sleeps longer than the checks take. If one of them fails and returns early, the QProcess
    // destructor kills the child.
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    const pid_t pid = pid_t(child.processId());
    // The answer is the class held before the call, 0x20 for the new child, not the one just set.
    QCOMPARE(setProcessPriority(pid, 0x40), quint32(0x20));
    QCOMPARE(toolOutput(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("ni="), QStringLiteral("-p"),
                                        QString::number(pid)}),
             QByteArray("19"));
    // Asking for the class it has changes nothing and answers that class.
    QCOMPARE(setProcessPriority(pid, 0x40), quint32(0x40));
    // An unknown class is refused with 0.
    QCOMPARE(setProcessPriority(pid, 0x1234), quint32(0));
    child.kill();
    child.waitForFinished();
}

void tst_SystemFigures::adminOnlyAsRoot()
{
    if (geteuid() != 0)
        QSKIP("needs root to compare both sides");
    QVERIFY(isUserInAdminGroup());
    QVERIFY(isAdminByAccessCheck());
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kProbeAdmin), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    // The groups must be cleared too: changing only the user and group ids would keep root's
    // supplementary groups, which could still answer yes to the group question. The variable set
    // above reaches the new process through setpriv and sends main() into its probe branch.
    probe.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                            QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()});
    QVERIFY(probe.waitForFinished(20000));
    const QByteArray out = probe.readAllStandardOutput().trimmed();
    // The binary may lie in a folder that this user cannot enter. A failure without output
    // therefore skips, while any printed answer is compared.
    if (probe.exitCode() != 0 && out.isEmpty())
        QSKIP(qPrintable("the test binary cannot run as nobody: " + probe.readAllStandardError()));
    QCOMPARE(out, QByteArray("0 0"));
}

void tst_SystemFigures::osVersionIsTheKernelRelease()
{
    const QByteArray release = toolOutput(QStringLiteral("uname"), {QStringLiteral("-r")});
    QCOMPARE(osRelease().toLatin1(), release);
    // Starting at -1 makes a part that was never filled in show up in the comparison.
    int major = -1, minor = -1, patch = -1;
    QVERIFY(getOSVersion(major, minor, patch));
    // A release such as "6.1.0-18-amd64" is cut at the first dash to "6.1.0", giving major 6 and
    // minor 1. The patch number is not compared.
    const QList<QByteArray> parts = release.split('-').first().split('.');
    QCOMPARE(QByteArray::number(major), parts.value(0));
    QCOMPARE(QByteArray::number(minor), parts.value(1));
    QVERIFY(!isWindows7());
    QCOMPARE(isWow64(), false);  // a 64-bit build
    QVERIFY(!setTokenPrivilege(0, QStringLiteral("SeDebugPrivilege"), true));
}

int main(int argc, char **argv)
{
    // Tested before the application object and the test run exist, so that the output holds
    // nothing but the two digits the parent compares.
    if (qEnvironmentVariableIsSet(kProbeAdmin)) {
        std::printf("%d %d\n", int(isUserInAdminGroup()), int(isAdminByAccessCheck()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_SystemFigures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemfigures.moc"
