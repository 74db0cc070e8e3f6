// The heap grown ahead of a large read: the growth is asked for in huge pages, it stays while the
// read frees blocks, and once the read is over the allocator gives the unused growth back again.
#include "scene/documentheap.h"

#include <QFile>
#include <QTest>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

std::uintptr_t heapTop()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Lets the allocator trim its top, which an earlier case may have left large.
void settleHeap()
{
    // volatile: the compiler may otherwise drop a block that is freed unused.
    void* volatile block = std::malloc(100 * 1024);
    std::free(block);
}

// The flags of the mapping that holds `address`, as /proc/self/smaps lists them.
QByteArray mappingFlags(std::uintptr_t address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        // A mapping's first line starts "start-end perms"; its fields start "Name:".
        if (dash > 0 && space > dash && line.at(space - 1) != ':') {
            bool ok1 = false;
            bool ok2 = false;
            const auto start = std::uintptr_t(line.left(dash).toULongLong(&ok1, 16));
            const auto end = std::uintptr_t(line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16));
            inside = ok1 && ok2 && address >= start && address < end;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).trimmed();
        }
    }
    return {};
}

} // namespace

class TestDocumentHeap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void smallReadLeavesTheHeapAlone();
    void largeReadGrowsTheHeapInHugePages();
    void growthGoesBackAfterTheRead();
};

void TestDocumentHeap::smallReadLeavesTheHeapAlone()
{
    settleHeap();
    const std::uintptr_t before = heapTop();
    DocumentHeap heap(DocumentHeap::minimumBytes - 1);
    QCOMPARE(heap.grownBytes(), std::size_t(0));
    QCOMPARE(heapTop(), before);
}

void TestDocumentHeap::largeReadGrowsTheHeapInHugePages()
{
    const std::size_t expected = std::size_t(256) << 20;
    settleHeap();
    const std::uintptr_t before = heapTop();
    DocumentHeap heap(expected);
    QVERIFY2(heap.grownBytes() >= expected, qPrintable(QString::number(heap.grownBytes())));
    const std::uintptr_t after = heapTop();
    QCOMPARE(after - before, heap.grownBytes());

    // "hg": the kernel was asked for huge pages there (a 2 MB boundary well inside the growth).
    const std::uintptr_t inside = (before + (std::uintptr_t(8) << 20)) & ~((std::uintptr_t(2) << 20) - 1);
    const QByteArray flags = mappingFlags(inside);
    QVERIFY2(flags.split(' ').contains("hg"), flags.constData());
}

void TestDocumentHeap::growthGoesBackAfterTheRead()
{
    settleHeap();
    const std::uintptr_t before = heapTop();
    std::size_t grown = 0;
    {
        DocumentHeap heap(std::size_t(256) << 20);
        grown = heap.grownBytes();
        // Freed during the read, a block at the top stays with the heap.
        settleHeap();
        QCOMPARE(heapTop() - before, grown);
    }
    // Afterwards the next block freed at the top lets the allocator trim its untouched growth.
    settleHeap();
    QVERIFY2(heapTop() - before < grown / 2, qPrintable(QString::number(heapTop() - before)));
}

QTEST_GUILESS_MAIN(TestDocumentHeap)
#include "tst_documentheap.moc"
