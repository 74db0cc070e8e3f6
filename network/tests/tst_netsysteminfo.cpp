/*
 * Checks the system information helpers in two ways. Pure conversions, such as memory figures,
 * addresses and the processor signature, run over tables of fixed inputs that include malformed
 * and overflowing ones. Figures that depend on the machine, such as disk space and processor
 * features, are compared with an independent reading from Python or /proc. Each _data function
 * fills the rows for the test of the same name, which Qt Test then runs once per row.
 */
#include "requiredprogram.h"
#include "netsysteminfo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>

class tst_SystemInfo : public QObject
{
    Q_OBJECT
private slots:
    void freeSpaceAgreesWithPython();
    void freeSpaceOfMissingPath();
    void addressTexts_data();
    void addressTexts();
    void macText_data();
    void macText();
    void sockaddrFromText_data();
    void sockaddrFromText();
    void cpuidLine_data();
    void cpuidLine();
    void cpuTestsAgreeWithCpuinfo();
    void systemStatsLines();
    void meminfoFigures_data();
    void meminfoFigures();
};

void tst_SystemInfo::meminfoFigures_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint64>("bytes");
    const QByteArray lines("MemTotal:       16306200 kB\nMemFree:         1024 kB\n");
    // The kernel counts in units of 1024 bytes, hence the factor.
    QTest::newRow("the kernel's lines") << lines << quint64(16306200) * 1024;
    QTest::newRow("missing") << QByteArray("MemFree:  1024 kB\n") << quint64(0);
    QTest::newRow("no figure") << QByteArray("MemTotal:\n") << quint64(0);
    QTest::newRow("not a figure") << QByteArray("MemTotal: many kB\n") << quint64(0);
    // This is 2^54 - 1, so times 1024 it is 2^64 - 1024 and still fits; one more would be exactly
    // 2^64.
    QTest::newRow("the largest figure in bytes") << QByteArray("MemTotal: 18014398509481983 kB") << quint64(18014398509481983ull) * 1024;
    // Its bytes would not fit 64 bits: not a figure that wraps to a small one.
    QTest::newRow("beyond 64 bits in bytes") << QByteArray("MemTotal: 18014398509481984 kB") << quint64(0);
}

void tst_SystemInfo::meminfoFigures()
{
    QFETCH(QByteArray, text);
    QFETCH(quint64, bytes);
    QCOMPARE(meminfoBytes(text, "MemTotal:"), bytes);
}

void tst_SystemInfo::freeSpaceAgreesWithPython()
{
    REQUIRE_PROGRAM(python3, "python3");
    QTemporaryDir dir;
    CHardDiskManager disk;
    // Before the first check the figures are zero.
    QCOMPARE(disk.GetFreeBytesAvailable(), 0ull);
    QCOMPARE(disk.GetTotalNumberOfGBytes(), 0.0);
    const QString path = dir.path();
    // Gives total, free and available bytes, in that order, or an empty list if Python failed or
    // printed something else.
    const auto statvfs = [&] {
        QProcess py;
        py.start(python3, {"-c",
                           "import os,sys; s=os.statvfs(sys.argv[1]); "
                           "print(s.f_blocks*s.f_frsize, s.f_bfree*s.f_frsize, s.f_bavail*s.f_frsize)",
                           path});
        const bool finished = py.waitForFinished(30000);
        const QList<QByteArray> f = py.readAllStandardOutput().trimmed().split(' ');
        return finished && f.size() == 3 ? f : QList<QByteArray>();
    };
    // Free space moves while other programs write: our reading must lie between two readings
    // taken just before and just after it, give or take a few megabytes.
    const QList<QByteArray> before = statvfs();
    QVERIFY(disk.CheckFreeSpace(reinterpret_cast<const char16_t*>(path.utf16())));
    const QList<QByteArray> after = statvfs();
    // The sizes are checked before any at(), which must not be called on the empty list of a
    // failed reading.
    QCOMPARE(before.size(), 3);
    QCOMPARE(after.size(), 3);
    // The size of the file system does not move between readings, so it is compared exactly.
    QCOMPARE(disk.GetTotalNumberOfBytes(), before.at(0).toULongLong());
    const double slack = 64.0 * 1024 * 1024;
    // Field 1 is free and 2 is available. Free space may grow or shrink between the readings, so
    // the bounds are ordered first and then widened by 64 MiB.
    const auto between = [&](double ours, int field) {
        const double a = before.at(field).toDouble();
        const double b = after.at(field).toDouble();
        return ours >= qMin(a, b) - slack && ours <= qMax(a, b) + slack;
    };
    QVERIFY(between(double(disk.GetTotalNumberOfFreeBytes()), 1));
    QVERIFY(between(double(disk.GetFreeBytesAvailable()), 2));
    // A gigabyte is 10^9 bytes here, not 2^30.
    QCOMPARE(disk.GetFreeGBytesAvailable(), double(qint64(disk.GetFreeBytesAvailable())) / 1e9);

    CHardDiskManager copy(disk);
    QCOMPARE(copy.GetTotalNumberOfBytes(), disk.GetTotalNumberOfBytes());
}

