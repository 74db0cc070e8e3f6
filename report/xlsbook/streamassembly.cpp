#include "streamassembly.h"

#include <algorithm>

namespace XlsBook {

namespace {

constexpr std::uint16_t bofCode = 0x0809;
constexpr std::uint16_t eofCode = 0x000A;

// A record that is not kept: consumed by its own length (with its CONTINUE records).
std::uint32_t skipRecord(ByteSpan bytes)
{
    Record plain;
    return plain.readFrom(bytes);
}

// Every reading step moves on by at least one header, or to the end of the data.
std::size_t advance(std::size_t consumed, std::size_t remaining)
{
    if (consumed == 0)
        consumed = 4;
    return std::min(consumed, remaining);
}

} // namespace

std::uint32_t skipSubstream(ByteSpan bytes)
{
    std::size_t pos = 0;
    int depth = 0;
    while (pos < bytes.size()) {
        const std::uint16_t code = get16(bytes, pos);
        pos += advance(skipRecord(bytes.subspan(pos)), bytes.size() - pos);
        if (code == bofCode)
            ++depth;
        else if (code == eofCode && --depth <= 0)
            break;
    }
    return static_cast<std::uint32_t>(pos);
}

bool cellPosition(const Cells::CellBlock& slot, std::uint16_t& row, std::uint16_t& column)
{
    if (!slot.record)
        return false;
    switch (slot.recordCode) {
    case 0x00BD: {
        const auto& r = static_cast<const Cells::MulRK&>(*slot.record);
        row = r.rowIndex;
        column = r.firstColumn;
        return true;
    }
    case 0x00BE: {
        const auto& r = static_cast<const Cells::MulBlank&>(*slot.record);
        row = r.rowIndex;
        column = r.firstColumn;
        return true;
    }
    case 0x0006: {
        const auto& r = static_cast<const Cells::Formula&>(*slot.record);
        row = r.rowIndex;
        column = r.colIndex;
        return true;
    }
    default: {
        const auto& r = static_cast<const Cells::CellRecord&>(*slot.record);
        row = r.rowIndex;
        column = r.colIndex;
        return true;
    }
    }
}

// ---- Workbook

std::uint32_t Workbook::readFrom(ByteSpan bytes)
{
    std::size_t pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        const ByteSpan at = bytes.subspan(pos);
        const std::uint16_t code = get16(at, 0);
        std::size_t n = 0;
        switch (code) {
        case bofCode:
            if (!first) {
                // A substream inside the globals is not ours to read.
                n = skipSubstream(at);
                break;
            }
            n = bofRecord.readFrom(at);
            break;
        case 0x003D: n = windowRecord.readFrom(at); break;
        case 0x0031: fontList.emplace_back(); n = fontList.back().readFrom(at); break;
        case 0x00E0: xfList.emplace_back(); n = xfList.back().readFrom(at); break;
        case 0x0293: styleList.emplace_back(); n = styleList.back().readFrom(at); break;
        case 0x041E: formatList.emplace_back(); n = formatList.back().readFrom(at); break;
        case 0x0085: sheetList.emplace_back(); n = sheetList.back().readFrom(at); break;
        case 0x00FC: n = stringTable.readFrom(at); break;
        case 0x002F: encrypted = true; n = skipRecord(at); break;
        case eofCode:
            return static_cast<std::uint32_t>(pos + advance(skipRecord(at), at.size()));
        default: n = skipRecord(at); break;
        }
        first = false;
        pos += advance(n, at.size());
    }
    return static_cast<std::uint32_t>(pos);
}

std::uint32_t Workbook::sizeBeforeStrings()
{
    std::uint32_t size = bofRecord.streamSize() + codePageRecord.streamSize() + windowRecord.streamSize();
    for (Font& r : fontList)
        size += r.streamSize();
    for (Format& r : formatList)
        if (r.formatIndex >= 164)
            size += r.streamSize();
    for (XF& r : xfList)
        size += r.streamSize();
    for (Style& r : styleList)
        size += r.streamSize();
    for (BoundSheet& r : sheetList)
        size += r.streamSize();
    return size;
}

void Workbook::updateStringIndex()
{
    stringIndex.buildFrom(stringTable, sizeBeforeStrings());
}

std::uint32_t Workbook::streamSize()
{
    updateStringIndex();
    return sizeBeforeStrings() + stringTable.streamSize() + stringIndex.streamSize() + eofRecord.streamSize();
}

std::uint32_t Workbook::writeTo(std::uint8_t* out)
{
    updateStringIndex();
    std::uint32_t o = bofRecord.writeTo(out);
    o += codePageRecord.writeTo(out + o);
    o += windowRecord.writeTo(out + o);
    for (Font& r : fontList)
        o += r.writeTo(out + o);
    for (Format& r : formatList)
        if (r.formatIndex >= 164)
            o += r.writeTo(out + o);
    for (XF& r : xfList)
        o += r.writeTo(out + o);
    for (Style& r : styleList)
        o += r.writeTo(out + o);
    for (BoundSheet& r : sheetList)
        o += r.writeTo(out + o);
    o += stringTable.writeTo(out + o);
    o += stringIndex.writeTo(out + o);
    o += eofRecord.writeTo(out + o);
    return o;
}

// ---- Worksheet

Worksheet::Worksheet()
{
    dimensionsRecord = Dimensions();
}

