#include "xlssheet.h"

#include "xlsdocument.h"

#include <algorithm>

namespace XlsBook {

XlsSheet::XlsSheet(XlsDocument* owner, std::uint32_t index) : sheetIndex(index), document(owner)
{
    loadCellsFromRecords();
}

std::vector<XlsCell>& XlsSheet::materialize(std::int32_t row)
{
    std::vector<XlsCell>& r = cells[static_cast<std::size_t>(row)];
    if (r.empty())
        r.resize(static_cast<std::size_t>(maxColumns));
    return r;
}

XlsCell* XlsSheet::cell(std::int32_t row, std::int32_t column)
{
    if (row < 0 || column < 0 || row >= maxRowCount || column >= maxColumnCount)
        return nullptr;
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
    if (r.empty())
        return &emptyCell;
    return &r[static_cast<std::size_t>(column)];
}

std::int64_t XlsSheet::filledCellCount() const
{
    std::int64_t count = 0;
    for (const std::vector<XlsCell>& r : cells)
        for (const XlsCell& c : r)
            if (c.getType() != Empty)
                ++count;
    return count;
}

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
        for (CellBlock& slot : block.cellBlocks) {
            if (!slot.record || slot.recordCode == 0x0201 || slot.recordCode == 0x00BE)
                continue;
            std::uint16_t row = 0;
            std::uint16_t column = 0;
            cellPosition(slot, row, column);
            if (slot.recordCode == 0x00BD) {
                const auto& r = static_cast<const MulRK&>(*slot.record);
                if (r.rkCells.empty())
                    continue;
                column = static_cast<std::uint16_t>(r.firstColumn + r.rkCells.size() - 1);
            }
            highestRow = std::max<std::int32_t>(highestRow, row);
            highestColumn = std::max<std::int32_t>(highestColumn, column);
        }
    }
    // Columns past the format's limit cannot be addressed; rows are 16-bit already.
    highestColumn = std::min(highestColumn, maxColumnCount - 1);
    maxRows = highestRow >= 0 ? highestRow + 1 : 1;
    maxColumns = highestColumn >= 0 ? highestColumn + 1 : 1;
    cells.assign(static_cast<std::size_t>(maxRows), {});

    for (auto& block : sheet.cellTable.blocks) {
        for (CellBlock& slot : block.cellBlocks) {
            std::uint16_t row = 0;
            std::uint16_t column = 0;
            if (!cellPosition(slot, row, column) || row >= maxRows || column >= maxColumns)
                continue;
            switch (slot.recordCode) {
            case 0x0201: {
                cell(row, column)->xfIndex = static_cast<const Blank&>(*slot.record).xfIndex;
                break;
            }
            case 0x00BE: {
                const auto& r = static_cast<const MulBlank&>(*slot.record);
                for (std::size_t j = 0; j < r.xfIndices.size(); ++j)
                    if (XlsCell* c = cellForRecord(row, column + static_cast<std::int32_t>(j)))
                        c->xfIndex = r.xfIndices[j];
                break;
            }
            case 0x0203: {
                const auto& r = static_cast<const Number&>(*slot.record);
                XlsCell* c = cell(row, column);
                c->setDouble(r.value);
                c->xfIndex = r.xfIndex;
                break;
            }
            case 0x027E: {
                const auto& r = static_cast<const RK&>(*slot.record);
                XlsCell* c = cell(row, column);
                c->setRK(r.rkValue);
                c->xfIndex = r.xfIndex;
                break;
            }
            case 0x00BD: {
                const auto& r = static_cast<const MulRK&>(*slot.record);
                for (std::size_t j = 0; j < r.rkCells.size(); ++j)
                    if (XlsCell* c = cellForRecord(row, column + static_cast<std::int32_t>(j))) {
                        c->setRK(r.rkCells[j].rkValue);
                        c->xfIndex = r.rkCells[j].xfIndex;
                    }
                break;
            }
            case 0x0205: {
                const auto& r = static_cast<const BoolErr&>(*slot.record);
                XlsCell* c = cell(row, column);
                if (!r.isError)
                    c->setInteger(r.value);
                c->xfIndex = r.xfIndex;
                break;
            }
            case 0x00FD: {
                const auto& r = static_cast<const LabelSST&>(*slot.record);
                XlsCell* c = cell(row, column);
                // An index past the table leaves the cell empty.
                if (r.sstIndex < strings.size()) {
                    const RichString& s = strings[static_cast<std::size_t>(r.sstIndex)];
                    if (s.isWide())
                        c->setWideString(s.wide);
                    else
                        c->setString(s.narrow);
                }
                c->xfIndex = r.xfIndex;
                break;
            }
            case 0x0204:
            case 0x00D6: {
                const auto& r = static_cast<const Label&>(*slot.record);
                XlsCell* c = cell(row, column);
                if (r.text.isWide())
                    c->setWideString(r.text.wide);
                else
                    c->setString(r.text.narrow);
                c->xfIndex = r.xfIndex;
                break;
            }
            case 0x0006: {
                const auto& r = static_cast<const Cells::Formula&>(*slot.record);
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

    for (const Sheet::MergedCell& m : sheet.mergedCells) {
        if (m.firstRow >= maxRows || m.lastRow < m.firstRow || m.lastColumn < m.firstColumn)
            continue;
        std::vector<XlsCell>& r = cells[m.firstRow];
        const std::size_t length = r.empty() ? static_cast<std::size_t>(maxColumns) : r.size();
        if (m.firstColumn >= length)
            continue;
        XlsCell* c = cellForRecord(m.firstRow, m.firstColumn);
        c->mergedRows = static_cast<std::uint16_t>(m.lastRow - m.firstRow + 1);
        c->mergedColumns = static_cast<std::uint16_t>(m.lastColumn - m.firstColumn + 1);
    }
}

} // namespace XlsBook
