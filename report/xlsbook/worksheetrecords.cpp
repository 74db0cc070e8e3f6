#include "worksheetrecords.h"

#include <algorithm>

namespace XlsBook::Sheet {

// BIFF8 sheets hold at most 65536 rows, so at most this many row blocks.
constexpr std::int32_t maxRowBlocks = 2048;

std::int32_t rowBlockCount(std::uint64_t firstUsedRow, std::uint64_t endRow)
{
    const auto first = static_cast<std::int32_t>(static_cast<std::uint32_t>(firstUsedRow));
    const auto end = static_cast<std::int32_t>(static_cast<std::uint32_t>(endRow));
    const std::int64_t span = std::int64_t(end) - first - 1;
    return static_cast<std::int32_t>(span / 32 + 1);
}

Index::Index() : Record(0x020B, 16) {}

std::uint32_t Index::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    reserved1 = get32(data, 0);
    firstUsedRow = get32(data, 4);
    endRow = get32(data, 8);
    defColWidthPosition = get32(data, 12);
    std::int64_t count = rowBlockCount(firstUsedRow, endRow);
    // Bounded by what the format allows or what the record holds.
    const std::int64_t present = data.size() > 16 ? std::int64_t(data.size() - 16) / 4 : 0;
    count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(maxRowBlocks, present));
    dbCellPositions.assign(static_cast<std::size_t>(count), 0);
    if (payloadLength > 16)
        for (std::size_t i = 0; i < dbCellPositions.size(); ++i)
            dbCellPositions[i] = get32(data, 16 + 4 * i);
    return consumed;
}

std::uint32_t Index::payloadSize()
{
    payloadLength = 16 + 4 * static_cast<std::uint32_t>(dbCellPositions.size());
    return payloadLength;
}

std::uint32_t Index::streamSize()
{
    continueOffsets.clear();
    return continuedStreamSize();
}

std::uint32_t Index::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    payloadSize();
    fitData();
    put32(data, 0, reserved1);
    put32(data, 4, static_cast<std::uint32_t>(firstUsedRow));
    put32(data, 8, static_cast<std::uint32_t>(endRow));
    put32(data, 12, defColWidthPosition);
    for (std::size_t i = 0; i < dbCellPositions.size(); ++i)
        put32(data, 16 + 4 * i, dbCellPositions[i]);
    return Record::writeTo(out);
}

Dimensions::Dimensions() : FixedRecord(0x0200, 14) {}

void Dimensions::fields(Fields& f)
{
    f(firstUsedRow)(endRow)(firstUsedColumn)(endColumn)(reserved);
}

ColInfo::ColInfo() : FixedRecord(0x007D, 12) {}

void ColInfo::fields(Fields& f)
{
    f(firstColumn)(lastColumn)(columnWidth)(xfIndex)(options)(reserved);
}

ColInfos::ColInfos() : Record(0, 0) {}

std::uint32_t ColInfos::readFrom(ByteSpan bytes)
{
    ColInfo info;
    const std::uint32_t consumed = info.readFrom(bytes);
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

Window2::Window2() : FixedRecord(0x023E, 18) {}

void Window2::fields(Fields& f)
{
    f(options)(firstVisibleRow)(firstVisibleColumn)(gridLineColourIndex)(reserved1);
    f(pageBreakZoom)(normalZoom)(reserved2);
}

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

Row::Row() : InPlaceRecord(0x0208, 16) {}

void Row::fields(Fields& f)
{
    f(rowIndex)(firstCellColumn)(endCellColumn)(height)(reserved1)(reserved2)(options);
}

DBCell::DBCell() : Record(0x00D7, 4) {}

std::uint32_t DBCell::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    firstRowOffset = get32(data, 0);
    const std::size_t n = data.size() >= 4 ? (data.size() - 4) / 2 : 0;
    cellOffsets.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        cellOffsets[i] = get16(data, 4 + 2 * i);
    return consumed;
}

std::uint32_t DBCell::payloadSize()
{
    payloadLength = 4 + 2 * static_cast<std::uint32_t>(cellOffsets.size());
    return payloadLength;
}

std::uint32_t DBCell::streamSize()
{
    continueOffsets.clear();
    return continuedStreamSize();
}

std::uint32_t DBCell::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    payloadSize();
    fitData();
    put32(data, 0, firstRowOffset);
    for (std::size_t i = 0; i < cellOffsets.size(); ++i)
        put16(data, 4 + 2 * i, cellOffsets[i]);
    return Record::writeTo(out);
}

} // namespace XlsBook::Sheet
