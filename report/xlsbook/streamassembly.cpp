/*
 * Turns the globals and worksheet substreams of a BIFF8 workbook into record objects and back into
 * bytes. Reading runs through readSubstream, which walks the records and hands them to a callback
 * of Workbook or Worksheet; cell data goes on from there to CellTable, RowBlock and readCell.
 * Cells are kept as small entries whose `value` is either the content itself or an index into the
 * block's `multiCells` or `cellBlocks`, so those vectors and the entries must change together.
 * Writing takes a plain pointer without a length: call streamSize first, provide that many bytes,
 * and change nothing in between.
 */
#include "streamassembly.h"

#include <algorithm>
#include <bit>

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
    // A result of 0 would hold the caller's loop at the same position for good, so it counts as a
    // bare 4-byte header. The cap keeps the position inside the data: with 3 bytes left and 0
    // consumed, the step is 3.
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
        // BOF, BOF, EOF, EOF takes the depth through 1, 2, 1, 0 and ends after the last one. `pos`
        // is already past that EOF, so the EOF is part of the returned count. Data that starts
        // with an EOF stops right behind it at -1, and data without a matching EOF is consumed to
        // its end.
        if (code == bofCode)
            ++depth;
        else if (code == eofCode && --depth <= 0)
            break;
    }
    return static_cast<std::uint32_t>(pos);
}

namespace {

// Reads a substream from its BOF to its EOF into `bof` and, record by record, through
// `readRecord`(code, bytes from the record on, ended), which returns the bytes it consumed and
// sets `ended` when the substream ended inside them. A substream nested in this one (an
// embedded chart, or anything in the globals) is not ours to read: it is skipped.
template <typename ReadRecord>
std::uint32_t readSubstream(ByteSpan bytes, BOF& bof, ReadRecord readRecord)
{
    std::size_t pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        const ByteSpan at = bytes.subspan(pos);
        const std::uint16_t code = get16(at, 0);
        std::size_t n = 0;
        if (code == bofCode) {
            // Only a BOF at the very start is this substream's own. `first` drops after any
            // record, so a BOF behind another record is skipped together with everything up to its
            // EOF.
            n = first ? bof.readFrom(at) : skipSubstream(at);
        } else if (code == eofCode) {
            // The EOF is counted too, so the returned position is where the next substream can
            // start.
            return static_cast<std::uint32_t>(pos + advance(skipRecord(at), at.size()));
        } else {
            bool ended = false;
            n = readRecord(code, at, ended);
            // The callback has already consumed the EOF; going on would read the records of the
            // next substream into this object.
            if (ended)
                return static_cast<std::uint32_t>(pos + std::min(n, at.size()));
        }
        first = false;
        pos += advance(n, at.size());
    }
    return static_cast<std::uint32_t>(pos);
}

// Visits the globals' records that come before the shared strings, in the order they are written.
template <typename Visit>
void visitBeforeStrings(Workbook& book, Visit visit)
{
    // Sizes and bytes both come from this one walk, so a record added or left out here changes
    // sizeBeforeStrings and writeTo alike.
    visit(book.bofRecord);
    visit(book.codePageRecord);
    visit(book.windowRecord);
    for (Workbook::Font& r : book.fontList)
        visit(r);
    // Built-in number formats are known to every reader and never written.
    for (Workbook::Format& r : book.formatList)
        if (r.formatIndex >= 164)
            visit(r);
    for (Workbook::XF& r : book.xfList)
        visit(r);
    for (Workbook::Style& r : book.styleList)
        visit(r);
    for (Workbook::BoundSheet& r : book.sheetList)
        visit(r);
}

} // namespace

// ---- Workbook

std::uint32_t Workbook::readFrom(ByteSpan bytes)
{
    // Repeated records are appended to their lists in stream order, so a second read into the same
    // object adds to the first. Codes without a case are passed over; EXTSST is one of them, as
    // updateStringIndex builds it anew before writing.
    return readSubstream(bytes, bofRecord, [this](std::uint16_t code, ByteSpan at, bool&) -> std::size_t {
        switch (code) {
        case 0x003D: return windowRecord.readFrom(at);
        case 0x0031: fontList.emplace_back(); return fontList.back().readFrom(at);
        case 0x00E0: xfList.emplace_back(); return xfList.back().readFrom(at);
        case 0x0293: styleList.emplace_back(); return styleList.back().readFrom(at);
        case 0x041E: formatList.emplace_back(); return formatList.back().readFrom(at);
        case 0x0085: sheetList.emplace_back(); return sheetList.back().readFrom(at);
        case 0x00FC: return stringTable.readFrom(at);
        // Only the flag is kept and reading goes on behind this record, so a caller must look at
        // `encrypted` before using what was read.
        case 0x002F: encrypted = true; return skipRecord(at);
        default: return skipRecord(at);
        }
    });
}