void tst_SystemInfo::freeSpaceOfMissingPath()
{
    CHardDiskManager disk;
    QVERIFY(!disk.CheckFreeSpace(u"/no/such/drive/here"));
    QVERIFY(!disk.CheckFreeSpace(nullptr));
}

void tst_SystemInfo::addressTexts_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subnet");
    QTest::newRow("zero") << 0u << "0.0.0.0" << "0.0.0.0";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "255.255.255.255" << "255.255.255.0";
    QTest::newRow("private") << 0xC0A8010Au << "192.168.1.10" << "192.168.1.0";
    QTest::newRow("link-local") << 0xA9FE1234u << "169.254.18.52" << "169.254.0.0";
    QTest::newRow("ten") << 0x0A000105u << "10.0.1.5" << "10.0.1.0";
}

void tst_SystemInfo::addressTexts()
{
    QFETCH(quint32, address);
    QTEST(IPAddressToQString(address), "text");
    QTEST(IPSubnetAddressToQString(address), "subnet");
}

void tst_SystemInfo::macText_data()
{
    QTest::addColumn<quint64>("mac");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << Q_UINT64_C(0x001A2B3C4D5E) << "00:1A:2B:3C:4D:5E";
    // Only the low 48 bits form the address.
    QTest::newRow("high bytes ignored") << Q_UINT64_C(0xFFFF001A2B3C4D5E) << "00:1A:2B:3C:4D:5E";
    QTest::newRow("zero") << Q_UINT64_C(0) << "00:00:00:00:00:00";
}

void tst_SystemInfo::macText()
{
    QFETCH(quint64, mac);
    QTEST(MACAddressToString(mac), "text");
}

void tst_SystemInfo::sockaddrFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("full") << QByteArray("10.1.2.3") << QByteArray("\x0a\x01\x02\x03", 4);
    // Parts that are not given become 0. The explicit length in these rows is needed because a
    // byte array built from a plain C string ends at the first zero byte.
    QTest::newRow("three parts") << QByteArray("192.168.1") << QByteArray("\xc0\xa8\x01\x00", 4);
    QTest::newRow("empty") << QByteArray("") << QByteArray(4, '\0');
    // 300 is 0x12C, of which the low byte 0x2C, 44, is kept.
    QTest::newRow("low byte kept") << QByteArray("300.1.1.1") << QByteArray("\x2c\x01\x01\x01", 4);
    // Reading ends at the x, so the nines after it are not used and the remaining parts stay 0.
    QTest::newRow("stops at junk") << QByteArray("7.x.9.9") << QByteArray("\x07\x00\x00\x00", 4);
    // The number is held at the largest value its type can take, whose low byte is 0xff; the parts
    // after it are still read.
    QTest::newRow("overflow clamps") << QByteArray("99999999999999999999.1.2.3")
                                     << QByteArray("\xff\x01\x02\x03", 4);
    QTest::newRow("blanks before numbers") << QByteArray(" 1. 2.3.4") << QByteArray("\x01\x02\x03\x04", 4);
}

