#include "system/heapsettings.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Page faults taken by allocating a block, writing every byte of it and freeing it.
long faultsOfOneBuffer(std::size_t bytes)
{
    const long before = minorFaults();
    void* block = std::malloc(bytes);
    if (!block)
        return -1;
    std::memset(block, 0x5A, bytes);
    // The writes must happen: without this the compiler may drop the block altogether.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
    return minorFaults() - before;
}

} // namespace

class tst_HeapSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void freedBufferReused_data();
    void freedBufferReused();
};

void tst_HeapSettings::initTestCase()
{
    QVERIFY(SystemHeap::settle());
}

// A frame-sized buffer freed and taken again is the same memory, not pages faulted in anew; blocks
// past the mapping threshold still go back to the system when freed.
void tst_HeapSettings::freedBufferReused_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("1 MB") << qint64(1) << true;
    QTest::newRow("20 MB, a grey 20-megapixel frame") << qint64(20) << true;
    QTest::newRow("30 MB") << qint64(30) << true;
    QTest::newRow("48 MB, mapped on its own") << qint64(48) << false;
}

void tst_HeapSettings::freedBufferReused()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, kept);
    const std::size_t size = std::size_t(bytes) << 20;
    const long pages = long(size / std::size_t(sysconf(_SC_PAGESIZE)));
    QVERIFY(faultsOfOneBuffer(size) >= 0);  // the first time the pages are new
    const long again = faultsOfOneBuffer(size);
    if (kept)
        QVERIFY2(again < pages / 20, qPrintable(QStringLiteral("%1 faults for %2 pages").arg(again).arg(pages)));
    else
        QVERIFY2(again > pages / 2, qPrintable(QStringLiteral("%1 faults for %2 pages").arg(again).arg(pages)));
}

QTEST_APPLESS_MAIN(tst_HeapSettings)
#include "tst_heapsettings.moc"
