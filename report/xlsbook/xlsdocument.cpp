/*
 * Reads a BIFF8 workbook stream into records and cell tables, and builds a new stream from those
 * tables. On reading, loadStream lets parseStream fill workbook and worksheets, then rebuildSheets
 * makes one XlsSheet per worksheet. On writing, buildStream replaces the worksheet records with
 * ones made from the sheets, enters the stream positions and row offsets that depend on their
 * sizes, and serializes last. The lists workbook.sheetList, worksheets and sheets are matched by
 * index, so a sheet has to be inserted at the same place in all three.
 */
#include "xlsdocument.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace XlsBook {

namespace {
// Selected (0x0200) and shown in the window (0x0400): only the first sheet, or spreadsheet
// programs open the workbook on the last sheet that claims to be shown.
constexpr std::uint16_t notFirstSheet = 0x0600;
} // namespace

// The document keeps ownership of the sheet. The pointer survives addSheet, which moves the owning
// pointers and not the sheets, but dangles after rebuildSheets, newWorkbook or loadStream.
XlsSheet* XlsDocument::sheet(std::int32_t index)
{
    if (index < 0 || index >= sheetCount())
        return nullptr;
    return sheets[static_cast<std::size_t>(index)].get();
}

std::u16string XlsDocument::sheetName(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= workbook.sheetList.size())
        return {};
    return workbook.sheetList[static_cast<std::size_t>(index)].name.text();
}

XlsSheet* XlsDocument::sheetByName(const std::u16string& name)
{
    // Names live in one list and sheets in another; stopping at the shorter one keeps i valid in
    // both.
    const std::size_t n = std::min(sheets.size(), workbook.sheetList.size());
    for (std::size_t i = 0; i < n; ++i)
        if (workbook.sheetList[i].name.text() == name)
            return sheets[i].get();
    return nullptr;
}

XlsSheet* XlsDocument::sheetByName(const char* latin1Name)
{
    // A null name is looked up as the empty name.
    return sheetByName(toWide(latin1Name ? latin1Name : ""));
}

XlsSheet* XlsDocument::addSheet(const char* latin1Name, std::uint32_t index)
{
    const std::string name(latin1Name ? latin1Name : "");
    const std::u16string wideName = toWide(name);
    // A name already in use is refused with null before anything is changed. newWorkbook relies on
    // this to find a free name.
    for (const Workbook::BoundSheet& b : workbook.sheetList)
        if (b.name.text() == wideName)
            return nullptr;
    const std::size_t count = sheets.size();
    // Any index past the end means the end: with 3 sheets, both 7 and append give 3.
    const std::size_t at = index == append || index > count ? count : index;
    workbook.sheetList.insert(workbook.sheetList.begin() + static_cast<std::ptrdiff_t>(at), Workbook::BoundSheet());
    worksheets.insert(worksheets.begin() + static_cast<std::ptrdiff_t>(at), Worksheet());
    // The first sheet stays the selected, shown one: a sheet put in front takes that over.
    worksheets[at].window2Record.options &= static_cast<std::uint16_t>(~notFirstSheet);
    // The new worksheet is already counted here, so a size above 1 means that the former first
    // sheet now stands at index 1 and has to give up its flags.
    if (at == 0 && worksheets.size() > 1) {
        worksheets[0].window2Record.options |= notFirstSheet;
        worksheets[1].window2Record.options &= static_cast<std::uint16_t>(~notFirstSheet);
    }
    workbook.sheetList[at].name.setNarrow(name);
    auto created = std::make_unique<XlsSheet>(this, static_cast<std::uint32_t>(at));
    XlsSheet* result = created.get();
    sheets.insert(sheets.begin() + static_cast<std::ptrdiff_t>(at), std::move(created));
    // The sheets behind the new one have moved up by one place, and the index each of them stores
    // must follow.
    for (std::size_t i = at + 1; i < sheets.size(); ++i)
        sheets[i]->sheetIndex = static_cast<std::uint32_t>(i);
    return result;
}