std::uint32_t Workbook::sizeBeforeStrings()
{
    std::uint32_t size = 0;
    visitBeforeStrings(*this, [&size](Record& r) { size += r.streamSize(); });
    return size;
}

// The size passed on is the distance from the start of the globals to the string table. A change
// to the fonts, formats, XFs, styles or sheet names can move the table and make an earlier index
// stale, so streamSize and writeTo both call this first.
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
    std::uint32_t o = 0;
    visitBeforeStrings(*this, [&o, out](Record& r) { o += r.writeTo(out + o); });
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

// Writes the records that headerSize and streamSize count, in the same order. The positions in
// `indexRecord` and in the blocks' DBCELL records are not worked out here, so they need their
// final values before the call.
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

// Each block keeps its own flag, set by readCell. One refused record makes the whole sheet count
// as damaged, while the cells that were read stay in place.
bool Worksheet::damaged() const
{
    return std::any_of(cellTable.blocks.begin(), cellTable.blocks.end(),
                       [](const CellTable::RowBlock& block) { return block.damaged; });
}

std::uint32_t Worksheet::readFrom(ByteSpan bytes)
{
    return readSubstream(bytes, bofRecord,
                         [this](std::uint16_t code, ByteSpan at, bool& ended) -> std::size_t {
                             // The first ROW or cell record hands the whole run to the cell table,
                             // which takes many records in one call. If another kind of record
                             // interrupts the run between blocks, the table is entered again later
                             // and appends further blocks.
                             if (code == 0x0208 || Cells::CellBlock::isCellCode(code))
                                 return cellTable.readFrom(at, ended);
                             switch (code) {
                             case 0x020B: return indexRecord.readFrom(at);
                             case 0x007D: return columnInfos.readFrom(at);
                             case 0x0200: return dimensionsRecord.readFrom(at);
                             case 0x023E: return window2Record.readFrom(at);
                             case 0x00E5: return mergedCells.readFrom(at);
                             default: return skipRecord(at);
                             }
                         });
}

std::uint32_t Worksheet::CellTable::readFrom(ByteSpan bytes, bool& endedBySheet)
{
    // Room in steps of 1000, never more than the data can fill (a block takes 8 bytes at least).
    blocks.reserve(std::min<std::size_t>(1000, bytes.size() / 8));
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::uint16_t code = get16(bytes, pos);
        // A block stops behind its DBCELL or in front of a record it does not own; another block
        // opens only if a ROW or cell record comes next.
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
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const ByteSpan at = bytes.subspan(pos);
        const std::uint16_t code = get16(at, 0);
        std::size_t n = 0;
        if (code == 0x0208) {
            rowRecords.emplace_back();
            n = rowRecords.back().readFrom(at);
        } else if (Cells::CellBlock::isCellCode(code)) {
            n = readCell(at);
        } else if (code == 0x00D7) {
            // DBCELL belongs to the block it closes, so its bytes are counted here and the next
            // block starts behind it.
            return static_cast<std::uint32_t>(pos + advance(dbcellRecord.readFrom(at), at.size()));
        } else if (code == eofCode) {
            // The EOF is consumed here and readSubstream will not see it, so the flag has to
            // travel up through CellTable to stop both loops.
            endedBySheet = true;
            return static_cast<std::uint32_t>(pos + advance(skipRecord(at), at.size()));
        } else if (code == bofCode || code == 0x023E || code == 0x00E5) {
            // Records that follow the cell table end a table written without DBCELL records.
            break;
        } else {
            // Records of other kinds among the rows and cells are dropped without ending the
            // block.
            n = skipRecord(at);
        }
        pos += advance(n, at.size());
    }
    return static_cast<std::uint32_t>(pos);
}

