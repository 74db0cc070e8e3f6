#pragma once

#include "records.h"

#include <memory>

namespace XlsBook::Cells {

// Row, column and XF index of the one-cell records, read and written in place; the value of
// each kind follows them.
class CellRecord : public InPlaceRecord
{
public:
    using InPlaceRecord::InPlaceRecord;

    std::uint16_t rowIndex = 0;
    std::uint16_t colIndex = 0;
    std::uint16_t xfIndex = 0;

protected:
    void fields(Fields& f) final
    {
        f(rowIndex)(colIndex)(xfIndex);
        valueFields(f);
    }
    virtual void valueFields(Fields&) {}
};

class Blank : public CellRecord
{
public:
    Blank() : CellRecord(0x0201, 6) {}
};

class BoolErr : public CellRecord
{
public:
    BoolErr() : CellRecord(0x0205, 8) {}
    std::uint8_t value = 0;
    std::uint8_t isError = 0;

protected:
    void valueFields(Fields& f) override { f(value)(isError); }
};

class LabelSST : public CellRecord
{
public:
    LabelSST() : CellRecord(0x00FD, 10) {}
    std::uint64_t sstIndex = 0;

protected:
    void valueFields(Fields& f) override { f(sstIndex, 4); }
};

// LABEL and RSTRING: a text cell stored in the record itself (older writers).
class Label : public CellRecord
{
public:
    Label() : CellRecord(0x0204, 8) {}
    std::uint32_t readFrom(ByteSpan bytes) override;
    RichString text;
};

class Number : public CellRecord
{
public:
    Number() : CellRecord(0x0203, 14) {}
    double value = 0.0;

protected:
    void valueFields(Fields& f) override { f(value); }
};

class RK : public CellRecord
{
public:
    RK() : CellRecord(0x027E, 10) {}
    std::uint32_t rkValue = 0;

protected:
    void valueFields(Fields& f) override { f(rkValue); }
};

// MULBLANK and MULRK: cells of one row from a first to a last column, each an entry of the same
// size after the row and first column; the size is worked out again from the cells.
class MultiCellRecord : public SizedRecord
{
public:
    MultiCellRecord(std::uint16_t recordCode, std::uint32_t bytesPerCell)
        : SizedRecord(recordCode, 10), cellBytes(bytesPerCell)
    {
    }

    std::uint16_t rowIndex = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumn = 0;

protected:
    void fields(Fields& f) override;
    // The cells after the first column: all of them written, `readCount` of them read.
    virtual void cells(Fields& f, std::size_t readCount) = 0;

private:
    std::uint32_t cellBytes;
};

class MulBlank : public MultiCellRecord
{
public:
    MulBlank() : MultiCellRecord(0x00BE, 2) {}

    std::vector<std::uint16_t> xfIndices;

protected:
    void cells(Fields& f, std::size_t readCount) override;
};

struct RkCell
{
    std::uint16_t xfIndex = 0;
    std::uint32_t rkValue = 0;
};

class MulRK : public MultiCellRecord
{
public:
    MulRK() : MultiCellRecord(0x00BD, 6) {}

    std::vector<RkCell> rkCells;

protected:
    void cells(Fields& f, std::size_t readCount) override;
};

// Range and formula bytes of ARRAY and SHRFMLA records.
class FormulaRange : public SizedRecord
{
public:
    FormulaRange(std::uint16_t recordCode, std::uint32_t fixedSize);

    std::uint16_t firstRow = 0;
    std::uint16_t lastRow = 0;
    std::uint8_t firstColumn = 0;
    std::uint8_t lastColumn = 0;
    std::uint16_t options = 0;   // ARRAY: options; SHRFMLA: the reserved word
    std::uint32_t reserved = 0;  // ARRAY only
    Bytes formulaBytes;

protected:
    void fields(Fields& f) override;

private:
    std::uint32_t fixedSize;
};

class FormulaArray : public FormulaRange
{
public:
    FormulaArray() : FormulaRange(0x0221, 12) {}
};

class ShrFmla : public FormulaRange
{
public:
    ShrFmla() : FormulaRange(0x00BC, 8) {}
    std::uint16_t& reservedWord() { return options; }
};

class ShrFmla1 : public FormulaRange
{
public:
    ShrFmla1() : FormulaRange(0x04BC, 8) {}
    std::uint16_t& reservedWord() { return options; }
};

class FormulaTable : public FixedRecord
{
public:
    FormulaTable() : FixedRecord(0x0036, 16) {}

