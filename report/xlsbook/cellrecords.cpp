/*
 * Reads, sizes and writes the cell records of a sheet stream. CellBlock picks a record class from
 * the leading code and hands it the bytes. Record::readFrom fills data, from which the classes
 * here decode their fields; for writing, the payload is sized first, then data is filled and
 * passed to Record::writeTo. Long payloads are split at continueOffsets, which FormulaString works
 * out itself because its pieces start with an option byte. A Formula also carries the records that
 * follow it, so its sizes and byte counts cover the whole group.
 */
#include "cellrecords.h"

#include <algorithm>

namespace XlsBook::Cells {

// The string starts behind six bytes of row, column and format index. A payload with nothing after
// them passes an empty span, as subspan(6) must not start past the end.
std::uint32_t Label::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    Fields in(data);
    CellRecord::fields(in);
    text = RichString();
    text.read(data.size() > 6 ? ByteSpan(data).subspan(6) : ByteSpan());
    return consumed;
}

// Counts the entries that both the column range and the data allow, after six bytes for row, first
// and last column. Columns 2 to 4 with 6-byte entries need 24 bytes and give 3; with 18 bytes the
// result is 2. Signed arithmetic turns a reversed range into a count of 0 or less, and the size
// test keeps dataSize - 6 from wrapping.
std::size_t multiCellCount(std::uint16_t first, std::uint16_t last, std::size_t dataSize, std::size_t entrySize)
{
    const std::int32_t n = std::int32_t(last) - std::int32_t(first) + 1;
    if (n <= 0 || dataSize < 6)
        return 0;
    return std::min<std::size_t>(std::size_t(n), (dataSize - 6) / entrySize);
}

// The last column is stored behind the cells but is needed to count them, so reading fetches it
// from the final two bytes first. If the data holds fewer cells, it is lowered to match: first
// column 2 with 2 cells gives 3. Writing puts it after the cells, in stream order.
void MultiCellRecord::fields(Fields& f)
{
    f(rowIndex)(firstColumn);
    std::size_t readCount = 0;
    if (f.reading()) {
        // The last column closes the record; the cells are bounded by it and by the data.
        lastColumn = data.size() >= 2 ? get16(data, data.size() - 2) : 0;
        readCount = multiCellCount(firstColumn, lastColumn, data.size(), cellBytes);
        if (readCount > 0)
            lastColumn = static_cast<std::uint16_t>(firstColumn + readCount - 1);
    }
    cells(f, readCount);
    if (!f.reading())
        f(lastColumn);
}

void MulBlank::cells(Fields& f, std::size_t readCount)
{
    f.list(xfIndices, readCount);
}

// Reading sizes the list first, so that the shared loop has entries to fill; writing walks the
// existing cells and ignores readCount.
void MulRK::cells(Fields& f, std::size_t readCount)
{
    if (f.reading())
        rkCells.assign(readCount, RkCell());
    for (RkCell& cell : rkCells)
        f(cell.xfIndex)(cell.rkValue);
}

FormulaRange::FormulaRange(std::uint16_t recordCode, std::uint32_t size)
    : SizedRecord(recordCode, size), fixedSize(size)
{
}

// The order of these calls is the byte layout for both directions. The size given to the
// constructor decides whether the reserved field sits before the formula.
void FormulaRange::fields(Fields& f)
{
    f(firstRow)(lastRow)(firstColumn)(lastColumn)(options);
    if (fixedSize >= 12)
        f(reserved);
    f(formulaBytes);
}

// ---- STRING: its characters continue like shared strings, each piece after an option byte.

std::uint32_t FormulaString::readFrom(ByteSpan bytes)
{
    text.reset();
    const std::uint32_t consumed = Record::readFrom(bytes);
    const std::size_t n = get16(data, 0);
    wide = get8(data, 2);
    std::u16string result;
    // The count comes from the record and may exceed what is there, so the data size caps the
    // reservation.
    result.reserve(std::min(n, data.size()));
    std::size_t pos = 3;
    bool pieceWide = wide != 0;
    std::size_t next = 0;
    while (result.size() < n && pos < data.size()) {
        // Passes over boundaries already behind pos, such as one inside the three header bytes.
        while (next < continueOffsets.size() && continueOffsets[next] < pos)
            ++next;
        // A piece starts here: bit 0 of its option byte sets the width for that piece, so one
        // string may mix 8-bit and 16-bit parts. The byte itself is not a character.
        if (next < continueOffsets.size() && continueOffsets[next] == pos) {
            pieceWide = (data[pos] & 1) != 0;
            ++pos;
            ++next;
            continue;
        }
        const std::size_t limit = next < continueOffsets.size() ? continueOffsets[next] : data.size();
        if (pieceWide) {
            // A lone byte before the boundary can't form a 16-bit character; it is skipped so that
            // the next option byte is read at the right place.
            if (pos + 2 > limit) {
                pos = limit;
                continue;
            }
            result.push_back(get16(data, pos));
            pos += 2;
        } else {
            result.push_back(char16_t(data[pos]));
            pos += 1;
        }
    }
    // Set even when fewer than n characters were found, so a string that was read but is empty
    // differs from one that is absent.
    text = std::move(result);
    return consumed;
}

