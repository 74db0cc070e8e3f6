#pragma once

#include "cellrecords.h"
#include "globalsrecords.h"
#include "sst.h"
#include "worksheetrecords.h"

namespace XlsBook {

// The records of the workbook-globals substream.
class Workbook
{
public:
    using Window1 = Globals::Window1;
    using Font = Globals::Font;
    using XF = Globals::XF;
    using Style = Globals::Style;
    using Format = Globals::Format;
    using BoundSheet = Globals::BoundSheet;
    using SharedStringTable = Globals::SharedStringTable;
    using ExtSST = Globals::ExtSST;

    // Reads the substream from its BOF to its EOF; returns the bytes consumed.
    std::uint32_t readFrom(ByteSpan bytes);
    std::uint32_t writeTo(std::uint8_t* out);
    std::uint32_t streamSize();
    // Fills the EXTSST buckets; needs the sizes of everything before the table.
    void updateStringIndex();

    BOF bofRecord{0x0005};
    Globals::CodePage codePageRecord;
    Window1 windowRecord;
    std::vector<Font> fontList;
    std::vector<XF> xfList;
    std::vector<Style> styleList;
    std::vector<Format> formatList;
    std::vector<BoundSheet> sheetList;
    SharedStringTable stringTable;
    ExtSST stringIndex;
    XlsEOF eofRecord;
    // Set by readFrom when the globals announce an encrypted workbook (FILEPASS).
    bool encrypted = false;

private:
    std::uint32_t sizeBeforeStrings();
};

// The records of one worksheet substream.
class Worksheet
{
public:
    using Index = Sheet::Index;
    using Dimensions = Sheet::Dimensions;
    using ColInfo = Sheet::ColInfo;
    using ColInfos = Sheet::ColInfos;
    using Window2 = Sheet::Window2;
    using MergedCells = Sheet::MergedCells;

    class CellTable
    {
    public:
        class RowBlock
        {
        public:
            using Row = Sheet::Row;
            using DBCell = Sheet::DBCell;
            using CellBlock = Cells::CellBlock;

            // Cell slots are owned by one block: blocks move, never copy.
            RowBlock() = default;
            RowBlock(RowBlock&&) = default;
            RowBlock& operator=(RowBlock&&) = default;
            RowBlock(const RowBlock&) = delete;
            RowBlock& operator=(const RowBlock&) = delete;

            // Reads rows and cells up to the block's DBCELL; `endedBySheet` is set when
            // the substream's EOF came first.
            std::uint32_t readFrom(ByteSpan bytes, bool& endedBySheet);
            std::uint32_t writeTo(std::uint8_t* out);
            std::uint32_t streamSize();
            // Size of the record or records that one of `cells` stands for.
            std::uint32_t cellStreamSize(const Cells::CellEntry& entry);
            // A record that needs an object (a formula or an in-record text) at the end of `cells`.
            CellBlock& addSlot(std::uint16_t code, std::uint16_t row, std::uint16_t column);
            // The record that a FORMULA, LABEL or RSTRING entry keeps in its slot; null when the
            // entry names no slot of its own kind.
            Record* slotRecord(const Cells::CellEntry& entry);

            std::vector<Row> rowRecords;
            // The cell records in stream order.
            std::vector<Cells::CellEntry> cells;
            // The cells of the block's MULRK and MULBLANK records (a blank's RK number is 0).
            std::vector<Cells::RkCell> multiCells;
            // The records that `cells` holds by slot: formulas and in-record texts.
            std::vector<CellBlock> cellBlocks;
            DBCell dbcellRecord;
            // Set when a cell record's length leaves out part of its kind's fixed fields: the
            // worksheet is damaged, and such a record is not kept.
            bool damaged = false;

        private:
            std::uint32_t readCell(ByteSpan bytes);
            std::uint32_t writeCell(const Cells::CellEntry& entry, std::uint8_t* out);
        };

        std::uint32_t readFrom(ByteSpan bytes, bool& endedBySheet);
        std::uint32_t writeTo(std::uint8_t* out);
        std::uint32_t streamSize();

        std::vector<RowBlock> blocks;
    };

    Worksheet();
    Worksheet(Worksheet&&) = default;
    Worksheet& operator=(Worksheet&&) = default;
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;
    // Reads the substream from its BOF to its EOF; returns the bytes consumed.
    std::uint32_t readFrom(ByteSpan bytes);
    std::uint32_t writeTo(std::uint8_t* out);
    std::uint32_t streamSize();
    // Size of the records before the cell table.
    std::uint32_t headerSize();
    // Whether a cell record of the sheet was refused as damaged while reading.
    bool damaged() const;

    BOF bofRecord{0x0010};
    Index indexRecord;
    ColInfos columnInfos;
    Dimensions dimensionsRecord;
    CellTable cellTable;
    Window2 window2Record;
    MergedCells mergedCells;
    XlsEOF eofRecord;
};

// Skips a substream of any kind from its BOF to its matching EOF; returns the bytes consumed.
std::uint32_t skipSubstream(ByteSpan bytes);

} // namespace XlsBook