// Destroys the old XlsSheet objects and makes new ones with the indexes of worksheets. Pointers
// handed out earlier by sheet or addSheet are invalid afterwards.
void XlsDocument::rebuildSheets()
{
    sheets.clear();
    sheets.reserve(worksheets.size());
    for (std::size_t i = 0; i < worksheets.size(); ++i) {
        sheets.push_back(std::make_unique<XlsSheet>(this, static_cast<std::uint32_t>(i)));
        sheets.back()->colInfos.colInfoList = worksheets[i].columnInfos.colInfoList;
    }
}

// Leaves at least one sheet: a count of 1, 0 or less gives just the first. Everything held before
// is dropped.
void XlsDocument::newWorkbook(std::int32_t count)
{
    workbook = Workbook();
    worksheets.clear();
    workbook.fontList.assign(1, Workbook::Font());
    workbook.xfList.assign(21, Workbook::XF());
    // XF 15 is the format of ordinary cells; 16 to 20 back the built-in number styles.
    Workbook::XF& cellXf = workbook.xfList[15];
    // The whole field is assigned, so bit 0x0004, which isStyleXf tests, is clear and XF 15 counts
    // as a cell format.
    cellXf.protection = 0x0001;
    const std::uint16_t styleFormats[5] = {43, 41, 44, 42, 9};
    for (int k = 0; k < 5; ++k)
        workbook.xfList[16 + k].formatIndex = styleFormats[k];
    // Normal, Comma, Comma [0], Currency, Currency [0], Percent.
    const std::uint16_t styleXfs[6] = {0x8000, 0x8010, 0x8011, 0x8012, 0x8013, 0x8014};
    // The three tables work together by position. Comma is style 1: 0x8010 is the built-in flag
    // 0x8000 plus XF 16, which was given number format 43 above, and its built-in id is 3. Percent
    // is style 5: 0x8014 leads to XF 20 and format 9.
    const std::uint8_t builtinIds[6] = {0, 3, 6, 4, 7, 5};
    workbook.styleList.assign(6, Workbook::Style());
    for (int k = 0; k < 6; ++k) {
        workbook.styleList[k].styleXf = styleXfs[k];
        workbook.styleList[k].builtinId = builtinIds[k];
    }
    workbook.sheetList.assign(1, Workbook::BoundSheet());
    worksheets.resize(1);
    rebuildSheets();
    // Numbering goes on from the sheets present: with one sheet the first name tried is Sheet2.
    // When addSheet refuses a name that is taken, k has already moved on to the next number.
    std::int32_t k = sheetCount() + 1;
    for (std::int32_t i = 1; i < count; ++i) {
        while (!addSheet(("Sheet" + std::to_string(k++)).c_str()))
            ;
        k = sheetCount() + 1;
    }
}

// ---- Reading