// Sizes the payload and records where each later piece starts. With a maxRecordData of 8224, 5000
// wide characters put 4110 in the first piece, which ends at 3 + 8220 = 8223; the other 890 need 1
// + 1780 bytes, 10004 in total. Text beyond 65535 characters is cut, as the count field has 16
// bits.
std::uint32_t FormulaString::payloadSize()
{
    continueOffsets.clear();
    if (!text) {
        payloadLength = 0;
        return 0;
    }
    if (!fitsLatin1(*text))
        wide = 1;
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), 0xFFFF));
    const std::uint32_t size = wide ? 2 : 1;
    // First piece: count and option byte, then as many whole characters as fit.
    std::uint32_t room = (maxRecordData - 3) / size;
    std::uint32_t left = n > room ? n - room : 0;
    std::uint32_t d = 3 + std::min(n, room) * size;
    while (left > 0) {
        continueOffsets.push_back(d);
        room = (maxRecordData - 1) / size;
        const std::uint32_t take = std::min(left, room);
        d += 1 + take * size;
        left -= take;
    }
    payloadLength = d;
    return d;
}

std::uint32_t FormulaString::streamSize()
{
    const std::uint32_t d = payloadSize();
    // Four header bytes for the record and four for each CONTINUE: a payload of 10004 with one
    // boundary takes 10012.
    streamLength = d + 4 + 4 * static_cast<std::uint32_t>(continueOffsets.size());
    return streamLength;
}

std::uint32_t FormulaString::writeTo(std::uint8_t* out)
{
    // Must run first: it sets the length, the boundaries and possibly wide, all used below.
    payloadSize();
    data.assign(payloadLength, 0);
    if (text) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), 0xFFFF));
        put16(data, 0, static_cast<std::uint16_t>(n));
        put8(data, 2, wide ? 1 : 0);
        std::size_t pos = 3;
        std::size_t next = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Steps are the same as in payloadSize, so pos meets each boundary exactly.
            if (next < continueOffsets.size() && pos == continueOffsets[next]) {
                put8(data, pos++, wide ? 1 : 0);
                ++next;
            }
            const char16_t c = (*text)[i];
            if (wide) {
                put16(data, pos, c);
                pos += 2;
            } else {
                put8(data, pos, c <= 0xFF ? static_cast<std::uint8_t>(c) : '?');
                pos += 1;
            }
        }
    }
    return Record::writeTo(out);
}

// ---- FORMULA

Record* Formula::embedded()
{
    // Selects the member that follows the formula in the stream; null means that none does.
    switch (followingRecordCode) {
    case 0x0036: return &tableRecord;
    case 0x00BC: return &sharedFormulaRecord;
    case 0x0221: return &arrayRecord;
    case 0x04BC: return &sharedFormula1Record;
    default: return nullptr;
    }
}

std::uint32_t Formula::readFrom(ByteSpan bytes)
{
    std::size_t p = Record::readFrom(bytes);
    rowIndex = get16(data, 0);
    colIndex = get16(data, 2);
    xfIndex = get16(data, 4);
    for (int i = 0; i < 8; ++i)
        result[i] = get8(data, 6 + i);
    options = get16(data, 14);
    reserved = get32(data, 16);
    // The formula starts after 20 fixed bytes; a shorter payload leaves it empty.
    formulaBytes.assign(data.begin() + std::min<std::size_t>(20, data.size()), data.end());
    continueOffsets.clear();
    // Peeks at the next record code; with fewer than four bytes left, 0 matches none of the codes.
    const std::uint16_t c = bytes.size() - p >= 4 ? get16(bytes, p) : 0;
    if (c == 0x0036 || c == 0x00BC || c == 0x0221 || c == 0x04BC) {
        followingRecordCode = c;
        p += embedded()->readFrom(bytes.subspan(p));
    }
    // The cached string comes after any table, array or shared formula record, so it is looked for
    // last.
    if (bytes.size() - p >= 4 && get16(bytes, p) == 0x0207)
        p += stringRecord.readFrom(bytes.subspan(p));
    return static_cast<std::uint32_t>(p);
}

