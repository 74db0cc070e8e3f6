/*
 * Defines the records of a worksheet substream, with default values for a new sheet. Most of them
 * pass their record code and size to a base class and list their members in `fields`, so the order
 * there is the order in the stream. In a FixedRecord the widths of the listed members add up to
 * the size given, so a member must not change its type alone. ColInfos and MergedCells stand for
 * several records at once and bring their own reading and writing.
 */
#pragma once

#include "records.h"

namespace XlsBook::Sheet {

// The two rows are 64 bits wide in memory but take 4 bytes each in the record. `endRow` is one
// past the last row, which is how rowBlockCount counts.
class Index : public SizedRecord
{
public:
    Index() : SizedRecord(0x020B, 16) {}

    std::uint32_t reserved1 = 0;
    std::uint64_t firstUsedRow = 0;
    std::uint64_t endRow = 0;
    std::uint32_t defColWidthPosition = 0;
    // Starts with one position because rowBlockCount(0, 0) is 1.
    std::vector<std::uint32_t> dbCellPositions{0};

protected:
    void fields(Fields& f) override;
};

// One position per block of 32 rows, as signed 32-bit arithmetic gives it.
std::int32_t rowBlockCount(std::uint64_t firstUsedRow, std::uint64_t endRow);

// The end values are one past the last used row and column, so used rows 0 to 9 are stored as 0
// and 10.
class Dimensions : public FixedRecord
{
public:
    Dimensions() : FixedRecord(0x0200, 14) {}

    std::uint32_t firstUsedRow = 0;
    std::uint32_t endRow = 0;
    std::uint16_t firstUsedColumn = 0;
    std::uint16_t endColumn = 0;
    std::uint16_t reserved = 0;

protected:
    void fields(Fields& f) override { f(firstUsedRow)(endRow)(firstUsedColumn)(endColumn)(reserved); }
};

class ColInfo : public FixedRecord
{
public:
    ColInfo() : FixedRecord(0x007D, 12) {}

    std::uint16_t firstColumn = 0;
    // By default the record covers all 256 columns of a BIFF8 sheet.
    std::uint16_t lastColumn = 255;
    // In 1/256 of a character: 2560 / 256 = 10 characters.
    std::uint16_t columnWidth = 2560;
    std::uint16_t xfIndex = 0;
    std::uint16_t options = 0;
    std::uint16_t reserved = 0;

protected:
    void fields(Fields& f) override { f(firstColumn)(lastColumn)(columnWidth)(xfIndex)(options)(reserved); }
};

// The COLINFO records of a sheet; writes no header of its own.
class ColInfos : public Record
{
public:
    ColInfos();
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t streamSize() override;

    std::vector<ColInfo> colInfoList;
};

class Window2 : public FixedRecord
{
public:
    Window2() : FixedRecord(0x023E, 18) {}

    std::uint16_t options = 0x06B6;
    std::uint16_t firstVisibleRow = 0;
    std::uint16_t firstVisibleColumn = 0;
    std::uint16_t gridLineColourIndex = 64;
    std::uint16_t reserved1 = 0;
    std::uint16_t pageBreakZoom = 0;
    std::uint16_t normalZoom = 0;
    std::uint32_t reserved2 = 0;

protected:
    void fields(Fields& f) override
    {
        f(options)(firstVisibleRow)(firstVisibleColumn)(gridLineColourIndex)(reserved1);
        f(pageBreakZoom)(normalZoom)(reserved2);
    }
};

class MergedCell final
{
public:
    virtual std::uint32_t readFrom(const std::uint8_t* bytes);
    virtual std::uint32_t writeTo(std::uint8_t* out) const;

    std::uint16_t firstRow = 0;
    std::uint16_t lastRow = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumn = 0;
};

class MergedCells : public std::vector<MergedCell>
{
public:
    // A full record holds 2 + 8 * 1027 = 8218 bytes of data; one more range would make 8226 and
    // pass the BIFF8 limit of 8224.
    static constexpr std::size_t rangesPerRecord = 1027;
    // Reads this MERGEDCELLS record and those directly behind it; 0 when none is there.
    std::uint32_t readFrom(ByteSpan bytes);
    std::uint32_t writeTo(std::uint8_t* out) const;
    std::uint32_t streamSize() const;
};

class Row : public InPlaceRecord
{
public:
    Row() : InPlaceRecord(0x0208, 16) {}

    std::uint16_t rowIndex = 0;
    std::uint16_t firstCellColumn = 0;
    std::uint16_t endCellColumn = 0;
    // In twentieths of a point: 255 / 20 = 12.75 points.
    std::uint16_t height = 255;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t options = 0x100;

protected:
    void fields(Fields& f) override
    {
        f(rowIndex)(firstCellColumn)(endCellColumn)(height)(reserved1)(reserved2)(options);
    }
};

class DBCell : public SizedRecord
{
public:
    DBCell() : SizedRecord(0x00D7, 4) {}

    std::uint32_t firstRowOffset = 0;
    std::vector<std::uint16_t> cellOffsets;

protected:
    void fields(Fields& f) override;
};

} // namespace XlsBook::Sheet