// Turns one cell record into one entry of `cells` on one of two paths: a plain, whole record is
// decoded straight from its bytes, and the rest go through a record object. Both paths must give
// an entry the same meaning, since writeCell cannot tell which of them made it.
std::uint32_t Worksheet::CellTable::RowBlock::readCell(ByteSpan bytes)
{
    using namespace Cells;
    const std::uint16_t code = get16(bytes, 0);
    const std::size_t length = bytes.size() >= 4 ? get16(bytes, 2) : 0;
    if (bytes.size() >= 4 && length < fixedCellSize(code)) {
        // Shorter than its own fields: read as it stands it would make a cell of nothing, or a
        // FORMULA, LABEL or RSTRING without the record its entry names. (A stream that ends
        // inside a record is read as far as it goes.)
        damaged = true;
        return skipRecord(bytes);
    }
    const std::size_t end = 4 + length;
    // A record that is cut off by the end of the data or goes on in a CONTINUE record does not lie
    // in one stretch of bytes, so it is left to the record classes.
    const bool whole = bytes.size() >= 4 && bytes.size() >= end;
    const bool continued = whole && bytes.size() - end >= 4 && get16(bytes, end) == continueCode;
    // The longest record of each kind that is read without an object of its own.
    std::size_t inPlaceSize = 0;
    // Single cells must have exactly their fixed size to be read in place: shorter ones were
    // refused above, longer ones fail the test below. Runs vary in length and may fill a whole
    // record. FORMULA, LABEL and RSTRING keep 0 and so get an object.
    switch (code) {
    case 0x0201: case 0x0205: case 0x027E: case 0x00FD: case 0x0203: inPlaceSize = fixedCellSize(code); break;
    case 0x00BD: case 0x00BE: inPlaceSize = maxRecordData; break;
    default: break;
    }
    if (whole && !continued && length <= inPlaceSize) {
        // The usual record: its fields straight from the stream.
        const ByteSpan fields = bytes.subspan(4, length);
        CellEntry entry;
        entry.code = code;
        entry.row = get16(fields, 0);
        entry.column = get16(fields, 2);
        if (code == 0x00BD || code == 0x00BE) {
            // A cell takes 6 bytes in a MULRK (XF index and RK number) and 2 in a MULBLANK (XF
            // index only). A MULRK of three cells has 4 + 3 * 6 + 2 = 24 bytes: the cells start at
            // 4, 10 and 16, and the last column sits at 22.
            const std::size_t size = code == 0x00BD ? 6 : 2;
            const std::uint16_t last = length >= 2 ? get16(fields, length - 2) : 0;
            // Columns past the format's limit are never read, so the count stays within 16 bits.
            const std::size_t count = std::min<std::size_t>(multiCellCount(entry.column, last, length, size), 0xFFFF);
            entry.cellCount = static_cast<std::uint16_t>(count);
            // The start of the run must be taken before its cells are appended. Inserting or
            // erasing in the middle of `multiCells` later would shift the runs of the entries
            // behind.
            entry.value = multiCells.size();
            for (std::size_t i = 0; i < count; ++i)
                multiCells.push_back({get16(fields, 4 + size * i), size == 6 ? get32(fields, 6 + size * i) : 0});
        } else {
            entry.xfIndex = get16(fields, 4);
            switch (code) {
            // The raw 64 bits of the double are kept, so each bit pattern is written back
            // unchanged.
            case 0x0203: entry.value = get64(fields, 6); break;
            case 0x027E: case 0x00FD: entry.value = get32(fields, 6); break;
            // The value is the low byte and the error flag the next one: TRUE becomes 0x0001,
            // error code 7 becomes 0x0107.
            case 0x0205: entry.value = get8(fields, 6) | (std::uint32_t(get8(fields, 7)) << 8); break;
            default: break;
            }
        }
        cells.push_back(entry);
        return static_cast<std::uint32_t>(end);
    }
    // Anything else is read by its record's own class.
    CellBlock slot;
    const std::uint32_t consumed = slot.readFrom(bytes);
    // Without a record there is nothing to keep, but its bytes still count so that reading stays
    // in step with the stream.
    if (!slot.record)
        return consumed;
    CellEntry entry;
    entry.code = code;
    switch (code) {
    case 0x00BD: {
        // The cast relies on the slot having chosen its class by this same record code.
        const auto& r = static_cast<const MulRK&>(*slot.record);
        entry.row = r.rowIndex;
        entry.column = r.firstColumn;
        // `cellCount` has 16 bits, so a longer run is cut, and the insert uses the cut count to
        // keep entry and run in step.
        entry.cellCount = static_cast<std::uint16_t>(std::min<std::size_t>(r.rkCells.size(), 0xFFFF));
        entry.value = multiCells.size();
        multiCells.insert(multiCells.end(), r.rkCells.begin(), r.rkCells.begin() + entry.cellCount);
        break;
    }
    case 0x00BE: {
        const auto& r = static_cast<const MulBlank&>(*slot.record);
        entry.row = r.rowIndex;
        entry.column = r.firstColumn;
        entry.cellCount = static_cast<std::uint16_t>(std::min<std::size_t>(r.xfIndices.size(), 0xFFFF));
        entry.value = multiCells.size();
        for (std::size_t i = 0; i < entry.cellCount; ++i)
            multiCells.push_back({r.xfIndices[i], 0});
        break;
    }
    case 0x0006: {
        const auto& r = static_cast<const Formula&>(*slot.record);
        entry.row = r.rowIndex;
        entry.column = r.colIndex;
        entry.xfIndex = r.xfIndex;
        // The index is taken before the push, so it names the place the slot moves to. `r` refers
        // to the slot's record, so its fields are copied before the move.
        entry.value = cellBlocks.size();
        cellBlocks.push_back(std::move(slot));
        break;
    }
    default: {
        const auto& r = static_cast<const CellRecord&>(*slot.record);
        entry.row = r.rowIndex;
        entry.column = r.colIndex;
        entry.xfIndex = r.xfIndex;
        // The values are encoded as on the direct path: raw bits for NUMBER, and the error flag in
        // the second byte for BOOLERR.
        switch (code) {
        case 0x0203: entry.value = std::bit_cast<std::uint64_t>(static_cast<const Number&>(r).value); break;
        case 0x027E: entry.value = static_cast<const RK&>(r).rkValue; break;
        case 0x00FD: entry.value = static_cast<const LabelSST&>(r).sstIndex; break;
        case 0x0205: {
            const auto& b = static_cast<const BoolErr&>(r);
            entry.value = b.value | (std::uint32_t(b.isError) << 8);
            break;
        }
        // The text inside these records does not fit in an entry, so the whole object stays in a
        // slot.
        case 0x0204: case 0x00D6:
            entry.value = cellBlocks.size();
            cellBlocks.push_back(std::move(slot));
            break;
        default: break;
        }
        break;
    }
    }
    cells.push_back(entry);
    return consumed;
}