std::uint32_t Formula::payloadSize()
{
    payloadLength = 20 + static_cast<std::uint32_t>(formulaBytes.size());
    return payloadLength;
}

std::uint32_t Formula::streamSize()
{
    continueOffsets.clear();
    std::uint32_t r = splitStreamSize(payloadSize());
    if (Record* following = embedded())
        r += following->streamSize();
    if (stringRecord.text)
        r += stringRecord.streamSize();
    streamLength = r;
    return r;
}

std::uint32_t Formula::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    payloadSize();
    data.assign(payloadLength, 0);
    put16(data, 0, rowIndex);
    put16(data, 2, colIndex);
    put16(data, 4, xfIndex);
    putBytes(data, 6, result, 8);
    put16(data, 14, options);
    // The value read into this field is not kept; zero is written.
    reserved = 0;
    put32(data, 16, 0);
    putBytes(data, 20, formulaBytes.data(), formulaBytes.size());
    std::uint32_t p = Record::writeTo(out);
    if (Record* following = embedded()) {
        following->writeTo(out + p);
        p += following->streamSize();
    }
    if (stringRecord.text)
        p += stringRecord.writeTo(out + p);
    return streamSize();
}

// ---- CellEntry

std::size_t fixedCellSize(std::uint16_t code)
{
    // Bytes that come before any variable part, without the record header; 0 marks a code that is
    // not a cell record.
    switch (code) {
    case 0x0201: return 6;
    case 0x0205: return 8;
    case 0x027E: case 0x00FD: return 10;
    case 0x0203: return 14;
    case 0x0006: return 20;
    case 0x00BD: case 0x00BE: return 6;
    case 0x0204: case 0x00D6: return 8;
    default: return 0;
    }
}

std::uint32_t entryStreamSize(const CellEntry& entry)
{
    // The leading 4 is the record header. Three RK cells in 0x00BD make a payload of 6 + 18 = 24.
    // Formulas and labels give 0, as code and cell count don't determine their length.
    switch (entry.code) {
    case 0x0201: return 4 + 6;
    case 0x0205: return 4 + 8;
    case 0x027E: case 0x00FD: return 4 + 10;
    case 0x0203: return 4 + 14;
    case 0x00BD: return splitStreamSize(6 + 6 * std::uint32_t(entry.cellCount));
    case 0x00BE: return splitStreamSize(6 + 2 * std::uint32_t(entry.cellCount));
    default: return 0;
    }
}

// ---- CellBlock

bool CellBlock::isCellCode(std::uint16_t code)
{
    // Lists the same codes as fixedCellSize and setType; a new cell type belongs in all three.
    switch (code) {
    case 0x0201: case 0x0203: case 0x0205: case 0x027E: case 0x0006:
    case 0x00BD: case 0x00BE: case 0x00FD: case 0x0204: case 0x00D6:
        return true;
    default:
        return false;
    }
}

void CellBlock::reset()
{
    record.reset();
    recordCode = 0xFFFF;
}

void CellBlock::setType(std::uint16_t code)
{
    // The same code keeps the existing object and its contents; another code replaces it. An
    // unknown code leaves record null.
    if (code == recordCode)
        return;
    reset();
    recordCode = code;
    switch (code) {
    case 0x0201: record = std::make_unique<Blank>(); break;
    case 0x0203: record = std::make_unique<Number>(); break;
    case 0x0205: record = std::make_unique<BoolErr>(); break;
    case 0x027E: record = std::make_unique<RK>(); break;
    case 0x0006: record = std::make_unique<Formula>(); break;
    case 0x00BD: record = std::make_unique<MulRK>(); break;
    case 0x00BE: record = std::make_unique<MulBlank>(); break;
    case 0x00FD: record = std::make_unique<LabelSST>(); break;
    // LABEL and RSTRING: a rich-text cell reads like a plain text cell; its runs are dropped.
    case 0x0204: case 0x00D6: record = std::make_unique<Label>(); break;
    default: break;
    }
}

std::uint32_t CellBlock::readFrom(ByteSpan bytes)
{
    setType(get16(bytes, 0));
    // A result of 0 means no class handles the code, so a caller can't advance by it.
    return record ? record->readFrom(bytes) : 0;
}

} // namespace XlsBook::Cells