std::uint32_t XlsDocument::parseStream(ByteSpan stream)
{
    std::size_t pos = 0;
    std::vector<std::uint32_t> positions;
    bool globalsRead = false;
    // Each substream has to begin with a BOF record (0x0809), and 4 bytes are needed for its
    // header. Reading ends at the first place where that does not hold, and what follows is
    // ignored.
    while (pos + 4 <= stream.size() && get16(stream, pos) == 0x0809) {
        const ByteSpan at = stream.subspan(pos);
        BOF bof;
        bof.readFrom(at);
        std::size_t n = 0;
        // The first globals substream (0x0005) is the one read; a further one goes to
        // skipSubstream, so it cannot overwrite the workbook records.
        if (bof.substreamType == 0x0005 && !globalsRead) {
            n = workbook.readFrom(at);
            globalsRead = true;
        } else if (bof.substreamType == 0x0010) {
            worksheets.emplace_back();
            // positions[w] belongs to worksheets[w], which holds only if worksheets was empty on
            // entry; loadStream clears it first.
            positions.push_back(static_cast<std::uint32_t>(pos));
            n = worksheets.back().readFrom(at);
            damagedSheet = damagedSheet || worksheets.back().damaged();
        } else {
            // Chart, macro and other sheets: stepped over to their own EOF.
            n = skipSubstream(at);
        }
        // The step is at least a record header, so the loop moves on even when a reader reports 0
        // bytes. This can carry pos past the end, hence the limit on the return value.
        pos += std::max<std::size_t>(n, 4);
    }

    // Pair sheet entries with worksheets by stream position, then by order;
    // entries of other sheet kinds and worksheets without an entry are dropped.
    std::vector<Workbook::BoundSheet> entries = std::move(workbook.sheetList);
    // Both lists are moved aside and refilled below with matched pairs, so that they end up with
    // equal length and the same order.
    std::vector<Worksheet> read = std::move(worksheets);
    workbook.sheetList.clear();
    worksheets.clear();
    std::vector<bool> used(read.size(), false);
    std::vector<int> match(entries.size(), -1);
    // Exact matches are settled for all entries before any match by order. Otherwise an entry with
    // a wrong position could take the worksheet that a later entry names correctly. The used flags
    // keep two entries from sharing one worksheet.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (entries[e].sheetType != 0)
            continue;
        for (std::size_t w = 0; w < read.size(); ++w)
            if (!used[w] && positions[w] == entries[e].bofPosition) {
                match[e] = static_cast<int>(w);
                used[w] = true;
                break;
            }
    }
    // Entries still unmatched take the free worksheets in stream order. With worksheets at 1000
    // and 2000 and entries pointing to 0 and 2000, the second entry has its worksheet from the
    // first pass, and the first entry now gets the one at 1000.
    std::size_t nextFree = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (entries[e].sheetType != 0 || match[e] >= 0)
            continue;
        while (nextFree < read.size() && used[nextFree])
            ++nextFree;
        if (nextFree < read.size()) {
            match[e] = static_cast<int>(nextFree);
            used[nextFree] = true;
        }
    }
    // The result follows the order of the sheet entries, not that of the substreams in the stream.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (match[e] < 0)
            continue;
        workbook.sheetList.push_back(std::move(entries[e]));
        worksheets.push_back(std::move(read[static_cast<std::size_t>(match[e])]));
    }
    return static_cast<std::uint32_t>(std::min(pos, stream.size()));
}

// Replaces the whole content. On failure all three lists are emptied, so no sheet of the earlier
// workbook stays behind.
bool XlsDocument::loadStream(const Bytes& stream)
{
    workbook = Workbook();
    worksheets.clear();
    // parseStream can set this flag but does not clear it, so a damaged earlier load would make
    // this one fail too.
    damagedSheet = false;
    parseStream(stream);
    if (workbook.encrypted || damagedSheet) {
        workbook = Workbook();
        worksheets.clear();
        sheets.clear();
        return false;
    }
    rebuildSheets();
    return true;
}

// ---- Writing