// `value` means different things for different kinds, so the range check alone is not enough. An
// RK entry with the number 2 would pass it in a block with three slots, but a formula's slot has
// code 0x0006 and not 0x027E, so the result is null.
Record* Worksheet::CellTable::RowBlock::slotRecord(const Cells::CellEntry& entry)
{
    if (entry.value >= cellBlocks.size())
        return nullptr;
    CellBlock& slot = cellBlocks[static_cast<std::size_t>(entry.value)];
    return slot.recordCode == entry.code ? slot.record.get() : nullptr;
}

// Only the entry gets the row and column. The caller must set them in the record too, because
// writeCell emits the record and ignores the entry's copy. The returned reference points into
// `cellBlocks` and may dangle after the next addition.
Cells::CellBlock& Worksheet::CellTable::RowBlock::addSlot(std::uint16_t code, std::uint16_t row, std::uint16_t column)
{
    Cells::CellEntry entry;
    entry.code = code;
    entry.row = row;
    entry.column = column;
    entry.value = cellBlocks.size();
    cells.push_back(entry);
    cellBlocks.emplace_back();
    cellBlocks.back().setType(code);
    return cellBlocks.back();
}

// Has to agree with writeCell for each kind, or buffer sizes and offsets go wrong. An entry
// without a matching slot counts 0 bytes here and writes none there.
std::uint32_t Worksheet::CellTable::RowBlock::cellStreamSize(const Cells::CellEntry& entry)
{
    switch (entry.code) {
    case 0x0006: case 0x0204: case 0x00D6: {
        Record* record = slotRecord(entry);
        return record ? record->streamSize() : 0;
    }
    default:
        return Cells::entryStreamSize(entry);
    }
}

