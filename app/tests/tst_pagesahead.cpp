#include "scene/largeblock.h"
#include "scene/pagesahead.h"

#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace {

// How many of the pages of [start, start + length) are resident; -1 when the system cannot tell.
qint64 residentPages(const char* start, std::size_t length)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> present((length + page - 1) / page);
    if (mincore(const_cast<char*>(start), length, present.data()) != 0)
        return -1;
    qint64 count = 0;
    for (unsigned char p : present)
        count += p & 1;
    return count;
}

bool canPopulate()
{
#ifdef MADV_POPULATE_WRITE
    LargeBlock probe(4096);
    return !probe.isNull() && madvise(probe.data(), 4096, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

} // namespace

class tst_PagesAhead : public QObject
{
    Q_OBJECT

private slots:
    void writerBytesKept();
    void pagesMadePresent();
    void stopsWhenDestroyed();
};

// The helper races the writer over the same pages: every byte the writer put there stays.
void tst_PagesAhead::writerBytesKept()
{
    constexpr std::size_t length = std::size_t(48) << 20;
    LargeBlock block(length);
    QVERIFY(!block.isNull());
    {
        const PagesAhead ahead(block.data(), length);
        // Rows of a picture, written from the start as a decoder writes them.
        for (std::size_t at = 0; at < length; at += 16384)
            for (std::size_t i = at; i < at + 16384; i += 64)
                block.data()[i] = char((i / 64) % 251 + 1);
    }
    for (std::size_t i = 0; i < length; ++i) {
        const char expected = i % 64 ? char(0) : char((i / 64) % 251 + 1);
        if (block.data()[i] != expected)
            QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }
}

void tst_PagesAhead::pagesMadePresent()
{
    if (!canPopulate())
        QSKIP("this kernel cannot populate pages");
    constexpr std::size_t length = std::size_t(9) << 20;
    const QImage image = LargeBlock::image(QSize(1536, 1536), QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    const auto* bits = reinterpret_cast<const char*>(image.constBits());
    QCOMPARE(std::size_t(image.sizeInBytes()), length);
    QCOMPARE(residentPages(bits, length), 0);
    const PagesAhead ahead(image);
    const qint64 all = qint64(length / std::size_t(sysconf(_SC_PAGESIZE)));
    QTRY_COMPARE_WITH_TIMEOUT(residentPages(bits, length), all, 20000);
}

// Destroyed at once, the helper has faulted in only the first few steps of a range far larger.
void tst_PagesAhead::stopsWhenDestroyed()
{
    if (!canPopulate())
        QSKIP("this kernel cannot populate pages");
    constexpr std::size_t length = std::size_t(1) << 30;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    QVERIFY(start != MAP_FAILED);
    {
        const PagesAhead ahead(start, length);
    }
    const qint64 resident = residentPages(static_cast<const char*>(start), length);
    munmap(start, length);
    QVERIFY(resident >= 0);
    QVERIFY2(resident * qint64(sysconf(_SC_PAGESIZE)) < qint64(length / 8), qPrintable(QString::number(resident)));
}

QTEST_GUILESS_MAIN(tst_PagesAhead)
#include "tst_pagesahead.moc"