namespace {

// An RK integer has 30 bits with sign: -536870912 to 536870911.
constexpr std::int32_t rkIntMin = -(1 << 29);
constexpr std::int32_t rkIntMax = (1 << 29) - 1;

bool rkIntegerFits(std::int32_t v)
{
    return v >= rkIntMin && v <= rkIntMax;
}

// The number takes the upper 30 bits, and bit 1 marks it as an integer: 5 becomes 20 | 2 = 22. The
// caller must have checked rkIntegerFits, since the shift drops the top two bits. Shifting as
// unsigned keeps the bit pattern of negative numbers.
std::uint32_t rkFromInteger(std::int32_t v)
{
    return (static_cast<std::uint32_t>(v) << 2) | 2u;
}

// Truncation to 32 bits with the result the format's writers have always given out of range.
std::int32_t trunc32(double v)
{
    // Written as a negated test so that NaN, for which every comparison is false, also takes this
    // branch.
    if (!(v >= -2147483648.0 && v < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Multiplies as unsigned, so a large value wraps around where signed overflow would be undefined.
std::int32_t times100(std::int32_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 100u);
}

// The float form of v, when it holds v exactly.
bool rkFromDouble(double v, std::uint32_t& rk)
{
    if (!std::isfinite(v))
        return false;
    // Turns away values with more than two decimals: 1.234 gives 123 * 100 = 12300 against 12340.
    // Large values fail as well: for 1000000, v * 10000 is out of range and becomes the 32-bit
    // minimum, while the wrapped product is 1410065408. They are then written as NUMBER.
    if (times100(trunc32(v * 100)) != trunc32(v * 10000))
        return false;
    double s = v;
    std::uint32_t scaled = 0;
    // A value with decimals is stored times 100, with bit 0 set to say so. For 1.25, 100 differs
    // from 125, so s becomes 125; for 2, both sides are 200 and s stays 2.
    if (times100(trunc32(v)) != trunc32(v * 100)) {
        s = v * 100;
        scaled = 1;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(s);
    // The RK form keeps the upper 30 bits of the double, so the lower 34 must be zero. 125.0 is
    // 0x405F400000000000 and passes; as the scaled form of 1.25 it gives 0x405F4001.
    if (bits & ((std::uint64_t(1) << 34) - 1))
        return false;
    rk = (static_cast<std::uint32_t>(bits >> 32) & 0xFFFFFFFCu) | scaled;
    // Decoding must give back the same bits, which catches rounding from the factor 100 and tells
    // -0.0 from 0.0. When the result is false, rk may already have been written and must not be
    // used.
    return std::bit_cast<std::uint64_t>(rkToDouble(rk)) == std::bit_cast<std::uint64_t>(v);
}

bool isStyleXf(const Workbook& workbook, std::uint32_t index)
{
    // An index past the end of the format list does not count as a style, so xfOf passes it on
    // unchanged.
    return index < workbook.xfList.size() && (workbook.xfList[index].protection & 0x0004) != 0;
}

} // namespace

// Starts from default worksheet records and fills them from the sheets: column infos, dimensions,
// cells and merged ranges. Other content of the previous worksheet records is not carried over.
// Sheet positions and row offsets are still unset afterwards.
void XlsDocument::buildWorksheetRecords()
{
    using namespace Cells;
    using RowBlock = Worksheet::CellTable::RowBlock;
    const std::size_t n = sheets.size();
    worksheets.clear();
    worksheets.resize(n);
    // The shared strings are collected anew on each build; entries left from a load would
    // otherwise stay in the table with no cell using them.
    auto& table = workbook.stringTable;
    table.totalCount = 0;
    table.uniqueCount = 0;
    table.strings.clear();
    // The 8-bit and wide texts have separate maps, so the same text in a String and in a
    // WideString cell takes two table entries.
    std::unordered_map<std::string_view, std::uint32_t> narrowMap;
    std::unordered_map<std::u16string_view, std::uint32_t> wideMap;
    // At most one shared string per text cell: the table and its index are made that large once,
    // not grown by copies through the build (a results table holds 65,534 names).
    std::size_t textCells = 0;
    for (const auto& sheet : sheets)
        textCells += static_cast<std::size_t>(sheet->textCellCount());
    table.strings.reserve(textCells);
    narrowMap.reserve(textCells);

    // Cells that point at a style format are given the workbook's default cell format.
    std::uint32_t defaultCellXf = 0;
    // The first format without the style bit is the default; if there is none, index 0 is used.
    for (std::size_t i = 0; i < workbook.xfList.size(); ++i)
        if (!(workbook.xfList[i].protection & 0x0004)) {
            defaultCellXf = static_cast<std::uint32_t>(i);
            break;
        }
    auto xfOf = [&](const XlsCell& cell) -> std::uint16_t {
        const std::uint32_t xf = isStyleXf(workbook, cell.xfIndex) ? defaultCellXf : cell.xfIndex;
        return static_cast<std::uint16_t>(xf);
    };

    for (std::size_t i = 0; i < n; ++i) {
        XlsSheet& s = *sheets[i];
        Worksheet& w = worksheets[i];
        const std::int32_t R = s.totalRows();
        const std::int32_t C = s.totalColumns();
        w.indexRecord.firstUsedRow = 0;
        w.indexRecord.endRow = static_cast<std::uint64_t>(R);
        // There is one position per row block and at least one in all, even for a sheet without
        // rows. The zeros are placeholders that updateRowBlockOffsets overwrites.
        w.indexRecord.dbCellPositions.assign(static_cast<std::size_t>(std::max(Sheet::rowBlockCount(0, static_cast<std::uint64_t>(R)), 1)), 0);
        w.columnInfos.colInfoList = s.colInfos.colInfoList;
        w.dimensionsRecord.firstUsedRow = 0;
        w.dimensionsRecord.endRow = static_cast<std::uint32_t>(R);
        w.dimensionsRecord.firstUsedColumn = 0;
        w.dimensionsRecord.endColumn = static_cast<std::uint16_t>(C);
        if (i > 0)
            w.window2Record.options &= static_cast<std::uint16_t>(~notFirstSheet);
        w.cellTable.blocks.clear();
        // A block covers 32 rows and the last may be shorter: 33 rows give 2 blocks.
        w.cellTable.blocks.resize(static_cast<std::size_t>((R + 31) / 32));

        for (std::int32_t r = 0; r < R; ++r) {
            RowBlock& block = w.cellTable.blocks[static_cast<std::size_t>(r / 32)];
            if (r % 32 == 0) {
                block.rowRecords.reserve(32);
                block.cells.reserve(static_cast<std::size_t>(C) * 32);
            }
            if (C > 0) {
                Sheet::Row row;
                row.rowIndex = static_cast<std::uint16_t>(r);
                row.endCellColumn = static_cast<std::uint16_t>(C);
                block.rowRecords.push_back(row);
                // Each row record gets its offset slot here, so the DBCELL record has its full
                // size before any position is computed.
                block.dbcellRecord.cellOffsets.push_back(0);
            }
            const auto row16 = static_cast<std::uint16_t>(r);
            auto add = [&](std::uint16_t code, std::int32_t c, const XlsCell& x, std::uint64_t value) {
                CellEntry entry;
                entry.code = code;
                entry.row = row16;
                entry.column = static_cast<std::uint16_t>(c);
                entry.xfIndex = xfOf(x);
                entry.value = value;
                block.cells.push_back(entry);
            };
            // One MULRK for the cells c to e - 1, each RK number given by rkOf.
            auto addMulRK = [&](std::int32_t c, std::int32_t e, auto rkOf) {
                CellEntry entry;
                entry.code = 0x00BD;
                entry.row = row16;
                entry.column = static_cast<std::uint16_t>(c);
                entry.cellCount = static_cast<std::uint16_t>(e - c);
                // The entry holds the index of its first pair in multiCells, so the size must be
                // taken before the pairs are added. cellCount tells how many follow.
                entry.value = block.multiCells.size();
                for (std::int32_t k = c; k < e; ++k) {
                    const XlsCell& y = *s.cellAt(r, k);
                    block.multiCells.push_back({xfOf(y), rkOf(y)});
                }
                block.cells.push_back(entry);
            };
            for (std::int32_t c = 0; c < C;) {
                const XlsCell& x = *s.cellAt(r, c);
                std::int32_t next = c + 1;
                switch (x.getType()) {
                case Empty:
                    // Empty cells are written too, as BLANK records, because they carry a format.
                    add(0x0201, c, x, 0);
                    break;
                case Integer: {
                    if (!rkIntegerFits(x.intValue)) {
                        // Beyond the 30-bit integer form: kept exactly as a NUMBER.
                        add(0x0203, c, x, std::bit_cast<std::uint64_t>(double(x.intValue)));
                        break;
                    }
                    // Looks for the run of integers that fit the RK form. With 7, 8 and 9 in
                    // columns 2 to 4, e ends at 5 and one MULRK record holds all three; next then
                    // skips past them. A single cell gets a plain RK record.
                    std::int32_t e = c + 1;
                    while (e < C) {
                        const XlsCell& y = *s.cellAt(r, e);
                        if (y.getType() != Integer || !rkIntegerFits(y.intValue))
                            break;
                        ++e;
                    }
                    if (e == c + 1) {
                        add(0x027E, c, x, rkFromInteger(x.intValue));
                    } else {
                        addMulRK(c, e, [](const XlsCell& y) { return rkFromInteger(y.intValue); });
                        next = e;
                    }
                    break;
                }
                case Double: {
                    std::uint32_t rk = 0;
                    const bool passes = rkFromDouble(x.doubleValue, rk);
                    std::int32_t e = c + 1;
                    // The run goes on while the neighbours are doubles that give the same answer
                    // from rkFromDouble. Only a run that fits becomes a MULRK; otherwise just cell
                    // c is written as a NUMBER and the next cell is examined afresh. Integer cells
                    // end the run, so the two types do not share a record.
                    while (e < C) {
                        const XlsCell& y = *s.cellAt(r, e);
                        std::uint32_t unused = 0;
                        if (y.getType() != Double || rkFromDouble(y.doubleValue, unused) != passes)
                            break;
                        ++e;
                    }
                    if (!passes || e == c + 1) {
                        if (passes)
                            add(0x027E, c, x, rk);
                        else
                            add(0x0203, c, x, std::bit_cast<std::uint64_t>(x.doubleValue));
                    } else {
                        addMulRK(c, e, [](const XlsCell& y) {
                            std::uint32_t value = 0;
                            rkFromDouble(y.doubleValue, value);
                            return value;
                        });
                        next = e;
                    }
                    break;
                }
                case String:
                case WideString: {
                    // totalCount counts text cells and uniqueCount table entries: the texts A, B,
                    // A get indexes 0, 1, 0 and leave the counts at 3 and 2.
                    ++table.totalCount;
                    const auto index = static_cast<std::uint32_t>(table.strings.size());
                    std::uint32_t sstIndex = 0;
                    // Keyed by the cells' own texts, which stay in place while the records are built.
                    if (x.getType() == String) {
                        // For a text already in the map, emplace changes nothing and returns the
                        // existing entry, so it->second is the right index in both cases.
                        auto [it, added] = narrowMap.emplace(x.narrowText(), index);
                        if (added) {
                            table.strings.emplace_back();
                            table.strings.back().setNarrow(x.narrowText());
                        }
                        sstIndex = it->second;
                    } else {
                        auto [it, added] = wideMap.emplace(x.wideTextValue(), index);
                        if (added) {
                            table.strings.emplace_back();
                            table.strings.back() = x.wideTextValue();
                        }
                        sstIndex = it->second;
                    }
                    table.uniqueCount = static_cast<std::uint32_t>(table.strings.size());
                    add(0x00FD, c, x, sstIndex);
                    break;
                }
                case XlsCellType::Formula: {
                    // The formula's content comes from the cell, while row, column and format come
                    // from its present place and are set after the fill so that they prevail. The
                    // format goes into both the record and its slot, which is the last one in the
                    // block.
                    auto& rec = static_cast<Cells::Formula&>(*block.addSlot(0x0006, row16, static_cast<std::uint16_t>(c)).record);
                    x.fillFormulaRecord(rec);
                    rec.rowIndex = row16;
                    rec.colIndex = static_cast<std::uint16_t>(c);
                    rec.xfIndex = xfOf(x);
                    block.cells.back().xfIndex = rec.xfIndex;
                    break;
                }
                default:
                    break;
                }
                c = next;
            }
        }

        for (std::int32_t r = 0; r < R; ++r)
            for (std::int32_t c = 0; c < C; ++c) {
                const XlsCell& x = *s.cellAt(r, c);
                // The top left cell carries the size of the range, and the last row and column are
                // inclusive. A cell at row 4, column 1 with 2 merged rows and 3 merged columns
                // gives rows 4 to 5 and columns 1 to 3.
                if (x.mergedRows > 1 || x.mergedColumns > 1) {
                    Sheet::MergedCell m;
                    m.firstRow = static_cast<std::uint16_t>(r);
                    m.lastRow = static_cast<std::uint16_t>(r + x.mergedRows - 1);
                    m.firstColumn = static_cast<std::uint16_t>(c);
                    m.lastColumn = static_cast<std::uint16_t>(c + x.mergedColumns - 1);
                    w.mergedCells.push_back(m);
                }
            }
    }
}

// Adds up sizes in the order in which serialize writes: globals of 1000 bytes and a first sheet of
// 400 put the sheets at 1000 and 1400. Any later change to the size of a record makes these
// positions stale.
void XlsDocument::updateSheetPositions()
{
    std::uint32_t p = workbook.streamSize();
    for (std::size_t k = 0; k < workbook.sheetList.size() && k < worksheets.size(); ++k) {
        workbook.sheetList[k].bofPosition = p;
        p += worksheets[k].streamSize();
    }
}

void XlsDocument::updateRowBlockOffsets()
{
    std::uint32_t S = workbook.streamSize();
    for (Worksheet& w : worksheets) {
        // p runs through the sheet from its first row block on. Each block consists of its row
        // records, its cells and then its DBCELL record, whose position goes into the INDEX
        // record.
        std::uint32_t p = S + w.headerSize();
        auto& blocks = w.cellTable.blocks;
        if (w.indexRecord.dbCellPositions.size() < blocks.size())
            w.indexRecord.dbCellPositions.resize(blocks.size(), 0);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            auto& block = blocks[b];
            std::uint32_t rowsSize = 0;
            for (auto& row : block.rowRecords)
                rowsSize += row.streamSize();
            p += rowsSize;
            std::uint32_t cellsSize = 0;
            for (const Cells::CellEntry& entry : block.cells)
                cellsSize += block.cellStreamSize(entry);
            p += cellsSize;
            w.indexRecord.dbCellPositions[b] = p;
            p += block.dbcellRecord.streamSize();
            // Counted backwards, from the DBCELL record to the first row record of the block.
            block.dbcellRecord.firstRowOffset = rowsSize + cellsSize;
            auto& offsets = block.dbcellRecord.cellOffsets;
            offsets.resize(block.rowRecords.size(), 0);
            std::size_t cursor = 0;
            for (std::size_t r = 0; r < block.rowRecords.size(); ++r) {
                // The first offset runs from the end of the first row record, which takes 20
                // bytes, to the first cell; each later one runs from the previous row's starting
                // cell. With two rows and 30 bytes of cells in the first, the offsets are 40 - 20
                // = 20 and 30.
                std::uint32_t sum = r == 0 ? rowsSize - 20 : 0;
                const std::uint16_t rowNumber = block.rowRecords[r].rowIndex;
                bool found = false;
                // The cursor is kept from row to row, so every cell is passed once. This needs the
                // cells in ascending row order, as buildWorksheetRecords adds them. If no cell is
                // left for a row, its offset keeps the value it had.
                while (cursor < block.cells.size()) {
                    const Cells::CellEntry& entry = block.cells[cursor];
                    if (entry.row >= rowNumber) {
                        found = true;
                        break;
                    }
                    sum += block.cellStreamSize(entry);
                    ++cursor;
                }
                if (found)
                    offsets[r] = static_cast<std::uint16_t>(sum);
            }
        }
        S += w.streamSize();
    }
}

// The buffer must have room for the stream sizes of the workbook and all worksheets together.
// Returns the number of bytes written.
std::uint32_t XlsDocument::serialize(std::uint8_t* buffer)
{
    std::uint32_t o = workbook.writeTo(buffer);
    for (Worksheet& w : worksheets)
        o += w.writeTo(buffer + o);
    return o;
}

// The order is fixed: positions and offsets are sums of record sizes, so the records have to be
// complete first, and serialize writes out the values entered by the two update steps.
Bytes XlsDocument::buildStream()
{
    buildWorksheetRecords();
    updateSheetPositions();
    updateRowBlockOffsets();
    std::uint64_t size = workbook.streamSize();
    for (Worksheet& w : worksheets)
        size += w.streamSize();
    Bytes buffer(static_cast<std::size_t>(size), 0);
    const std::uint32_t written = serialize(buffer.data());
    // Cuts off the unused end if less was written than computed; the minimum keeps resize from
    // enlarging the buffer.
    buffer.resize(std::min<std::size_t>(written, buffer.size()));
    return buffer;
}

} // namespace XlsBook
