/*
 * Builds one sheet's table of cells from the records of its worksheet, then serves reads and edits
 * of it. The constructor fills the table at once: a first pass over the record blocks finds the
 * size, a second sets values and formats, and the merged ranges come last. The outer vector has
 * maxRows entries, and a row stays an empty vector until materialize gives it maxColumns cells. To
 * reach a position, cell enlarges the whole table and cellForRecord lengthens a single row, while
 * cellAt reads without changing anything.
 */
#include "xlssheet.h"

#include "xlsdocument.h"

#include <algorithm>
#include <bit>

namespace XlsBook {

// The load reads document->worksheets[sheetIndex], so the owner must already hold that worksheet
// when the sheet is constructed.
XlsSheet::XlsSheet(XlsDocument* owner, std::uint32_t index) : sheetIndex(index), document(owner)
{
    loadCellsFromRecords();
}

// The row must be below maxRows. A row that already has cells comes back at its present length,
// which can exceed maxColumns after cellForRecord.
std::vector<XlsCell>& XlsSheet::materialize(std::int32_t row)
{
    std::vector<XlsCell>& r = cells[static_cast<std::size_t>(row)];
    if (r.empty())
        r.resize(static_cast<std::size_t>(maxColumns));
    return r;
}

// Gives write access and grows the table as needed; null means a position outside 65,536 rows by
// 256 columns. Growth can move the cells, so a pointer from an earlier call must not be kept
// across one that enlarges the table.
XlsCell* XlsSheet::cell(std::int32_t row, std::int32_t column)
{
    if (row < 0 || column < 0 || row >= maxRowCount || column >= maxColumnCount)
        return nullptr;
    // Rows that hold cells follow the new width, since cellAt checks a column against maxColumns
    // alone. Asking for column 5 in a table 3 wide makes maxColumns 6.
    if (column >= maxColumns) {
        maxColumns = column + 1;
        for (std::vector<XlsCell>& r : cells)
            if (!r.empty())
                r.resize(static_cast<std::size_t>(maxColumns));
    }
    if (row >= maxRows) {
        maxRows = row + 1;
        cells.resize(static_cast<std::size_t>(maxRows));
    }
    return &materialize(row)[static_cast<std::size_t>(column)];
}

const XlsCell* XlsSheet::cellAt(std::int32_t row, std::int32_t column) const
{
    static const XlsCell emptyCell;
    if (row < 0 || column < 0 || row >= maxRows || column >= maxColumns)
        return nullptr;
    const std::vector<XlsCell>& r = cells[static_cast<std::size_t>(row)];
    // A shared constant answers for an untouched row without allocating it; null is kept for
    // positions outside the table.
    if (r.empty())
        return &emptyCell;
    return &r[static_cast<std::size_t>(column)];
}

namespace {

template <typename Wanted>
std::int64_t countCells(const std::vector<std::vector<XlsCell>>& cells, Wanted wanted)
{
    std::int64_t count = 0;
    for (const std::vector<XlsCell>& r : cells)
        for (const XlsCell& c : r)
            if (wanted(c.getType()))
                ++count;
    return count;
}

} // namespace

std::int64_t XlsSheet::filledCellCount() const
{
    return countCells(cells, [](XlsCellType t) { return t != Empty; });
}

std::int64_t XlsSheet::textCellCount() const
{
    return countCells(cells, [](XlsCellType t) { return t == String || t == WideString; });
}

// Lengthens only the addressed row and leaves maxColumns alone: column 6 in a row of 4 cells makes
// that row 7 long in a table still 4 wide. It never adds rows.
XlsCell* XlsSheet::cellForRecord(std::int32_t row, std::int32_t column)
{
    if (row < 0 || row >= maxRows || column < 0 || column >= maxColumnCount)
        return nullptr;
    std::vector<XlsCell>& r = materialize(row);
    if (static_cast<std::size_t>(column) >= r.size())
        r.resize(static_cast<std::size_t>(column) + 1);
    return &r[static_cast<std::size_t>(column)];
}

void XlsSheet::loadCellsFromRecords()
{
    using namespace Cells;
    Worksheet& sheet = document->worksheets[sheetIndex];
    const auto& strings = document->workbook.stringTable.strings;

    std::int32_t highestRow = -1;
    std::int32_t highestColumn = -1;
    for (auto& block : sheet.cellTable.blocks) {
        for (const CellEntry& entry : block.cells) {
            // These two codes only set a format below, so they do not widen the table: a value in
            // column 3 and a format in column 200 give 4 columns.
            if (entry.code == 0x0201 || entry.code == 0x00BE)
                continue;
            std::uint16_t column = entry.column;
            if (entry.code == 0x00BD) {
                // Without this, an empty run in column 0 would wrap to 65,535 in the subtraction
                // below.
                if (entry.cellCount == 0)
                    continue;
                column = static_cast<std::uint16_t>(entry.column + entry.cellCount - 1);
            }
            highestRow = std::max<std::int32_t>(highestRow, entry.row);
            highestColumn = std::max<std::int32_t>(highestColumn, column);
        }
    }
    // Columns past the format's limit cannot be addressed; rows are 16-bit already.
    highestColumn = std::min(highestColumn, maxColumnCount - 1);
    maxRows = highestRow >= 0 ? highestRow + 1 : 1;
    maxColumns = highestColumn >= 0 ? highestColumn + 1 : 1;
    cells.assign(static_cast<std::size_t>(maxRows), {});

    for (auto& block : sheet.cellTable.blocks) {
        for (const CellEntry& entry : block.cells) {
            const std::uint16_t row = entry.row;
            const std::uint16_t column = entry.column;
            // Drops format-only entries outside the measured size. It also keeps cell within its
            // limits, so the pointers used below are not null.
            if (row >= maxRows || column >= maxColumns)
                continue;
            switch (entry.code) {
            case 0x0201: {
                cell(row, column)->xfIndex = entry.xfIndex;
                break;
            }
            case 0x00BE: {
                // The value is here an index into the block's multiCells, where the run's
                // cellCount items follow each other. A run may pass column 255, where
                // cellForRecord returns null.
                const RkCell* first = block.multiCells.data() + entry.value;
                for (std::size_t j = 0; j < entry.cellCount; ++j)
                    if (XlsCell* c = cellForRecord(row, column + static_cast<std::int32_t>(j)))
                        c->xfIndex = first[j].xfIndex;
                break;
            }
            case 0x0203: {
                XlsCell* c = cell(row, column);
                c->setDouble(std::bit_cast<double>(entry.value));
                c->xfIndex = entry.xfIndex;
                break;
            }
            case 0x027E: {
                XlsCell* c = cell(row, column);
                c->setRK(static_cast<std::uint32_t>(entry.value));
                c->xfIndex = entry.xfIndex;
                break;
            }
            case 0x00BD: {
                const RkCell* first = block.multiCells.data() + entry.value;
                for (std::size_t j = 0; j < entry.cellCount; ++j)
                    if (XlsCell* c = cellForRecord(row, column + static_cast<std::int32_t>(j))) {
                        c->setRK(first[j].rkValue);
                        c->xfIndex = first[j].xfIndex;
                    }
                break;
            }
            case 0x0205: {
                XlsCell* c = cell(row, column);
                // The value in the low byte, the error flag above it.
                if (!(entry.value >> 8))
                    c->setInteger(static_cast<std::uint8_t>(entry.value));
                c->xfIndex = entry.xfIndex;
                break;
            }
            case 0x00FD: {
                XlsCell* c = cell(row, column);
                // An index past the table leaves the cell empty.
                if (entry.value < strings.size()) {
                    const RichString& s = strings[static_cast<std::size_t>(entry.value)];
                    if (s.isWide())
                        c->setWideString(s.wide);
                    else
                        c->setString(s.narrow);
                }
                c->xfIndex = entry.xfIndex;
                break;
            }
            case 0x0204:
            case 0x00D6: {
                // Without its record the cell is left untouched, format included. The cast relies
                // on the code: both codes here are read as Label.
                const Record* record = block.slotRecord(entry);
                if (!record)
                    break;
                const auto& r = static_cast<const Label&>(*record);
                XlsCell* c = cell(row, column);
                if (r.text.isWide())
                    c->setWideString(r.text.wide);
                else
                    c->setString(r.text.narrow);
                c->xfIndex = r.xfIndex;
                break;
            }
            case 0x0006: {
                const Record* record = block.slotRecord(entry);
                if (!record)
                    break;
                const auto& r = static_cast<const Cells::Formula&>(*record);
                XlsCell* c = cell(row, column);
                c->setFormula(r);
                c->xfIndex = r.xfIndex;
                break;
            }
            default:
                break;
            }
        }
    }

    // Only the top-left cell keeps the span: rows 2 to 4 by columns 1 to 3 store 3 and 3.
    for (const Sheet::MergedCell& m : sheet.mergedCells) {
        if (m.firstRow >= maxRows || m.lastRow < m.firstRow || m.lastColumn < m.firstColumn)
            continue;
        std::vector<XlsCell>& r = cells[m.firstRow];
        // An untouched row counts as maxColumns long, the length materialize would give it, so the
        // check below keeps cellForRecord from returning null or lengthening the row.
        const std::size_t length = r.empty() ? static_cast<std::size_t>(maxColumns) : r.size();
        if (m.firstColumn >= length)
            continue;
        XlsCell* c = cellForRecord(m.firstRow, m.firstColumn);
        c->mergedRows = static_cast<std::uint16_t>(m.lastRow - m.firstRow + 1);
        c->mergedColumns = static_cast<std::uint16_t>(m.lastColumn - m.firstColumn + 1);
    }
}

} // namespace XlsBook