namespace {

// `length` covers the payload without these 4 bytes, and the returned pointer is where the payload
// starts.
std::uint8_t* header(std::uint8_t* out, std::uint16_t code, std::uint16_t length)
{
    store16(out, code);
    store16(out + 2, length);
    return out + 4;
}

// The low half goes first: 0x11223344 is stored as 0x3344 and then 0x1122.
void store32(std::uint8_t* out, std::uint32_t value)
{
    store16(out, static_cast<std::uint16_t>(value));
    store16(out + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

std::uint32_t Worksheet::CellTable::RowBlock::writeCell(const Cells::CellEntry& entry, std::uint8_t* out)
{
    using namespace Cells;
    const std::uint16_t code = entry.code;
    switch (code) {
    case 0x0006: case 0x0204: case 0x00D6: {
        Record* record = slotRecord(entry);
        return record ? record->writeTo(out) : 0;
    }
    case 0x00BD: case 0x00BE: {
        const std::uint32_t n = entry.cellCount;
        const RkCell* run = multiCells.data() + entry.value;
        // The last column is not kept in the entry but follows from the count: 3 cells from column
        // 2 end at 2 + 3 - 1 = 4.
        const std::uint16_t last = static_cast<std::uint16_t>(entry.column + n - 1);
        // Row, first column and last column take 6 bytes. Three RK cells make 6 + 18 = 24, or 28
        // with the header.
        const std::uint32_t payload = 6 + (code == 0x00BD ? 6 : 2) * n;
        if (payload > maxRecordData) {
            // Longer than one record: the record's own class splits it.
            if (code == 0x00BD) {
                MulRK r;
                r.rowIndex = entry.row;
                r.firstColumn = entry.column;
                r.lastColumn = last;
                r.rkCells.assign(run, run + n);
                return r.writeTo(out);
            }
            MulBlank r;
            r.rowIndex = entry.row;
            r.firstColumn = entry.column;
            r.lastColumn = last;
            for (std::uint32_t i = 0; i < n; ++i)
                r.xfIndices.push_back(run[i].xfIndex);
            return r.writeTo(out);
        }
        std::uint8_t* p = header(out, code, static_cast<std::uint16_t>(payload));
        store16(p, entry.row);
        store16(p + 2, entry.column);
        p += 4;
        for (std::uint32_t i = 0; i < n; ++i) {
            store16(p, run[i].xfIndex);
            if (code == 0x00BD) {
                store32(p + 2, run[i].rkValue);
                p += 6;
            } else {
                p += 2;
            }
        }
        store16(p, last);
        return 4 + payload;
    }
    default:
        break;
    }
    const std::uint32_t size = entryStreamSize(entry);
    // An entry of size 0 writes nothing, not even a header.
    if (size == 0)
        return 0;
    // The entry's size includes the 4-byte header, while the length field must not.
    std::uint8_t* p = header(out, code, static_cast<std::uint16_t>(size - 4));
    store16(p, entry.row);
    store16(p + 2, entry.column);
    store16(p + 4, entry.xfIndex);
    switch (code) {
    case 0x0203:
        store32(p + 6, static_cast<std::uint32_t>(entry.value));
        store32(p + 10, static_cast<std::uint32_t>(entry.value >> 32));
        break;
    case 0x027E: case 0x00FD: store32(p + 6, static_cast<std::uint32_t>(entry.value)); break;
    case 0x0205:
        p[6] = static_cast<std::uint8_t>(entry.value);
        p[7] = static_cast<std::uint8_t>(entry.value >> 8);
        break;
    default: break;
    }
    return size;
}

std::uint32_t Worksheet::CellTable::RowBlock::streamSize()
{
    std::uint32_t size = 0;
    for (Row& r : rowRecords)
        size += r.streamSize();
    for (const Cells::CellEntry& c : cells)
        size += cellStreamSize(c);
    return size + dbcellRecord.streamSize();
}

std::uint32_t Worksheet::CellTable::RowBlock::writeTo(std::uint8_t* out)
{
    std::uint32_t o = 0;
    // The ROW records go out before the cells, even if the two were mixed in the stream that was
    // read. The DBCELL is written also for a block that was read without one.
    for (Row& r : rowRecords)
        o += r.writeTo(out + o);
    for (const Cells::CellEntry& c : cells)
        o += writeCell(c, out + o);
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