std::uint32_t Worksheet::headerSize()
{
    return bofRecord.streamSize() + indexRecord.streamSize() + columnInfos.streamSize()
           + dimensionsRecord.streamSize();
}

std::uint32_t Worksheet::streamSize()
{
    return headerSize() + cellTable.streamSize() + window2Record.streamSize() + mergedCells.streamSize()
           + eofRecord.streamSize();
}

std::uint32_t Worksheet::writeTo(std::uint8_t* out)
{
    std::uint32_t o = bofRecord.writeTo(out);
    o += indexRecord.writeTo(out + o);
    o += columnInfos.writeTo(out + o);
    o += dimensionsRecord.writeTo(out + o);
    o += cellTable.writeTo(out + o);
    o += window2Record.writeTo(out + o);
    o += mergedCells.writeTo(out + o);
    o += eofRecord.writeTo(out + o);
    return o;
}

std::uint32_t Worksheet::readFrom(ByteSpan bytes)
{
    std::size_t pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        const ByteSpan at = bytes.subspan(pos);
        const std::uint16_t code = get16(at, 0);
        std::size_t n = 0;
        if (code == bofCode && !first) {
            // An embedded chart: its records are not the sheet's.
            n = skipSubstream(at);
        } else if (code == bofCode) {
            n = bofRecord.readFrom(at);
        } else if (code == 0x0208 || Cells::CellBlock::isCellCode(code)) {
            bool ended = false;
            n = cellTable.readFrom(at, ended);
            if (ended)
                return static_cast<std::uint32_t>(pos + std::min(n, at.size()));
        } else {
            switch (code) {
            case 0x020B: n = indexRecord.readFrom(at); break;
            case 0x007D: n = columnInfos.readFrom(at); break;
            case 0x0200: n = dimensionsRecord.readFrom(at); break;
            case 0x023E: n = window2Record.readFrom(at); break;
            case 0x00E5: n = mergedCells.readFrom(at); break;
            case eofCode:
                return static_cast<std::uint32_t>(pos + advance(skipRecord(at), at.size()));
            default: n = skipRecord(at); break;
            }
        }
        first = false;
        pos += advance(n, at.size());
    }
    return static_cast<std::uint32_t>(pos);
}

std::uint32_t Worksheet::CellTable::readFrom(ByteSpan bytes, bool& endedBySheet)
{
    // Room in steps of 1000, never more than the data can fill (a block takes 8 bytes at least).
    blocks.reserve(std::min<std::size_t>(1000, bytes.size() / 8));
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::uint16_t code = get16(bytes, pos);
        if (code != 0x0208 && !Cells::CellBlock::isCellCode(code))
            break;
        blocks.emplace_back();
        pos += advance(blocks.back().readFrom(bytes.subspan(pos), endedBySheet), bytes.size() - pos);
        if (endedBySheet)
            break;
    }
    return static_cast<std::uint32_t>(pos);
}

std::uint32_t Worksheet::CellTable::RowBlock::readFrom(ByteSpan bytes, bool& endedBySheet)
{
    cellBlocks.reserve(std::min<std::size_t>(1000, bytes.size() / 10));
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const ByteSpan at = bytes.subspan(pos);
        const std::uint16_t code = get16(at, 0);
        std::size_t n = 0;
        if (code == 0x0208) {
            rowRecords.emplace_back();
            n = rowRecords.back().readFrom(at);
        } else if (Cells::CellBlock::isCellCode(code)) {
            if (cellBlocks.size() == cellBlocks.capacity())
                cellBlocks.reserve(cellBlocks.size() + std::min<std::size_t>(1000, at.size() / 10 + 1));
            cellBlocks.emplace_back();
            n = cellBlocks.back().readFrom(at);
        } else if (code == 0x00D7) {
            return static_cast<std::uint32_t>(pos + advance(dbcellRecord.readFrom(at), at.size()));
        } else if (code == eofCode) {
            endedBySheet = true;
            return static_cast<std::uint32_t>(pos + advance(skipRecord(at), at.size()));
        } else if (code == bofCode || code == 0x023E || code == 0x00E5) {
            // Records that follow the cell table end a table written without DBCELL records.
            break;
        } else {
            n = skipRecord(at);
        }
        pos += advance(n, at.size());
    }
    return static_cast<std::uint32_t>(pos);
}

std::uint32_t Worksheet::CellTable::RowBlock::streamSize()
{
    std::uint32_t size = 0;
    for (Row& r : rowRecords)
        size += r.streamSize();
    for (CellBlock& c : cellBlocks)
        if (c.record)
            size += c.record->streamSize();
    return size + dbcellRecord.streamSize();
}

std::uint32_t Worksheet::CellTable::RowBlock::writeTo(std::uint8_t* out)
{
    std::uint32_t o = 0;
    for (Row& r : rowRecords)
        o += r.writeTo(out + o);
    for (CellBlock& c : cellBlocks)
        if (c.record)
            o += c.record->writeTo(out + o);
    return o + dbcellRecord.writeTo(out + o);
}

std::uint32_t Worksheet::CellTable::streamSize()
{
    std::uint32_t size = 0;
    for (RowBlock& b : blocks)
        size += b.streamSize();
    return size;
}

std::uint32_t Worksheet::CellTable::writeTo(std::uint8_t* out)
{
    std::uint32_t o = 0;
    for (RowBlock& b : blocks)
        o += b.writeTo(out + o);
    return o;
}

} // namespace XlsBook
