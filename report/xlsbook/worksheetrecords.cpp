/*
 * Implements the worksheet records that need more than a fixed list of fields: the row-block
 * index, column settings, merged ranges and DBCELL offsets. Index and DBCell describe their layout
 * through a Fields object, while ColInfos and MergedCells do their own reading, sizing and writing
 * over several records. For these two, streamSize must count exactly the bytes that writeTo puts
 * out.
 */
#include "worksheetrecords.h"

#include <algorithm>

namespace XlsBook::Sheet {

// BIFF8 sheets hold at most 65536 rows, so at most this many row blocks.
constexpr std::int32_t maxRowBlocks = 2048;

std::int32_t rowBlockCount(std::uint64_t firstUsedRow, std::uint64_t endRow)
{
    // The low 32 bits are taken as signed, and the subtraction runs in 64 bits so that it cannot
    // overflow. Rows 0 to 32 (end 33) give 32 / 32 + 1 = 2 blocks. An empty sheet (0 and 0) gives
    // -1 / 32 + 1 = 1, as division truncates toward zero. An end far below the start gives a
    // negative count.
    const auto first = static_cast<std::int32_t>(static_cast<std::uint32_t>(firstUsedRow));
    const auto end = static_cast<std::int32_t>(static_cast<std::uint32_t>(endRow));
    const std::int64_t span = std::int64_t(end) - first - 1;
    return static_cast<std::int32_t>(span / 32 + 1);
}

void Index::fields(Fields& f)
{
    f(reserved1)(firstUsedRow, 4)(endRow, 4)(defColWidthPosition);
    // Both rows must have gone through `f` by now, since they set the length of the list. An end
    // row of 0x7FFFFFFF would ask for 67108864 positions; it is cut to 2048, or to what the record
    // holds if that is more.
    std::int64_t count = rowBlockCount(firstUsedRow, endRow);
    // Bounded by what the format allows or what the record holds.
    const auto present = std::int64_t(f.remaining() / 4);
    count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(maxRowBlocks, present));
    f.list(dbCellPositions, static_cast<std::size_t>(count));
}

ColInfos::ColInfos() : Record(0, 0) {}

std::uint32_t ColInfos::readFrom(ByteSpan bytes)
{
    ColInfo info;
    const std::uint32_t consumed = info.readFrom(bytes);
    // One COLINFO is taken per call, so the list grows in stream order.
    colInfoList.push_back(info);
    return consumed;
}

std::uint32_t ColInfos::writeTo(std::uint8_t* out)
{
    std::uint32_t o = 0;
    for (ColInfo& info : colInfoList)
        o += info.writeTo(out + o);
    return o;
}

std::uint32_t ColInfos::streamSize()
{
    std::uint32_t size = 0;
    for (ColInfo& info : colInfoList)
        size += info.streamSize();
    return size;
}

// No length is passed, so the caller must make sure that 8 bytes are there. Both rows come before
// both columns.
std::uint32_t MergedCell::readFrom(const std::uint8_t* bytes)
{
    firstRow = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    lastRow = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
    firstColumn = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    lastColumn = static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8));
    return 8;
}

std::uint32_t MergedCell::writeTo(std::uint8_t* out) const
{
    store16(out, firstRow);
    store16(out + 2, lastRow);
    store16(out + 4, firstColumn);
    store16(out + 6, lastColumn);
    return 8;
}

std::uint32_t MergedCells::readFrom(ByteSpan bytes)
{
    if (get16(bytes, 0) != 0x00E5 || bytes.size() < 4)
        return 0;
    reserve(size() + std::min<std::size_t>(1000, bytes.size() / 8));
    std::size_t p = 0;
    while (bytes.size() - p >= 4 && get16(bytes, p) == 0x00E5) {
        // Each record is taken by its own length; the count never reaches past it.
        Record record;
        const std::uint32_t consumed = record.readFrom(bytes.subspan(p));
        // The smaller of the stored count and the whole ranges present is used: 18 bytes with a
        // count of 5 give (18 - 2) / 8 = 2.
        const std::size_t count = std::min<std::size_t>(get16(record.data, 0),
                                                        record.data.size() >= 2 ? (record.data.size() - 2) / 8 : 0);
        for (std::size_t k = 0; k < count; ++k) {
            MergedCell range;
            range.readFrom(record.data.data() + 2 + 8 * k);
            push_back(range);
        }
        p += consumed;
    }
    return static_cast<std::uint32_t>(p);
}

std::uint32_t MergedCells::streamSize() const
{
    if (empty())
        return 0;
    // Rounded up, with 6 bytes per record for header and count: 1028 ranges need 2 records and 8 *
    // 1028 + 6 * 2 = 8236 bytes.
    const std::size_t records = (size() + rangesPerRecord - 1) / rangesPerRecord;
    return static_cast<std::uint32_t>(8 * size() + 6 * records);
}

std::uint32_t MergedCells::writeTo(std::uint8_t* out) const
{
    std::uint32_t o = 0;
    for (std::size_t first = 0; first < size(); first += rangesPerRecord) {
        const std::size_t n = std::min(rangesPerRecord, size() - first);
        store16(out + o, 0x00E5);
        store16(out + o + 2, static_cast<std::uint16_t>(2 + 8 * n));
        store16(out + o + 4, static_cast<std::uint16_t>(n));
        o += 6;
        for (std::size_t k = 0; k < n; ++k)
            o += (*this)[first + k].writeTo(out + o);
    }
    return o;
}

void DBCell::fields(Fields& f)
{
    f(firstRowOffset);
    // The record stores no count; the offsets take up the rest of it at 2 bytes each.
    f.list(cellOffsets, f.remaining() / 2);
}

} // namespace XlsBook::Sheet