    std::uint16_t firstRow = 0;
    std::uint16_t lastRow = 0;
    std::uint8_t firstColumn = 0;
    std::uint8_t lastColumn = 0;
    std::uint16_t options = 0;
    std::uint16_t inputCellRow1 = 0;
    std::uint16_t inputCellColumn1 = 0;
    std::uint16_t inputCellRow2 = 0;
    std::uint16_t inputCellColumn2 = 0;

protected:
    void fields(Fields& f) override
    {
        f(firstRow)(lastRow)(firstColumn)(lastColumn)(options);
        f(inputCellRow1)(inputCellColumn1)(inputCellRow2)(inputCellColumn2);
    }
};

// STRING: the text result of the formula before it.
class FormulaString : public Record
{
public:
    FormulaString() : Record(0x0207, 0) {}
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;

    std::uint8_t wide = 0;
    std::optional<std::u16string> text;
};

class Formula : public Record
{
public:
    using Array = FormulaArray;
    using ShrFmla = Cells::ShrFmla;
    using ShrFmla1 = Cells::ShrFmla1;
    using Table = FormulaTable;
    using String = FormulaString;

    Formula() : Record(0x0006, 20) {}
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;

    std::uint16_t rowIndex = 0;
    std::uint16_t colIndex = 0;
    std::uint16_t xfIndex = 0;
    std::uint8_t result[8] = {};
    std::uint16_t options = 0;
    std::uint32_t reserved = 0;
    Bytes formulaBytes;
    std::uint16_t followingRecordCode = 0xFFFF;
    Array arrayRecord;
    ShrFmla sharedFormulaRecord;
    ShrFmla1 sharedFormula1Record;
    Table tableRecord;
    String stringRecord;

private:
    Record* embedded();
};

// One cell record held without an object of its own, as row blocks hold the usual ones: a sheet
// may hold hundreds of thousands of them.
struct CellEntry
{
    std::uint16_t code = 0xFFFF;
    std::uint16_t row = 0;
    // The first column of MULRK and MULBLANK.
    std::uint16_t column = 0;
    // MULRK and MULBLANK keep their cells' formats with their cells, and the count here.
    union {
        std::uint16_t xfIndex = 0;
        std::uint16_t cellCount;
    };
    // NUMBER: the double's bits; RK: the RK number; LABELSST: the string index; BOOLERR: the value,
    // with the error flag in bit 8; MULRK and MULBLANK: where their cells begin in the block's list
    // of cells; FORMULA, LABEL and RSTRING: the index of the slot that holds the record.
    std::uint64_t value = 0;
};

// Bytes of data that every record of a cell kind holds at least: row, column and format and the
// value (FORMULA: up to its formula), the first and last columns of MULRK and MULBLANK, the
// character count of LABEL and RSTRING. A record whose length leaves part of that out is damaged.
// 0 for codes of no cell record.
std::size_t fixedCellSize(std::uint16_t code);

// Size in the stream of the records an entry stands for: single cells and the multi-cell records
// below the record limit (others are kept in a slot).
std::uint32_t entryStreamSize(const CellEntry& entry);
// Cells of a MULRK or MULBLANK record: its column range, bounded by the entries its data holds.
std::size_t multiCellCount(std::uint16_t first, std::uint16_t last, std::size_t dataSize, std::size_t entrySize);

// The slot of a row block that holds one cell record.
class CellBlock
{
public:
    using Blank = Cells::Blank;
    using BoolErr = Cells::BoolErr;
    using LabelSST = Cells::LabelSST;
    using Label = Cells::Label;
    using Number = Cells::Number;
    using RK = Cells::RK;
    using MulBlank = Cells::MulBlank;
    using MulRK = Cells::MulRK;
    using Formula = Cells::Formula;

    void setType(std::uint16_t code);
    std::uint32_t readFrom(ByteSpan bytes);
    void reset();
    static bool isCellCode(std::uint16_t code);

    std::uint16_t recordCode = 0xFFFF;
    std::unique_ptr<Record> record;
};

} // namespace XlsBook::Cells