void tst_SystemInfo::sockaddrFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    sockaddr_in a;
    // Filled with a non-zero pattern so that a field the function leaves unset is noticed, the
    // padding checked at the end above all.
    std::memset(&a, 0x5A, sizeof a);
    IPAddress2sockaddr_in(text.constData(), 80, a);
    QCOMPARE(a.sin_family, sa_family_t(AF_INET));
    // Read byte by byte to check network order on any machine: port 80 must be stored as 0, then
    // 80.
    const auto* port = reinterpret_cast<const unsigned char*>(&a.sin_port);
    QCOMPARE(int(port[0]), 0);
    QCOMPARE(int(port[1]), 80);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&a.sin_addr), 4), bytes);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(a.sin_zero), 8), QByteArray(8, '\0'));
}

void tst_SystemInfo::cpuidLine_data()
{
    QTest::addColumn<quint32>("eax");
    QTest::addColumn<quint32>("edx");
    QTest::addColumn<QString>("line");
    // 0x906EA splits into stepping 0xA, low model 0xE, family 6 and extended model 9; the model
    // shown is 9 * 16 + 14 = 158.
    QTest::newRow("coffee lake") << 0x000906EAu << 0u
        << "stepping id: 10, model 158, family 6, type 0, extmodel 9, extfamily 0, HTT 0";
    // Family field 15 has the extended family added, 15 + 10 = 25, and the model is 2 * 16 + 1 =
    // 33. HTT is bit 28 of edx.
    QTest::newRow("zen with HTT") << 0x00A20F10u << (1u << 28)
        << "stepping id: 0, model 33, family 25, type 0, extmodel 2, extfamily 10, HTT 1";
    // 15 + 255 = 270 does not fit a byte, so the family shows as 270 - 256 = 14.
    QTest::newRow("family wraps at a byte") << 0xFFFFFFFFu << 0xFFFFFFFFu
        << "stepping id: 15, model 255, family 14, type 3, extmodel 15, extfamily 255, HTT 1";
}

void tst_SystemInfo::cpuidLine()
{
    QFETCH(quint32, eax);
    QFETCH(quint32, edx);
    QTEST(cpuidSignatureLine(eax, edx), "line");
}

void tst_SystemInfo::cpuTestsAgreeWithCpuinfo()
{
#if !defined(__x86_64__) && !defined(__i386__)
    QSKIP("the processor tests answer for x86 only");
#endif
    QFile f("/proc/cpuinfo");
    if (!f.open(QIODevice::ReadOnly))
        QSKIP("no /proc/cpuinfo");
    QByteArray flags;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("flags")) {
            // Blanks on both sides let a search for " sse2 " match a whole word, first and last
            // flag included. The first processor's line is enough.
            flags = " " + line.mid(line.indexOf(':') + 1).simplified() + " ";
            break;
        }
    QVERIFY(!flags.isEmpty());
    // The kernel drops avx2 from the list when it does not save the wide registers.
    QCOMPARE(HasSSE2Support(), flags.contains(" sse2 "));
    QCOMPARE(IsSSE41Enabled(), flags.contains(" sse4_1 "));
    QCOMPARE(IsAVX2Enabled(), flags.contains(" avx2 "));
}

void tst_SystemInfo::systemStatsLines()
{
    // Two lines are there beforehand to show that the statistics are appended: 2 + 3 makes 5, and
    // the new ones start at index 2.
    QStringList lines = {"one", "two"};
    LogSystemStats(lines);
    QCOMPARE(lines.size(), 5);
    QVERIFY2(QRegularExpression("^Linux OS: \\d+\\.\\d+ Build \\d+ .+$").match(lines.at(2)).hasMatch(),
             qPrintable(lines.at(2)));
    const QRegularExpressionMatch m =
        QRegularExpression("^Physical Memory:  (\\d+)MB Total, (\\d+)MB Free$").match(lines.at(3));
    QVERIFY2(m.hasMatch(), qPrintable(lines.at(3)));
    // Figures read as 0 would still match the pattern, so the total must also be positive and the
    // free memory no larger than it.
    QVERIFY(m.captured(1).toLongLong() > 0);
    QVERIFY(m.captured(2).toLongLong() <= m.captured(1).toLongLong());
    QVERIFY2(lines.at(4).startsWith("stepping id: "), qPrintable(lines.at(4)));
}

// No application object is created; the Python runs use the blocking waits of QProcess, which need
// no event loop.
QTEST_APPLESS_MAIN(tst_SystemInfo)
#include "tst_netsysteminfo.moc"
