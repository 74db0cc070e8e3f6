/*
 * Hands out zeroed anonymous memory aligned for huge pages, either as a movable block that unmaps
 * itself or as a QImage that carries its own cleanup. Both get their memory from mapAligned, whose
 * null start means failure; a block then has size 0 and an image is null. Byte arrays taken from a
 * block only point into it.
 */
#include "largeblock.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

struct Mapping
{
    void* start = nullptr;
    std::size_t length = 0;
};

// Maps at least `size` bytes starting on a 2 MB boundary (a huge page can only back a whole,
// aligned 2 MB range) and asks for huge pages there.
Mapping mapAligned(std::size_t size)
{
    // The limit leaves room for the rounding and the extra huge page below, so neither sum can
    // wrap.
    if (size == 0 || size > std::numeric_limits<std::size_t>::max() - 2 * hugePage)
        return {};
    const std::size_t length = (size + hugePage - 1) / hugePage * hugePage;
    // mmap aligns only to ordinary pages, so one huge page more is mapped. For 3 MB, length is 4
    // MB and 6 MB are mapped; a base 1 MB past a boundary gives back 1 MB in front and 1 MB
    // behind.
    void* raw = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return {};
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (base + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
    // Give back the slack on both sides.
    if (aligned > base)
        munmap(raw, aligned - base);
    if (const std::size_t tail = hugePage - (aligned - base))
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* start = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(start, length, MADV_HUGEPAGE);
#endif
    return {start, length};
}

// Runs when the last copy of the image goes, so the record it needs lives on the heap.
void releaseMapping(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

} // namespace

LargeBlock::LargeBlock(std::size_t size)
{
    const Mapping mapping = mapAligned(size);
    m_mapping = mapping.start;
    m_mappedLength = mapping.length;
    m_data = static_cast<char*>(mapping.start);
    // The size asked for, not the rounded length; bytes() clamps to it.
    m_size = m_data ? size : 0;
}

LargeBlock::~LargeBlock()
{
    if (m_mapping)
        munmap(m_mapping, m_mappedLength);
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : m_mapping(std::exchange(other.m_mapping, nullptr))
    , m_mappedLength(std::exchange(other.m_mappedLength, 0))
    , m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{ }

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept
{
    if (this != &other) {
        if (m_mapping)
            munmap(m_mapping, m_mappedLength);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappedLength = std::exchange(other.m_mappedLength, 0);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

QByteArray LargeBlock::bytes(std::size_t length) const
{
    return QByteArray::fromRawData(m_data, qsizetype(std::min(length, m_size)));
}

QImage LargeBlock::image(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return QImage();
    // Five pixels of 24 bits make 120 bits, so four words or 16 bytes.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // QImage's own line length: whole 32-bit words.
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    if (bytesPerLine > std::numeric_limits<int>::max())
        return QImage();
    const Mapping mapping = mapAligned(std::size_t(bytesPerLine) * std::size_t(size.height()));
    if (!mapping.start)
        return QImage();
    auto* owned = new Mapping(mapping);
    QImage image(static_cast<uchar*>(mapping.start), size.width(), size.height(), qsizetype(bytesPerLine),
                 format, releaseMapping, owned);
    // A null image did not take the mapping over, so it is released here.
    if (image.isNull())
        releaseMapping(owned);
    return image;
}
