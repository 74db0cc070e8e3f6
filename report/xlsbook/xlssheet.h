#pragma once

#include "worksheetrecords.h"
#include "xlscell.h"

#include <vector>

namespace XlsBook {

class XlsDocument;

// One sheet of a workbook as a table of cells that grows on demand. Rows that
// were never touched hold no cells: they read as empty, so a sheet that
// addresses its last row and column does not hold 16 million cells.
class XlsSheet
{
public:
    static constexpr std::int32_t maxRowCount = 65536;
    static constexpr std::int32_t maxColumnCount = 256;

    XlsSheet(XlsDocument* document, std::uint32_t sheetIndex);

    std::int32_t totalRows() const { return maxRows; }
    std::int32_t totalColumns() const { return maxColumns; }
    XlsCell* cell(std::int32_t row, std::int32_t column);
    const XlsCell* cellAt(std::int32_t row, std::int32_t column) const;
    // Cells holding a value (of any type but Empty), without walking the untouched rows.
    std::int64_t filledCellCount() const;
    // Cells holding a text (String or WideString), the same way.
    std::int64_t textCellCount() const;

    std::uint32_t sheetIndex = 0;
    Sheet::ColInfos colInfos;

private:
    friend class XlsDocument;
    void loadCellsFromRecords();
    std::vector<XlsCell>& materialize(std::int32_t row);
    // Row holding at least column + 1 cells, for a multi-cell record reaching past the width.
    XlsCell* cellForRecord(std::int32_t row, std::int32_t column);

    XlsDocument* document = nullptr;
    std::int32_t maxRows = 0;
    std::int32_t maxColumns = 0;
    std::vector<std::vector<XlsCell>> cells;
};

} // namespace XlsBook
